/*
 * Lets the player page through challenges and start one, and celebrates a challenge that was
 * passed just before. BuildPage is the hub: it wraps mPage, refills mSlots from the trophy manager
 * and the profile, finds the pictures and writes the page back to the profile; the constructor and
 * the paging buttons both go through it. A just-passed slot sets off a countdown that Update runs
 * down, and the drawing methods turn it into badge scale, badge alpha and a shake. Draw picks the
 * shake's offset and DrawOverlay reuses it, so Draw has to come first in a frame.
 */
#include "game/screens/TrophyScreen.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "foundation/StringHelpers.h"
#include "foundation/Transform2D.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyMgr.h"
#include "game/fx/VexilButton.h"
#include "game/look/DrawRandom.h"
#include "game/look/ImageMgr.h"
#include "game/screens/ScreenDialogs.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilDialog.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

// The box works out at 102 by 86, since 177 / 2 is 88 in integers.
constexpr int kBoxWidth = 200 / 2 + 2;
constexpr int kBoxHeight = 177 / 2 - 2;

// The first level's name speaks for the whole challenge: one that starts with "rand" or is exactly
// "pick" counts, in upper or lower case. mLevels must not be empty, because front() has nothing to
// return then; BuildPage checks this before it asks for a picture.
bool IsRandomChallenge(const TrophyInfo& challenge)
{
    const std::string& first = challenge.mLevels.front();
    return (first.size() >= 4 && StrEqualsNoCase(first.substr(0, 4), "rand")) || StrEqualsNoCase(first, "pick");
}

} // namespace

TrophyScreen::TrophyScreen(ScreenHost& app)
    : SlotPageScreen(app), mTrophies(app.GetTrophies()), mProfile(app.GetProfile())
{
    mBackButton = CreateImageButton(BACK_ID, this, IMAGE_LS_MAINMENUBUTTON, false);
    mBackButton->Move(3, 539);
    AddButtons({mBackButton, mNextButton, mPrevButton});
    // Browsing resumes at the page kept in the profile. It must be set before BuildPage, which
    // wraps and loads it.
    mPage = mProfile != nullptr ? mProfile->mTrophyPage : 0;
    BuildPage();
}

TrophyScreen::~TrophyScreen() = default;

std::string TrophyScreen::LockedText(int builtInChallenges)
{
    // Five are taken off the total, so 70 challenges read as "65 more", and a total below 5 reads
    // as 0 instead of a negative number.
    return FormatString("^FFFF00^ADVANCED CHALLENGES LOCKED!^oldclr^\n\nThis mode presents %d more unique challenges "
                        "for advanced players.\n\n^FFFF00^To Unlock:^oldclr^\nComplete Adventure Mode!",
                        std::max(0, builtInChallenges - 5));
}

// The paging buttons may leave mPage one step past either end, because WrapPage sees it before it
// is used. Without a trophy manager mCurrentPage is null, and the slots end up empty with their
// buttons hidden.
void TrophyScreen::BuildPage()
{
    MarkDirty();
    mPage = WrapPage(mPage, mTrophies != nullptr ? mTrophies->GetPageCount() : 0);
    mAwardCountdown = mShakeCountdown = 0;
    mCurrentPage = mTrophies != nullptr ? mTrophies->GetPage(mPage) : nullptr;
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        Slot& slot = mSlots[i];
        // Cleared before the check for a challenge, so that a shorter page keeps no challenge,
        // picture or visible button from the page before it.
        slot = Slot();
        mPictures[i] = nullptr;
        mSlotButtons[i]->SetVisible(false);
        if (mCurrentPage == nullptr || i >= mCurrentPage->mTrophies.size())
            continue;
        slot.mChallenge = mCurrentPage->mTrophies[i].Get();
        TrophyInfo& challenge = *slot.mChallenge;
        slot.mJustPassed = challenge.mJustPassed != 0;
        if (slot.mJustPassed) {
            // Celebrated once: the mark goes as soon as the page has seen it.
            mAwardCountdown = AWARD_UPDATES;
            challenge.mJustPassed = 0;
        }
        if (mProfile != nullptr) {
            slot.mPassed = mProfile->mPassedChallenges.count(challenge.mId) != 0;
            slot.mBest = mProfile->GetBestValue(challenge.mId);
        }
    }
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        if (mSlots[i].mChallenge != nullptr && !mSlots[i].mChallenge->mLevels.empty())
            mPictures[i] = PictureFor(*mSlots[i].mChallenge);
        mSlotButtons[i]->SetVisible(mSlots[i].mChallenge != nullptr);
        mSlotButtons[i]->SetDisabled(false);
    }
    StorePage();
}

