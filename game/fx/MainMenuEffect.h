#pragma once
#include "game/fx/ParticleEmitter.h"
#include <cstdint>

namespace Lumo {

class Graphics;

// The slow swirl of flames and clouds of the lounge screens: particles start on a circle around
// (380, 334) and spiral in to it while they fade.
class MainMenuEffect : public IPartInitializer
{
public:
    static constexpr float CENTER_X = 380.0f;
    static constexpr float CENTER_Y = 334.0f;

    MainMenuEffect();
    ~MainMenuEffect() override = default;

    void Init();
    void Update();
    void Draw(Graphics& g);
    void InitializePart(ParticleEmitter& emitter, Particle& particle) override;

    ParticleEmitter mFirst;
    ParticleEmitter mSecond;
    ParticleEmitter mThird;
    int32_t mTicks = 0;

private:
    void SetupEmitters();
};

} // namespace Lumo
