/*
 * Shows one stage at a time as a page of level slots and starts the level the player clicks or a
 * random unlocked one. The game mode, asked from the host each time, decides which buttons, texts,
 * ribbons and scores appear. UpdateSelection is the one place that refills the slots from mPage,
 * so a page change has to go through it; drawing and the lock checks then read those slots.
 * Stages, scores and profile come from the host and may be null, in which case the parts that
 * depend on them are left out.
 */
#include "game/screens/LevelScreen.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyInfo.h"
#include "game/fx/VexilButton.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

namespace {

constexpr int kDuelMode = 3;
constexpr int kChallengeMode = 4;
constexpr const char* kDuelText = "Face off against a friend or the computer in this two player game mode!";
constexpr const char* kChallengeText = "Pick a level for the challenge!";

} // namespace

LevelScreen::LevelScreen(ScreenHost& app)
    : SlotPageScreen(app), mHighScores(app.GetHighScores()), mStages(app.GetStages()), mProfile(app.GetProfile())
{
    if (Mode() == kChallengeMode)
        mChallenge = app.GetCurrentChallenge();
    // Created in challenge mode too and only hidden there, because Draw and DrawInfoPanel read
    // mRandomButton without a null check.
    mRandomButton = CreateImageButton(RANDOM_ID, this, IMAGE_LS_RANDOMBUTTON, false);
    mRandomButton->Move(740, 539);
    if (Mode() == kChallengeMode) {
        mBackButton = CreateTextButton("Back", BACK_ID, this);
        mBackButton->Move(6, 541);
        mRandomButton->SetVisible(false);
    } else {
        mBackButton = CreateImageButton(BACK_ID, this, IMAGE_LS_MAINMENUBUTTON, false);
        mBackButton->Move(3, 539);
    }
    AddButtons({mBackButton, mNextButton, mPrevButton, mRandomButton});
    // The page has to be set before UpdateSelection, which wraps it, fills the slots from it and
    // stores it back in the profile.
    mPage = mProfile != nullptr ? mProfile->mLevelPage : 0;
    UpdateSelection();
}

LevelScreen::~LevelScreen() = default;

int LevelScreen::Mode() const
{
    return mApp.GetGameMode();
}

// Rebuilds everything that belongs to the current page. Each slot is reset first, so a stage with
// fewer levels than slots leaves the rest empty and their buttons hidden. The reset also sets
// mScoresNotFetched again, which makes the panel ask for scores anew after each page change.
void LevelScreen::UpdateSelection()
{
    MarkDirty();
    const int count = mStages != nullptr ? mStages->CountStages(Mode() == kChallengeMode) : 0;
    // NEXT and PREV change mPage without a range check, so it can arrive here as -1 or as the
    // stage count; it must be wrapped before GetStage uses it.
    mPage = WrapPage(mPage, count);
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        mSlots[i] = Slot();
        mPictures[i] = nullptr;
        mSlotButtons[i]->SetVisible(false);
    }
    mStage = mStages != nullptr ? mStages->GetStage(mPage) : nullptr;
    if (mStage != nullptr) {
        for (size_t i = 0; i < SLOT_COUNT; ++i) {
            LevelInfo* level = mStage->GetLevel(static_cast<int>(i));
            if (level == nullptr)
                continue;
            mSlots[i].mLevel = level;
            mPictures[i] = LoadThumbnail(level->mFileName);
            mSlotButtons[i]->SetVisible(true);
            if (mProfile != nullptr) {
                mSlots[i].mCleared = mProfile->mClearedLevels.count(level->mFileName) != 0;
                mSlots[i].mAced = mProfile->mAcedLevels.count(level->mFileName) != 0;
            }
        }
    }
    StoreQuickPlayPage();
}

// The order of the tests matters: without a profile every slot in range counts as unlocked, even
// an empty one, while with a profile an empty slot is locked.
bool LevelScreen::IsSlotUnlocked(int slot) const
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return false;
    if (mProfile == nullptr)
        return true;
    const LevelInfo* level = mSlots[static_cast<size_t>(slot)].mLevel;
    if (level == nullptr)
        return false;
    // The highest stage reached, so that starting the adventure again locks nothing.
    if (level->mUnlockStage != -1)
        return level->mUnlockStage < mProfile->mHighestStage;
    return mProfile->IsLevelUnlocked(mPage, slot);
}

void LevelScreen::StoreQuickPlayPage()
{
    if (mProfile != nullptr)
        mProfile->SetQuickPlayChoice(mPage);
}

