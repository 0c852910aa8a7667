/*
 * Paints the result panel's content from top to bottom, with mDrawY as the running height that the
 * sections share. Draw sets mDrawY to the top of the content, and the section methods start from
 * it and leave it at the place where the next section begins, so the order of the calls is the
 * layout. The numbers come from the dialog's fields, while mTick and mDoneFade drive the blinking,
 * the fades and the duel's count. Drawing also writes state back: mPanelBottom keeps a panel's
 * lower edge for later frames, and mNameEntry and mNameRowY record the new high score's row.
 */
#include <algorithm>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

namespace {

const Color kBigLabel(102, 255, 187);
const Color kBigValue(237, 136, 254);
const Color kSmallLabel(237, 144, 254);
const Color kSmallValue(102, 255, 170);
const Color kPale(255, 255, 136);
const Color kGreen(136, 255, 136);

// The lit width of the stage progress bar for 0 to 4 cells; 5 cells light the whole cell.
constexpr int kProgressWidths[] = {0, 38, 74, 111, 148};
// The stage progress panel's height, the room left below its frame, and the frame's border (the bar also
// sits this far inside its plate).
constexpr int kProgressPanelHeight = 210, kProgressPanelGap = 6, kFrameBorder = 8;

// Works on its own copy of the colour, so the shared constants above keep their alpha.
Color WithAlpha(Color c, int alpha)
{
    c.mAlpha = alpha;
    return c;
}

} // namespace

void EndLevelDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    // Restarts the layout in each frame; without this the sections would move further down with
    // every draw. Subtracting the dialog's own position turns the content edge into dialog
    // coordinates.
    mDrawY = ContentTop() - VexilDialog::mY;
    // The progress panel and the adventure-complete panel share one place: as soon as mDoneFade
    // leaves 0 the first stops being drawn and the second takes over.
    if (mShowProgress && mDoneFade == 0)
        DrawProgressPanel(g);
    if (mDoneFade > 0)
        DrawAdventureDone(g);
    if (mDuelResults)
        DrawDuelResults(g);
    if (mScoreLines)
        DrawScoreLines(g);
    const int left = ContentLeft() - VexilDialog::mX;
    const int right = ContentRight() - VexilDialog::mX;
    // The wrapped text's height is known only once it is written, so the returned height is what
    // moves mDrawY past the message.
    if (!mMessage.empty() && mLinesFont != nullptr) {
        g->SetFont(mLinesFont.get());
        g->SetColor(kPale);
        mDrawY += WriteWordWrapped(g, Rect(left + 2, mDrawY, ContentWidth() - 4, 0), mMessage, LinesSpacing(),
                               mTextAlign);
    }
    if (!mTip.empty() && FONT_PLAINOUTLINE != nullptr) {
        g->SetFont(FONT_PLAINOUTLINE);
        g->SetColor(Color(135, 253, 253));
        const int textLeft = left - 5 + 47;
        // The text goes first because the icon is centred on its height: with text 60 high and an
        // icon 40 high, the icon starts 10 below mDrawY. An icon taller than the text starts above
        // mDrawY by half the difference.
        const int height = WriteWordWrapped(g, Rect(textLeft, mDrawY, right - textLeft, 0), mTip, -1, -1);
        if (IMAGE_DLG_TIP != nullptr)
            g->DrawImage(IMAGE_DLG_TIP, left - 5, mDrawY + (height - IMAGE_DLG_TIP->GetHeight()) / 2);
        mDrawY += height;
    }
    if (mHighScores && mScoreList != nullptr)
        DrawTopTen(g);
    if (mPlayButton && IMAGE_DLG_PLAYWIDGET1 != nullptr) {
        // Placed from the dialog's bottom edge, not from mDrawY, so it stays put whatever sections
        // are drawn above it.
        const int h = IMAGE_DLG_PLAYWIDGET1->GetHeight();
        g->DrawImageNineSlice(Rect(36, mHeight - h - 6, 370, h), IMAGE_DLG_PLAYWIDGET1);
    }
}