// Random challenges get a cell of a shared grid image, those with three levels a composed picture
// cached by challenge id, and the rest the thumbnail of their first level or of the override.
MemoryImage* TrophyScreen::PictureFor(const TrophyInfo& challenge)
{
    const int count = static_cast<int>(challenge.mLevels.size());
    if (IsRandomChallenge(challenge)) {
        const std::string name = FormatString("Rand%d", count);
        // Random challenges of one length share one picture, made (or found missing) once.
        if (auto it = mImages->mImages.find(name); it != mImages->mImages.end())
            return it->second;
        MemoryImage* picture = nullptr;
        // Lengths 1 to 6 take cells 0 to 5 and length 10 takes cell 6. Other lengths have no cell
        // and end with a null picture.
        const int cell = count >= 1 && count <= 6 ? count - 1 : count == 10 ? 6 : -1;
        auto* grid = dynamic_cast<MemoryImage*>(IMAGE_LS_RANDOMLEVEL);
        if (cell >= 0 && grid != nullptr && grid->mNumCols > 0 && grid->mNumRows > 0) {
            const int w = grid->GetWidth() / grid->mNumCols;
            const int h = grid->GetHeight() / grid->mNumRows;
            picture = new MemoryImage();
            picture->Allocate(w, h);
            Graphics g(picture);
            // Cells are counted row by row: in a grid of 4 columns, cell 6 is column 2 of row 1.
            g.DrawImage(grid, 0, 0, Rect((cell % grid->mNumCols) * w, (cell / grid->mNumCols) * h, w, h));
            picture->OnPixelsChanged();
        }
        mImages->SetImage(name, picture);
        return picture;
    }
    if (count == 3) {
        const std::string name = FormatString("Trophy%d", challenge.mId);
        MemoryImage* picture = mImages->GetImage(name, nullptr, false);
        if (picture == nullptr) {
            picture = MakeThreeLevelPicture(challenge);
            mImages->SetImage(name, picture);
        }
        return picture;
    }
    return LoadThumbnail(challenge.mThumbnailOverride.empty() ? challenge.mLevels.front()
                                                              : challenge.mThumbnailOverride);
}

MemoryImage* TrophyScreen::MakeThreeLevelPicture(const TrophyInfo& challenge)
{
    auto* picture = new MemoryImage();
    picture->Allocate(PICTURE_WIDTH, PICTURE_HEIGHT);
    Graphics g(picture);
    g.SetQuickStretch(false);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        g.SetColor(Color(static_cast<uint32_t>(96 + y), 255));
        g.FillRect(0, y, PICTURE_WIDTH, 1);
    }
    const int boxes[3][2] = {{49, 30}, {-1, 177 / 2 + 10}, {100, 177 / 2 + 10}};
    // Drawn from last to first, so that the first level's box ends up on top: it reaches down to y
    // 116, while the two lower boxes begin at y 98. An override puts the same thumbnail in the
    // three boxes.
    for (int j = 2; j >= 0; --j) {
        MemoryImage* thumbnail = LoadThumbnail(challenge.mThumbnailOverride.empty() ? challenge.mLevels[static_cast<size_t>(j)]
                                                                                    : challenge.mThumbnailOverride);
        if (thumbnail != nullptr)
            DrawFramedImage(&g, thumbnail, boxes[j][0], boxes[j][1], kBoxWidth, kBoxHeight);
    }
    picture->OnPixelsChanged();
    return picture;
}

void TrophyScreen::DrawFramedImage(Graphics* g, Image* image, int x, int y, int w, int h)
{
    g->DrawImage(image, Rect(x, y, w, h), Rect(0, 0, image->GetWidth(), image->GetHeight()));
    g->SetColor(Color(128, 128, 128));
    g->DrawRect(x, y, w - 1, h - 1);
}

// Runs after the index has been wrapped, so the profile gets a usable page. Rebuilding the page
// already stored leaves mDirty alone.
void TrophyScreen::StorePage()
{
    if (mProfile != nullptr && mProfile->mTrophyPage != mPage) {
        mProfile->mTrophyPage = mPage;
        mProfile->mDirty = true;
    }
}

void TrophyScreen::Update()
{
    SlotPageScreen::Update();
    if (mAwardCountdown > 0) {
        // From 100 it takes 50 updates to get here, with the badge hidden until then, so the sound
        // and the shake go with the start of its fall.
        if (--mAwardCountdown == 50) {
            mShakeCountdown = 10;
            mApp.PlaySound(SOUND_AWARD);
        }
        MarkDirty();
    }
    // This also runs in the update that sets the shake to 10, so 9 updates end with it above 0.
    // The redraw requested on reaching 0 lets Draw put the offset back to 0.
    if (mShakeCountdown > 0) {
        --mShakeCountdown;
        MarkDirty();
    }
}

