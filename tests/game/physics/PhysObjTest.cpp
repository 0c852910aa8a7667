/*
 * Checks the physics object from its byte record up to its motion. Most record tests write an
 * object with the PhysTest helpers, read the bytes into a new one and compare fields or a second
 * write. The key tests go through the Get and Set helpers below, which reach fields by name as an
 * editor would. The last group calls Update and compares the state after a known number of steps.
 * The game host is global, so the test that installs one must also take it out.
 */
#include "game/physics/PhysObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>

#include "PhysTestUtil.h"
#include "foundation/DataReaderException.h"
#include "foundation/Random.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysicsHarness.h"

namespace {

using Lumo::EditVal;
using Lumo::EditValObj;
using Lumo::PhysObj;
using Lumo::RefPtr;
using PhysTest::Hex;

// A plain object with a box, as records and keys see it.
RefPtr<PhysObj> Boxed(float l, float t, float r, float b)
{
    RefPtr<PhysObj> o(new PhysObj());
    o->mLeft = l;
    o->mTop = t;
    o->mRight = r;
    o->mBottom = b;
    return o;
}

// A refused key is reported by name but does not stop the test; the number held by the value is
// still returned.
double Get(PhysObj* o, const char* key)
{
    EditVal v;
    EXPECT_TRUE(EditValObj::GetEditVal(o, key, v)) << key;
    return v.GetNumber();
}

// Returns whether the key was accepted. The notify flag can change the result: peg_type 0 detaches
// the peg without it and keeps the peg with it.
bool Set(PhysObj* o, const char* key, double number, bool notify = false)
{
    EditVal v(number);
    return EditValObj::SetEditVal(o, key, v, notify);
}

TEST(PhysObjFactoryTest, TypeIdsMakeTheirClasses)
{
    // Ids with no class of their own, such as 10 and -4, give a plain object of type 1 instead of
    // null.
    const struct
    {
        int id;
        int type;
        int kind;
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {10, 1, 0}, {-4, 1, 0}, {2, 2, 4}, {4, 4, 2}, {5, 5, 3}};
    for (const auto& c : cases) {
        RefPtr<PhysObj> o(Lumo::CreatePhysObjByType(c.id));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->GetType(), c.type) << c.id;
        EXPECT_EQ(o->GetShapeKind(), c.kind) << c.id;
    }
}

TEST(GameHelpersTest, SmallServices)
{
    // -370 needs two turns of 360 to become 350.
    EXPECT_EQ(Lumo::WrapFloat(-370.0f, 360.0f), 350.0f);
    EXPECT_EQ(Lumo::WrapFloat(725.0f, 360.0f), 5.0f);
    // A whole negative turn ends at 360 and not at 0, so callers must expect the upper limit
    // itself as a result.
    EXPECT_EQ(Lumo::WrapFloat(-360.0f, 360.0f), 360.0f);
    EXPECT_EQ(Lumo::TrimChars("\t  abc \r\n", " \t\r\n"), "abc");
    EXPECT_EQ(Lumo::TrimChars(" \t ", " \t\r\n"), "");
    EXPECT_EQ(Lumo::TrimRight("  ab  ", " "), "  ab");
    EXPECT_TRUE(Lumo::StringLessNoCase("Abc", "abd"));
    // Where one string is the start of the other, the shorter sorts first. Strings that differ
    // only in case are not less than each other.
    EXPECT_TRUE(Lumo::StringLessNoCase("ab", "AB1"));
    EXPECT_FALSE(Lumo::StringLessNoCase("ABC", "abc"));
    // A zero vector comes back as zero; dividing by its length would give NaN.
    EXPECT_EQ(Lumo::Normalize({0.0f, 0.0f}), (Lumo::Vector2{0.0f, 0.0f}));
    EXPECT_EQ(Lumo::Normalize({3.0f, 4.0f}), (Lumo::Vector2{0.6f, 0.8f}));
    EXPECT_EQ(Lumo::GetLauncherAngleLimit(), 83.0);
    Lumo::SeedRandom(99);
    for (int i = 0; i < 5000; i++) {
        const float u = Lumo::RandomUnit();
        ASSERT_GE(u, -1.0f);
        ASSERT_LE(u, 0.998f);
    }
}

// Stands in for the running game: it claims a board, reports a fixed mouse x and keeps the last
// caption so that the test can read it.
struct FakeBoardHost : Lumo::GameHost
{
    bool HasBoard() const override { return true; }
    int GetLastMouseX() const override { return 175; }
    void SetWindowCaption(const std::string& caption) override { mCaption = caption; }
    std::string mCaption;
};