// A slot in range starts that level of the current page. Any other value, such as the -1 from the
// random button, asks the stage manager to pick among the unlocked levels.
void LevelScreen::StartLevel(int slot)
{
    int stage = mPage;
    int level = slot;
    if (slot < 0 || slot >= SLOT_COUNT) {
        if (mProfile == nullptr || mStages == nullptr)
            return;
        mStages->PickUnlockedLevel(*mProfile, 10, Mode() == kDuelMode, stage, level);
        // The level is still -1 here if the pick did not set it, so a failed pick leaves the
        // screen as it was and starts nothing.
        if (stage < 0 || level < 0)
            return;
        // The picked stage becomes the stored page, so the profile remembers where the random
        // level came from.
        mPage = stage;
        StoreQuickPlayPage();
    }
    mApp.SetChosenLevel(stage, level);
    mApp.StartGame(true);
    if (mStages != nullptr)
        if (StageInfo* picked = mStages->GetStage(stage))
            if (LevelInfo* info = picked->GetLevel(level))
                mStages->StampLevelPick(*info);
}

// Levels start on the press, while the other buttons act on release in ButtonReleased. Both ignore
// input while the host is sliding.
void LevelScreen::ButtonPressed(int id, int)
{
    if (mApp.IsSliding())
        return;
    if (id >= 0 && id < SLOT_COUNT && IsSlotUnlocked(id)) {
        MarkDirty();
        StartLevel(id);
    }
}

void LevelScreen::ButtonReleased(int id)
{
    if (mApp.IsSliding())
        return;
    switch (id) {
    case BACK_ID:
        if (Mode() == kChallengeMode)
            mApp.ShowTrophyScreen();
        else
            mApp.ShowMainMenu();
        break;
    case NEXT_ID:
    case PREV_ID:
        mPage += id == NEXT_ID ? 1 : -1;
        UpdateSelection();
        break;
    case RANDOM_ID:
        StartLevel(-1);
        break;
    default:
        break;
    }
}

// Takes a zero-based stage, so when StageWord has no word for it the number shown is one higher: 3
// gives "Complete stage 4".
std::string LevelScreen::LockedText(int unlockStage)
{
    if (unlockStage == -1)
        return "Complete this level\nin adventure mode to unlock!";
    if (unlockStage == 12)
        return "Complete adventure mode to unlock!";
    const std::string word = StageWord(unlockStage, true);
    return "Complete stage " + (word.empty() ? std::to_string(unlockStage + 1) : word) +
           "\nin adventure mode to unlock!";
}

void LevelScreen::Draw(Graphics* g)
{
    std::array<bool, SLOT_COUNT> locked{};
    std::array<std::string, SLOT_COUNT> names;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const Slot& slot = mSlots[static_cast<size_t>(i)];
        // An empty slot is not marked as locked, although IsSlotUnlocked says no for it when there
        // is a profile.
        locked[static_cast<size_t>(i)] = slot.mLevel != nullptr && !IsSlotUnlocked(i);
        if (slot.mLevel != nullptr)
            names[static_cast<size_t>(i)] = slot.mLevel->mDisplayName;
    }
    CoverScreen(g, mWidth, mHeight);
    // The thumbnails go down before the full-screen image, which therefore covers whatever part of
    // them it paints over. Names and ribbons come after it to stay on top.
    DrawSlotPictures(g, locked);
    if (IMAGE_LS_LEVELSCREEN != nullptr)
        g->DrawImage(IMAGE_LS_LEVELSCREEN, 0, 0);
    DrawSlotNames(g, names, locked);
    const bool quickPlay = Mode() != kDuelMode && Mode() != kChallengeMode;
    if (quickPlay) {
        for (size_t i = 0; i < SLOT_COUNT; ++i) {
            const VexilButton& b = *mSlotButtons[i];
            if (mSlots[i].mCleared && IMAGE_LS_TINYBLUERIBBON != nullptr)
                g->DrawImage(IMAGE_LS_TINYBLUERIBBON, b.mX + b.mWidth - 60, b.mY + 177);
            if (mSlots[i].mAced && IMAGE_LS_TINYACED != nullptr)
                g->DrawImage(IMAGE_LS_TINYACED, b.mX + b.mWidth - 225, b.mY + 177);
        }
    }
    if (IMAGE_LS_LEVELSCREENLEFT != nullptr)
        g->DrawImage(IMAGE_LS_LEVELSCREENLEFT, 15, 524);
    if (mRandomButton->mVisible && IMAGE_LS_LEVELSCREENRIGHT != nullptr)
        g->DrawImage(IMAGE_LS_LEVELSCREENRIGHT, 703, 508);
    std::string title = "Quick Play";
    if (Mode() == kDuelMode)
        title = "Two Player Duel";
    else if (Mode() == kChallengeMode)
        title = mChallenge != nullptr ? mChallenge->mName : "Pick a Level";
    DrawTextCentred(g, FONT_OVERLOAD24GRAD1, Color(182, 255, 255), title, 400, 48);
    DrawInfoPanel(g, mHoveredSlot);
    // The totals count built-in levels only and appear on the first two pages of quick play.
    if (mProfile != nullptr && mPage <= 1 && quickPlay && mStages != nullptr) {
        if (IMAGE_LS_TINYACED != nullptr)
            g->DrawImage(IMAGE_LS_TINYACED, 111, 550);
        if (IMAGE_LS_TINYBLUERIBBON != nullptr)
            g->DrawImage(IMAGE_LS_TINYBLUERIBBON, 581, 550);
        const int levels = mStages->CountLevels(true);
        DrawTextRight(g, FONT_OVERLOAD16OUTLINE2, Color::White,
                      FormatString("%d / %d", static_cast<int>(mProfile->mAcedBuiltInLevels.size()), levels), 210,
                      583);
        DrawTextRight(g, FONT_OVERLOAD16OUTLINE2, Color::White,
                      FormatString("%d / %d", static_cast<int>(mProfile->mClearedBuiltInLevels.size()), levels),
                      680, 583);
    }
}