// Slots react to the press, while paging and Back wait for ButtonReleased.
void TrophyScreen::ButtonPressed(int id, int)
{
    if (mApp.IsSliding())
        return;
    if (id >= 0 && id < SLOT_COUNT)
        StartSelectedTrophy();
}

// The challenge is chosen by the button the mouse is over, not by the pressed id, and the loop
// ends at the first hit. The id is handed to the application before the next screen opens; a
// challenge whose sole level is "pick" goes to the level screen instead of into a game.
void TrophyScreen::StartSelectedTrophy()
{
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        TrophyInfo* challenge = mSlots[i].mChallenge;
        if (!mSlotButtons[i]->mIsOver || challenge == nullptr)
            continue;
        mApp.SetCurrentChallengeId(challenge->mId);
        if (challenge->mLevels.size() == 1 && StrEqualsNoCase(challenge->mLevels.front(), "pick"))
            mApp.ShowLevelScreen();
        else
            mApp.StartGame(true);
        return;
    }
}

void TrophyScreen::ButtonReleased(int id)
{
    if (mApp.IsSliding())
        return;
    if (id == NEXT_ID || id == PREV_ID) {
        PlayerInfo* current = mApp.GetProfile();
        // Until adventure mode has been completed, both paging buttons show the notice and leave
        // mPage as it is. The completions come from the application's present profile, which is
        // asked for again here.
        if (mProfile != nullptr && current != nullptr && current->mAdventureCompletions <= 0) {
            VexilDialog* locked =
                ShowScreenDialog(LOCKED_DIALOG_ID, "Locked", LockedText(mTrophies != nullptr ? mTrophies->CountTrophies(true) : 0),
                                 "Ok", VexilDialog::BUTTONS_FOOTER, nullptr, -1);
            locked->mConnectors = true;
            return;
        }
        mPage += id == NEXT_ID ? 1 : -1;
        BuildPage();
    } else if (id == BACK_ID) {
        mApp.ShowMainMenu();
    }
}

// A slot that is not being celebrated rests at 1. A just-passed badge is hidden while the
// countdown is above 50, then shrinks faster and faster: 2.41 at 50, 1.91 at 25, about 0.49 at 1,
// and finally 1 at rest.
float TrophyScreen::BadgeScale(int slot) const
{
    const Slot& s = mSlots[static_cast<size_t>(slot)];
    const int c = mAwardCountdown;
    if (!s.mJustPassed || c <= 0)
        return 1.0f;
    if (c > 50)
        return 0.0f;
    const float u = 1.0f - static_cast<float>(c) / 50.0f;
    return 2.0f * (1.0f - u * u) + 0.41f;
}

// The fade takes the first ten steps of the fall: 0 at 50, 127 at 45, 229 at 41 and 255 from 40
// on.
int TrophyScreen::BadgeAlpha(int slot) const
{
    const Slot& s = mSlots[static_cast<size_t>(slot)];
    const int c = mAwardCountdown;
    return s.mJustPassed && c > 40 && c <= 50 ? (50 - c) * 255 / 10 : 255;
}

void TrophyScreen::DrawTrophyBadge(Graphics* g, int slot)
{
    const float scale = BadgeScale(slot);
    if (scale <= 0.0f)
        return;
    const VexilButton& b = *mSlotButtons[static_cast<size_t>(slot)];
    // No step of the fall gives a scale of exactly 1 (the nearest is about 0.999 at 8), so the
    // comparison cleanly separates a resting badge from a falling one.
    Image* badge = scale == 1.0f ? IMAGE_LS_CHALLENGEBADGE : IMAGE_MASTERBADGE;
    if (badge == nullptr)
        return;
    Transform2D transform;
    if (scale != 1.0f)
        transform.Scale(scale, scale);
    const int alpha = BadgeAlpha(slot);
    if (alpha < 255) {
        g->SetTintImages(true);
        g->SetColor(Color(255, 255, 255, alpha));
    }
    g->DrawImageWithTransform(badge, transform, static_cast<float>(b.mX + b.mWidth / 2),
                              static_cast<float>(b.mY + b.mHeight / 2 + 10));
    g->SetTintImages(false);
}