TEST(GameHelpersTest, FieldCoordinatesAndTitleFollowTheHost)
{
    // With no host installed the coordinate passes through unchanged.
    EXPECT_EQ(Lumo::BoardToFieldX(100), 100);
    FakeBoardHost host;
    Lumo::SetGameHost(&host);
    // With a board, the field starts at x 75 and y 40: 100 becomes 25 and 60, and the mouse at 175
    // is at field x 100.
    EXPECT_EQ(Lumo::BoardToFieldX(100), 25);
    EXPECT_EQ(Lumo::BoardToFieldY(100), 60);
    EXPECT_EQ(Lumo::GetMouseFieldX(), 100);
    Lumo::SetWindowTitleSuffix("");
    EXPECT_EQ(host.mCaption, "Pinzo Skarnholt Edition");
    Lumo::SetWindowTitleSuffix("Level 3");
    EXPECT_EQ(host.mCaption, "Pinzo Skarnholt Edition - Level 3");
    // The host lives on this test's stack, so the global pointer must be cleared before it goes
    // away.
    Lumo::SetGameHost(nullptr);
}

TEST(PhysObjTest, RecordOfADefaultObjectIsItsFourBitRuns)
{
    RefPtr<PhysObj> o(new PhysObj());
    EXPECT_EQ(Hex(PhysTest::WriteObject(o.Get())), "01000000"
                                                   "01000000"
                                                   "E0000040");
    // The colour left out of a record is 0xFFFFFF, so black has to be stored: bit 02 appears in
    // the second run and four bytes follow.
    o->mOutlineColor = 0;
    EXPECT_EQ(Hex(PhysTest::WriteObject(o.Get())), "01000000"
                                                   "01000000"
                                                   "E0020040"
                                                   "00000000");
    // Before version 15 there is no fourth run.
    o->mOutlineColor = 0xFFFFFF;
    EXPECT_EQ(Hex(PhysTest::WriteObject(o.Get(), 14)), "01000000"
                                                       "01000000"
                                                       "E00000");
}

RefPtr<PhysObj> FullObject()
{
    // Values are chosen away from their defaults, because a default is left out of the record and
    // would test nothing. SetPeg and EnsureMover must run before mPeg and mMover are used.
    RefPtr<PhysObj> o(new PhysObj());
    o->mRolly = 1.5f;
    o->mBouncy = 0.5f;
    o->mCollidable = false;
    o->mSolidColor = 0x123456;
    o->mOutlineColor = 0;
    o->mImage = "peg.png";
    o->mImageDx = 1.0f;
    o->mImageDy = -2.0f;
    o->mImageRot = 0.25f;
    o->mBackground = o->mBaseObj = o->mBallStopReset = o->mForeground = true;
    o->mRemoval = 7;
    o->mId = "freeball";
    o->mSound = 200;
    o->mLogic = "logic";
    o->mMaxBounceVel = 9.0f;
    o->mDrawSort = o->mForeground2 = o->mDrawFloat = o->mSimulationCopy = true;
    o->mDrawShadow = false;
    o->mSubId = 12;
    o->mFlipperFlags = 3;
    o->SetPeg(true);
    o->mPeg->mType = 2;
    o->EnsureMover();
    o->mMover->mType = 13;
    o->mMoverStep = 44;
    o->mMoverRun = 5;
    return o;
}

TEST(PhysObjTest, EveryFieldRoundTripsAndOlderStreamsKeepDefaults)
{
    RefPtr<PhysObj> full = FullObject();
    const PhysTest::Bytes bytes = PhysTest::WriteObject(full.Get());
    RefPtr<PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_TRUE(back);
    // Writing the copy again compares all stored fields at once, including those not checked by
    // name below.
    EXPECT_EQ(PhysTest::WriteObject(back.Get()), bytes);
    EXPECT_EQ(back->mId, "freeball");
    EXPECT_EQ(back->mPeg->mType, 2);
    EXPECT_EQ(back->mMover->mType, 13);
    // A path of type 13 turns the object, so it draws at sub-pixel positions.
    EXPECT_TRUE(back->mSubPixel);

    for (int version : {14, 79}) {
        RefPtr<PhysObj> old = PhysTest::ReadObject(PhysTest::WriteObject(full.Get(), version), version);
        ASSERT_TRUE(old);
        // The object was written with its shadow off, yet both old versions read back the default
        // of true: version 79 does not carry that field yet. The draw sort and sub id are present
        // from version 15.
        EXPECT_TRUE(old->mDrawShadow) << version;
        EXPECT_EQ(old->mDrawSort, version >= 15);
        EXPECT_EQ(old->mSubId, version >= 15 ? 12 : 0);
    }
}

