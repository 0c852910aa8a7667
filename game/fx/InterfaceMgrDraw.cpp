/*
 * Paints the in-game display in two passes. Draw lays down the ball tube, the frame, the buttons,
 * the fever meter, the score highlights and the panel texts; DrawOverlay adds the free-ball meter,
 * the ball count and the free-ball indicator. What is shown comes from mBoard, mHudServices and
 * the counters held in the manager, which this code reads but does not advance. Panel texts are
 * first collected as positioned entries by GetPanelTexts and its Add helpers, then drawn in one
 * loop. Blinking is worked out by dividing a counter by a span of ticks and testing whether the
 * result is odd or even.
 */
#include "foundation/NumberHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/VexilButton.h"
#include "graphics/DrawMode.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"
#include <algorithm>
#include <cstdio>

namespace Lumo {

namespace {

constexpr int BAR_Y[4] = {371, 301, 244, 203};
// Lit segments needed for each bar, in the same order as BAR_Y, from the lowest bar up. The values
// must rise, because DrawFeverMeter finds the highest bar reached by comparing with the next
// entry.
constexpr int BAR_THRESHOLD[4] = {10, 15, 19, 22};
// Each entry is a mask for the three glow pictures (1, 2 and 4). The cycle adds them one by one up
// to 7, then drops them in the same order.
constexpr int GLOW_BITS[6] = {0, 1, 3, 7, 6, 4};
const Color WHITE(255, 255, 255, 255);

int Width(Image* image)
{
    return image ? image->GetWidth() : 0;
}

int Height(Image* image)
{
    return image ? image->GetHeight() : 0;
}

int TextWidth(Font* font, const std::string& text)
{
    return font ? font->MeasureString(text) : 0;
}

// Leaves tinting off, the mode normal and the colour white whatever they were before, so a caller
// that needs another state must set it again. A null image draws nothing and changes no state.
void DrawTinted(Graphics& g, Image* image, int x, int y, const Color& tint, int mode)
{
    if (!image)
        return;
    g.SetTintImages(true);
    g.SetColor(tint);
    g.SetDrawMode(mode);
    g.DrawImage(image, x, y);
    g.SetTintImages(false);
    g.SetDrawMode(DrawMode::Normal);
    g.SetColor(WHITE);
}

// Both numbers are passed to every format; one with a single %d ignores the second, which is why
// callers hand over 0. Longer results are cut to 63 characters.
std::string Printf(const char* format, int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

void InterfaceMgr::Draw(Graphics& g)
{
    // Back to front: the balls lie between the tube's back and its glass, and the frame covers the
    // edges of them all.
    g.DrawImage(IMAGE_INT_BALLBACK, 24, 180);
    g.DrawImage(IMAGE_INT_PLUNGER, 28, GetTubeBottomY() + 17);
    for (int i = 0; i < VisibleBallCount(); ++i)
        g.DrawImage(IMAGE_INT_BALL, BALL_X, static_cast<int>(mSlots[static_cast<size_t>(i)].y));
    g.DrawImage(IMAGE_INT_BALLGLASS, 3, 92);
    for (int which : {FRAME_TOP, FRAME_TOP_CENTRE, FRAME_LEFT, FRAME_RIGHT, FRAME_BOTTOM})
        g.DrawImage(mFrame[static_cast<size_t>(which)].get(), FrameOriginX(which), FrameOriginY(which));
    for (Widget* button : {mMenuButton, mReplayButton}) {
        if (!button)
            continue;
        // The buttons are children of the board widget; the display draws in window coordinates, and the
        // skinned buttons draw only while their owner lets them.
        const IntPoint at = button->GetAbsPos();
        auto* skinned = dynamic_cast<VexilButton*>(button);
        if (skinned != nullptr)
            skinned->mDrawEnabled = true;
        // The opposite Translate after the button's Draw brings the origin back, so the next
        // button and all later drawing start from window coordinates again.
        g.Translate(at.mX, at.mY);
        button->Draw(&g);
        g.Translate(-at.mX, -at.mY);
        if (skinned != nullptr)
            skinned->mDrawEnabled = false;
    }
    DrawButtonCover(g);
    DrawFeverMeter(g);

    if (!mBoard.IsTwoPlayers()) {
        DrawHighlights(g);
    } else {
        // The player to aim blinks for 80 ticks, then stays lit; outside aiming both sides show as usual.
        bool aiming = mBoard.GetRulesState() == BoardView::STATE_AIMING;
        if (!aiming)
            DrawHighlights(g);
        // Ticks 0 to 14 are dark and 15 to 29 lit, and so on. The last span, 75 to 79, is a lit
        // one (75 / 15 = 5), so the blink passes into the steady light without a gap.
        if (!aiming || mBoard.GetRulesStateTimer() >= 80 || (mBoard.GetRulesStateTimer() / 15) % 2 == 1)
            DrawHighlight(g, mBoard.GetCurrentPlayer() == 1 ? 1 : 0, true);
    }
    std::vector<PanelText> texts;
    GetPanelTexts(texts);
    g.SetColor(WHITE);
    for (const PanelText& t : texts) {
        // The Add helpers queue an entry even when its font is null, as TextWidth then gives 0, so
        // such entries are dropped here.
        if (!t.font)
            continue;
        g.SetFont(t.font);
        g.DrawString(t.text, t.x, t.y);
    }
}

// mButtonCover counts tenths: 0 or less shows no cover, 10 or more the whole picture.
void InterfaceMgr::DrawButtonCover(Graphics& g)
{
    Image* cover = IMAGE_INT_BUTTONCOVER;
    if (!cover || mButtonCover <= 0)
        return;
    if (mButtonCover >= 10) {
        g.DrawImage(cover, 735, 538);
        return;
    }
    // Two halves slide in from the sides.
    int w = cover->GetWidth(), h = cover->GetHeight(), a = w / 2;
    float f = static_cast<float>(mButtonCover) / 10.0f;
    // Each strip is drawn at its own place in the picture, so the cover closes from both edges
    // towards the middle. The right half takes w - a, which gives it the spare column of an odd
    // width: for w = 101 the halves are 50 and 51.
    int left = static_cast<int>(static_cast<float>(a) * f);
    int right = static_cast<int>(static_cast<float>(w - a) * f);
    if (left > 0)
        g.DrawImage(cover, 735, 538, Rect(0, 0, left, h));
    if (right > 0)
        g.DrawImage(cover, 735 + w - right, 538, Rect(w - right, 0, right, h));
}

void InterfaceMgr::DrawFeverMeter(Graphics& g)
{
    int lit = FEVER_SEGMENTS - mBoard.OrangeLeftCount();
    int shown = lit;
    // Segments won by the current shot blink: in even spans of 30 ticks the meter falls back to
    // the level before the shot. With lit = 8 and a former level of 5, mFillBlink = 70 shows 5
    // segments and 45 shows 8. The running lights switch this off.
    if (mFillBlink != 0 && mLevelBeforeShot != -1 && lit > mLevelBeforeShot && (mFillBlink / 30) % 2 == 0 &&
        mLightsCounter == 0)
        shown = mLevelBeforeShot;
    // -1 matches no segment, so nothing flashes while the fill blink runs.
    int flash = mFlashStep >= 0 && mFillBlink == 0 ? mFlashSegment : -1;
    // 1000 stands for no glow; otherwise the segments from glowStart upwards are brightened.
    int glowStart = 1000;
    if (mGlowFrom != -1)
        glowStart = mGlowFrom;
    else if (mFillBlink != 0 && mLevelBeforeShot != -1)
        glowStart = mLevelBeforeShot;
    // The cap keeps i inside the meter and mLights; a negative level simply skips the loop.
    int count = std::min(shown, FEVER_SEGMENTS);
    for (int i = 0; i < count; ++i) {
        Image* segment = i == 0 ? IMAGE_INT_FEVERMETERBOTTOM
                                : (i == FEVER_SEGMENTS - 1 ? IMAGE_INT_FEVERMETERTOP : IMAGE_INT_FEVERMETER);
        // Segments stack upwards 14 pixels apart: number 0 is at 509, number 10 at 369.
        int y = 509 - 14 * i;
        g.DrawImage(segment, 737, y);
        int light = mLights[static_cast<size_t>(i)];
        int v = 0;
        // A light of 20 gives the full 170, one of 10 gives 85. A segment whose light is 0 still
        // goes through the flash and glow test below.
        if (mLightsCounter != 0 && light != 0)
            v = 170 * light / 20;
        else if (i == flash || i >= glowStart)
            v = 170;
        if (v > 0)
            DrawTinted(g, segment, 737, y, Color(v, v, v, 255), DrawMode::Additive);
    }
    for (int j = 0; j < 4; ++j) {
        g.DrawImageCell(IMAGE_INT_FEVERBARS, 734, BAR_Y[j], j);
        if (lit < BAR_THRESHOLD[j])
            continue;
        bool on;
        if (mLightsCounter != 0) {
            // While the lights run, the outer bars 0 and 3 and the inner bars 1 and 2 take turns,
            // 20 ticks each.
            bool outer = (mLightsCounter / 20) % 2 == 0;
            on = outer == (j == 0 || j == 3);
        } else {
            // Only the highest bar reached blinks. With lit = 16, bar 0 stays on and bar 1 blinks,
            // since 16 is below 19. Testing j == 3 first keeps the lookup from running past the
            // table.
            bool highest = j == 3 || lit < BAR_THRESHOLD[j + 1];
            on = !highest || (mTopBarBlink / 15) % 2 == 0;
        }
        if (on)
            g.DrawImageCell(IMAGE_INT_FEVERBARLITES, 746, BAR_Y[j] + 2, j);
    }
    if (mLightsCounter == 0)
        return;
    // The mask changes every 10 ticks: a counter of 45 gives (4 + 5) % 6 = 3, thus mask 7 and all
    // three glows.
    int bits = GLOW_BITS[((mLightsCounter / 10) + 5) % 6];
    const Color grey(150, 150, 150, 255);
    for (auto [bit, image] : {std::pair{4, IMAGE_INT_FEVERGLOW3}, std::pair{2, IMAGE_INT_FEVERGLOW2},
                              std::pair{1, IMAGE_INT_FEVERGLOW1}}) {
        if (bits & bit)
            DrawTinted(g, image, 759 - Width(image) / 2, 126 - Height(image) / 2, grey, DrawMode::Additive);
    }
    // The large glow grows with the mask value, not with the number of pictures: mask 3 gives c =
    // 109 and the colour (109, 54, 34), mask 7 gives c = 255.
    int c = bits * 255 / 7;
    DrawTinted(g, IMAGE_INT_FEVERGLOW, 682, 49, Color(c, c * 128 / 255, c * 80 / 255, 255),
               DrawMode::Additive);
}

// ---------------------------------------------------------------------------------------------------------
// Score panels

void InterfaceMgr::AddLabel(std::vector<PanelText>& out, const std::string& text, int side, int y, int offset)
{
    Font* font = FONT_SMALL_DISP;
    int x = side == 0 ? 128 : 508;
    // Wide texts start 6 pixels further left. The offset comes on top, so the stage number on side
    // 0 normally starts at 128 + 12 = 140.
    if (TextWidth(font, text) > 75)
        x -= 6;
    out.push_back({font, text, x + offset, y});
}

void InterfaceMgr::AddScore(std::vector<PanelText>& out, int value, int side)
{
    Font* font = FONT_SCORE_DISP;
    std::string text = FormatThousands(value);
    int w = TextWidth(font, text);
    // Scores are right-aligned, and one wider than 100 pixels may reach 5 pixels further: at a
    // width of 110 on side 0 the text runs from 190 to 300.
    int right = side == 0 ? 295 : 670;
    if (w > 100)
        right += 5;
    out.push_back({font, text, right - w, 28});
}

void InterfaceMgr::AddRightNumber(std::vector<PanelText>& out, int value, int y)
{
    std::string text = FormatThousands(value);
    out.push_back({FONT_SMALL_DISP, text, 678 - TextWidth(FONT_SMALL_DISP, text), y});
}

// The first requirement above 0 decides the text, so the order of the tests matters. A duel skips
// them and goes straight to the level count.
std::string InterfaceMgr::ChallengeProgress(const TrophyInfo& challenge, bool duel) const
{
    if (!duel) {
        int r = challenge.GetRequirementTotal();
        // The style shot total is subtracted from the requirement: 5 required with a total of 2
        // reads "Chal. 3/5".
        if (r > 0)
            return Printf("Chal. %d/%d", r - mBoard.GetStyleShotTotal(), r);
        if (challenge.mUniqueStyleShotsReq > 0)
            return Printf("Chal. %d/%d", mBoard.CountUniqueStyleShots(), challenge.mUniqueStyleShotsReq);
        // Both figures are cut to whole thousands, so 12900 reads 12K.
        if (challenge.mStyleScoreReq > 0)
            return Printf("Chal. %dK/%dK", mBoard.GetStyleTotal() / 1000, challenge.mStyleScoreReq / 1000);
    }
    if (challenge.mLevels.size() == 1)
        return "Challenge";
    return Printf("Chal. %d/%d", mBoard.GetChallengeLevel() + 1, static_cast<int>(challenge.mLevels.size()));
}

// An empty result means there are no lives to show; the duel panel then falls back to BallsText.
std::string InterfaceMgr::LivesText(const TrophyInfo* challenge) const
{
    if (!challenge || challenge->mLives <= 1)
        return {};
    return mBoard.GetChallengeTries() == 1 ? std::string("Last Life")
                                       : Printf("Lives: %d", mBoard.GetChallengeTries(), 0);
}

std::string InterfaceMgr::BallsText(int player) const
{
    int balls = mBoard.GetPlayerBalls(player);
    bool current = player == mBoard.GetCurrentPlayer();
    // A player who has not shot yet and is not at turn is shown by character name instead of a
    // ball count.
    if (!current && mBoard.GetPlayerShots(player) == 0)
        return mHudServices->GetCharacterName(mBoard.GetPlayerCharacter(player));
    // The count is 1 while the last ball is being aimed and 0 once it is in play, so both states
    // are tested to keep the label up through the whole shot.
    if (current && ((balls == 1 && mBoard.GetRulesState() == BoardView::STATE_AIMING) ||
                    (balls == 0 && mBoard.GetRulesState() == BoardView::STATE_BALL_IN_PLAY)))
        return "Last Ball";
    return Printf("Balls %d", balls, 0);
}

void InterfaceMgr::GetPanelTexts(std::vector<PanelText>& out)
{
    out.clear();
    TrophyInfo* challenge = mBoard.GetChallenge();
    bool inChallenge = mBoard.GetMode() == 4 && challenge;
    // Duels are handled before the mode switch, so the cases below apply to a single player only.
    // In a duel challenge the progress takes the place of the first player's name.
    if (mBoard.IsTwoPlayers()) {
        std::string lives = inChallenge ? LivesText(challenge) : std::string();
        AddLabel(out, inChallenge ? ChallengeProgress(*challenge, true) : mBoard.GetPlayerName(0), 0, 20);
        AddLabel(out, lives.empty() ? BallsText(0) : lives, 0, 35);
        AddScore(out, mShownScore[0], 0);
        AddLabel(out, mBoard.GetPlayerName(1), 1, 20);
        AddLabel(out, BallsText(1), 1, 35);
        AddScore(out, mShownScore[1], 1);
        return;
    }
    switch (mBoard.GetMode()) {
    case 1:
        AddLabel(out, "Stage", 0, 20);
        AddLabel(out, Printf("%d-%d", mStageNumber, mLevelNumber), 0, 35, 12);
        AddScore(out, mShownScore[0], 0);
        if (mAdventureTotal > 0) {
            AddLabel(out, "Total", 1, 20);
            AddLabel(out, "Score", 1, 35);
            AddScore(out, mAdventureTotal, 1);
        }
        return;
    case 4:
        AddLabel(out, challenge ? ChallengeProgress(*challenge, false) : std::string("Challenge"), 0, 20);
        AddLabel(out, "Score", 0, 35);
        AddScore(out, mShownScore[0], 0);
        // A challenge with several lives gives the right panel to the lives; its name and
        // description appear only without them.
        if (challenge && challenge->mLives > 1) {
            AddLabel(out, LivesText(challenge), 1, 20);
        } else if (challenge) {
            AddLabel(out, challenge->mName, 1, 20);
            AddLabel(out, challenge->mSmallDesc, 1, 35);
        }
        return;
    case 2: {
        AddLabel(out, "Quick", 0, 20);
        AddLabel(out, "Score", 0, 35);
        AddScore(out, mShownScore[0], 0);
        AddLabel(out, "Top Score", 1, 20);
        AddRightNumber(out, mTopScore, 20);
        AddLabel(out, "Ace Score", 1, 35);
        int ace = mHudServices->GetAceScore();
        // A negative ace score leaves the label standing without a number.
        if (ace >= 0)
            AddRightNumber(out, ace, 35);
        return;
    }
    default:
        break;
    }
    const char* label = mBoard.GetMode() == 0 ? "Dev" : (mBoard.GetMode() == 6 ? "Demo" : "");
    // Other modes get an empty label, and the row above "Score" stays blank.
    if (*label)
        AddLabel(out, label, 0, 20);
    AddLabel(out, "Score", 0, 35);
    AddScore(out, mShownScore[0], 0);
    AddLabel(out, "Top Score", 1, 20);
    if (mTopScore > 0) {
        AddLabel(out, mTopScoreName, 1, 35);
        AddScore(out, mTopScore, 1);
    }
}

void InterfaceMgr::DrawHighlight(Graphics& g, int side, bool steady)
{
    Image* image = IMAGE_INT_SCOREHILIGHT;
    int x = side == 0 ? 113 : 492;
    int blink = mScoreBlink[static_cast<size_t>(side)];
    float hover = mHover[static_cast<size_t>(side)];
    // In the dark half of a blink the hover light may still show. It is clamped to 1 before it
    // becomes alpha, so 0.5 gives 127.
    if (steady || (blink > 0 && (blink / 15) % 2 == 0)) {
        g.DrawImage(image, x, 2);
    } else if (hover > 0.0f) {
        int alpha = static_cast<int>(std::min(hover, 1.0f) * 255.0f);
        DrawTinted(g, image, x, 2, Color(255, 255, 255, alpha), DrawMode::Normal);
    }
}

void InterfaceMgr::DrawHighlights(Graphics& g)
{
    for (int side = 0; side < 2; ++side)
        DrawHighlight(g, side, false);
}

// ---------------------------------------------------------------------------------------------------------
// Overlay: free-ball meter, balls left and the free-ball indicator

void InterfaceMgr::DrawOverlay(Graphics& g)
{
    DrawFreeBallMeter(g);
    // The number and the indicator share the centre line x = 39, so the number gives way while the
    // indicator timer runs.
    if (mIndicatorTimer <= 0 && FONT_BALLSLEFT) {
        std::string text = std::to_string(mBoard.GetPlayerBalls(mBoard.GetCurrentPlayer() == 1 ? 1 : 0));
        g.SetFont(FONT_BALLSLEFT);
        g.SetColor(WHITE);
        g.DrawString(text, 39 - TextWidth(FONT_BALLSLEFT, text) / 2, 140);
    }
    DrawIndicator(g);
}

// Draws one colour of the meter as a strip at x = 5 and its mirror image at 59. With whole set,
// value and range are ignored; otherwise range must not be 0.
void InterfaceMgr::DrawMeterPart(Graphics& g, int cell, int64_t value, int64_t range, bool whole)
{
    Image* meter = IMAGE_INT_FREEBALLMETER;
    if (!meter || meter->mNumCols <= cell)
        return;
    Rect src = meter->GetCellRect(cell);
    int h = src.mHeight;
    int bottom = 165 + meter->GetHeight();
    if (whole) {
        g.DrawImage(meter, 5, 165, src);
        g.DrawImageMirrored(meter, 59, 165, src);
        return;
    }
    // The 64-bit product is capped at the strip height: 25000 of 50000 on a strip 200 high fills
    // 100 rows.
    int f = static_cast<int>(std::min<int64_t>(h, h * value / range));
    if (f <= 0)
        return;
    // The source starts f rows above the strip's end, so the picture is uncovered from below
    // rather than squeezed.
    Rect fill(src.mX, src.mY + h - f, src.mWidth, f);
    g.DrawImage(meter, 5, bottom - f, fill);
    g.DrawImageMirrored(meter, 59, bottom - f, fill);
    Image* cap = IMAGE_INT_FREEBALLMETERTOP;
    if (!cap || cap->mNumCols <= cell)
        return;
    Rect capSrc = cap->GetCellRect(cell);
    int capY = bottom - f - capSrc.mHeight;
    if (capY >= 185 && capY + capSrc.mHeight <= bottom - 20) {
        g.DrawImage(cap, 5, capY, capSrc);
        g.DrawImageMirrored(cap, 59, capY, capSrc);
        return;
    }
    // Near the tube's rounded ends the cap is cut back to the window and the corners go over it.
    g.PushState();
    g.ClipRect(0, 163, 75, 350);
    g.DrawImage(cap, 5, capY, capSrc);
    g.DrawImageMirrored(cap, 59, capY, capSrc);
    // Same order and positions as CUTOUT_MASKS, from which RebuildFrame made these corner
    // pictures.
    static const int CUT_XY[CUT_COUNT][2] = {{5, 499}, {59, 499}, {5, 155}, {59, 155}};
    for (int i = 0; i < CUT_COUNT; ++i)
        g.DrawImage(mCutouts[static_cast<size_t>(i)].get(), CUT_XY[i][0], CUT_XY[i][1]);
    g.PopState();
}

// Three colours fill in turn over 25000, 50000 and 50000 points, each above the full strip of the
// one before. At 50000, colour 0 is whole and colour 1 half full. While blinking, only the full
// strip drops out, and the growing one stays.
void InterfaceMgr::DrawFreeBallMeter(Graphics& g)
{
    int64_t s = mMeterShown;
    bool blinking = mIndicatorTimer != 0 && mIndicatorTimer < 140 && (mIndicatorTimer / 30) % 2 == 1;
    if (s <= 25000) {
        DrawMeterPart(g, 0, s, 25000, false);
    } else if (s <= 75000) {
        if (!blinking)
            DrawMeterPart(g, 0, 0, 1, true);
        DrawMeterPart(g, 1, s - 25000, 50000, false);
    } else if (s <= 125000) {
        if (!blinking)
            DrawMeterPart(g, 1, 0, 1, true);
        DrawMeterPart(g, 2, s - 75000, 50000, false);
    } else if (!blinking) {
        DrawMeterPart(g, 2, 0, 1, true);
    }
}

void InterfaceMgr::DrawIndicator(Graphics& g)
{
    int t = mIndicatorTimer;
    if (t == 0)
        return;
    int k = t / 15;
    TrophyInfo* challenge = mBoard.GetMode() == 4 ? mBoard.GetChallenge() : nullptr;
    bool freeBallsAllowed = !(challenge && challenge->mNoFreeballs);
    // The two pictures alternate every 60 ticks (four steps of 15); a challenge without free balls
    // shows just the points picture.
    Image* image = !freeBallsAllowed || (k / 4) % 2 == 1 ? IMAGE_INT_FBPOINTS : IMAGE_INT_FBFREEBALL;
    int level = mMeterPeak < 75000 ? 0 : (mMeterPeak < 125000 ? 1 : 2);
    static const uint32_t GLOW_COLOUR[3] = {0x88ff88, 0xff44ff, 0xffff44};
    int column, u;
    if (freeBallsAllowed && t >= 300) {
        image = IMAGE_INT_FBFREEBALL;
        column = 1;
        u = t - 300;
    } else {
        column = k % 2;
        // In this branch a timer below 300 makes k less than 20 and u negative, so the fade-out
        // below cannot start yet.
        u = k - 20;
    }
    if (mBoard.IsTwoPlayers())
        image = IMAGE_INT_FBPOINTS;
    int a = 255;
    if (t < 10)
        a = t * 255 / 10;
    // The fade takes 20 units of u: 70 gives an alpha of 128, 80 gives 0, and beyond that the
    // value is negative and nothing is drawn.
    if (u > 60)
        a = 255 + (60 - u) * 255 / 20;
    if (a < 0)
        return;
    auto centred = [&](Image* img, int col, int row) {
        if (!img || col >= img->mNumCols || row >= img->mNumRows)
            return;
        int x = 39 - img->GetCellWidth() / 2, y = 125 - img->GetCellHeight() / 2;
        if (a < 255) {
            g.SetTintImages(true);
            g.SetColor(Color(255, 255, 255, a));
        }
        g.DrawImageCell(img, x, y, col, row);
        g.SetTintImages(false);
        g.SetColor(WHITE);
    };
    Image* lights = IMAGE_INT_FBLIGHTUP;
    // The level is turned into a cell row by row: with two columns, level 2 is column 0 of row 1.
    if (lights && lights->mNumCols > 0)
        centred(lights, level % lights->mNumCols, level / lights->mNumCols);
    centred(image, column, level);
    // The glow is at full strength from the first tick while the pictures fade in.
    int b = t < 10 ? 255 : a;
    // Squaring makes the glow fade faster than the pictures: an alpha of 128 leaves 64, and column
    // 0 halves that to 32.
    int glow = b * b / 255;
    if (column == 0)
        glow = glow * 128 / 255;
    DrawTinted(g, IMAGE_INT_FBGLOW, 0, 20, Color(GLOW_COLOUR[level], glow), DrawMode::Additive);
}

} // namespace Lumo
