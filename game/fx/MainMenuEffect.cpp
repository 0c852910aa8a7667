/*
 * Drives the glowing background of the main menu with three emitters drawn around one common
 * centre. SetupEmitters gives them their pictures, rates and curves, and registers the effect as
 * their initializer, so that InitializePart can vary single particles. Update advances all three
 * once per call.
 */
#include "game/fx/MainMenuEffect.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/CurvedVal.h"

namespace Lumo {

namespace {

void SetupCommon(ParticleEmitter& e, MainMenuEffect& owner, Image* image, float rate, float turns, int radius)
{
    e.mImage = image;
    e.mEmissionRate = rate;
    e.mOrbitTurns = turns;
    e.mOrbitRadius = radius;
    // The emitter keeps the owner's address, so the effect must stay at the same place in memory
    // while its emitters are in use.
    e.mInitializer = &owner;
    e.mTemplate.mColor0 = 0xFFFFFF;
    e.mTemplate.mAdditive = true;
}

} // namespace

MainMenuEffect::MainMenuEffect()
{
    Init();
}

void MainMenuEffect::Init()
{
    mTicks = 0;
    SetupEmitters();
}

void MainMenuEffect::SetupEmitters()
{
    static const char* const SCALE = "b+0,0.5,0,1,~####~###         ~#Fu:";

    SetupCommon(mFirst, *this, IMAGE_MM_FLAME_PARTICLE, 0.14f, 0.2f, 170);
    mFirst.mTemplate.mLife = 100;
    mFirst.SetCurveText(mFirst.mAlphaCurve, "b+0,0.3,0,1,#########   &~### j~### V~###   [####");
    mFirst.SetCurveText(mFirst.mScaleCurve, SCALE);
    // Comes last, once the picture, rate, life and curves it depends on are set.
    mFirst.Prewarm();

    SetupCommon(mSecond, *this, IMAGE_MM_CLOUD_PART, 1.14f, 0.2f, 200);
    mSecond.mTemplate.mLife = 100;
    mSecond.SetCurveText(mSecond.mAlphaCurve, "b+0,0.2,0,1,#### h#### o}### 7~### V~###   [####");
    mSecond.SetCurveText(mSecond.mScaleCurve, SCALE);
    mSecond.Prewarm();

    // This emitter gets no Prewarm and no fixed life; InitializePart sets the life of each of its
    // particles.
    SetupCommon(mThird, *this, IMAGE_MM_FLAME_PARTICLE, 0.003f, 2.0f, 210);
    mThird.mRateJitter = 0.01f;
    mThird.mEchoCount = 50;
    mThird.mEchoSpacing = 3;
    mThird.mEchoGrowth = 0.1f;
    mThird.SetCurveText(mThird.mAlphaCurve, "b+0,0.08,0,9,#########X#### H~###G~###Opkt>    g%tu;  D####");
    mThird.SetCurveText(mThird.mOrbitRadiusCurve, "b+0,1,0,8,~###  *S### `Pn[*     Y####_####");
}

void MainMenuEffect::InitializePart(ParticleEmitter& emitter, Particle& particle)
{
    particle.mOrbitPhase = RandomFraction(true);
    // The emitter is recognised by its address. Particles of the other two get just a random orbit
    // phase and keep the life of 100 from their template.
    if (&emitter == &mThird) {
        particle.mLife = static_cast<int32_t>(RandomFraction(true) * 1000.0f + 1000.0f);
        particle.mScaleX = particle.mScaleY = RandomFraction(true) * 0.8f + 0.7f;
    }
}

void MainMenuEffect::Update()
{
    ++mTicks;
    mFirst.Update(true);
    mSecond.Update(true);
    mThird.Update(true);
}

void MainMenuEffect::Draw(Graphics& g)
{
    // The cloud layer goes down first, so both flame layers are drawn over it.
    mSecond.Draw(g, CENTER_X, CENTER_Y);
    mFirst.Draw(g, CENTER_X, CENTER_Y);
    mThird.Draw(g, CENTER_X, CENTER_Y);
}

} // namespace Lumo
