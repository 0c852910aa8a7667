/*
 * Builds the table of effect behaviours once, on first use, by letting each family register its
 * entries; numbers outside 1 to MAX_TYPE are dropped silently, so entry 0 stays the empty one that
 * Get falls back on.
 */
#include "game/fx/EffectTypes.h"
#include "game/fx/BannerEffects.h"

namespace Lumo {

void EffectTypeTable::Set(int32_t type, EffectDrawFn draw, EffectStepFn step)
{
    if (type < 1 || type > MAX_TYPE)
        return;
    // Replaces the whole entry, square and sprite included, so SetSquare and SetSprite must come
    // after Set.
    mTypes[static_cast<size_t>(type)] = EffectBehaviour{draw, step, nullptr, nullptr};
}

void EffectTypeTable::SetSquare(int32_t type, EffectSquareFn square)
{
    if (type >= 1 && type <= MAX_TYPE)
        mTypes[static_cast<size_t>(type)].square = square;
}

void EffectTypeTable::SetSprite(int32_t type, EffectSpriteFn sprite)
{
    if (type >= 1 && type <= MAX_TYPE)
        mTypes[static_cast<size_t>(type)].sprite = sprite;
}

const EffectTypeTable& GetEffectTypes()
{
    // Every family of types registers here, each from its own file.
    static const EffectTypeTable table = [] {
        EffectTypeTable t;
        RegisterParticleEffectTypes(t);
        RegisterBannerEffectTypes(t);
        RegisterBoardWideEffectTypes(t);
        return t;
    }();
    return table;
}

} // namespace Lumo