TEST(PhysObjTest, RereadingClearsWhatTheRecordLeavesOut)
{
    // The target starts full, so whatever the read fails to reset shows up as a leftover value.
    RefPtr<PhysObj> target = FullObject();
    RefPtr<PhysObj> plain(new PhysObj());
    const PhysTest::Bytes bytes = PhysTest::WriteObject(plain.Get());
    // SyncState reads only the body. The 16 hex digits cut off are the first eight bytes, two
    // four-byte values that stand before the bit runs.
    PhysTest::ReadWith(PhysTest::FromHex(Hex(bytes).substr(16)), 82,
                       [&](Lumo::DataSync& s) { target->SyncState(s); });
    EXPECT_EQ(target->mSubId, 0);
    EXPECT_EQ(target->GetPeg(), nullptr);
    EXPECT_EQ(target->GetMover(), nullptr);
    EXPECT_TRUE(target->mDrawShadow);
}

// Objects and their movers share one numbering that starts at 3: a second object on the same path
// names the mover by its id.
TEST(PhysObjTest, SharedMoverIsWrittenOnceAndNamedByItsId)
{
    RefPtr<PhysObj> first(new PhysObj());
    first->EnsureMover();
    first->mMover->mType = 2;
    RefPtr<PhysObj> second(new PhysObj());
    second->mMover = first->mMover;
    std::list<RefPtr<PhysObj>> objects{first, second};
    const PhysTest::Bytes bytes =
        PhysTest::WriteWith(82, [&](Lumo::DataSync& s) { s.SyncRefPtrList<Lumo::PhysObjMaker>(objects); });
    // The last 32 hex digits are 16 bytes. E8 is the default first run E0 plus the mover bit 08.
    // The first object takes id 3 and its mover 4, which is the number found at the end.
    const std::string hex = Hex(bytes);
    // The second object: its type id, its four bit runs (with the mover bit) and the mover's id 4.
    EXPECT_EQ(hex.substr(hex.size() - 32), "01000000"
                                           "01000000"
                                           "E8000040"
                                           "04000000");
    std::list<RefPtr<PhysObj>> back;
    PhysTest::ReadWith(bytes, 82, [&](Lumo::DataSync& s) { s.SyncRefPtrList<Lumo::PhysObjMaker>(back); });
    ASSERT_EQ(back.size(), 2u);
    // Compares pointers, not contents: two equal but separate movers would fail here.
    EXPECT_EQ(back.front()->GetMover(), back.back()->GetMover());
    EXPECT_EQ(back.front()->GetMover()->mType, 2);
}

TEST(PhysObjTest, NonFiniteValuesAreRefused)
{
    RefPtr<PhysObj> o(new PhysObj());
    // Writing accepts the NaN; it is the read that throws.
    o->mBouncy = std::nanf("");
    EXPECT_THROW(PhysTest::ReadObject(PhysTest::WriteObject(o.Get())), Lumo::DataReaderException);
}

// Damaged level data either reads or fails with the reader's exception: never a crash, a hang or a NaN.
TEST(PhysObjTest, MutatedRecordsReadOrFailCleanly)
{
    RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->SetRadius(10.0f);
    peg->SetPeg(true);
    peg->EnsureMover();
    peg->GetMover()->mType = 3;
    peg->GetMover()->mRadius = 20;
    RefPtr<Lumo::Ball> ball(new Lumo::Ball(false));
    ball->AddCompanion(true);
    // Points at another object of the same list, so the damaged bytes can also hit a reference
    // between objects.
    ball->mCapturedBy = peg.Get();
    RefPtr<Lumo::Line> line(new Lumo::Line());
    line->Init(1.0f, 2.0f, 30.0f, 40.0f);
    std::list<RefPtr<PhysObj>> objects{FullObject(), peg.Get(), ball.Get(), line.Get()};
    const PhysTest::Bytes original =
        PhysTest::WriteWith(82, [&](Lumo::DataSync& s) { s.SyncRefPtrList<Lumo::PhysObjMaker>(objects); });
    // The fixed seed repeats the same damage on each run, so a failing trial can be reproduced.
    std::mt19937 rng(3);
    int read = 0;
    for (int trial = 0; trial < 3000; trial++) {
        PhysTest::Bytes bytes = original;
        // Overwrites one to four bytes; every seventh trial also cuts the stream short, possibly
        // to nothing.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; i++)
            bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        if (trial % 7 == 0)
            bytes.resize(rng() % bytes.size());
        std::list<RefPtr<PhysObj>> back;
        try {
            PhysTest::ReadWith(bytes, 82,
                               [&](Lumo::DataSync& s) { s.SyncRefPtrList<Lumo::PhysObjMaker>(back); });
        } catch (const Lumo::DataReaderException&) {
            // Just this exception counts as a clean refusal. Another type would leave the loop and
            // fail the test.
            continue;
        }
        read++;
        Lumo::PhysicsHarness physics;
        for (const RefPtr<PhysObj>& o : back) {
            if (!o)
                continue; // a list may name no object; its reader drops such entries
            ASSERT_TRUE(std::isfinite(o->mLeft) && std::isfinite(o->mRight) && std::isfinite(o->mTop) &&
                        std::isfinite(o->mBottom));
            physics.Add(o.Get());
        }
        // A record can read without error and still hold odd values, so the accepted objects are
        // also run for ten steps.
        for (int step = 0; step < 10; step++)
            physics.Step();
    }
    // Without this the test would pass even if all 3000 trials were refused.
    EXPECT_GT(read, 0);
}