EndLevelDialog::ProgressLayout EndLevelDialog::LayoutProgressPanel(int top) const
{
    // The portrait's frame holds the plate with the bar along its bottom, so the frame is as wide as the
    // wider of the two and stays within the panel's height; the portrait shows as much of itself from its
    // top as the room above the plate allows.
    ProgressLayout layout;
    // A negative result for the stage is raised to 0 before the portrait is looked up.
    // DrawProgressPanel picks its portrait with the same expression, and the two must stay alike
    // or the layout would be sized for another picture.
    Image* portrait = AdventurePortrait(std::max(0, CharacterByUnlockOrder(mStage)));
    Image* plate = IMAGE_DLG_STAGEPROGRESS;
    const int w = portrait != nullptr ? portrait->GetWidth() : 0;
    const int h = portrait != nullptr ? portrait->GetHeight() : 0;
    const int plateW = plate != nullptr ? plate->GetWidth() : 0;
    const int plateH = plate != nullptr ? plate->GetHeight() : 0;
    const int centre = ContentLeft() - VexilDialog::mX - 5 + 200;
    const int frameW = std::max(w, plateW) + 2 * kFrameBorder;
    layout.frame = Rect(centre - frameW / 2, top, frameW, kProgressPanelHeight - kProgressPanelGap);
    const int frameBottom = layout.frame.mY + layout.frame.mHeight;
    layout.plate = Rect(centre - plateW / 2, frameBottom - kFrameBorder - plateH, plateW, plateH);
    // What is left between the frame's top border and a gap of 4 above the plate. With top 100 the
    // frame ends at 304; a plate 40 high then starts at 256, which leaves 256 - 4 - 108 = 144. A
    // portrait 200 high is cut to 144 and one 120 high is shown whole. If the plate leaves no room
    // the result is 0, not negative.
    const int shown = std::clamp(layout.plate.mY - 4 - (top + kFrameBorder), 0, h);
    layout.portrait = Rect(centre - w / 2, top + kFrameBorder, w, shown);
    return layout;
}

void EndLevelDialog::DrawProgressPanel(Graphics* g)
{
    const int start = mDrawY;
    Image* portrait = AdventurePortrait(std::max(0, CharacterByUnlockOrder(mStage)));
    if (portrait != nullptr) {
        // The pieces overlap, so the order matters: the portrait lies at the back, the frame's
        // border goes over it, then the plate, and the bar on top.
        const ProgressLayout layout = LayoutProgressPanel(start);
        g->DrawImage(portrait, layout.portrait.mX, layout.portrait.mY,
                     Rect(0, 0, layout.portrait.mWidth, layout.portrait.mHeight));
        if (IMAGE_DLG_BLUEFRAME != nullptr)
            g->DrawImageNineSlice(layout.frame, IMAGE_DLG_BLUEFRAME);
        if (IMAGE_DLG_STAGEPROGRESS != nullptr)
            g->DrawImage(IMAGE_DLG_STAGEPROGRESS, layout.plate.mX, layout.plate.mY);
        // The range 1 to 5 lets the blink below take one cell away and still give a valid index:
        // cells 0 to 4 read kProgressWidths, and 5 skips the table. With mLevel 2, three cells are
        // lit and the bar switches between widths 74 and 111, starting at 74 for ticks 0 to 39,
        // until it stays at 111 from tick 800.
        int cells = std::clamp(mLevel + 1, 1, 5);
        // The newest cell blinks for a while.
        if (mTick < 800 && (mTick / 40) % 2 == 0)
            --cells;
        if (Image* bar = IMAGE_DLG_MASTERSTAGEPROGBAR) {
            // Takes the size of one cell of the image grid; an image without columns or rows
            // counts as a single cell, which also avoids dividing by zero.
            const int cellWidth = bar->mNumCols > 0 ? bar->GetWidth() / bar->mNumCols : bar->GetWidth();
            const int cellHeight = bar->mNumRows > 0 ? bar->GetHeight() / bar->mNumRows : bar->GetHeight();
            const int width = cells >= 5 ? cellWidth : std::min(cellWidth, kProgressWidths[cells]);
            if (width > 0)
                g->DrawImage(bar, layout.plate.mX + kFrameBorder, layout.plate.mY + kFrameBorder,
                             Rect(0, 0, width, cellHeight));
        }
    }
    // The full panel height is used even without a portrait, so the sections below don't depend on
    // the image. mPanelBottom outlives this frame because DrawAdventureDone needs it when this
    // panel is no longer drawn.
    mDrawY = mPanelBottom = start + kProgressPanelHeight;
}

