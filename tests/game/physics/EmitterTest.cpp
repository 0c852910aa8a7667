#include "game/physics/Emitter.h"

#include <gtest/gtest.h>

#include "game/look/DrawRandom.h"
#include "game/look/ImageMgr.h"
#include "PhysTestUtil.h"
#include "game/physics/GameHost.h"
#include "graphics/MemoryImage.h"

namespace {

using Lumo::Emitter;
using Lumo::RefPtr;

// A 3D-accelerated host whose image manager holds the default particle image.
struct EmitterHost : Lumo::GameHost
{
    EmitterHost()
    {
        mImage.Allocate(4, 4);
        mMgr.SetImage("images/game/feverglowstar", &mImage);
        Lumo::SetGameHost(this);
        Lumo::SeedDrawRandom(7);
    }
    ~EmitterHost() override
    {
        mMgr.mImages.clear();
        Lumo::SetGameHost(nullptr);
    }
    bool Is3DAccelerated() const override { return true; }
    Lumo::ImageMgr* GetImageMgr() override { return &mMgr; }
    Lumo::MemoryImage mImage;
    Lumo::ImageMgr mMgr;
};

bool Set(Emitter* e, const char* key, const std::string& text)
{
    Lumo::EditVal v(text);
    return Lumo::EditValObj::SetEditVal(e, key, v, true);
}

std::string Get(Emitter* e, const char* key)
{
    Lumo::EditVal v;
    EXPECT_TRUE(Lumo::EditValObj::GetEditVal(e, key, v)) << key;
    return v.GetString();
}

TEST(EmitterTest, SoftwareDefaultEmitsNothingAndHardwareFastForwards)
{
    {
        RefPtr<Emitter> quiet(new Emitter());
        for (int i = 0; i < 50; i++)
            quiet->Update();
        EXPECT_EQ(quiet->GetLiveCount(), 0);
    }
    EmitterHost host;
    RefPtr<Emitter> e(new Emitter());
    Set(e.Get(), "emitter_rate", "1");
    e->Update();
    // 100 fast-forward steps plus one at a rate of 1: 101 spawned, those that reached the 75-step life gone.
    EXPECT_EQ(e->mFastForwardCountdown, 0);
    EXPECT_EQ(e->mPeak, 75);
    EXPECT_EQ(e->GetLiveCount(), 74);
    // A full pool stops spawning; the accumulator runs on.
    Set(e.Get(), "emitter_max", "10");
    EXPECT_EQ(e->GetLiveCount(), 10);
    const float before = e->mAccumulator;
    e->Update();
    EXPECT_LE(e->GetLiveCount(), 10);
    EXPECT_GT(e->mAccumulator, before);
}

TEST(EmitterTest, ParticleLifeScaleDeathAndTrigger)
{
    EmitterHost host;
    RefPtr<Emitter> e(new Emitter());
    Set(e.Get(), "emitter_fastforward", "0");
    e->mFastForwardCountdown = 0;
    Set(e.Get(), "emitter_rate", "1");
    // No life: nothing is ever born (drawing it would divide by its life).
    Set(e.Get(), "emitter_duration", "0");
    e->Update();
    EXPECT_EQ(e->GetLiveCount(), 0);

    Set(e.Get(), "emitter_duration", "1");
    e->Update();
    ASSERT_EQ(e->GetLiveCount(), 1);
    // A shrinking scale offset (it starts at 0 here) kills the particle in the step it reaches 0.
    Set(e.Get(), "emitter_scalevel", "-0.25");
    e->mRate.SetConstant(0.0);
    e->Update();
    EXPECT_EQ(e->GetLiveCount(), 0);

    Set(e.Get(), "emitter_triggersleep", "0");
    EXPECT_TRUE(e->mSleeping);
    e->Trigger();
    EXPECT_FALSE(e->mSleeping);
}

TEST(EmitterTest, CurveKeysAndClamps)
{
    RefPtr<Emitter> e(new Emitter());
    EXPECT_EQ(Get(e.Get(), "emitter_rate"), "0.10000");
    EXPECT_TRUE(Set(e.Get(), "emitter_rate", "0.25"));
    EXPECT_TRUE(e->mRate.IsConstant());
    EXPECT_TRUE(Set(e.Get(), "emitter_alpha", "b;0,0,1,1"));
    EXPECT_FALSE(e->mAlpha.IsConstant());
    EXPECT_EQ(Get(e.Get(), "emitter_alpha"), "b;0,0,1,1");
    EXPECT_FALSE(Set(e.Get(), "emitter_scale", "big"));
    EXPECT_FALSE(Set(e.Get(), "emitter_scale", "nan"));
    Set(e.Get(), "emitter_max", "2147483647");
    EXPECT_EQ(e->mMax, Emitter::MAX_PARTICLES);
    Set(e.Get(), "emitter_max", "-5");
    EXPECT_EQ(e->mMax, 0);
    Set(e.Get(), "emitter_fastforward", "99999999");
    EXPECT_EQ(e->mFastForward, Emitter::MAX_FASTFORWARD);
    Set(e.Get(), "poly_width", "0");
    EXPECT_EQ(e->mWidth, 1);
}

TEST(EmitterTest, RecordsOfBothVersionsWithAndWithoutGroups)
{
    RefPtr<Emitter> plain(new Emitter());
    const PhysTest::Bytes bytes = PhysTest::WriteObject(plain.Get());
    // Base, version 2, the bits (only additive, randomstart, no Mover and triggersleep), the path.
    EXPECT_EQ(PhysTest::Hex(PhysTest::Bytes(bytes.begin(), bytes.begin() + 20)),
              "0100000009000000E0000040020000003440"
              "1900");
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 9);
    EXPECT_EQ(PhysTest::WriteObject(back.Get()), bytes);