TEST(PhysObjTest, AlignmentKeys)
{
    RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->SetRadius(10.0f);
    peg->SetPosition(100.0f, 50.0f);
    // The key packs two choices: the low four bits for x and multiples of 16 for y. 18 is 16 + 2,
    // so x is centred at 320 and the top edge touches 0, which puts the centre at y 10 for radius
    // 10.
    ASSERT_TRUE(Set(peg.Get(), "physobj_align", 18));
    EXPECT_EQ(peg->GetX(), 320.0f);
    EXPECT_EQ(peg->GetY(), 10.0f);
    EXPECT_EQ(Get(peg.Get(), "physobj_align"), 18.0);
    peg->SetPosition(30.0f, 470.0f);
    // At y 470 the radius of 10 reaches 480, the bottom choice 3. An x of 30 matches no alignment
    // and adds 0.
    EXPECT_EQ(Get(peg.Get(), "physobj_align"), 3 * 16);
    ASSERT_TRUE(Set(peg.Get(), "physobj_xpos", 77));
    EXPECT_EQ(peg->GetX(), 77.0f);
    EXPECT_EQ(peg->GetY(), 470.0f);
}

TEST(PhysObjTest, ValueKeys)
{
    RefPtr<PhysObj> o(new PhysObj());
    // The key is in degrees, the field in radians.
    ASSERT_TRUE(Set(o.Get(), "physobj_imagerot", 90));
    EXPECT_NEAR(o->mImageRot, 1.5707964f, 1e-7);
    EXPECT_NEAR(Get(o.Get(), "physobj_imagerot"), 90.0, 1e-4);
    // One byte each in the record: a wider value would change on save.
    ASSERT_TRUE(Set(o.Get(), "physobj_sound", 300));
    // Out-of-range numbers are clamped, not wrapped: 300 gives 255 and -1 gives 0.
    EXPECT_EQ(o->mSound, 255);
    ASSERT_TRUE(Set(o.Get(), "physobj_flipperflags", -1));
    EXPECT_EQ(o->mFlipperFlags, 0);
    EXPECT_FALSE(Set(o.Get(), "physobj_nothing", 1));
}

TEST(PhysObjTest, PegAndMoverKeysAttachAndDetach)
{
    RefPtr<PhysObj> o = Boxed(90, 40, 110, 60);
    ASSERT_TRUE(Set(o.Get(), "peg_type", 2));
    ASSERT_TRUE(o->GetPeg());
    EXPECT_EQ(o->GetPeg()->mType, 2);
    ASSERT_TRUE(Set(o.Get(), "peg_type", 0, true));
    EXPECT_TRUE(o->GetPeg());
    ASSERT_TRUE(Set(o.Get(), "peg_type", 0, false));
    EXPECT_FALSE(o->GetPeg());

    // A path without a shape is dropped again at once.
    ASSERT_TRUE(Set(o.Get(), "mover_radius", 30));
    EXPECT_FALSE(o->GetMover());
    ASSERT_TRUE(Set(o.Get(), "mover_type", 3));
    ASSERT_TRUE(o->GetMover());
    // A new path takes the middle of the box as its origin: (90 + 110) / 2 and (40 + 60) / 2.
    EXPECT_EQ(o->GetMover()->mOrigin, (Lumo::Vector2{100.0f, 50.0f}));
    ASSERT_TRUE(Set(o.Get(), "mover_radius", 30));
    ASSERT_TRUE(Set(o.Get(), "mover_type", 0));
    EXPECT_FALSE(o->GetMover());

    RefPtr<Lumo::Ball> ball(new Lumo::Ball(false));
    // A ball made with false refuses a path, and the key reports that by returning false.
    EXPECT_FALSE(Set(ball.Get(), "mover_type", 3));
    EXPECT_FALSE(ball->GetMover());
}

