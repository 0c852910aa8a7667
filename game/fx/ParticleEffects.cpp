/*
 * Draws and advances the small effect types and enters their functions in an EffectTypeTable. A
 * draw function paints one effect at once, while the square and sprite functions hand the same
 * look back as data, to be drawn as part of a run. Both roads take colour, scale and angle from
 * shared helpers, so a change of look belongs in the helper. Step functions alter velocity, place,
 * colour or end tick, and some add further effects through the manager. The numbered parameters of
 * an Effect mean different things from type to type, so whoever creates one must match the code
 * here.
 */
#include "foundation/Random.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/BoardView.h"
#include "game/fx/CurveTrailStep.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/look/DrawRandom.h"
#include "game/look/ImageUtils.h"
#include "game/physics/Ball.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageAnimation.h"
#include <algorithm>
#include <cmath>

// The small, numerous effect types: sparks, stars, streaks, smoke, embers, bubbles and trails.

namespace Lumo {

namespace {

constexpr double PI = 3.14159265358979323846;

// (1 - (r % 200) / 100): a spread of -0.99 .. 1.
double Spread200()
{
    return 1.0 - (NextRandom() % 200) / 100.0;
}

// The manager named in the context wins over the board's own. The result is null when the context
// has neither, so callers test it before adding an effect.
EffectMgr* Spawner(const EffectContext& c)
{
    if (c.mgr != nullptr)
        return c.mgr;
    return c.board != nullptr ? &c.board->Effects() : nullptr;
}

float Speed(const Effect& e)
{
    return std::sqrt(e.mVx * e.mVx + e.mVy * e.mVy);
}

// The mask drops the top byte of the packed value, so alpha comes from the second argument alone.
Color Rgb(int32_t packed, int alpha)
{
    return Color(static_cast<uint32_t>(packed) & 0xFFFFFF, alpha);
}

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// The image stretched into the square of side 2 r around (x, y).
void DrawSquare(Graphics& g, Image* image, float x, float y, int r)
{
    // Several callers compute the radius from the remaining life, so it reaches zero near the end;
    // such a star is simply not drawn.
    if (image == nullptr || r <= 0)
        return;
    g.DrawImage(image, SaturateInt(x - r), SaturateInt(y - r), 2 * r, 2 * r);
}

// A cell that GetEffectCell refuses draws nothing, so callers need not check the index against the
// image first.
void DrawCell(Graphics& g, Image* image, int cell, const Transform2D& t, float x, float y, bool subPixel)
{
    Rect src;
    if (GetEffectCell(image, cell, src))
        DrawCentered(g, image, t, src, x, y, subPixel);
}

// ---- type 1
void DrawBlastRing(Effect& e, Graphics& g, const EffectContext&)
{
    // Alpha falls by 1.5 a tick: 150 at age 0, 75 at age 50 and 0 at age 100. The clamp holds it
    // at 0 for a ring that lives longer.
    EffectPaint paint(g, false, true, Color(0xFF0000, Clamp255(150 - e.mAge * 150 / 100)));
    DrawImageAtRadius(IMAGE_CIRCLE, &g, e.mX, e.mY, static_cast<float>(e.mIParam1));
}

// ---- type 4: an invisible seeker that leaves dots and homes in on a ball
void StepPegSparkle(Effect& e, const EffectContext& c)
{
    // Drops one dot on each step, then steers the seeker. The dots are left even when there is no
    // ball to follow; only the steering below depends on one.
    EffectMgr* mgr = Spawner(c);
    if (c.board == nullptr || mgr == nullptr)
        return;
    Effect& dot = mgr->AddEffect(EFFECT_FEVER_TRAIL, e.mX, e.mY, SparkLayer(e.mY), false);
    // DrawFeverTrail reads these as bits: 1 takes the hue from the dot's age, and 4 draws it as a
    // stretched star.
    dot.mIParam3 = 7;
    dot.mEndTick = 25;
    dot.mVx = static_cast<float>(Spread200() * 0.1 + e.mVx * 0.25);
    dot.mVy = static_cast<float>(Spread200() * 0.1 + e.mVy * 0.25);
    // The dot's radius shrinks with the seeker's age: 60 / 10 + 4 = 10 at age 0, 60 / 30 + 4 = 6
    // at age 20, and 5 from age 50 on, where the quotient is 1 and then 0.
    int quotient = e.mAge + 10 > 0 ? 60 / (e.mAge + 10) : 0;
    dot.mIParam1 = quotient > 0 ? quotient + 4 : 5;
    dot.mIParam2 = static_cast<int32_t>(HSLToRGB(e.mAge % 255, 128));
    dot.mAge = -1;

    const auto& balls = c.board->Balls();
    // For the first 20 ticks the seeker keeps the velocity it was created with. An empty list must
    // leave here too, since the index below is taken modulo its size.
    if (balls.empty() || e.mAge < 20)
        return;
    // PositiveMod turns whatever number mIParam3 holds into a valid index, so seekers with
    // different numbers spread over the balls. The choice can change when the number of balls
    // does.
    const Ball* ball =
        BallAt(c, static_cast<size_t>(PositiveMod(e.mIParam3, static_cast<int>(balls.size()))), balls.size());
    float dx = ball->GetX() - e.mX, dy = ball->GetY() - e.mY;
    // The squared distance to the power 0.6 is the distance to the power 1.2, so the pull weakens
    // only slowly with range. At 32 units the divisor is 64 and the pull is 1.7 * 32 / 64 = 0.85.
    double dist = std::pow(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy, 0.6);
    // Zero means the seeker is exactly on the ball, where there is no direction to pull in and the
    // division would fail.
    if (dist > 0.0) {
        e.mVx = static_cast<float>(dx * 1.7 / dist + e.mVx * 0.95);
        e.mVy = static_cast<float>(dy * 1.7 / dist + e.mVy * 0.95);
    }
    // q is the speed squared, so a slow seeker is thrown forward and the slower the harder: q = 4
    // multiplies the velocity by 1.5, q = 1 by 6. A seeker at rest is left alone, as it has no
    // direction to scale.
    float q = e.mVx * e.mVx + e.mVy * e.mVy;
    if (q > 0.0f && q < 6.0f) {
        e.mVx *= 6.0f / q;
        e.mVy *= 6.0f / q;
    }
}

// ---- type 5: the fireball's flame, 3D only
void DrawFireballFlame(Effect& e, Graphics& g, const EffectContext&)
{
    Image* image = IMAGE_FIREBALLFIRE;
    // One cell lasts two ticks. Once age / 2 reaches the number of rows the flame is over,
    // whatever life the effect has left.
    if (!g.mIs3D || image == nullptr || e.mAge / 2 >= image->mNumRows)
        return;
    Rect src;
    if (!GetEffectCell(image, e.mAge / 2, src))
        return;
    float left = e.mX - src.mWidth / 2, top = e.mY - src.mHeight / 2;
    // The starting angle in mIParam1 is in degrees and grows by one degree a tick.
    g.DrawImageRotatedF(image, left, top, (e.mIParam1 + e.mAge) * PI / 180.0, &src);
}

// A turned draw that reaches the matrix road as one sprite of a run: the picture's cell src at the effect's
// place. DrawCentered, DrawTransformed and DrawImageWithMatrix refuse what the run would too.
bool TakeSprite(const Effect& e, Image* image, const Rect& cell, Transform2D& t, const Color& color, Rect& src,
                MatrixSprite& sprite)
{
    // On refusal the cell and the sprite are left unset, so a caller may use them only after true.
    if (image == nullptr || !std::isfinite(e.mX) || !std::isfinite(e.mY))
        return false;
    src = cell;
    sprite.mMatrix = t.GetMatrix();
    sprite.mColor = color;
    sprite.mX = e.mX;
    sprite.mY = e.mY;
    return true;
}

// The sprite functions call this while passing arguments, before TakeSprite has tested the image,
// so null must be accepted here and gives an empty rectangle.
Rect WholeOf(const Image* image)
{
    return image != nullptr ? Rect(0, 0, image->GetWidth(), image->GetHeight()) : Rect();
}

// ---- type 6
Color StreakLook(const Effect& e, const Graphics& g, Transform2D& t)
{
    // Bit 2 of mIParam3 picks the long fade of 20 ticks and the gentler stretch, and bit 1 takes
    // the colour from mIParam2. With the short fade, 5 ticks left give 5 * 255 / 10 = 127.
    bool longFade = (e.mIParam3 & 2) != 0;
    int fade = longFade ? 20 : 10;
    int alpha = e.Remaining() < fade ? e.Remaining() * 255 / fade : 255;
    Color color = (e.mIParam3 & 1) ? Rgb(e.mIParam2, 255) : Color(0xFF9944, 255);
    color.mAlpha = Clamp255(alpha);
    // Length follows speed: at speed 2 the short-fade streak is stretched by 1.3 and the long-fade
    // one by 0.75. Scaling comes before the turn, so the stretch runs along the picture's own axis
    // and not the screen's.
    if (g.mIs3D) {
        float speed = Speed(e);
        t.Scale(0.65f, longFade ? speed * 0.3f + 0.15f : speed * 0.5f + 0.3f);
    }
    // The arguments are x then y, so the angle is measured from the y axis. Motion with x zero and
    // y negative gives PI + PI, a full turn, which leaves the picture upright.
    t.RotateRad(static_cast<float>(std::atan2(e.mVx, e.mVy) + PI));
    return color;
}

void DrawStreak(Effect& e, Graphics& g, const EffectContext&)
{
    Transform2D t;
    // StreakLook fills t while it makes the colour, so this line has to stay ahead of the draw
    // that uses t.
    EffectPaint paint(g, true, true, StreakLook(e, g, t));
    DrawCentered(g, IMAGE_STREAK, t, e.mX, e.mY, false);
}

bool StreakSprite(const Effect& e, const Graphics& g, bool, Image*& image, Rect& src, MatrixSprite& sprite)
{
    // Without 3D it is only turned, which the rotation road draws.
    if (!g.mIs3D)
        return false;
    Transform2D t;
    const Color color = StreakLook(e, g, t);
    image = IMAGE_STREAK;
    return t.IsComplex() && TakeSprite(e, image, WholeOf(image), t, color, src, sprite);
}

// ---- type 9
void DrawBubble(Effect& e, Graphics& g, const EffectContext&)
{
    Rect src;
    if (!GetEffectCell(IMAGE_BUBBLES, e.mIParam1, src))
        return;
    // On every third tick of age the bubble may sit one pixel to the right. The number comes from
    // DrawRandom, while the step functions here take theirs from NextRandom.
    int jitter = e.mAge % 3 == 0 ? DrawRandom() % 2 : 0;
    EffectPaint paint(g, true, false, Color(0xFFFFFF, 255));
    g.DrawImage(IMAGE_BUBBLES, SaturateInt(e.mX - src.mWidth / 2 + jitter), SaturateInt(e.mY - src.mHeight / 2),
                src);
}

void StepBubble(Effect& e, const EffectContext&)
{
    // Bringing the end tick down to the present age leaves no life, which is how a bubble that has
    // risen off the top is ended.
    if (e.mY < -20.0f)
        e.mEndTick = e.mAge;
}

// ---- type 14
void DrawSpaceStar(Effect& e, Graphics& g, const EffectContext&)
{
    int rem = e.Remaining();
    // The channels go out one after another. Green starts to fall below 30 ticks and is gone at
    // 17, red starts below 20, and f darkens everything from 20 on. With 10 ticks left the colour
    // is (155, 0, 255) at half strength.
    double f = rem < 20 ? rem / 20.0 : 1.0;
    int red = rem < 20 ? std::max(0, rem * 10 + 55) : 255;
    int green = rem < 30 ? std::max(0, rem * 10 - 172) : 128;
    EffectPaint paint(g, true, true, ScaleRGB(Color(Clamp255(red), Clamp255(green), 255), f));
    Transform2D t;
    t.Scale(0.4f, 0.4f);
    DrawCentered(g, IMAGE_SPACESTAR, t, e.mX, e.mY, false);
}

void StepSpaceStar(Effect& e, const EffectContext&)
{
    // The random push lies between -0.49 and 0.5 and acts on x alone, so the star drifts sideways.
    // The factor 0.95 keeps the pushes from building up without bound and brings the vertical
    // speed towards zero.
    e.mVx = static_cast<float>((e.mVx - (50 - NextRandom() % 100) / 100.0) * 0.95);
    e.mVy = static_cast<float>(e.mVy * 0.95);
}

// ---- type 17
void DrawFeverStar(Effect& e, Graphics& g, const EffectContext&)
{
    Image* const images[4] = {IMAGE_FEVERGLOWSTAR, IMAGE_FEVERSTAR_RED, IMAGE_FEVERSTAR_GREEN,
                              IMAGE_FEVERSTAR_BLUE};
    // mIParam3 is used as an index into the four images and into the copies, so anything outside 0
    // to 3 must leave before either lookup.
    if (e.mIParam3 < 0 || e.mIParam3 > 3)
        return;
    Image* image = images[e.mIParam3];
    Transform2D t;
    // A star with no spin is not turned at all, even if it has a starting angle in mFParam1.
    if (e.mFParam2 != 0.0f)
        t.RotateRad(e.mFParam1 + e.mFParam2 * e.mAge);
    // In 3D the picture is scaled until its width is mIParam1: size 40 on a picture 64 wide gives
    // 0.625. The width test guards that division.
    if (g.mIs3D) {
        if (image == nullptr || image->GetWidth() <= 0)
            return;
        float s = static_cast<float>(e.mIParam1) / image->GetWidth();
        t.Scale(s, s);
    } else {
        // Without 3D a ready-made copy stands in for the scaling. Copies lie three to a picture in
        // order of size, so picture 2 at size 35 uses index 2 * 3 + 1 = 7.
        int size = e.mIParam1 < 30 ? 0 : (e.mIParam1 < 40 ? 1 : 2);
        image = GetFeverStarCopy(e.mIParam3 * 3 + size);
    }
    int rem = e.Remaining();
    // Both kinds fade over the last 50 ticks. The glow star, tinted by mIParam2, is darkened,
    // while the other three lose alpha: 25 ticks left give 127.
    if (e.mIParam3 == 0) {
        Color color = Color::FromInt(static_cast<uint32_t>(e.mIParam2));
        EffectPaint paint(g, true, true, rem < 50 ? ScaleRGB(color, rem / 50.0) : color);
        DrawCentered(g, image, t, e.mX, e.mY, false);
    } else {
        EffectPaint paint(g, false, rem < 50, Color(0xFFFFFF, Clamp255(rem * 255 / 50)));
        DrawCentered(g, image, t, e.mX, e.mY, false);
    }
}

void StepFeverStar(Effect& e, const EffectContext&)
{
    // There is no limit at the top, so a star thrown above the screen lives on and can fall back;
    // the bottom at 630 ends it.
    if (e.mX < 0.0f || e.mX > 650.0f)
        e.mVx = -e.mVx;
    if (e.mY > 630.0f)
        e.mEndTick = e.mAge;
}

// ---- type 18
Color CurveTrailColor(const Effect& e, float speed)
{
    // For the plain trail mIParam2 is part of a phase and not a colour. Brightness rises and falls
    // over 30 steps and peaks at 75 of 255: phase 20 gives c = 10 and 50 of 255. The sum is made
    // in 64 bits so that two large parameters cannot overflow.
    if (e.mIParam4 == 0) {
        int b = PositiveMod(static_cast<int64_t>(e.mIParam3) + e.mIParam2, 30);
        int c = b < 16 ? b : 30 - b;
        return ScaleRGB(Color::FromInt(HSLToRGB(SaturateInt(e.mAge * 2.0) % 255, 128)), (c * 75 / 15) / 255.0);
    }
    // Faster pieces are more opaque: speed 4 gives 152 with bit 4 and 136 without. The cap at 255
    // is reached at speeds near 8.
    double alpha = (e.mIParam4 & 4) ? speed * 30.0 + 32.0 : speed * 30.0 + 16.0;
    return Rgb(e.mIParam2, std::min(255, SaturateInt(alpha)));
}

// Without 3D, and for the plain trail always, a curve trail is one additive square.
bool CurveTrailSquare(const Effect& e, const Graphics& g, Rect& square, Color& color)
{
    // DrawCurveTrail asks this function first, so a single draw and a run of squares use the same
    // test, place and colour.
    if (e.mIParam4 != 0 && g.mIs3D)
        return false;
    color = CurveTrailColor(e, Speed(e));
    square = Rect(SaturateInt(e.mX - e.mIParam1), SaturateInt(e.mY - e.mIParam1), 2 * e.mIParam1, 2 * e.mIParam1);
    return true;
}

// The picture of a trail drawn turned, its colour and its transform.
Image* CurveTrailPicture(const Effect& e, Color& color, Transform2D& t)
{
    float speed = Speed(e);
    // The colour is taken from the true speed, so it must be made before the cap below is applied.
    color = CurveTrailColor(e, speed);
    Image* image = (e.mIParam4 & 4) ? IMAGE_CURVE : IMAGE_STREAK;
    float angle = static_cast<float>(std::atan2(e.mVx, e.mVy) + PI);
    // Bit 8 is read only together with bit 4 and turns the curve into an evenly scaled star. The
    // cap of 4 holds the star to 1.55 and the curve to 1.4 along x; the streak has no cap and
    // lengthens with speed.
    if (e.mIParam4 & 4) {
        speed = std::min(speed, 4.0f);
        if (e.mIParam4 & 8) {
            t.Scale(speed * 0.3f + 0.35f, speed * 0.3f + 0.35f);
            image = IMAGE_SPACESTAR;
        } else {
            t.Scale(speed * 0.35f, 1.5f);
        }
    } else {
        t.Scale(0.35f, speed * 0.3f + 0.05f);
    }
    t.RotateRad(angle);
    return image;
}

void DrawCurveTrail(Effect& e, Graphics& g, const EffectContext&)
{
    Rect square;
    Color color;
    if (CurveTrailSquare(e, g, square, color)) {
        EffectPaint paint(g, true, true, color);
        g.FillRect(square);
        return;
    }
    Transform2D t;
    Image* image = CurveTrailPicture(e, color, t);
    EffectPaint paint(g, true, true, color);
    DrawCentered(g, image, t, e.mX, e.mY, false);
}

// The turned trail where its draw reaches the matrix road: a picture and a transform that both turns and
// scales. The run drops a place that cannot be drawn, as the matrix road does.
bool CurveTrailSprite(const Effect& e, const Graphics& g, bool, Image*& image, Rect& src, MatrixSprite& sprite)
{
    // This is the exact opposite of the test in CurveTrailSquare, so a trail is offered to one of
    // the two roads and not to both.
    if (e.mIParam4 == 0 || !g.mIs3D)
        return false;
    Transform2D t;
    Color color;
    image = CurveTrailPicture(e, color, t);
    return t.IsComplex() && TakeSprite(e, image, WholeOf(image), t, color, src, sprite);
}

// ---- type 19
Color FeverTrailColor(const Effect& e, bool star)
{
    Color color = (e.mIParam3 & 1) ? Color::FromInt(HSLToRGB(SaturateInt(e.mAge * 2.0) % 255, 128))
                                   : Color::FromInt(static_cast<uint32_t>(e.mIParam2));
    if (star)
        color.mAlpha = 96;
    // Over the last ten ticks the colour is darkened in step with the remaining life: 4 ticks left
    // give 0.4. The clamp keeps the factor from going negative past the end.
    if (e.mEndTick < e.mAge + 10)
        color = ScaleRGB(color, std::clamp(e.Remaining(), 0, 10) / 10.0);
    return color;
}

// Its scale in 3D, where it shrinks with age; not above 0 once gone.
float FeverTrailScale(const Effect& e)
{
    // Age 100 gives 0.7, and zero is reached at about age 275. Both users test the result, because
    // a mark may live longer than that.
    return 1.1f - e.mAge * 0.004f;
}

void DrawFeverTrail(Effect& e, Graphics& g, const EffectContext&)
{
    bool star = (e.mIParam3 & 4) != 0;
    EffectPaint paint(g, true, true, FeverTrailColor(e, star));
    // Bit 4 makes it a star stretched to the radius in mIParam1, with or without 3D. The
    // age-driven scale below applies to the plain mark alone.
    if (star) {
        DrawSquare(g, IMAGE_SPACESTAR, e.mX, e.mY, e.mIParam1);
        return;
    }
    Transform2D t;
    if (g.mIs3D) {
        float s = FeverTrailScale(e);
        if (s <= 0.0f)
            return;
        t.Scale(s, s);
    }
    DrawCentered(g, IMAGE_FEVERTRAIL, t, e.mX, e.mY, g.mIs3D);
}

// A mark drawn at a sub-pixel place where that goes by the matrix.
bool FeverTrailSprite(const Effect& e, const Graphics& g, bool subPixelByMatrix, Image*& image, Rect& src,
                      MatrixSprite& sprite)
{
    // Stars are refused because DrawSquare stretches them into whole pixels without a matrix. That
    // is also why the colour below can be asked for as a plain mark.
    if (!g.mIs3D || !subPixelByMatrix || (e.mIParam3 & 4) != 0)
        return false;
    const float s = FeverTrailScale(e);
    if (s <= 0.0f)
        return false;
    Transform2D t;
    t.Scale(s, s);
    image = IMAGE_FEVERTRAIL;
    return TakeSprite(e, image, WholeOf(image), t, FeverTrailColor(e, false), src, sprite);
}

// ---- types 20 and 22
void DrawStarSquare(Effect& e, Graphics& g, int radius)
{
    EffectPaint paint(g, true, true, Color::FromInt(static_cast<uint32_t>(e.mIParam2)));
    DrawSquare(g, IMAGE_SPACESTAR, e.mX, e.mY, radius);
}

void DrawBurstStar(Effect& e, Graphics& g, const EffectContext&)
{
    // Until the age in mIParam4 the star is a small point of radius 2. It then jumps to 0.35 of
    // the remaining ticks, about 14 with 40 left, and shrinks from there.
    DrawStarSquare(e, g, e.mAge < e.mIParam4 ? 2 : SaturateInt(e.Remaining() * 0.35));
}

void StepBurstStar(Effect& e, const EffectContext& c)
{
    // The hue is read again on each step, so a change to mIParam3 during flight shows at once.
    e.mIParam2 = static_cast<int32_t>(HSLToRGB(PositiveMod(e.mIParam3, 255), 128));
    EffectMgr* mgr = Spawner(c);
    // The extra sparks need accelerated drawing and a board with no orange and no other pegs left
    // to count. Testing the age for equality makes the shower happen on the one tick when the star
    // opens.
    if (!c.accelerated || e.mAge != e.mIParam4 || c.board == nullptr || mgr == nullptr ||
        c.board->OrangeLeftCount() != 0 || c.board->OthersLeftCount() != 0)
        return;
    for (int i = 0; i < 5; ++i) {
        float x = e.mX + NextRandom() % 2;
        float y = e.mY + NextRandom() % 2;
        Effect& spark = mgr->AddEffect(EFFECT_FEVER_TRAIL, x, y, SparkLayer(e.mY), false);
        // 6 has bit 4 set and bit 1 clear, so the spark is a star that keeps the colour copied
        // from its parent below instead of cycling through hues.
        spark.mIParam3 = 6;
        spark.mEndTick = 25;
        spark.mVx = static_cast<float>(Spread200() * 3.6 + e.mVx);
        spark.mVy = static_cast<float>(Spread200() * 3.6 + e.mVy);
        spark.mIParam1 = 4;
        spark.mGravity = e.mGravity;
        spark.mIParam2 = e.mIParam2;
        spark.mAge = -1;
    }
}

void DrawTrailStar(Effect& e, Graphics& g, const EffectContext&)
{
    DrawStarSquare(e, g, SaturateInt(e.Remaining() * 0.05));
}

void StepTrailStar(Effect& e, const EffectContext&)
{
    e.mVx *= 0.98f;
    e.mVy *= 0.98f;
}

// ---- type 29: a star circling the free-ball bucket
void DrawCatcherStar(Effect& e, Graphics& g, const EffectContext&)
{
    // The bucket is asked for on each draw. When the handle gives null there is no centre to
    // circle, and the star is not shown.
    PhysObj* hole = e.mObj1.Get();
    if (hole == nullptr)
        return;
    // The effect's place is an offset from the bucket and not a screen position, with mY counted
    // upwards, so the star travels along as the bucket moves.
    double bx = hole->GetX() + e.mX, by = hole->GetY() - e.mY;
    double t = e.mEndTick != 0 ? static_cast<double>(e.mAge) / e.mEndTick : 0.0;
    // One seed, mIParam4, gives the star its turning rate l, its starting share of a circle m and
    // its radius r, which needs no random call while drawing. Seed 0 gives l = 8.72, m = 0 and r =
    // 7 / 0.7 = 10; the largest radius is about 14.3.
    double l = 9.0 - (PositiveMod(e.mIParam4, 13) + 5) / 18.0;
    double m = PositiveMod(e.mIParam4, 17) / 17.0;
    double r = PositiveMod(static_cast<int64_t>(e.mIParam4) + 7, 11) / 0.7;
    double theta = t * 0.44 * l + 2.0 * PI * m;
    // Larger stars are fainter: size 1 starts from 255, size 2 from 155 and size 3 from 55. The
    // level rises over the first 20 ticks and falls over the last 30, and both factors apply if a
    // short life makes them overlap.
    int u = 355 - 100 * e.mIParam3;
    if (e.mAge < 20)
        u = u * e.mAge / 20;
    if (e.Remaining() < 30)
        u = u * e.Remaining() / 30;
    EffectPaint paint(g, true, true, Color(0xFFFF88, Clamp255(SaturateInt(u * 0.9))));
    DrawSquare(g, IMAGE_SPACESTAR, static_cast<float>(bx + r * std::sin(theta)),
               static_cast<float>(by + r * std::cos(theta)), e.mIParam3);
}

void StepCatcherStar(Effect& e, const EffectContext&)
{
    e.mVy *= 0.99f;
}

// ---- type 41
void DrawLetterEmber(Effect& e, Graphics& g, const EffectContext&)
{
    Image* image = IMAGE_EMBER;
    if (image == nullptr)
        return;
    // With an animation, its total time ends the ember even if the effect has life left. An image
    // without one is not cut off here.
    if (image->mAnimation && e.mAge >= image->mAnimation->mTotalAnimTime)
        return;
    EffectPaint paint(g, true, true, Color(0x806060, 128));
    DrawCell(g, image, image->GetAnimCell(e.mAge), Transform2D(), e.mX, e.mY, g.mIs3D);
}

// ---- type 42
void DrawSmoke(Effect& e, Graphics& g, const EffectContext&)
{
    Image* image = IMAGE_SMOKE;
    // One column lasts three ticks, and nothing is drawn once the columns are used up.
    if (image == nullptr || e.mAge / 3 >= image->mNumCols)
        return;
    Transform2D t;
    Color color(0x303030, 48);
    // The tinted kind is smaller and thins out over its whole life, from 64 down to 0: half the
    // life left gives 32. A zero end tick is caught before the division.
    if (e.mIParam3 != 0) {
        t.Scale(0.45f, 0.45f);
        color = Rgb(e.mIParam2, e.mEndTick != 0 ? Clamp255(e.Remaining() * 64 / e.mEndTick) : 0);
    }
    EffectPaint paint(g, false, true, color);
    DrawCell(g, image, e.mAge / 3, t, e.mX, e.mY, g.mIs3D);
}

// ---- type 43
void DrawFleck(Effect& e, Graphics& g, const EffectContext&)
{
    // Four cells play in a loop at six ticks each, with mIParam4 as a head start; a non-zero
    // mIParam3 plays them backwards. Start 8 at age 10 gives 18 / 6 = 3, or cell 0 in reverse.
    int cell = PositiveMod((static_cast<int64_t>(e.mIParam4) + e.mAge) / 6, 4);
    if (e.mIParam3 != 0)
        cell = 3 - cell;
    int rem = e.Remaining();
    Transform2D t;
    t.Scale(0.33f, 0.33f);
    EffectPaint paint(g, false, true, Rgb(e.mIParam2, rem < 10 ? Clamp255(rem * 64 / 10) : 64));
    DrawCell(g, IMAGE_FLECK, cell, t, e.mX, e.mY, g.mIs3D);
}

// ---- type 46
void DrawEmber(Effect& e, Graphics& g, const EffectContext&)
{
    Image* image = IMAGE_EMBER;
    // A cell lasts a little under seven ticks, and the ember stops showing after the last column.
    int cell = SaturateInt(e.mAge * 0.15);
    if (image == nullptr || cell >= image->mNumCols)
        return;
    Transform2D t;
    if (e.mFParam1 != 0.0f)
        t.RotateRad(e.mFParam1);
    EffectPaint paint(g, true, true, Color(0xA08080, 255));
    DrawCell(g, image, cell, t, e.mX, e.mY, g.mIs3D);
}

// ---- type 48: stars circling a point with a short trail
void DrawStyleStar(Effect& e, Graphics& g, const EffectContext& c)
{
    if (c.board == nullptr)
        return;
    // b counts ticks from whichever end of the life is nearer, so the figure opens and closes the
    // same way.
    int b = std::min(e.Remaining(), e.mAge);
    // Alpha climbs from 80 to 160 in the first 20 ticks. After that it follows the square of b:
    // 160 at b = 20, 40 at b = 10, and clamped to 255 from about b = 26.
    int alpha = e.mAge <= 20 ? b * 4 + 80 : SaturateInt(160.0 * (b / 20.0) * (b / 20.0));
    EffectPaint paint(g, true, true, Color(100, 255, 155, Clamp255(alpha)));
    double cx = e.mIParam3, cy = e.mIParam4;
    // At b = 13 both offsets equal the true distance from the centre. At b = 0 the horizontal one
    // is still about 0.69 of it but the vertical one is 1/14, so the figure starts as a flat line
    // and opens into a ring.
    double ex = ((b + 1) * (e.mX - cx) / 14.0 + 2.0 * (e.mX - cx)) / 3.0;
    double gy = (e.mY - cy) * (b + 1) / 14.0;
    int bx = SaturateInt(cx + ex), by = SaturateInt(cy + gy);
    int n = std::min(15, b);
    if (IMAGE_SPACESTAR == nullptr)
        return;
    // One run of stars of three sizes, drawn in order: the stretch of each size is made once.
    Rect stars[15];
    for (int i = 0; i < n; ++i) {
        // The half side is 3 for stars 0 to 3, 2 for stars 4 to 9 and 1 for stars 10 to 14.
        int l = static_cast<int>((15 - i) / 6.0 + 1.0);
        double q = (i / 14.0) * (i / 14.0);
        // The bend grows with the square of the place in the tail. After a quarter of the life its
        // factor runs down, passes zero at half the life and turns negative, so the tail swings
        // from inside the circle to outside.
        if (e.mAge > e.mEndTick / 4)
            q = q * (e.mEndTick * 0.5 - e.mAge) * 0.05;
        int left = SaturateInt(e.mVx * i * 0.075 + bx - l - 0.3 * q * ex);
        int top = SaturateInt(e.mVy * i * 0.075 + by - l - 0.3 * q * gy);
        stars[i] = Rect(left, top, 2 * l, 2 * l);
    }
    // b is negative for an effect past its end, and the run's length must not be.
    g.DrawImageRun(IMAGE_SPACESTAR, stars, std::max(n, 0));
}

void StepStyleStar(Effect& e, const EffectContext& c)
{
    if (c.board == nullptr)
        return;
    // One step of velocity is taken out of the place first, and the turn starts from there.
    float px = e.mX - e.mVx, py = e.mY - e.mVy;
    // The turn is 0.295 radians a tick up to age 19 and then slows: half of that at age 20, a
    // tenth at age 28.
    double t = e.mAge < 19 ? 0.295 : 0.295 / (e.mAge - 18);
    double dx = px - e.mIParam3, dy = py - e.mIParam4;
    // A plain rotation about (mIParam3, mIParam4), which leaves the distance from that centre
    // unchanged.
    e.mX = static_cast<float>(e.mIParam3 + dx * std::cos(t) + dy * std::sin(t));
    e.mY = static_cast<float>(e.mIParam4 - dx * std::sin(t) + dy * std::cos(t));
    // The velocity is stored as old place minus new, against the motion. DrawStyleStar multiplies
    // it by the star's index, which is what lays the tail behind the head.
    e.mVx = px - e.mX;
    e.mVy = py - e.mY;
}

// ---- type 52
Color SmokePuffColor(const Effect& e)
{
    // Alpha goes 0, 5, 10, 15 and stays at 20 from age 4.
    return Color(0xFF4411, std::min(e.mAge * 5, 20));
}

void DrawSmokePuff(Effect& e, Graphics& g, const EffectContext&)
{
    // The age itself is the cell index, one cell a tick, so the puff covers cells 0 to 19.
    if (e.mAge > 19)
        return;
    Transform2D t;
    t.Scale(0.5f, 0.5f);
    EffectPaint paint(g, true, true, SmokePuffColor(e));
    DrawCell(g, IMAGE_SMOKE, e.mAge, t, e.mX, e.mY, g.mIs3D);
}

// Its cell at a sub-pixel place where that goes by the matrix; each puff shows its own cell of the picture.
bool SmokePuffSprite(const Effect& e, const Graphics& g, bool subPixelByMatrix, Image*& image, Rect& src,
                     MatrixSprite& sprite)
{
    Rect cell;
    if (!g.mIs3D || !subPixelByMatrix || e.mAge > 19 || !GetEffectCell(IMAGE_SMOKE, e.mAge, cell))
        return false;
    Transform2D t;
    t.Scale(0.5f, 0.5f);
    image = IMAGE_SMOKE;
    return TakeSprite(e, image, cell, t, SmokePuffColor(e), src, sprite);
}

// Plain pointers that this code neither creates nor frees. They start as null, and
// SetFeverStarCopy must be given images that outlive their use in drawing.
std::array<Image*, FEVER_STAR_COPIES> gFeverStarCopies{};

} // namespace

// Neither the board nor the index is checked: the caller must have a board and an index below the
// size of the list.
Ball* BallInList(const EffectContext& context, size_t index)
{
    const auto& balls = context.board->Balls();
    auto it = balls.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->Get();
}

// BallAt's result is used without a test, so the index must name a ball that exists.
std::array<float, 2> BallPlaceAt(const EffectContext& context, size_t index, size_t listSize)
{
    const Ball* ball = BallAt(context, index, listSize);
    return {ball->GetX(), ball->GetY()};
}

Image* GetFeverStarCopy(int index)
{
    if (index < 0 || index >= FEVER_STAR_COPIES)
        return nullptr;
    return gFeverStarCopies[static_cast<size_t>(index)];
}

// An index out of range is ignored, and GetFeverStarCopy answers null for the same index.
void SetFeverStarCopy(int index, Image* image)
{
    if (index >= 0 && index < FEVER_STAR_COPIES)
        gFeverStarCopies[static_cast<size_t>(index)] = image;
}

// The reserved numbers (2, 3, 15, 23 to 25, 27, 30, 36 to 40, 45, 49 to 51) stay without a behaviour:
// nothing creates them, so one arriving in a stream only ages out.
void RegisterParticleEffectTypes(EffectTypeTable& table)
{
    table.Set(EFFECT_BLAST_RING, DrawBlastRing, nullptr);
    // A null draw or step means the type has no such part. The sparkle is seen only through the
    // dots its step leaves behind.
    table.Set(EFFECT_PEG_SPARKLE, nullptr, StepPegSparkle);
    table.Set(EFFECT_FIREBALL_FLAME, DrawFireballFlame, nullptr);
    table.Set(EFFECT_STREAK, DrawStreak, nullptr);
    table.SetSprite(EFFECT_STREAK, StreakSprite);
    table.Set(EFFECT_BUBBLE, DrawBubble, StepBubble);
    table.Set(EFFECT_SPACE_STAR, DrawSpaceStar, StepSpaceStar);
    table.Set(EFFECT_FEVER_STAR, DrawFeverStar, StepFeverStar);
    table.Set(EFFECT_CURVE_TRAIL, DrawCurveTrail, StepCurveTrail);
    table.SetSquare(EFFECT_CURVE_TRAIL, CurveTrailSquare);
    table.SetSprite(EFFECT_CURVE_TRAIL, CurveTrailSprite);
    table.Set(EFFECT_FEVER_TRAIL, DrawFeverTrail, nullptr);
    table.SetSprite(EFFECT_FEVER_TRAIL, FeverTrailSprite);
    table.Set(EFFECT_BURST_STAR, DrawBurstStar, StepBurstStar);
    table.Set(EFFECT_TRAIL_STAR, DrawTrailStar, StepTrailStar);
    table.Set(EFFECT_CATCHER_STAR, DrawCatcherStar, StepCatcherStar);
    table.Set(EFFECT_LETTER_EMBER, DrawLetterEmber, nullptr);
    table.Set(EFFECT_SMOKE, DrawSmoke, nullptr);
    table.Set(EFFECT_FLECK, DrawFleck, nullptr);
    table.Set(EFFECT_EMBER, DrawEmber, nullptr);
    table.Set(EFFECT_STYLE_STAR, DrawStyleStar, StepStyleStar);
    table.Set(EFFECT_SMOKE_PUFF, DrawSmokePuff, nullptr);
    table.SetSprite(EFFECT_SMOKE_PUFF, SmokePuffSprite);
}

} // namespace Lumo
