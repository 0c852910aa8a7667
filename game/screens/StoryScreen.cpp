/*
 * Plays a story page: panels appear in turn, their text is typed out letter by letter, and a
 * Continue button then slides in. LoadStage resets the page, and Update drives AdvanceText, which
 * counts letters in mRevealed and panels in mPanelsShown. Draw turns those counts into a picture,
 * so both sides must count letters the same way. A click jumps to the finished page, and
 * ButtonReleased leads on to the game or, after the ending, the main menu.
 */
#include "game/screens/StoryScreen.h"

#include <algorithm>

#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/HyperlinkWidget.h"

namespace Lumo {

namespace {

constexpr int kStageSong = 6;
constexpr int kEndingSong = 2000;

} // namespace

StoryScreen::StoryScreen(ScreenHost& app) : mApp(app), mContinueButton(CreateTwoStateButton("Continue", this))
{
    PlayerInfo* profile = mApp.GetProfile();
    // Selects the set of story slots: 0 types out slots 2 and 3, while 2, for a player who has
    // finished the adventure before, types out slots 4 and 5. Slot numbers start at 1, so mStory
    // is indexed with the number minus 1.
    mSlotOffset = profile != nullptr && profile->mAdventureCompletions > 0 ? 2 : 0;
    mButtonX = 400 - mContinueButton->mWidth / 2;
    mContinueButton->Move(mButtonX, 542);
    mEndLink = std::make_unique<HyperlinkWidget>(this);
    mEndLink->mLabel = "Continue";
    mEndLink->SetFont(FONT_OVERLOAD24OUTLINE);
    mEndLink->mColor = Color(255, 255, 136);
    mEndLink->mOverColor = Color(136, 255, 136);
    mEndLink->mUnderlineSize = 0;
    mEndLink->mDoFinger = true;
    const int width = TextWidth(FONT_OVERLOAD24OUTLINE, "Continue");
    mEndLink->Resize(400 - width / 2, 565, width, FontHeight(FONT_OVERLOAD24OUTLINE) + 18);
    // LoadStage shows the link for the ending alone.
    mEndLink->SetVisible(false);
    AddWidget(mContinueButton.get());
    AddWidget(mEndLink.get());
    mStageIndex = profile != nullptr ? std::max(0, profile->mAdventureStage) : 0;
    LoadStage();
}

StoryScreen::~StoryScreen()
{
    // Both widgets are owned by members of this screen, so they are detached before those members
    // are destroyed.
    RemoveAllWidgets(false, false);
}

void StoryScreen::LoadStage()
{
    const StageMgr* stages = mApp.GetStages();
    // Clamped to the twelve stages 0 to 11, while mStageIndex itself keeps its value for the
    // ending test below.
    mStage = stages != nullptr ? stages->GetStage(std::clamp(mStageIndex, 0, 11)) : nullptr;
    mIsEnding = mStageIndex == ENDING_STAGE;
    if (mIsEnding) {
        if (!mApp.LoadStoryResources())
            mApp.ShowResourceErrorAndExit();
        // Resetting the profile does not disturb this page: the constructor has already copied the
        // stage and the slot offset.
        if (PlayerInfo* profile = mApp.GetProfile())
            profile->ResetAdventure();
        mApp.PlaySong(kEndingSong, true);
    } else {
        mApp.PlaySong(kStageSong, true);
    }
    mDone = false;
    mRevealed = mFlash = mPanelsShown = mPause = 0;
    // The first panel comes up after 20 updates.
    mPanelWait = 20;
    mContinueButton->SetVisible(false);
    // Parks the button beyond the left edge, from where Update slides it in once it is visible.
    mContinueButton->Move(-mContinueButton->mWidth - 100, 542);
    mEndLink->SetVisible(mIsEnding);
}

void StoryScreen::Update()
{
    Widget::Update();
    if (mContinueButton->mVisible) {
        // Moves 30 right and 15 up per update; min and max stop it exactly at its place instead of
        // letting it overshoot.
        mContinueButton->Move(std::min(mContinueButton->mX + 30, mButtonX), std::max(mContinueButton->mY - 15, mButtonY));
        MarkDirty();
    }
    AdvanceText();
}

// One tick of the typing. The waits are tested in order: the gap before a panel holds up
// everything, while the pause after a letter lets the panel's fade go on.
void StoryScreen::AdvanceText()
{
    mApp.BringScreenToFront(this);
    if (mDone)
        return;
    if (mPanelWait > 0) {
        if (--mPanelWait == 0) {
            ++mPanelsShown;
            mFlash = 1;
            mPause = 0;
            MarkDirty();
        }
        return;
    }
    // Runs from 1 to 19 and then drops to 0, which Draw takes as fully faded in.
    if (mFlash > 0) {
        MarkDirty();
        if (++mFlash == 20)
            mFlash = 0;
    }
    // A pause of 2 skips two updates, so ordinary letters appear on every third one.
    if (mPause > 0) {
        --mPause;
        return;
    }
    // After a skip the count already stands at its limit, so no letter is added and no typing
    // sound is played.
    if (mRevealed < ALL_REVEALED) {
        ++mRevealed;
        MarkDirty();
        mApp.PlaySound(SOUND_TYPING);
    }
    if (mStage == nullptr) {
        mDone = true;
        return;
    }
    // Looks for the line holding the newest letter by passing over whole lines. With lines of 10
    // and 5 letters, count 11 passes the first, and 11 - 10 - 1 = 0 is the second line's first
    // letter.
    int total = 0;
    for (int n = mSlotOffset + 2; n <= mSlotOffset + 3; ++n) {
        const StorySlot& slot = mStage->mStory[n - 1];
        // A slot without text would never let the page finish; it is passed over.
        if (slot.IsEmpty())
            continue;
        for (size_t i = 0; i < slot.mLines.size(); ++i) {
            const std::string& text = slot.mLines[i].mText;
            const int length = static_cast<int>(text.size());
            if (mRevealed > total + length) {
                total += length;
                continue;
            }
            const int at = mRevealed - total - 1;
            const char c = at >= 0 && at < length ? text[static_cast<size_t>(at)] : ' ';
            // Typing rests longest after an exclamation or question mark, less after a comma or
            // full stop.
            mPause = c == '!' || c == '?' ? 20 : c == ',' || c == '.' ? 10 : 2;
            if (at == length - 1) {
                if (i + 1 == slot.mLines.size())
                    mPanelWait = 50;
                else
                    mPause = 20;
            }
            return;
        }
    }
    // Reached when the count has passed the last letter, by typing or by a skip.
    mDone = true;
    mContinueButton->SetVisible(true);
    mContinueButton->mPulse = true;
    mContinueButton->mBlinkPeriod = 120;
    mContinueButton->StartBlink(1000, true);
    mApp.PlaySound(SOUND_DIALOG_MOVE);
}

// Completes the page at once by clearing the waits and filling the counters. The Continue button
// follows at the next Update, when AdvanceText finds no line left to type.
void StoryScreen::MouseDown(int x, int y, int clickCount)
{
    Widget::MouseDown(x, y, clickCount);
    if (clickCount <= 0 || clickCount == 3)
        return;
    mPanelWait = mPause = mFlash = 0;
    mRevealed = ALL_REVEALED;
    mPanelsShown = 2;
    MarkDirty();
}

// The id is not looked at, so each control that reports here leads the same way.
void StoryScreen::ButtonReleased(int)
{
    if (mIsEnding)
        mApp.ShowMainMenu();
    else
        mApp.StartGame(true);
}

std::string StoryScreen::GetTitle() const
{
    return StageTitle(mStageIndex);
}

Color StoryScreen::GetSpeakerColor(int slot)
{
    static const Color kColors[] = {Color(136, 255, 255), Color(136, 255, 136), Color(255, 255, 136),
                                    Color(160, 128, 255), Color(136, 204, 255), Color(255, 170, 68),
                                    Color(255, 136, 255), Color(255, 68, 68),   Color(0, 255, 0),
                                    Color(182, 188, 214)};
    // Colours belong to characters, so the slot is first mapped to one; results outside the table
    // give white.
    const int character = CharacterByUnlockOrder(slot);
    return character >= 0 && character < 10 ? kColors[character] : Color::White;
}

void StoryScreen::DrawPortrait(Graphics* g, int slot)
{
    // Anything outside 0 to 10 shares portrait slot 11, and an unknown character falls back to 0.
    if (slot < 0 || slot > 10)
        slot = 11;
    Image* portrait = AdventurePortrait(std::max(0, CharacterByUnlockOrder(slot)));
    if (portrait == nullptr)
        return;
    g->DrawImage(portrait, 70, 120);
    if (IMAGE_DLG_BLUEFRAME != nullptr)
        g->DrawImageNineSlice(Rect(62, 112, portrait->GetWidth() + 16, portrait->GetHeight() + 16), IMAGE_DLG_BLUEFRAME);
}

// Spends what is left of mRevealed after the letters in mCharsDrawn. Draw has to zero that counter
// and call the blocks in reading order, or the letters go to the wrong block.
void StoryScreen::DrawTextBlock(Graphics* g, int slotNumber, int x, int y, int width)
{
    Font* font = FONT_STAGE;
    if (font == nullptr || mStage == nullptr)
        return;
    g->SetFont(font);
    for (const StoryLine& line : mStage->mStory[slotNumber - 1].mLines) {
        // With 15 letters revealed and lines of 10 and 8, the second line gets 5.
        const int left = mRevealed - mCharsDrawn;
        if (left <= 0)
            return;
        // An empty line still takes up one line's height.
        if (line.mText.empty())
            y += font->GetLineSpacing();
        else
            y += g->DrawWrappedText(line.mText, Rect(x, y, width, 1000), font->GetLineSpacing(), -1, left);
        mCharsDrawn += static_cast<int>(line.mText.size());
    }
}

void StoryScreen::Draw(Graphics* g)
{
    const int w = mWidth;
    const int c = IMAGE_CHR_CHARACTER_ADV1 != nullptr ? IMAGE_CHR_CHARACTER_ADV1->GetWidth() : 160;
    // The edge bands' blue under the whole page: the page's box has rounded corners.
    CoverScreen(g, w, mHeight, Color(0, 0, 128));
    if (IMAGE_DLG_DIALOGBOX != nullptr)
        g->DrawImageNineSlice(Rect(-2, -4, w + 4, mHeight + 8), IMAGE_DLG_DIALOGBOX);
    if (mContinueButton->mVisible && IMAGE_DLG_PLAYWIDGET1 != nullptr)
        g->DrawImage(IMAGE_DLG_PLAYWIDGET1, mContinueButton->mX - 32, mContinueButton->mY - 20);
    if (mStage == nullptr)
        return;
    DrawTextCentred(g, FONT_OVERLOAD24OUTLINE, Color(221, 221, 255), GetTitle(), w / 2, 45);
    // An empty slot or one without a speaker falls back to the page's own stage, and the result is
    // capped at 10.
    auto speaker = [&](int slotNumber) {
        const StorySlot& slot = mStage->mStory[slotNumber - 1];
        const int s = !slot.IsEmpty() && slot.GetSpeaker() >= 0 ? slot.GetSpeaker() : mStageIndex;
        return std::min(s, 10);
    };
    const int s1 = speaker(mSlotOffset + 1);
    const int s2 = speaker(mSlotOffset + 2);
    const Rect panels[2] = {Rect(c + 80, 120, w - c - 150, 190), Rect(70, 325, w - c + 44, 170)};
    // The wait after the last text raises mPanelsShown to 3, so it is limited to the two panels
    // there are.
    const int shown = std::min(mPanelsShown, 2);
    for (int p = 0; p < shown; ++p) {
        // Just the newest panel fades: at flash 10 its alpha is 127, while an earlier one stays at
        // 255. The fill uses half of that, so a finished panel is still half transparent.
        const int alpha = p == shown - 1 && mFlash > 0 ? mFlash * 255 / 20 : 255;
        if (IMAGE_DLG_TEXTRECT != nullptr) {
            g->SetTintImages(true);
            g->SetColor(Color(0, 0, 0, alpha / 2));
            g->DrawImageNineSlice(panels[p], IMAGE_DLG_TEXTRECT);
            g->SetTintImages(false);
        }
        if (p == 0)
            DrawPortrait(g, mStageIndex == 11 ? 11 : s1);
    }
    mCharsDrawn = 0;
    g->SetColor(GetSpeakerColor(s1));
    DrawTextBlock(g, mSlotOffset + 2, c + 90, 130, w - c - 170);
    g->SetColor(GetSpeakerColor(s2));
    DrawTextBlock(g, mSlotOffset + 3, 90, 335, w - c + 4);
    // The heading line comes from slot 1 whatever the slot offset, and it is shown whole, outside
    // the typing count.
    const StorySlot& intro = mStage->mStory[0];
    if (!intro.IsEmpty() && FONT_OVERLOAD24OUTLINE != nullptr) {
        g->SetFont(FONT_OVERLOAD24OUTLINE);
        g->DrawWrappedText(intro.mLines.front().mText, Rect(80, 58, w - 160, 100), 30, 0);
    }
}

} // namespace Lumo