TEST(PhysObjTest, EditFlags)
{
    RefPtr<PhysObj> o(new PhysObj());
    EXPECT_EQ(o->GetEditFlags(), 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000);
    o->SetPeg(true);
    o->mPeg->mVariable = false;
    o->mPeg->mCrumble = true;
    o->mSound = 1;
    o->mCollidable = false;
    // A property and its opposite have bits twelve places apart: 0x1000 gives way to 0x1 and
    // 0x8000 to 0x8. The bits 0x20, 0x40 and 0x80 are simply added.
    EXPECT_EQ(o->GetEditFlags(), 0x1 | 0x2000 | 0x4000 | 0x8 | 0x10000 | 0x20000 | 0x20 | 0x40 | 0x80);
    EXPECT_TRUE(o->HasEditFlags(0x1 | 0x40));
    // All requested bits must be set; 0x1 alone is not enough when 0x2 is missing.
    EXPECT_FALSE(o->HasEditFlags(0x1 | 0x2));
}

TEST(PhysObjTest, RemovalCountdownHidesOnTheLastUpdate)
{
    RefPtr<PhysObj> o(new PhysObj());
    o->mRemoval = 3;
    o->Update();
    o->Update();
    EXPECT_TRUE(o->mCollidable && o->mVisible);
    // A count of 3 lets two updates pass unchanged; the third clears both flags together.
    o->Update();
    EXPECT_FALSE(o->mCollidable || o->mVisible);
}

TEST(PhysObjTest, MoverDrivesPositionVelocityAndRuns)
{
    RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->SetPosition(320.0f, 240.0f);
    peg->EnsureMover();
    peg->mMover->mType = 2;
    peg->mMover->mRadius = 50;
    peg->UpdateFromMover();
    // The path starts at its right end: origin 320 plus radius 50.
    EXPECT_EQ(peg->GetX(), 370.0f);
    // Run to half a cycle: 100 steps, then stop.
    peg->AdvanceMover(0.5f, false);
    // Half a cycle is 100 steps, so a full one takes 200. The run is used up by the updates below,
    // which end at the left end, 320 - 50.
    EXPECT_EQ(peg->mMoverRun, 100);
    for (int i = 0; i < 100; i++)
        peg->Update();
    EXPECT_FALSE(peg->mMoving);
    EXPECT_EQ(peg->mMoverStep, 100);
    EXPECT_EQ(peg->GetX(), 270.0f);
    // An object that is not moving is predicted to stay where it is, however many steps are asked
    // for.
    const float x = peg->PredictMoverX(50);
    EXPECT_EQ(x, 270.0f);
    peg->mMoving = true;
    // 50 steps on from step 100 is three quarters of the cycle, where the path crosses its origin.
    EXPECT_EQ(peg->PredictMoverX(50), 320.0f);
    // Predicting must not disturb the mover, which still holds the real position.
    EXPECT_EQ(peg->mMover->mCurrent.x, 270.0f);
    peg->AdvanceMover(0.0f, true);
    // From step 100 the next cycle start is 200. With true the step changes at once, with no
    // updates in between.
    EXPECT_EQ(peg->mMoverStep, 200);
}

TEST(PhysObjTest, ImagePaths)
{
    // A bare name is looked up in the levels folder. A path that already starts with images, with
    // either slash, is kept as written.
    EXPECT_EQ(PhysObj::ResolveImagePath("peg.png"), "images/levels/peg.png");
    EXPECT_EQ(PhysObj::ResolveImagePath("images/x/peg.png"), "images/x/peg.png");
    EXPECT_EQ(PhysObj::ResolveImagePath("images\\x\\peg.png"), "images\\x\\peg.png");
    // Parent steps, absolute paths, network shares and drive letters resolve to an empty path,
    // even when the name starts with images.
    for (const char* refused : {"../secret", "images/../../x", "/etc/passwd", "\\\\server\\x", "c:\\x.png"})
        EXPECT_EQ(PhysObj::ResolveImagePath(refused), "") << refused;
}

} // namespace