void EndLevelDialog::DrawAdventureDone(Graphics* g)
{
    // Fades in over the first 20 steps of mDoneFade: step 10 gives 127, and from step 20 on the
    // panel is opaque.
    const int alpha = mDoneFade < 20 ? mDoneFade * 255 / 20 : 255;
    const int left = ContentLeft() - VexilDialog::mX;
    const int right = ContentRight() - VexilDialog::mX;
    const int titleY = mDrawY + (mShowProgress ? 50 : 25);
    DrawTextCentred(g, FONT_OVERLOAD24OUTLINE, WithAlpha(Color(255, 255, 0), alpha), "Adventure Complete!",
                    mWidth / 2, titleY);
    const int step = FontHeight(FONT_OVERLOAD16OUTLINE);
    int y = titleY + FontHeight(FONT_OVERLOAD24OUTLINE) + 10;
    const std::pair<const char*, std::string> lines[] = {{"Retries:", std::to_string(mRetries)},
                                                         {"Efficiency Bonus:", FormatThousands(mEfficiencyShown)},
                                                         {"Final Score:", FormatThousands(mTotalShown)}};
    for (const auto& [label, value] : lines) {
        DrawTextAt(g, FONT_OVERLOAD16OUTLINE, WithAlpha(kPale, alpha), label, left + 10, y);
        DrawTextRight(g, FONT_OVERLOAD16OUTLINE, WithAlpha(kGreen, alpha), value, right - 10, y);
        y += step;
    }
    // The loop leaves y one step past the last line, so this puts the rule 6 below that line. With
    // a step of 20 and a first line at 100, y goes from 160 to 146, and the last line is at 140.
    y -= step - 6;
    g->SetColor(WithAlpha(Color::White, alpha));
    g->FillRect(left + 10, y, right - left - 20, 1);
    g->SetColor(WithAlpha(Color::Black, alpha));
    g->FillRect(left + 10, y + 1, right - left - 20, 1);
    // If the progress panel was drawn before, its lower edge is reused so that the sections below
    // don't jump when the panels change over. Otherwise they start right under the two rules.
    mDrawY = mPanelBottom > 0 ? mPanelBottom : y + 2;
}

