/*
 * Each effect kind here is a draw function, paired with a step function where its record changes
 * beyond its age, and RegisterBoardWideEffectTypes enters them in the type table, the route by
 * which they are reached. Drawing derives position, size and colour from mAge, Remaining() and the
 * record's parameter slots, whose meaning differs from kind to kind, and leaves the record alone
 * apart from the fever ray's cached image. Steps move the record, play sounds, shake the field and
 * add particles. The fever letter's draw and step both take its position from GetLetterPos, so its
 * particles start where it is drawn. Jitter in drawing comes from DrawRandom, while particle
 * choices come from NextRandom.
 */
#include "app/LumoAppBase.h"
#include "foundation/Random.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/BoardView.h"
#include "game/fx/BannerEffects.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/SoundMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriVertex.h"
#include <algorithm>
#include <cmath>

// The effects that span the board or follow its objects: the space blast's halo, flash and bubble, the
// fever rays and letters, the catcher's glow, the falling hat, the ball sinking into a hole and the
// bumper flash.

namespace Lumo {

namespace {

constexpr double PI = 3.14159265358979323846;
const Color WHITE(255, 255, 255, 255);
// The ray's prepared image without 3D is at most this high, whatever a record says.
constexpr int MAX_RAY_CACHE = 1024;

// Scaling goes in before the rotation, and a scale of 1 or an angle of 0 leaves the transform
// untouched.
void DrawScaled(Graphics& g, Image* image, float x, float y, float scale, float angle = 0.0f)
{
    Transform2D t;
    if (scale != 1.0f)
        t.Scale(scale, scale);
    if (angle != 0.0f)
        t.RotateRad(angle);
    DrawCentered(g, image, t, x, y, g.mIs3D);
}

// Null until SetBoardBackdropSource is called; DrawSpaceBurst tests it before each use.
BoardBackdropFn gBackdrop = nullptr;

// ---- type 10
// A point of the burst's swirl: radius 0.065 b, turning with the age, jittered by the drawing-only source.
void SpiralPoint(int a, int b, int c, float& x, float& y)
{
    // One step of a is PI/40, so 80 steps close the circle, and c turns it fully in 40 ticks. Odd
    // rings sit half a step back, which staggers ring 1 against ring 2. The jitter adds 0 to 0.03
    // radians and is drawn afresh on each call, so two calls with the same arguments can differ
    // slightly.
    double r = 0.065 * b;
    double h = b % 2 != 0 ? -0.5 : 0.0;
    double theta = c * PI / 20 + (DrawRandom() % 4) / 100.0 + (a + h) * PI / 40;
    x = static_cast<float>(r * std::sin(theta));
    y = static_cast<float>(r * std::cos(theta));
}

void DrawSpaceBurst(Effect& e, Graphics& g, const EffectContext& c)
{
    Image* backdrop = c.board && gBackdrop ? gBackdrop(*c.board) : nullptr;
    // The mEndTick test also protects the divisions by it below. Any failed condition drops the
    // glow picture as well as the swirl.
    if (!c.board || !g.mIs3D || !c.board->IsBackdropShown() || !backdrop || e.mEndTick <= 0)
        return;
    float W = static_cast<float>(backdrop->GetWidth()), H = static_cast<float>(backdrop->GetHeight());
    if (W <= 0 || H <= 0)
        return;
    int remaining = e.Remaining();
    // Opacity holds at 0.85 until less than about 60% of the life remains (0.7 * 0.85), then falls
    // in proportion: with mEndTick 100 and 35 ticks remaining, f is 35 / 70 = 0.5.
    double f = std::min(remaining / (e.mEndTick * 0.7), 0.85);
    int alpha = std::clamp(SaturateInt(f * 255), 0, 255);
    {
        EffectPaint paint(g, true, true, Color(0x8040FF, alpha));
        if (IMAGE_SPACEBURST)
            g.DrawImage(IMAGE_SPACEBURST, SaturateInt(e.mX - 120), SaturateInt(e.mY - 120), 240, 240);
    }
    EffectPaint paint(g, false, true, Color(255, 255, 255, alpha));
    // The texture origin is the effect's own place in the backdrop, as a fraction of its size, so
    // the swirl shows the part of the picture it lies over.
    float tu = (e.mX - 2) / W, tv = (e.mY - 12.5f) / H;
    // m is the strength of the distortion: it grows with age, then is held down as the remaining
    // time shrinks. The floor of 1 matters because m is the divisor of the random remainder below,
    // and age 0 would make it 0.
    int m = std::max(1, std::min(e.mAge, remaining / 3 + e.mEndTick / 4));
    // Each pass builds one wedge: two points on ring 1 four steps apart and one on ring 2 midway
    // between their indices. Successive wedges advance by a single step, so they overlap and the
    // jitter opens no gaps.
    for (int i = 0; i < 80; ++i) {
        float p[3][2];
        SpiralPoint(i - 2, 1, e.mAge, p[0][0], p[0][1]);
        SpiralPoint(i + 2, 1, e.mAge, p[1][0], p[1][1]);
        SpiralPoint(i, 2, e.mAge, p[2][0], p[2][1]);
        // The random part varies s between 8/9 and just under 9/9 of m / mEndTick. With m 10 and
        // mEndTick 90 it runs from 80/810 to 89/810, about 0.099 to 0.110.
        float s = static_cast<float>(DrawRandom() % m + 8 * m) / static_cast<float>(9 * e.mEndTick);
        float q = s / 4;
        float ax = (543 * p[0][0] + 543 * p[1][0]) / 3, ay = (543 * p[0][1] + 543 * p[1][1]) / 3;
        float dx = ax + 543 * p[2][0] / 3, dy = ay + 543 * p[2][1] / 3;
        auto vertex = [&](float px, float py, float mx, float my, float ux, float uy) {
            // The displacement mx, my goes into the screen position but not into the texture
            // coordinates. That mismatch is what bends the backdrop; adding it to both would draw
            // the picture almost undistorted.
            return TriVertex{e.mX + 543 * px + mx, e.mY + 543 * py + my, tu + ux, tv + uy, 0xFFFFFFFF};
        };
        // The two inner corners get the full push outwards along the wedge, the centre about half
        // of it and the outer corner a quarter, so the picture bulges in the middle and settles
        // towards the rim.
        TriVertex v1 = vertex(p[0][0], p[0][1], dx * s + ax * q, dy * s + ay * q, p[0][0] / 1.19f, p[0][1]);
        TriVertex v2 = vertex(p[1][0], p[1][1], dx * s + ax * q, dy * s + ay * q, p[1][0] / 1.19f, p[1][1]);
        TriVertex v3 = vertex(p[2][0], p[2][1], dx * q, dy * q, p[2][0] / 1.19f, p[2][1]);
        TriVertex centre = vertex(0, 0, ax * q + dx * s / 2, ay * q + dy * s / 2, 0, 0);
        g.DrawTexturedTriangle(backdrop, centre, v2, v1);
        g.DrawTexturedTriangle(backdrop, v3, v2, v1);
    }
}

// ---- types 11, 12, 13
void DrawSpaceHalo(Effect& e, Graphics& g, const EffectContext&)
{
    // The last 30 ticks fade by darkening the colour rather than by lowering alpha. Green stays
    // full to age 10 and then drains to 0 at age 50, turning the white halo magenta, while the
    // scale grows from 0.5 by 1/15 a tick.
    int remaining = e.Remaining();
    double q = remaining < 30 ? remaining / 30.0 : 1.0;
    q *= 0.8;
    int green = 255;
    if (e.mAge > 10)
        green = std::max(0, (10 - e.mAge) * 255 / 40 + 255);
    EffectPaint paint(g, true, true, ScaleRGB(Color(255, green, 255, 255), q));
    DrawScaled(g, IMAGE_SPACEHALO, e.mX, e.mY, e.mAge / 15.0f + 0.5f);
}

void DrawSpaceFlash(Effect& e, Graphics& g, const EffectContext&)
{
    int remaining = e.Remaining();
    double f = remaining < 10 ? remaining / 10.0 : 1.0;
    f *= 0.8;
    // Green drops by 10 a tick to 155 at age 10. From there it climbs back by 3 a tick while blue
    // rises by 10 from 0, so both pieces meet at age 10 and the flash goes from yellow through
    // orange towards white.
    int green = e.mAge > 0 ? 255 - std::min(e.mAge, 10) * 10 : 255;
    int blue = 0;
    if (e.mAge > 10) {
        blue = std::min(255, e.mAge * 10 - 100);
        green = std::min(255, green + 3 * e.mAge - 30);
    }
    Image* image = IMAGE_SPACEBURST;
    if (!image || image->GetWidth() <= 0)
        return;
    // h is the scale at which the picture is 200 pixels wide. The flash moves from natural size to
    // h over 10 ticks and then grows by 0.01 a tick; both branches give h at age 10, so there is
    // no jump.
    float h = 200.0f / static_cast<float>(image->GetWidth());
    float s =
        e.mAge < 10 ? 1.0f + (h - 1.0f) * static_cast<float>(e.mAge) / 10.0f : h + (e.mAge - 10) * 0.01f;
    EffectPaint paint(g, false, true, Color(255, green, blue, std::clamp(SaturateInt(f * 255), 0, 255)));
    DrawScaled(g, image, e.mX, e.mY, s);
}

void DrawSpaceBubble(Effect& e, Graphics& g, const EffectContext&)
{
    int remaining = e.Remaining();
    double q = remaining < 30 ? remaining / 30.0 : 1.0;
    EffectPaint paint(g, true, true, ScaleRGB(Color(0x4400FF, 255), q));
    // Growth runs from 0.2 to 1.7 over 40 ticks and stops there; the ramp ends at 1.5 + 0.2,
    // exactly the constant that takes over.
    DrawScaled(g, IMAGE_SPACEBUBBLE, e.mX, e.mY, e.mAge >= 40 ? 1.7f : e.mAge * 1.5f / 40 + 0.2f);
}

// ---- type 16
void DrawFeverRay(Effect& e, Graphics& g, const EffectContext&)
{
    Image* ray = IMAGE_FEVERRAY;
    if (!ray || ray->GetHeight() <= 0)
        return;
    int remaining = e.Remaining();
    // Brightness rises over the first 20 ticks and falls over the last 80. The rise is tested
    // first, so a ray younger than 20 ticks follows it even when fewer than 80 remain.
    double p = e.mAge < 20 ? e.mAge / 20.0 : (remaining < 80 ? remaining / 80.0 : 1.0);
    static const uint32_t COLOURS[3] = {0x111122, 0x052210, 0x332210};
    uint32_t colour = COLOURS[e.mIParam3 == 0 ? 0 : (e.mIParam3 == 1 ? 1 : 2)];
    float h = static_cast<float>(ray->GetHeight());
    // mIParam1 is the ray's length in pixels, turned here into a scale of the source picture's
    // height. With 3D the ray also lengthens by 0.004 of that height each tick.
    float l = static_cast<float>(e.mIParam1) / h;
    Transform2D t;
    Image* drawn = ray;
    if (g.mIs3D) {
        l += e.mAge * 0.004f;
        t.Scale(1.0f, l);
    } else {
        int high = e.mIParam1;
        if (high <= 0)
            return;
        high = std::min(high, MAX_RAY_CACHE);
        // The stretched copy belongs to the effect and is reused from frame to frame; it is
        // rebuilt when the wanted height differs from the cached one. The height compared is the
        // capped one, otherwise a ray longer than the cap would rebuild its copy every frame.
        if (!e.mCache || e.mCache->GetHeight() != high) {
            e.mCache = std::make_unique<MemoryImage>();
            e.mCache->Allocate(ray->GetWidth(), high);
            Graphics cg(e.mCache.get());
            cg.DrawImage(ray, Rect(0, 0, ray->GetWidth(), high),
                         Rect(0, 0, ray->GetWidth(), ray->GetHeight()));
        }
        drawn = e.mCache.get();
        // The scale is recomputed from the capped height so that the shift below matches the
        // picture really drawn: a length of 2000 gives a 1024-pixel copy and a shift of 512, not
        // 1000.
        l = static_cast<float>(high) / h;
    }
    // The lower end stays at (x, y) while the ray turns about it.
    t.Translate(0.0f, -h * l / 2);
    // The rotation has to follow the shift. Turning first would swing the ray about its middle
    // instead of its lower end.
    t.RotateRad(e.mFParam1 + e.mFParam2 * e.mAge);
    EffectPaint paint(g, true, true, ScaleRGB(Color(colour, 255), p));
    DrawCentered(g, drawn, t, e.mX, e.mY, g.mIs3D);
}

// ---- type 28
void DrawCatcherGlow(Effect& e, Graphics& g, const EffectContext&)
{
    if (!e.mObj1)
        return;
    // The position is read from the followed object at each draw, so the glow moves with it
    // without a step function.
    float px = e.mObj1->GetX(), py = e.mObj1->GetY() - 57.0f;
    int remaining = e.Remaining();
    int alpha = e.mAge < 20 ? e.mAge * 255 / 20 : (remaining < 30 ? remaining * 255 / 30 : 255);
    {
        EffectPaint paint(g, false, true, Color(0xFFFF88, std::clamp(static_cast<int>(alpha * 0.9), 0, 255)));
        DrawScaled(g, IMAGE_CATCHERGLOW, px, py, 1.0f);
    }
    if (e.mIParam3 == 0)
        return;
    EffectPaint paint(g, true, false, WHITE);
    // The two balls start at the same angle, half a turn, and rotate in opposite directions, one
    // full turn each over the effect's life. A zero mEndTick leaves them still instead of dividing
    // by zero.
    float turn = e.mEndTick != 0 ? static_cast<float>(2 * PI * e.mAge / e.mEndTick) : 0.0f;
    DrawScaled(g, IMAGE_PYRAMIDBALL, px, py + 45, 1.0f, g.mIs3D ? turn + static_cast<float>(PI) : 0.0f);
    DrawScaled(g, IMAGE_PYRAMIDBALL, px, py + 45, 0.66f, g.mIs3D ? static_cast<float>(PI) - turn : 0.0f);
}

// ---- type 31
constexpr int LETTER_GLOW[10] = {0, 1, 4, 0, 0, 0, 5, 6, 3, 2};

int UpdateCount(const EffectContext& c)
{
    if (c.board)
        return c.board->GetAppUpdateCount();
    return gLumoAppBase ? gLumoAppBase->mUpdateCount : 0;
}

void DrawFeverLetter(Effect& e, Graphics& g, const EffectContext&)
{
    float px, py;
    GetLetterPos(e, px, py);
    Transform2D t;
    int mark = e.mIParam4;
    if (mark == 1 && e.mAge < 15) {
        // A letter with mark 1 slams in: the scale is 4 at age 0 and shrinks by 0.2 a tick to 1 at
        // age 15, the tick on which StepFeverLetter shakes the field.
        float s = static_cast<float>(15 - e.mAge) * 3.0f / 15.0f + 1.0f;
        if (s != 1.0f)
            t.Scale(s, s);
    }
    int t0 = SaturateInt(e.mFParam1);
    Image* trail = IMAGE_FLAMETRAIL;
    if ((mark == 2 || mark == 3) && e.mAge < t0 + 20 && trail) {
        int w = trail->GetWidth(), h = trail->GetHeight();
        // The flame trail is whole until the slide-in ends at t0, then burns away over 20 ticks. A
        // 100-pixel trail 5 ticks after t0 shows 100 - 25 = 75 pixels, taken from the right part
        // of the source.
        int shown = e.mAge >= t0 ? w - (e.mAge - t0) * w / 20 : w;
        if (shown > 0) {
            // For mark 2 the sum comes to px - shown, which keeps the trail's inner end at the
            // letter while it shortens; for mark 3 the trail starts at the letter and extends to
            // the right.
            int x = mark == 3 ? SaturateInt(px) : SaturateInt(px) - w + (w - shown);
            int y = SaturateInt(py) - 15;
            Rect src(w - shown, 0, shown, h);
            {
                EffectPaint paint(g, false, true, Color(0xFFFFA0, 255));
                g.DrawImageMirrored(trail, x, y, src, mark == 2);
            }
            EffectPaint paint(g, true, true, Color(0xA06030, 255));
            // The second pass is shifted by -10 to 9 pixels at random each frame, which makes the
            // flame flicker over the steady first pass.
            g.DrawImageMirrored(trail, x + DrawRandom() % 20 - 10, y, src, mark == 2);
        }
    }
    // An mIParam2 of 0 means that no fade has begun, so it reads as opaque; StepFeverLetter uses
    // the same convention.
    int alpha = e.mIParam2 == 0 ? 255 : std::clamp(e.mIParam2, 0, 255);
    int letter = e.mIParam3;
    // The range check must come before LETTER_GLOW is indexed. The trail above does not depend on
    // the letter and has been drawn by then.
    if (letter < 0 || letter >= 10)
        return;
    Rect cell;
    // The glow sheet has its own cell order and some letters share a cell: 0, 3, 4 and 5 all use
    // cell 0.
    if (GetEffectCell(IMAGE_XFEVERGLOW, LETTER_GLOW[letter], cell)) {
        EffectPaint paint(g, true, true, Color(255, 255, 255, alpha));
        DrawCentered(g, IMAGE_XFEVERGLOW, t, cell, px, py, g.mIs3D);
    }
    if (GetEffectCell(IMAGE_XFEVER, letter, cell)) {
        EffectPaint paint(g, false, true, Color(255, 255, 255, alpha));
        DrawCentered(g, IMAGE_XFEVER, t, cell, px, py, g.mIs3D);
    }
}

// A ball's window position lies in the 80 x 80 square around the letter.
bool BallBehind(const BoardView& board, float px, float py, bool accelerated)
{
    int left = SaturateInt(px) - 40 + BoardView::FIELD_X, top = SaturateInt(py) - 40 + BoardView::FIELD_Y;
    for (const RefPtr<Ball>& ball : board.Balls()) {
        float wx = ball->mPos.x + BoardView::FIELD_X, wy = ball->mPos.y + BoardView::FIELD_Y;
        if (accelerated && board.GetZoomAmount() > 0.0f) {
            // Only the ball is moved by the zoom; the letter's square stays put. At a zoom of 0.5,
            // a ball 100 pixels right of the zoom centre is tested 150 pixels right of it.
            float z = board.GetZoomAmount() + 1.0f;
            float cx = board.GetZoomCenterX(), cy = board.GetZoomCenterY();
            wx = cx + (wx - cx) * z;
            wy = cy + (wy - cy) * z;
        }
        int bx = SaturateInt(wx), by = SaturateInt(wy);
        if (bx >= left && bx < left + 80 && by >= top && by < top + 80)
            return true;
    }
    return false;
}

void StepFeverLetter(Effect& e, const EffectContext& c)
{
    // The slow drift of one pixel every ten updates comes before the age test, so it also applies
    // at negative ages and without a board.
    if (UpdateCount(c) % 10 == 0)
        e.mY -= 1.0f;
    if (e.mAge < 0 || !c.board)
        return;
    BoardView& board = *c.board;
    int mark = e.mIParam4;
    int remaining = e.Remaining();
    if (mark == 1) {
        if (e.mAge == 0)
            board.Sounds().PlaySound(SOUND_WHISTLE, 1);
        // Age 15 is when the drawn letter has shrunk to normal size, so the shake and the hit
        // sound fall on the moment of impact.
        if (e.mAge == 15) {
            board.SetShakeTicks(10);
            board.Sounds().PlaySound(SOUND_FEVERHIT, 1);
        }
    } else if ((mark == 2 || mark == 3) && (e.mAge == 20 || remaining == 20)) {
        board.Sounds().PlaySound(SOUND_WOOSH, 1);
    }
    float px, py;
    GetLetterPos(e, px, py);
    // Before age 50 the letter does not fade for balls, whatever lies behind it.
    bool behind = e.mAge >= 50 && BallBehind(board, px, py, c.accelerated);
    EffectMgr* mgr = c.mgr ? c.mgr : &board.Effects();
    if (c.accelerated) {
        // Smoke marks the last 20 ticks; markers appear in the first 20 for letters with mark 0,
        // up to eight a step. Embers are a separate test, from age 15 until fewer than 40 ticks
        // remain, and pause while a ball is behind the letter.
        if (remaining <= 20)
            EmitFromLetter(e, *mgr, 1, EFFECT_SMOKE, px, py, 100);
        else if (e.mAge < 20 && mark == 0)
            EmitFromLetter(e, *mgr, 8, EFFECT_LETTER_MARKER, px, py, 100);
        if (!behind && remaining >= 40 && e.mAge >= 15)
            EmitFromLetter(e, *mgr, 1, EFFECT_LETTER_EMBER, px, py, 50);
    }
    if (behind) {
        int a = e.mIParam2 == 0 ? 255 : e.mIParam2;
        // Opacity falls by 5 a step to a floor of 100, which takes 31 steps from 255. It climbs
        // back at the same rate once the ball has gone, and the values 0 and 255, both opaque, are
        // left alone.
        e.mIParam2 = std::max(a - 5, 100);
    } else if (e.mIParam2 >= 1 && e.mIParam2 <= 254) {
        e.mIParam2 = std::min(e.mIParam2 + 5, 255);
    }
}

// ---- type 32
void DrawMagicHat(Effect& e, Graphics& g, const EffectContext&)
{
    Image* hat = e.mIParam3 != 0 ? IMAGE_MAGICHAT : IMAGE_HAT;
    // The hat leans with its sideways speed, reaching the limit of 45 degrees at a speed of 3; a
    // speed of 1.5 gives 22.5 degrees.
    float angle = std::clamp(e.mVx / 3.0f, -1.0f, 1.0f) * static_cast<float>(PI / 4);
    DrawScaled(g, hat, e.mX, e.mY - 20.0f, 1.0f, angle);
}

void StepMagicHat(Effect& e, const EffectContext&)
{
    // The threshold is 70 below the bottom of the 560-high field. Pulling the end tick to the
    // current age cuts the effect's life short there.
    if (e.mY > 630.0f)
        e.mEndTick = e.mAge;
}

// ---- type 33
const char* const CHEERS[10] = {"Go, go,\ngo!", "Nice\nshot!",   "Wow!",     "Keep it\nup!", "Yes!\nYes!",
                                "Hooray!",      "What a\nshot!", "Amazing!", "Way to\ngo!",  "Fever\ntime!"};

void DrawCheerCharacter(Effect& e, Graphics& g, const EffectContext& c)
{
    Image* figure = IMAGE_RUFO;
    if (!c.board || !figure)
        return;
    int remaining = e.Remaining();
    // p is how far the figure has come out: up over 20 ticks, down over the last 20. At 1 it
    // stands its full height above mY and half its height to the side, to the left when mIParam3
    // is set.
    float p = e.mAge < 20 ? e.mAge / 20.0f : (e.mAge > e.mEndTick - 20 ? remaining / 20.0f : 1.0f);
    bool right = e.mIParam3 != 0;
    float H = static_cast<float>(figure->GetHeight());
    float side = right ? -1.0f : 1.0f;
    float px = e.mX + static_cast<float>(static_cast<int>(H * 0.5f * side)) * p, py = e.mY - H * p;
    const int strip = BoardView::FIELD_HEIGHT - 33;
    g.PushState();
    // The figure is split by layer: at layer 0 or below just the bottom 33 rows of the field are
    // painted, and above that the rows over them. An effect on each side of that limit is needed
    // to show the whole figure.
    if (e.mLayer <= 0)
        g.ClipRect(0, strip, BoardView::FIELD_WIDTH, 33);
    else
        g.ClipRect(px <= 300 ? 3 : -3, 0, BoardView::FIELD_WIDTH, strip);
    g.DrawImageMirrored(figure, SaturateInt(px), SaturateInt(py), right);
    // The clip is lifted before the bubble and its text, which may reach outside the figure's
    // area.
    g.PopState();
    Image* bubble = IMAGE_RUFOSPEECH;
    if (!(e.mAge > 20 && e.mAge < e.mEndTick - 20) || !bubble)
        return;
    int bx = SaturateInt(right ? px - 150 : px + 110), by = SaturateInt(py - 50);
    {
        EffectPaint paint(g, false, true, WHITE);
        g.DrawImageMirrored(bubble, bx, by, right);
    }
    Font* font = FONT_OVERLOAD16OUTLINE;
    if (!font)
        return;
    // PositiveMod keeps the index within the ten phrases for a negative mIParam2 too.
    std::string phrase = CHEERS[PositiveMod(e.mIParam2, 10)];
    size_t cut = phrase.find('\n');
    int bw = bubble->GetWidth(), bh = bubble->GetHeight(), fh = font->GetHeight(), ascent = font->GetAscent();
    g.SetFont(font);
    g.SetColor(WHITE);
    auto line = [&](const std::string& text, double y) {
        g.DrawString(text, bx + (bw - font->MeasureString(text)) / 2, by + ascent + SaturateInt(y));
    };
    if (cut == std::string::npos) {
        line(phrase, (bh - fh) / 2.0);
    } else {
        // The two lines stand 0.85 of the font height apart, centred as a pair: in a bubble 80
        // high with a font 20 high they start at 21.5 and 38.5.
        line(phrase.substr(0, cut), (bh - 1.85 * fh) / 2);
        line(phrase.substr(cut + 1), (bh - 0.15 * fh) / 2);
    }
}

void StepCheerCharacter(Effect& e, const EffectContext& c)
{
    if (!c.board || !IMAGE_RUFO)
        return;
    if (e.mAge == 1)
        c.board->Sounds().PlaySound(SOUND_POWERUP_MULTIBALL, 100);
    // Once the retreat has begun, balls are no longer checked, so its age cannot be moved again.
    if (e.mAge >= e.mEndTick - 20)
        return;
    // The watched area is the figure's bottom corner of the field, widened by 100 pixels and
    // raised by 50, so the figure reacts before a ball reaches it.
    int w = IMAGE_RUFO->GetWidth() + 100;
    int x0 = e.mIParam3 != 0 ? BoardView::FIELD_WIDTH - w : 0;
    float top = static_cast<float>(BoardView::FIELD_HEIGHT - (IMAGE_RUFO->GetHeight() + 50));
    for (const RefPtr<Ball>& ball : c.board->Balls()) {
        const Vector2& b = ball->mPos;
        // The new age mirrors the old one if the figure is still rising. With mEndTick 200, age 5
        // becomes 195 and the figure stays a quarter out; age 100 becomes 180, where the normal
        // retreat starts from fully out.
        if (b.x >= x0 && b.x < x0 + w && b.y >= top && b.y < BoardView::FIELD_HEIGHT) {
            // It retreats from where it stands.
            e.mAge = std::max(e.mEndTick - e.mAge, e.mEndTick - 20);
            return;
        }
    }
}

// ---- type 34
void DrawBallShrink(Effect& e, Graphics& g, const EffectContext& c)
{
    Ball* ball = dynamic_cast<Ball*>(e.mObj1.Get());
    if (!ball || !e.mObj2 || e.mEndTick == 0)
        return;
    float t = static_cast<float>(e.mAge) / static_cast<float>(e.mEndTick);
    // The ball shrinks from full size to a tenth, not to nothing. The hat below keeps its size,
    // but its offset from the ball closes to zero over the same time.
    float s = (1.0f - t) * 0.9f + 0.1f;
    if (ball->mHasHat) {
        Image* hat = ball->mCompanion ? IMAGE_MAGICHAT : IMAGE_HAT;
        float hx = e.mX + (ball->mHatPos.x - ball->mPos.x) * (1 - t);
        float hy = e.mY + (ball->mHatPos.y - ball->mPos.y - 20) * (1 - t);
        float angle = g.mIs3D ? std::clamp(e.mVx / 3.0f, -1.0f, 1.0f) * static_cast<float>(PI / 4) : 0.0f;
        DrawScaled(g, hat, hx, hy, 1.0f, angle);
    }
    Image* image = ball->mPassThrough ? IMAGE_FIREBALL : IMAGE_BALL;
    Transform2D tr;
    if (s != 1.0f)
        tr.Scale(s, s);
    // The spin follows the board's step counter rather than the effect's age, at 0.05 radians a
    // step.
    if (ball->mPassThrough && g.mIs3D && c.board)
        tr.RotateRad(static_cast<float>(c.board->GetStepCounter()) * 0.05f);
    DrawCentered(g, image, tr, e.mX, e.mY, true);
}

void StepBallShrink(Effect& e, const EffectContext&)
{
    if (!e.mObj1 || !e.mObj2)
        return;
    Vector2 c = e.mObj2->GetCenter();
    // A damped pull towards the centre of mObj2: speed gains a fifth of the distance and then
    // keeps 70%. From rest 100 away, the ball moves 14 and then (14 + 17.2) * 0.7 = 21.84. The
    // speed must be updated before the position, and DrawBallShrink also tilts the hat by it.
    e.mVx = (e.mVx + (c.x - e.mX) * 0.2f) * 0.7f;
    e.mVy = (e.mVy + (c.y - e.mY) * 0.2f) * 0.7f;
    e.mX += e.mVx;
    e.mY += e.mVy;
}

// ---- type 47
void DrawBumperFlash(Effect& e, Graphics& g, const EffectContext&)
{
    // The two objects play different parts: mObj1 gives the place and mObj2 the picture.
    if (!e.mObj1 || !e.mObj2 || !e.mObj2->mLoadedImage)
        return;
    int remaining = e.Remaining();
    int alpha = 200;
    if (e.mAge >= 0 && remaining < 10) {
        // Opacity drops by 20 a tick over the last 10 ticks, and nothing is drawn once it reaches
        // 0.
        alpha = remaining * 200 / 10;
        if (alpha < 1)
            return;
    }
    Vector2 c = e.mObj1->GetCenter();
    EffectPaint paint(g, false, true, Color(255, 255, 255, alpha));
    DrawScaled(g, e.mObj2->mLoadedImage, c.x, c.y, 1.0f);
}

} // namespace

void GetLetterPos(const Effect& e, float& x, float& y)
{
    x = e.mX;
    y = e.mY;
    if (e.mIParam1 != 0) {
        // mIParam1 is the signed distance the letter slides in from, over mFParam1 ticks. With
        // -400 and 20 ticks, age 5 puts it 15 * -400 / 20 = -300 from its resting place. The test
        // for a positive mFParam1 also prevents a division by zero.
        if (e.mFParam1 > 0.0f && static_cast<float>(e.mAge) < e.mFParam1)
            x = e.mX +
                (e.mFParam1 - static_cast<float>(e.mAge)) * static_cast<float>(e.mIParam1) / e.mFParam1;
        // The last 10 ticks carry the letter back out to the same side. This comes second, so it
        // overrides the slide-in if a short life makes them overlap.
        if (e.mAge > e.mEndTick - 10)
            x = e.mX + static_cast<float>((e.mAge - e.mEndTick + 10) * e.mIParam1 / 10);
    }
    // A mark 1 letter leaves upwards at 20 pixels a tick, 200 in all.
    if (e.mIParam4 == 1 && e.mAge > e.mEndTick - 10)
        y = e.mY - static_cast<float>((e.mAge - e.mEndTick + 10) * 200 / 10);
}

void EmitFromLetter(Effect& letter, EffectMgr& mgr, int count, int32_t type, float px, float py, int chance)
{
    // Finding opaque pixels needs the glyph sheet's pixels in memory, so an image of another kind,
    // or one without pixels, yields no particles.
    MemoryImage* glyphs = dynamic_cast<MemoryImage*>(IMAGE_XFEVER);
    Rect cell;
    if (!mgr.GetBoard() || !glyphs || !glyphs->GetPixels() || !GetEffectCell(glyphs, letter.mIParam3, cell) ||
        cell.mWidth <= 0 || cell.mHeight <= 0)
        return;
    const uint32_t* bits = glyphs->GetPixels();
    int iw = glyphs->GetWidth();
    for (int n = 0; n < count; ++n) {
        if (NextRandom() % 100 >= chance)
            continue;
        int rx = NextRandom() % cell.mWidth;
        int ry = type == EFFECT_LETTER_MARKER ? cell.mHeight - 1 : NextRandom() % cell.mHeight;
        // The scan stays inside the glyph's cell, so a particle never lands on a neighbouring letter.
        int ox = -1, oy = -1;
        // The search runs in reading order from the random start to the end of the cell, without
        // wrapping round. A start past the last opaque pixel finds nothing and that try adds no
        // particle, so count is an upper limit.
        for (int y = ry, x = rx; y < cell.mHeight && ox < 0; ++y, x = 0)
            for (; x < cell.mWidth; ++x)
                if ((bits[static_cast<size_t>(cell.mY + y) * iw + cell.mX + x] >> 24) != 0) {
                    ox = x;
                    oy = y;
                    break;
                }
        if (ox < 0)
            continue;
        // For a marker the search serves just as a test that the bottom row has ink at or right of
        // rx; the marker itself is placed at rx on that row.
        if (type == EFFECT_LETTER_MARKER) {
            ox = rx;
            oy = cell.mHeight - 1;
        }
        int ex = SaturateInt(px - cell.mWidth / 2 + ox), ey = SaturateInt(py - cell.mHeight / 2 + oy);
        Effect& p = mgr.AddEffect(type, static_cast<float>(ex), static_cast<float>(ey), letter.mLayer,
                                  type != EFFECT_LETTER_EMBER);
        p.mFullSpeed = true;
        float rise = static_cast<float>(NextRandom() % 1000) / 1000.0f;
        if (type == EFFECT_LETTER_MARKER) {
            p.mEndTick = 25;
            p.mVy = -0.3f * rise;
        } else {
            p.mEndTick = 60;
            p.mVy = -rise;
            if (type == EFFECT_LETTER_EMBER) {
                // An ember's speed is cut so that 60 ticks of travel end at most 30 pixels above
                // the glyph's cell. With the letter at 200 and a cell 60 high the limit is 140: an
                // ember from 175 at -0.9 would reach 121, so it gets -35 / 60, about -0.58.
                float top = letter.mY - cell.mHeight / 2.0f - 30.0f;
                if (p.mY + p.mVy * 60.0f < top)
                    p.mVy = (top - p.mY) / 60.0f;
            }
        }
    }
}

void SetBoardBackdropSource(BoardBackdropFn source)
{
    // One source serves all boards, and a later call replaces it. Setting null stops the whole
    // space burst from being drawn.
    gBackdrop = source;
}

void RegisterBoardWideEffectTypes(EffectTypeTable& table)
{
    // A null step marks a kind whose look follows from its age, its parameters and the objects it
    // points to, with no state of its own to advance.
    table.Set(EFFECT_SPACE_BURST, DrawSpaceBurst, nullptr);
    table.Set(EFFECT_CHEER_CHARACTER, DrawCheerCharacter, StepCheerCharacter);
    table.Set(EFFECT_SPACE_HALO, DrawSpaceHalo, nullptr);
    table.Set(EFFECT_SPACE_FLASH, DrawSpaceFlash, nullptr);
    table.Set(EFFECT_SPACE_BUBBLE, DrawSpaceBubble, nullptr);
    table.Set(EFFECT_FEVER_RAY, DrawFeverRay, nullptr);
    table.Set(EFFECT_CATCHER_GLOW, DrawCatcherGlow, nullptr);
    table.Set(EFFECT_FEVER_LETTER, DrawFeverLetter, StepFeverLetter);
    table.Set(EFFECT_MAGIC_HAT, DrawMagicHat, StepMagicHat);
    table.Set(EFFECT_BALL_SHRINK, DrawBallShrink, StepBallShrink);
    table.Set(EFFECT_BUMPER_FLASH, DrawBumperFlash, nullptr);
}

} // namespace Lumo
