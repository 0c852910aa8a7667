/*
 * Draws and advances the banners shown at a level's end and during the fever finale. Each effect
 * type has a draw function that works out its picture from the effect's age, end tick and integer
 * parameters, and some have a step function that changes those parameters between draws.
 * RegisterBannerEffectTypes enters the pairs in the table through which they are reached.
 * GetRibbonPose and GetRainbowSpan hold the timing of ribbons and rainbow apart from the drawing,
 * and many effects look simpler when the graphics are not 3D.
 */
#include "game/fx/BannerEffects.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/BoardView.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "raster/TriVertex.h"
#include <algorithm>
#include <cmath>

// The effects of a level's end and the fever finale's panels: ribbons, the master badge, the coin toss of a
// total miss, the fever score panel and the rainbow.

namespace Lumo {

namespace {

constexpr double PI = 3.14159265358979323846;
const Color WHITE(255, 255, 255, 255);
// Points stand 0.025 radians apart, so indices 0 to 125 reach 3.125, just short of a half circle.
constexpr int RAINBOW_POINTS = 126;
// The star heads ride the rainbow's head while it is still growing.
constexpr int RAINBOW_STAR_LAST = 121;

void DrawPlaced(Graphics& g, Image* image, float x, float y, float scale, int alpha)
{
    Transform2D t;
    if (scale != 1.0f)
        t.Scale(scale, scale);
    // The paint object must stay in scope until the draw below is done.
    EffectPaint paint(g, false, alpha < 255, Color(255, 255, 255, std::clamp(alpha, 0, 255)));
    DrawCentered(g, image, t, x, y, g.mIs3D);
}

// ---- type 7
void DrawRibbon(Effect& e, Graphics& g, const EffectContext&)
{
    RibbonPose pose;
    // A false result means the ribbon has already flown off, so nothing is drawn.
    if (GetRibbonPose(e, g.mIs3D, pose))
        DrawPlaced(g, e.mIParam3 == 0 ? IMAGE_BLUERIBBON : IMAGE_ACEDRIBBON, pose.x, pose.y, pose.scale,
                   pose.alpha);
}

void StepRibbon(Effect& e, const EffectContext& c)
{
    // The age test matters because an end tick of 0 means no end is set, and age 0 would otherwise
    // match it. The marker is true only for a ribbon of kind 1.
    if (e.mAge > 0 && e.mAge == e.mEndTick && c.board) {
        if (e.mIParam3 == 1)
            c.board->SetRibbonMarker(true);
        else
            c.board->SetRibbonMarker(false);
    }
    // A ribbon of kind 2 waits until it is past 80 ticks, or has been given an end, then becomes
    // kind 1. That keeps this block from running for it again.
    if ((e.mAge > 80 || e.mEndTick > 0) && e.mIParam3 >= 2) {
        --e.mIParam3;
        EffectMgr* mgr = c.mgr ? c.mgr : (c.board ? &c.board->Effects() : nullptr);
        // The blue ribbon pops up at the right while this one slides to the left slot.
        if (c.board)
            c.board->ShowEndBanner(2, true);
        else if (mgr)
            mgr->AddRibbon(0, 465.0f, 280.0f, 0);
        if (mgr) {
            std::vector<Effect*> ribbons;
            mgr->GetRibbons(ribbons);
            // Searches from the back of the list for another blue ribbon still in its plain state.
            // The value 254 makes GetRibbonPose settle it at scale 0.85, matching this one in its
            // slot.
            for (auto it = ribbons.rbegin(); it != ribbons.rend(); ++it) {
                if (*it != &e && (*it)->mIParam3 == 0 && (*it)->mIParam4 == 0) {
                    (*it)->mIParam4 = 254;
                    break;
                }
            }
        }
        // A value from 2 to 253 is the length of the slide in ticks. Age restarts at 0 so the
        // slide begins from the ribbon's present place.
        e.mIParam4 = 20;
        e.mAge = 0;
    }
}

// ---- type 8
void DrawCoinToss(Effect& e, Graphics& g, const EffectContext&)
{
    int remaining = e.Remaining();
    if (remaining < 0)
        return;
    // Fades in over the first 10 ticks and out over the last 20.
    int alpha = e.mAge < 10 ? e.mAge * 255 / 10 : (remaining < 20 ? remaining * 255 / 20 : 255);
    alpha = std::clamp(alpha, 0, 255);
    int ix = SaturateInt(e.mX), iy = SaturateInt(e.mY);
    // While the coin spins this is its angle in degrees; once landed it is the negated age at
    // which it landed.
    int a = e.mIParam1;
    Transform2D t;
    bool tails;
    bool landed = a < 0;
    int sinceLanding = 0;
    if (!landed) {
        // The cosine squeezes the width to imitate turning: full at 0 degrees, half at 60. Angles
        // from 90 to 269 show tails, as (180 + 90) / 180 is 1, while 270 gives 2 and shows heads.
        t.Scale(static_cast<float>(std::fabs(std::cos((a % 180) * PI / 180.0))), 1.0f);
        tails = ((a + 90) / 180) % 2 == 1;
    } else {
        // A landing at age 200 is stored as -200, so at age 230 this gives 30.
        sinceLanding = e.mAge + a;
        tails = e.mIParam2 == 0;
    }
    Image* coin = tails ? IMAGE_COINTAILS : IMAGE_COINHEADS;
    if (g.mIs3D) {
        EffectPaint shadow(g, false, true, Color(0, 0, 0, alpha * 60 / 255));
        DrawCentered(g, coin, t, static_cast<float>(ix - 20), static_cast<float>(iy + 15), false);
    }
    {
        EffectPaint paint(g, false, true, Color(255, 255, 255, alpha));
        DrawCentered(g, coin, t, static_cast<float>(ix), static_cast<float>(iy), false);
        // The highlight flashes three times after landing, 15 ticks on and 15 off, beginning with
        // on.
        if (landed && sinceLanding < 90 && (sinceLanding / 15) % 2 == 0 && IMAGE_COINHEADS) {
            int w = IMAGE_COINHEADS->GetWidth(), h = IMAGE_COINHEADS->GetHeight();
            Rect cell;
            if (GetEffectCell(IMAGE_COINHILIGHT, tails ? 1 : 0, cell))
                g.DrawImage(IMAGE_COINHILIGHT, ix - w / 2 + 33, iy - h / 2 + 113, cell);
        }
    }
    Font* font = FONT_OVERLOAD24GRAD2;
    if (!font)
        return;
    int textAlpha = alpha;
    // The text fades out just before the coin may land: 150 ticks from the end it is opaque, at
    // 145 about half, and below 140 the value is negative and nothing is drawn.
    if (e.mAge > e.mEndTick - 150)
        textAlpha = (remaining - 140) * 255 / 10;
    if (textAlpha < 0)
        return;
    const std::string text = "Total Miss!";
    g.SetFont(font);
    g.SetColor(Color(0xFFFF00, std::min(textAlpha, 255)));
    g.DrawString(text, SaturateInt(e.mX - static_cast<float>(font->MeasureString(text)) / 2), iy - 100);
    // Sets the colour back to white so later drawing is not tinted yellow.
    g.SetColor(WHITE);
}

void StepCoinToss(Effect& e, const EffectContext&)
{
    int a = e.mIParam1;
    // A landed coin no longer turns, which also keeps the stored landing age intact.
    if (a < 0)
        return;
    int b = NextCoinAngle(a);
    e.mIParam1 = b;
    // It lands in its last 150 ticks: heads as it passes 360 degrees, tails as it passes 180.
    if (e.Remaining() < 150) {
        // An angle smaller than the last one means the turn wrapped past 360. For tails, a step
        // such as 174 to 183 crosses 180.
        bool lands = e.mIParam2 == 1 ? b < a : (a <= 180 && b >= 180);
        if (lands)
            e.mIParam1 = -e.mAge;
    }
}

// ---- type 21
void DrawFeverScore(Effect& e, Graphics& g, const EffectContext&)
{
    int remaining = e.Remaining();
    Image* back = IMAGE_FEVERSCORE;
    Image* top = IMAGE_FEVERSCORETOP;
    if (g.mIs3D) {
        double angle = 0.0;
        // The panel swings in from -90 degrees to level over 20 ticks and on to +90 over the last
        // 20. At age 10 it stands at -45.
        if (e.mAge < 20)
            angle = -(1.0 - e.mAge / 20.0) * PI / 2;
        else if (e.mAge > e.mEndTick - 20)
            angle = (1.0 - remaining / 20.0) * PI / 2;
        // The back goes first with additive blending, then the top is drawn over it normally.
        for (auto [image, additive] : {std::pair{back, true}, std::pair{top, false}}) {
            if (!image)
                continue;
            EffectPaint paint(g, additive, false, WHITE);
            g.DrawImageRotatedF(image, 325.0f - image->GetWidth() / 2.0f, 105.0f, angle, 225.0f, 420.0f);
        }
        return;
    }
    // Without 3D the panel stays still and fades over the same 20 ticks at either end.
    int alpha = 255;
    if (e.mAge < 20)
        alpha = e.mAge * 255 / 20;
    else if (e.mAge > e.mEndTick - 20)
        alpha = remaining * 255 / 20;
    alpha = std::clamp(alpha, 0, 255);
    for (auto [image, additive] : {std::pair{back, true}, std::pair{top, false}}) {
        if (!image)
            continue;
        EffectPaint paint(g, additive, true, Color(255, 255, 255, alpha));
        g.DrawImage(image, 325 - image->GetWidth() / 2, 100);
    }
}

// ---- type 26
void DrawFeverRainbow(Effect& e, Graphics& g, const EffectContext&)
{
    Image* band = IMAGE_FEVERRAINBOW;
    // The rainbow has no flat version, so without 3D nothing is drawn.
    if (!g.mIs3D || !band)
        return;
    float w = 100.0f, fade = 1.0f;
    int alpha = 255;
    // Over the last 40 ticks the band fades and narrows together: with 20 left, alpha is 127 and
    // the width about 50.
    if (e.mAge > e.mEndTick - 40) {
        alpha = std::clamp(e.Remaining() * 255 / 40, 0, 255);
        fade = static_cast<float>(alpha) / 255.0f;
        w = 100.0f * fade;
    }
    struct Point
    {
        float x, y;
    };
    std::vector<Point> edge[2];
    for (int k = 0; k < 2; ++k) {
        // Edge 0 is the outer ellipse and edge 1 the inner. At full width the radii are 420 by 400
        // and 320 by 300; a shrinking width draws both towards 370 by 350.
        float a = w / 2 + 370 - k * w, b = w / 2 + 350 - k * w;
        for (int i = 0; i < RAINBOW_POINTS; ++i) {
            double theta = 0.025 * i;
            edge[k].push_back({e.mX + a * static_cast<float>(std::cos(theta)),
                               e.mY - b * static_cast<float>(std::sin(theta))});
        }
        // The arc stops slightly short of a half circle, so the last point is levelled with the
        // first to give both feet the same height.
        edge[k].back().y = edge[k].front().y;
    }
    int tail, head;
    GetRainbowSpan(e, tail, head);
    // Moves to the next of 50 texture columns every 2 ticks, repeating after 100. The added half
    // samples the middle of a column: age 10 gives 5.5 / 50.
    float u = (static_cast<float>((e.mAge / 2) % 50) + 0.5f) / 50.0f;
    int n = head - tail;
    for (int i = tail; i < head; ++i) {
        // Reading i + 1 is within bounds because GetRainbowSpan keeps head at 125 or less.
        Point o0 = edge[0][static_cast<size_t>(i)], o1 = edge[0][static_cast<size_t>(i + 1)];
        Point i0 = edge[1][static_cast<size_t>(i)], i1 = edge[1][static_cast<size_t>(i + 1)];
        int segAlpha = alpha;
        if (fade < 1.0f && n > 0) {
            // The band thins towards the tail while it retracts.
            int j = head - i;
            // The width factor runs from fade at the tail to 1 at the head. One segment's f1
            // equals the next one's f0, so neighbouring pieces meet without gaps.
            float f0 = 1.0f - (1.0f - fade) * static_cast<float>(j) / static_cast<float>(n);
            float f1 = 1.0f - (1.0f - fade) * static_cast<float>(j - 1) / static_cast<float>(n);
            o0 = {i0.x + (o0.x - i0.x) * f0, i0.y + (o0.y - i0.y) * f0};
            o1 = {i1.x + (o1.x - i1.x) * f1, i1.y + (o1.y - i1.y) * f1};
            // The fourth power dims the tail much faster than it narrows: a factor of 0.5 leaves a
            // sixteenth of the alpha.
            segAlpha = static_cast<int>(static_cast<float>(alpha) * std::pow(f1, 4.0f));
        }
        EffectPaint paint(g, false, true, Color(255, 255, 255, std::clamp(segAlpha, 0, 255)));
        TriVertex a{o0.x, o0.y, u, 0.0f, 0xFFFFFFFF}, b{o1.x, o1.y, u, 0.0f, 0xFFFFFFFF};
        TriVertex c{i0.x, i0.y, u, 1.0f, 0xFFFFFFFF}, d{i1.x, i1.y, u, 1.0f, 0xFFFFFFFF};
        g.DrawTexturedTriangle(band, a, b, c);
        g.DrawTexturedTriangle(band, b, d, c);
    }
    if (head > RAINBOW_STAR_LAST)
        return;
    Point outer = edge[0][static_cast<size_t>(head)], inner = edge[1][static_cast<size_t>(head)];
    // Picks a point across the band at its head, with 0 on the outer edge and 1 on the inner.
    auto mix = [&](float k) {
        return Point{k * inner.x + (1 - k) * outer.x, k * inner.y + (1 - k) * outer.y};
    };
    float angle = 1.4959966f - std::atan2(inner.y - outer.y, inner.x - outer.x);
    {
        EffectPaint paint(g, true, true, Color(255, 255, 255, 150));
        Transform2D t;
        t.RotateRad(angle);
        for (float k : {0.5f, 0.2f, 0.8f}) {
            Point p = mix(k);
            DrawCentered(g, IMAGE_STAR_STREAK, t, p.x, p.y, true);
        }
    }
    // The stars sit on the same three fractions as the streaks; subtracting 30 centres each 60 by
    // 60 image.
    for (auto [image, k] : {std::pair{IMAGE_FEVERSTAR_RED, 0.2f}, std::pair{IMAGE_FEVERSTAR_GREEN, 0.5f},
                            std::pair{IMAGE_FEVERSTAR_BLUE, 0.8f}}) {
        Point p = mix(k);
        if (image)
            g.DrawImage(image, SaturateInt(p.x - 30), SaturateInt(p.y - 30), 60, 60);
    }
}

// ---- type 35
void DrawMasterBadge(Effect& e, Graphics& g, const EffectContext&)
{
    int alpha = e.mAge < 5 ? e.mAge * 255 / 5 : 255;
    float s = 1.0f;
    // In 3D the badge grows from 0.1 towards 1.6 over 20 ticks, then settles to 1.0 by tick 30; at
    // 25 it is 1.3.
    if (g.mIs3D) {
        if (e.mAge < 20)
            s = e.mAge * 1.5f / 20 + 0.1f;
        else if (e.mAge < 30)
            s = 1.6f - (e.mAge - 20) * 0.6f / 10;
    }
    DrawPlaced(g, IMAGE_MASTERBADGE, e.mX, e.mY, s, alpha);
}

} // namespace

int32_t NextCoinAngle(int32_t angle)
{
    // Advances 9 degrees, wrapping at 360, and jumps over the angles near 90 and 270, where the
    // coin would be almost too thin to see. So 81 leads to 93 rather than 90.
    int32_t b = (angle + 9) % 360;
    if (b >= 88 && b <= 92)
        b = 93;
    else if (b >= 268 && b <= 272)
        b = 273;
    return b;
}

namespace {

// Over its last 20 ticks a ribbon flies from where it stands to the top corner of its kind.
void FlyOff(const Effect& e, float fromX, float fromY, float base, RibbonPose& out)
{
    float exitX = e.mIParam3 == 0 ? 685.0f : -50.0f;
    // Falls from 1 to 0 as the end nears. Halfway, a blue ribbon from (465, 280) at scale 1 is at
    // (575, 132) with scale 0.55.
    float t = static_cast<float>(e.Remaining()) / 20.0f;
    out.x = exitX + t * (fromX - exitX);
    out.y = -16.0f + t * (fromY + 16.0f);
    out.scale = 0.1f + t * (base - 0.1f);
}

} // namespace

bool GetRibbonPose(Effect& e, bool threeD, RibbonPose& out)
{
    int m = e.mIParam4;
    int age = e.mAge;
    // The pose is filled in before any early exit, but it is meant for drawing only when the
    // result is true.
    out = RibbonPose{e.mX, e.mY, 1.0f, 255};
    if (m >= 2 && m <= 253) {
        // Sliding to the left slot over m ticks; from there it leaves like any ribbon once it has an end.
        out.x = 175.0f;
        out.y = 280.0f;
        out.scale = 0.85f;
        // The slide must be over before the exit can start.
        if (age > m && e.mEndTick > 0 && age > e.mEndTick - 20) {
            if (age >= e.mEndTick)
                return false;
            FlyOff(e, 175.0f, 280.0f, 0.85f, out);
        } else if (threeD && age <= m) {
            // With m at 20 and age 5, t is 0.75, so a ribbon from x 325 is at 287.5 with scale
            // 0.9625. Without 3D it stands in the slot at once.
            float t = static_cast<float>(m - age) / static_cast<float>(m);
            out.x = 175.0f + t * (e.mX - 175.0f);
            out.y = 280.0f + t * (e.mY - 280.0f);
            out.scale = 0.85f + t * 0.15f;
        }
        return true;
    }
    float base = m == 254 ? 0.85f : 1.0f;
    out.scale = base;
    if (age < 20) {
        out.alpha = std::clamp(age * 255 / 20, 0, 255);
        if (threeD)
            out.scale = static_cast<float>(age) * 1.5f / 20 + 0.1f;
    } else if (age < 30) {
        // Shrinks from the peak of 1.6 to the resting scale, so the pop ends without a jump.
        if (threeD)
            out.scale = 1.6f - static_cast<float>(age - 20) * (1.6f - base) / 10;
    } else if (e.mEndTick > 0 && age > e.mEndTick - 20) {
        if (age >= e.mEndTick)
            return false;
        // Writes the left slot into the effect itself, which is why the parameter is not const;
        // the flight then starts from there on each later call too.
        if (e.mIParam3 >= 1 && m == 255) {
            e.mX = 175.0f;
            e.mY = 280.0f;
            base = 0.85f;
        }
        FlyOff(e, e.mX, e.mY, base, out);
    }
    return true;
}

void GetRainbowSpan(const Effect& e, int& tail, int& head)
{
    const int n = RAINBOW_POINTS - 1;
    // The head advances 1.5 points per tick and reaches the last point after about 84 ticks.
    head = std::max(0, std::min(n, SaturateInt(e.mAge * 1.5)));
    tail = 0;
    if (e.mEndTick >= 1 && e.mAge > e.mEndTick - 40) {
        // In the last 40 ticks the tail chases the head, which is put at the far end: 20 ticks in,
        // the tail is at point 62.
        tail = std::max(0, (e.mAge - (e.mEndTick - 40)) * n / 40);
        head = n;
    }
}

void RegisterBannerEffectTypes(EffectTypeTable& table)
{
    // A null step function suits effects whose picture follows from their age alone.
    table.Set(EFFECT_FEVER_RAINBOW, DrawFeverRainbow, nullptr);
    table.Set(EFFECT_RIBBON, DrawRibbon, StepRibbon);
    table.Set(EFFECT_COIN_TOSS, DrawCoinToss, StepCoinToss);
    table.Set(EFFECT_FEVER_SCORE, DrawFeverScore, nullptr);
    table.Set(EFFECT_MASTER_BADGE, DrawMasterBadge, nullptr);
}

} // namespace Lumo