void TrophyScreen::Draw(Graphics* g)
{
    // Before the shake's offset, so that the edges it uncovers are covered too.
    CoverScreen(g, mWidth, mHeight);
    DeferOverlay(0);
    if (mShakeCountdown > 0) {
        // Remainders of 0 to 10 become offsets of -5 to 5 pixels.
        mShakeX = DrawRandom() % 11 - 5;
        mShakeY = DrawRandom() % 11 - 5;
    } else {
        mShakeX = mShakeY = 0;
    }
    g->Translate(mShakeX, mShakeY);
    std::array<bool, SLOT_COUNT> locked{};
    std::array<std::string, SLOT_COUNT> names;
    DrawSlotPictures(g, locked);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const Slot& slot = mSlots[static_cast<size_t>(i)];
        // Resting badges go beneath the screen image drawn further down. A just-passed one is left
        // to DrawOverlay, even after it has landed, until the page is built again.
        if (slot.mPassed && !slot.mJustPassed)
            DrawTrophyBadge(g, i);
        if (slot.mChallenge != nullptr)
            names[static_cast<size_t>(i)] = slot.mChallenge->mName;
    }
    if (IMAGE_LS_LEVELSCREEN != nullptr)
        g->DrawImage(IMAGE_LS_LEVELSCREEN, 0, 0);
    DrawSlotNames(g, names, locked);
    if (IMAGE_LS_LEVELSCREENLEFT != nullptr)
        g->DrawImage(IMAGE_LS_LEVELSCREENLEFT, 15, 524);
    DrawTextCentred(g, FONT_OVERLOAD24GRAD1, Color(182, 255, 255),
                    mPage == 0 ? "Apprentice Challenges" : "Grand Master Challenges", 400, 48);
    DrawInfoPanel(g, mHoveredSlot);
    // The counter covers built-in challenges, so it is left out when the first slot is empty or
    // comes from a level pack, and on pages with an index above 13.
    if (mApp.GetProfile() != nullptr && mPage <= 13 && mSlots[0].mChallenge != nullptr &&
        !mSlots[0].mChallenge->mFromLevelPack && mTrophies != nullptr) {
        if (IMAGE_LS_TINYCHALLENGE != nullptr)
            g->DrawImage(IMAGE_LS_TINYCHALLENGE, 613, 545);
        DrawTextRight(g, FONT_OVERLOAD16OUTLINE2, Color::White,
                      FormatString("%d / %d", static_cast<int>(mApp.GetProfile()->mPassedBuiltInChallenges.size()),
                                   mTrophies->CountTrophies(true)),
                      710, 583);
    }
    g->Translate(-mShakeX, -mShakeY);
}

void TrophyScreen::DrawOverlay(Graphics* g)
{
    g->Translate(mShakeX, mShakeY);
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (mSlots[static_cast<size_t>(i)].mPassed && mSlots[static_cast<size_t>(i)].mJustPassed)
            DrawTrophyBadge(g, i);
    g->Translate(-mShakeX, -mShakeY);
}

// The page's name and description stand in wherever the slot offers none, so a hovered challenge
// without a description still shows the page's text under its own title.
void TrophyScreen::DrawInfoPanel(Graphics* g, int slot)
{
    if (mCurrentPage == nullptr)
        return;
    std::string title = mCurrentPage->mName;
    std::string description;
    int best = 0;
    if (slot >= 0 && slot < SLOT_COUNT && mSlots[static_cast<size_t>(slot)].mChallenge != nullptr) {
        const Slot& s = mSlots[static_cast<size_t>(slot)];
        if (!s.mChallenge->mName.empty())
            title = s.mChallenge->mName;
        description = s.mChallenge->mDesc;
        best = s.mBest;
    }
    if (description.empty())
        description = mCurrentPage->mDesc;
    const Color yellow(255, 255, 0);
    DrawTextAt(g, FONT_OVERLOAD12OUTLINE, yellow, FormatString("Page %d", mPage + 1), 440, 505);
    int top = 348;
    int titleHeight = 0;
    if (Font* font = FONT_OVERLOAD16OUTLINE) {
        const int spacing = font->GetLineSpacing() - 4;
        g->SetFont(font);
        const bool twoLines = g->MeasureWrappedText(title, 200, spacing) > 20;
        const int boxTop = twoLines ? 340 : 348;
        top = twoLines ? 328 : 348;
        g->SetColor(yellow);
        titleHeight = WriteWordWrapped(g, Rect(300, boxTop, 200, 0), title, spacing, 0);
    }
    if (best > 0) {
        const std::string text = "Your Best: " + FormatThousands(best);
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, Color(136, 255, 136), text,
                   400 - TextWidth(FONT_OVERLOAD12OUTLINE, text) / 2, 485);
    }
    if (FONT_PLAINOUTLINE != nullptr) {
        g->SetFont(FONT_PLAINOUTLINE);
        g->SetColor(Color::White);
        WriteWordWrapped(g, Rect(300, top + titleHeight + 15, 198, 0), description, -1, 0);
    }
}

} // namespace Lumo