void EndLevelDialog::DrawDuelResults(Graphics* g)
{
    const int s1 = mResults.mPlayerScores[0];
    const int s2 = mResults.mPlayerScores[1];
    const int larger = std::max(s1, s2);
    // One rising cap serves both players, so their scores climb together and the smaller one stops
    // first. With 1000 against 600, both show 500 at tick 100, the loser stands at 600 from tick
    // 120, and the winner reaches 1000 at tick 200. The product is taken in 64 bits because ticks
    // times a large score could overflow an int.
    const int cap = mTick < 200 ? static_cast<int>(static_cast<int64_t>(mTick) * larger / 200) : larger;
    const int titleY = mDrawY + 30;
    // True until the cap reaches the smaller score, which is the moment the count gives the winner
    // away.
    const bool counting = mTick < 200 && cap < std::min(s1, s2);
    std::string title = s1 == s2 ? "It's a Tie!"
                                 : FormatString("%s Wins!", mResults.mPlayerNames[s1 < s2 ? 1 : 0].c_str());
    // In the detailed view the winner's name is held back while both scores still rise together. A
    // tie, or the view without details, shows the title at once.
    if (!(mDuelDetails && counting && s1 != s2))
        DrawTextCentred(g, FONT_OVERLOAD24OUTLINE, kGreen, title, mWidth / 2, titleY);
    if (!mDuelDetails) {
        mDrawY = titleY + 10 + (FONT_OVERLOAD24OUTLINE != nullptr ? FONT_OVERLOAD24OUTLINE->GetDescent() : 0);
        return;
    }
    int bottom = titleY;
    for (int p = 0; p < 2; ++p) {
        const int centre = p == 0 ? mWidth / 4 + 20 : 3 * mWidth / 4;
        const int ruleLeft = p == 0 ? 40 : mWidth / 2 + 20;
        const int ruleRight = p == 0 ? mWidth / 2 - 10 : mWidth - 30;
        const int nameY = titleY + FontAscent(FONT_OVERLOAD16OUTLINE) + 10;
        DrawTextCentred(g, FONT_OVERLOAD16OUTLINE, kPale, mResults.mPlayerNames[p], centre, nameY);
        const int scoreY = nameY + 32;
        DrawTextCentred(g, FONT_OVERLOAD24OUTLINE, kPale, FormatThousands(std::min(cap, mResults.mPlayerScores[p])),
                        centre, scoreY);
        g->SetColor(kPale);
        g->FillRect(ruleLeft, scoreY + 1, ruleRight - ruleLeft, 1);
        int y = scoreY + 20;
        // The exact opposite of counting, so the statistics appear in the same frame as the
        // winner's name.
        if (mTick >= 200 || cap >= std::min(s1, s2)) {
            const std::pair<const char*, int> lines[] = {{"Wins:", mApp.GetDuelWins(p)},
                                                         {"Streak:", mApp.GetDuelStreak(p)},
                                                         {"Fevers:", mApp.GetDuelFevers(p)},
                                                         {"Points:", mApp.GetDuelPoints(p)}};
            for (const auto& [label, value] : lines) {
                y += FontHeight(FONT_PLAIN);
                DrawTextAt(g, FONT_PLAINOUTLINE, kSmallLabel, label, ruleLeft, y);
                DrawTextRight(g, FONT_PLAINOUTLINE, kSmallValue, FormatThousands(value), ruleRight, y);
            }
        }
        bottom = std::max(bottom, y);
    }
    mDrawY = bottom + 5;
}