// Draws one of three panels: the stage or random text when no slot is hovered, the reason for a
// locked slot, or the level's title with its scores. An empty slot draws nothing.
void LevelScreen::DrawInfoPanel(Graphics* g, int slot)
{
    const Color yellow(255, 255, 0);
    auto title = [&](const std::string& text) { DrawTextCentred(g, FONT_OVERLOAD16OUTLINE, yellow, text, 400, 365); };
    auto describe = [&](const std::string& text, const Color& color, int x) {
        if (FONT_PLAINOUTLINE == nullptr)
            return;
        g->SetFont(FONT_PLAINOUTLINE);
        g->SetColor(color);
        WriteWordWrapped(g, Rect(x, 395, 190, 0), text, -1, 0);
    };
    const int mode = Mode();
    const std::string modeText = mode == kDuelMode ? kDuelText : kChallengeText;
    if (slot < 0 || slot >= SLOT_COUNT) {
        const bool random = mRandomButton->mVisible && mRandomButton->mIsOver;
        if (random)
            title("Play Random Level");
        else if (mStage != nullptr && !mStage->mName.empty())
            title(mStage->mName);
        else
            title(StageTitle(mPage));
        std::string text;
        if (random)
            text = "Can't decide on a level?  Select one randomly!";
        else if (mode == kDuelMode || mode == kChallengeMode)
            text = modeText;
        else
            text = mStage != nullptr && !mStage->mDesc.empty()
                       ? mStage->mDesc
                       : "Play any level that\nyou have unlocked in Adventure Mode!";
        describe(text, Color::White, 300);
        return;
    }
    Slot& info = mSlots[static_cast<size_t>(slot)];
    if (info.mLevel == nullptr)
        return;
    if (!IsSlotUnlocked(slot)) {
        title("Level locked!");
        describe(LockedText(info.mLevel->mUnlockStage), Color(255, 68, 68), 303);
        return;
    }
    if (mode == kDuelMode || mode == kChallengeMode)
        describe(modeText, Color::White, 300);
    // The flag is cleared before the lookup, so the score list is requested once per slot and page
    // and not on every frame, even if the lookup returns null.
    if (mode != kDuelMode && mode != kChallengeMode && info.mScoresNotFetched) {
        info.mScoresNotFetched = false;
        if (mHighScores != nullptr)
            info.mScores = mHighScores->GetScoreList(info.mLevel->mFileName, false, info.mLevel->mAceScore);
    }
    title(info.mLevel->mDisplayName);
    // Duel and challenge mode never fetch scores, so their panel ends here with the title and the
    // mode text.
    if (info.mScores == nullptr)
        return;
    DrawTextCentred(g, FONT_PLAINOUTLINE, Color::White, "Ace Score: " + FormatThousands(info.mLevel->mAceScore), 400,
                    388);
    DrawTextCentred(g, FONT_OVERLOAD12OUTLINE, Color::White, "Top Five Scores", 400, 416);
    int y = 436;
    for (size_t k = 0; k < 5 && k < info.mScores->size(); ++k) {
        const HighScoreEntry& entry = (*info.mScores)[k];
        // The hue rises by 10 with each row, from 10 for the first place to 50 for the fifth, so
        // the rows differ in colour.
        const uint32_t rgb = HSLToRGB(10 * static_cast<int>(k + 1), 128);
        const Color color(rgb & 0xFFFFFF, 255);
        DrawTextAt(g, FONT_OVERLOAD10OUTLINE, color, FormatString("%d.", static_cast<int>(k + 1)), 310, y);
        g->PushState();
        // Cuts a long name off at x 420, before it can run into the score, which is right-aligned
        // at 490. The saved state is restored at once so that the score itself is not clipped.
        g->ClipRect(0, 0, 420, 600);
        DrawTextAt(g, FONT_OVERLOAD10OUTLINE, color, entry.mName, 330, y);
        g->PopState();
        DrawTextRight(g, FONT_OVERLOADMONO10, color, FormatThousands(entry.mScore), 490, y + 4);
        y += FontHeight(FONT_OVERLOAD10OUTLINE);
    }
}

} // namespace Lumo
