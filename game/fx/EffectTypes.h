#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>

#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/Rect.h"

namespace Lumo {

class Ball;
class BoardView;
class Effect;
class EffectMgr;
class Graphics;
class Image;
struct MatrixSprite;

// Effect type numbers. The gaps are types that no operation creates; a stream may still carry them, and
// they then draw nothing and have no step.
enum EffectTypeId : int32_t
{
    EFFECT_BLAST_RING = 1,
    EFFECT_SPARKLE = 2,
    EFFECT_PEG_SPARKLE = 4,
    EFFECT_FIREBALL_FLAME = 5,
    EFFECT_STREAK = 6,
    EFFECT_RIBBON = 7,
    EFFECT_COIN_TOSS = 8,
    EFFECT_BUBBLE = 9,
    EFFECT_SPACE_BURST = 10,
    EFFECT_SPACE_HALO = 11,
    EFFECT_SPACE_FLASH = 12,
    EFFECT_SPACE_BUBBLE = 13,
    EFFECT_SPACE_STAR = 14,
    EFFECT_FEVER_RAY = 16,
    EFFECT_FEVER_STAR = 17,
    EFFECT_CURVE_TRAIL = 18,
    EFFECT_FEVER_TRAIL = 19,
    EFFECT_BURST_STAR = 20,
    EFFECT_FEVER_SCORE = 21,
    EFFECT_TRAIL_STAR = 22,
    EFFECT_FEVER_RAINBOW = 26,
    EFFECT_CATCHER_GLOW = 28,
    EFFECT_CATCHER_STAR = 29,
    EFFECT_FEVER_LETTER = 31,
    EFFECT_MAGIC_HAT = 32,
    EFFECT_CHEER_CHARACTER = 33,
    EFFECT_BALL_SHRINK = 34,
    EFFECT_MASTER_BADGE = 35,
    EFFECT_FEVER_DOT = 40,
    EFFECT_LETTER_EMBER = 41,
    EFFECT_SMOKE = 42,
    EFFECT_FLECK = 43,
    EFFECT_LETTER_MARKER = 44,
    EFFECT_EMBER = 46,
    EFFECT_BUMPER_FLASH = 47,
    EFFECT_STYLE_STAR = 48,
    EFFECT_SMOKE_PUFF = 52,
};

// The layer of a spark dropped at height y: above the heads-up display near the top of the field.
inline int SparkLayer(float y)
{
    return y < 150.0f ? 2 : 0;
}

// A curve trail with this bit in iParam4 is decoration only (the sparkles of a ball's trail): its step
// picks the ball it curls round from the drawing-only generator, so however many of them a trail leaves,
// the game's own sequence does not move.
constexpr int32_t CURVE_TRAIL_DECOR = 16;

// What a type's drawing and step see of the game around them.
struct EffectContext
{
    // The Board whose manager runs the effect; null when there is none (steps that need it do nothing).
    BoardView* board = nullptr;
    // The manager that holds the effect, where steps add the effects they spawn; null for a lone effect.
    EffectMgr* mgr = nullptr;
    // The application draws through its 3D renderer: the richer particle counts and the 3D-only steps.
    bool accelerated = false;
    // During the manager's walk: the Board's balls in their list's order, so that the steps that pick one
    // by number need not step along the list. No effect step adds or removes a ball; a count that no
    // longer matches the list sends the steps back to the list.
    Ball* const* balls = nullptr;
    // Beside them each ball's x and y, read once for the walk: no step moves a ball.
    const float* ballPlaces = nullptr;
    size_t ballCount = 0;
    // The Board's ball list and whether its step is held, asked once for the walk (no step changes them), so
    // that the thousands of sparks a tick do not each ask the Board.
    const std::list<RefPtr<Ball>>* ballList = nullptr;
    bool heldStep = false;
};

// The ball number `index` of the Board's list, whose size the caller gives (index below it), from the
// walk's view when it still matches the list.
Ball* BallInList(const EffectContext& context, size_t index);
inline Ball* BallAt(const EffectContext& context, size_t index, size_t listSize)
{
    if (context.balls != nullptr && context.ballCount == listSize)
        return context.balls[index];
    return BallInList(context, index);
}
// The x and y of that ball, out of line: the walk's steps read the places it keeps.
std::array<float, 2> BallPlaceAt(const EffectContext& context, size_t index, size_t listSize);

using EffectDrawFn = void (*)(Effect& effect, Graphics& g, const EffectContext& context);
using EffectStepFn = void (*)(Effect& effect, const EffectContext& context);
// For a type whose draw may be one additive filled square: false where it draws otherwise, else the square
// and its colour, which the manager fills in runs with its neighbours' squares, in the same order.
using EffectSquareFn = bool (*)(const Effect& effect, const Graphics& g, Rect& square, Color& color);
// For a type whose draw may be one additive tinted picture (a cell of it, or all of it) turned by a matrix
// about its centre at a place, as DrawImageWithMatrix draws it: false where it draws otherwise, else the
// picture, the cell's rectangle and the draw, which the manager hands on in runs with its neighbours' draws
// of the same picture, in the same order. subPixelByMatrix is g.DrawsSubPixelByMatrix(), asked once a layer.
using EffectSpriteFn = bool (*)(const Effect& effect, const Graphics& g, bool subPixelByMatrix, Image*& image,
                                Rect& src, MatrixSprite& sprite);

// One type's look and its per-tick step; either may be absent.
struct EffectBehaviour
{
    EffectDrawFn draw = nullptr;
    EffectStepFn step = nullptr;
    EffectSquareFn square = nullptr;
    EffectSpriteFn sprite = nullptr;
};

// The behaviours by type number. Each family of types fills in its entries in its own file.
class EffectTypeTable
{
public:
    static constexpr int MAX_TYPE = 52;

    void Set(int32_t type, EffectDrawFn draw, EffectStepFn step);
    // For a type already set.
    void SetSquare(int32_t type, EffectSquareFn square);
    void SetSprite(int32_t type, EffectSpriteFn sprite);
    // An empty behaviour for a number without one (reserved types and anything outside 1..52). Inline,
    // since the effect walk looks up every effect's type.
    const EffectBehaviour& Get(int32_t type) const
    {
        // Entry 0 is never set and stands for every number without a behaviour.
        const auto index = static_cast<uint32_t>(type);
        return mTypes[index <= static_cast<uint32_t>(MAX_TYPE) ? index : 0u];
    }

private:
    std::array<EffectBehaviour, MAX_TYPE + 1> mTypes{};
};

// The table of every type the game has, built on first use.
const EffectTypeTable& GetEffectTypes();

// The families of types; each registers its own entries.
void RegisterParticleEffectTypes(EffectTypeTable& table);

// The game's prescaled fever stars for drawing without 3D: index star image x 3 + size (20, 30, 40 px),
// star images glow, red, green, blue. The application sets them once made; null draws nothing.
inline constexpr int FEVER_STAR_COPIES = 12;
Image* GetFeverStarCopy(int index);
void SetFeverStarCopy(int index, Image* image);

} // namespace Lumo