void EndLevelDialog::DrawScoreLines(Graphics* g)
{
    Font* big = FONT_OVERLOAD16OUTLINE;
    if (mAdventureDone && mDoneFade == 0 && !mShowProgress)
        mDrawY += 20;
    const bool type0 = mType == ADVENTURE_WON;
    const int step = FontHeight(big) + (type0 ? 5 : 0);
    int y = mDrawY + FontAscent(big) - 5;
    // Captures y by reference and moves it down one step per call, so the order of the calls below
    // is the order of the lines. The label goes through DrawTaggedString because it may hold
    // colour tags between carets.
    auto bigLine = [&](const std::string& label, int value) {
        if (big != nullptr) {
            g->SetFont(big);
            g->SetColor(kBigLabel);
            g->DrawTaggedString(label, 50, y, -1);
        }
        DrawTextRight(g, big, kBigValue, FormatThousands(value), 390, y);
        // The rule runs under the line's text.
        if (type0) {
            g->SetColor(kBigLabel);
            g->FillRect(50, y + 5, 340, 1);
        }
        y += step;
    };
    // The skipped total still takes up its step, so the lines below keep their places when the
    // adventure-complete panel comes in.
    if (type0) {
        // The adventure-complete panel shows the total itself; its line stays empty.
        if (mDoneFade == 0)
            bigLine("Total Score:", mTotalShown);
        else
            y += step;
    }
    if (mResults.mWon && mAceScore > 0)
        bigLine("Ace Score:", mAceScore);
    std::string yours = "Your Score:";
    // Without an ace score (a level the stages do not know) nothing was aced.
    if (mResults.mWon && mAceScore > 0 && mLevelShown > mAceScore)
        yours += "^ffff99^ ACED!!^oldclr^";
    bigLine(yours, mLevelShown);
    if (type0 && mTryBonus > 0) {
        static const char* const kTries[] = {"Win on 1st Try:", "Win on 2nd Try:", "Win on 3rd Try:"};
        // Only tries 1 to 3 have a text of their own; the range check keeps other values from
        // indexing outside the array.
        bigLine(mResults.mTry >= 1 && mResults.mTry <= 3 ? kTries[mResults.mTry - 1] : "Try Bonus:", mTryShown);
    }
    const int smallStep = FontHeight(FONT_OVERLOAD12OUTLINE);
    const std::pair<const char*, std::string> leftColumn[] = {{"Shots:", FormatThousands(mShots)},
                                                              {"Free Balls:", FormatThousands(mFreeBalls)},
                                                              {"% Cleared:", std::to_string(mPercentCleared)}};
    const std::pair<const char*, int> rightColumn[] = {
        {"Shot Points:", mShotPoints}, {"Fever Points:", mFeverPoints}, {"Style Points:", mStylePoints}};
    for (int row = 0; row < 3; ++row) {
        DrawTextAt(g, FONT_PLAINOUTLINE, kSmallLabel, leftColumn[row].first, 50, y);
        DrawTextRight(g, FONT_PLAINOUTLINE, kSmallValue, leftColumn[row].second, 170, y);
        DrawTextAt(g, FONT_PLAINOUTLINE, kSmallLabel, rightColumn[row].first, 210, y);
        DrawTextRight(g, FONT_PLAINOUTLINE, kSmallValue, FormatThousands(rightColumn[row].second), 390, y);
        y += smallStep;
    }
    mDrawY = y;
}

// Needs mScoreList to be set, which Draw checks before calling.
void EndLevelDialog::DrawTopTen(Graphics* g)
{
    Font* font = FONT_OVERLOAD12OUTLINE;
    const int left = ContentLeft() - VexilDialog::mX;
    const int right = ContentRight() - VexilDialog::mX;
    g->SetColor(Color::White);
    g->FillRect(left, mDrawY, right - left, 1);
    DrawTextCentred(g, font, Color::White, "New High Score!", mWidth / 2, mDrawY + 25);
    const int rowHeight = FontHeight(font);
    // Cleared first, so it stays null when no entry is new. It points into the score list itself,
    // so it holds only as long as that entry stays where it is.
    mNameEntry = nullptr;
    for (int rank = 1; rank <= 10; ++rank) {
        const int y = mDrawY + 45 + (rank - 1) * rowHeight;
        const size_t index = static_cast<size_t>(rank - 1);
        // Ranks beyond the end of a short list get a null entry: their number is still drawn, but
        // no name or score.
        HighScoreEntry* entry = index < mScoreList->size() ? &(*mScoreList)[index] : nullptr;
        Color color = Color::White;
        if (entry != nullptr && entry->mNew) {
            // The hue follows mTick and starts over every 255 ticks, so the new entry's row runs
            // through the colours; the packed result is split into its three bytes below.
            const uint32_t rgb = HSLToRGB(mTick % 255, 128);
            color = Color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            mNameEntry = &entry->mName;
            mNameRowY = y - rowHeight / 2;
        }
        DrawTextAt(g, font, color, FormatString("%d.", rank), left + 30, y);
        if (entry == nullptr)
            continue;
        DrawTextAt(g, font, color, entry->mName, left + 70, y);
        DrawTextRight(g, FONT_OVERLOADMONO12, color, FormatThousands(entry->mScore), left + 320, y);
    }
    // Room for ten rows is taken however short the list is: with rows 18 high, 45 + 180 = 225.
    mDrawY += 45 + 10 * rowHeight;
}

} // namespace Lumo