    // Every group set, a curve text among them.
    RefPtr<Emitter> full(new Emitter());
    for (const char* key :
         {"emitter_scalerand", "emitter_velxrand", "emitter_polarvel", "emitter_rotationrand"})
        Set(full.Get(), key, "2");
    Set(full.Get(), "emitter_colorg", "0.5");
    Set(full.Get(), "emitter_alpha", "b;0,0,1,1");
    Set(full.Get(), "emitter_posx", "3");
    Set(full.Get(), "emitter_triggerobj", "lever");
    full->SetVelocity(1.0f, -1.0f);
    const PhysTest::Bytes fullBytes = PhysTest::WriteObject(full.Get());
    EXPECT_EQ(fullBytes[17], 0x7F); // the second bit byte: every group and triggersleep
    RefPtr<Lumo::PhysObj> fullBack = PhysTest::ReadObject(fullBytes);
    auto* f = static_cast<Emitter*>(fullBack.Get());
    EXPECT_EQ(f->mTriggerObj, "lever");
    EXPECT_EQ(f->mAlpha.mCurveText, "b;0,0,1,1");
    EXPECT_EQ(f->mVelY, -1.0f);
    EXPECT_EQ(PhysTest::WriteObject(f), fullBytes);

    // Version 1: no fast-forward block and no position curves; triggersleep is set on read.
    PhysTest::Bytes v1(bytes.begin(), bytes.begin() + 53);
    v1.insert(v1.end(), bytes.begin() + 64, bytes.end());
    v1[12] = 1;
    v1[17] &= static_cast<uint8_t>(~0x40);
    RefPtr<Lumo::PhysObj> old = PhysTest::ReadObject(v1);
    auto* o = static_cast<Emitter*>(old.Get());
    EXPECT_TRUE(o->mTriggerSleep);
    EXPECT_FALSE(o->mSleeping);
    EXPECT_EQ(o->mPosX, 300.0f);

    // On a path: read back where the path has it now, as holes and polygons are.
    RefPtr<Emitter> moving(new Emitter());
    const Lumo::Vector2 now = PhysTest::OffCentreOnPath(moving.Get());
    ASSERT_FALSE(now == moving->GetMover()->mOrigin);
    RefPtr<Lumo::PhysObj> movedBack = PhysTest::ReadObject(PhysTest::WriteObject(moving.Get()));
    auto* m = static_cast<Emitter*>(movedBack.Get());
    EXPECT_EQ(m->mPosX, now.x);
    EXPECT_EQ(m->mPosY, now.y);

    // Hostile sizes, pool and fast-forward are clamped.
    PhysTest::Bytes hostile = bytes;
    for (int i = 45; i < 53; i++)
        hostile[static_cast<size_t>(i)] = 0;
    for (int i = 53; i < 57; i++)
        hostile[static_cast<size_t>(i)] = 0x7F;
    RefPtr<Lumo::PhysObj> clamped = PhysTest::ReadObject(hostile);
    auto* c = static_cast<Emitter*>(clamped.Get());
    EXPECT_EQ(c->mWidth, 1);
    EXPECT_EQ(c->mHeight, 1);
    EXPECT_EQ(c->mFastForward, Emitter::MAX_FASTFORWARD);
}

} // namespace
