/*
 * Pins down how a Mover turns a step into a phase, a point and an angle, and how its record is
 * written and read. MakeMover supplies the starting object; tests then set single fields and call
 * PhaseAtStep, StepsForTime or GetPosition, the last of which leaves its result in mCurrent and
 * mAngle. WriteMover and ReadMover carry a mover through its byte record, and NestedMovers builds
 * chains of linked records by hand. The expected bytes and exact floats are part of the contract,
 * so a change in arithmetic or record layout shows up here.
 */
#include "game/physics/Mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysTestUtil.h"
#include "foundation/DataReaderException.h"

namespace {

using Lumo::Mover;
using Lumo::RefPtr;
using PhysTest::Bytes;

// Fields not set here keep their constructor values, among them the period of 200 steps that
// several expected results rely on. Origin and current point start out equal.
RefPtr<Mover> MakeMover(int type, int r, int r2)
{
    RefPtr<Mover> m(new Mover());
    m->mType = type;
    m->mRadius = r;
    m->mRadius2 = r2;
    m->mOrigin = m->mCurrent = {320.0f, 240.0f};
    return m;
}

// Points and angles of every path shape at steps 0, 25 and 50 of a 200-step period, origin (320, 240),
// rotation 0.1. Hand-checked: type 1 at 25 is 240 - 50 sin(pi/4); type 6 starts at (ox + r, oy); type 9 is
// 0.1 + 0.25 + sin(pi/4); type 15 starts at ox + 0.8 r + 0.2 r; -3 at 50 is below the origin.
TEST(MoverTest, GoldenPointsOfEveryShape)
{
    struct Row
    {
        int type, r, r2;
        float maxAngle, moveRot;
        int step;
        float x, y, angle;
    };
    // The hex literals give the floats exactly: 0x1.4p+8f is 320, 0x1.ep+7f is 240 and
    // 0x1.99999ap-4f is 0.1. Step 50 of 200 is a quarter turn, so type 1 stands at 240 - 50 = 190.
    // A second radius of 0 makes type 3 a circle of the first radius. A negative type runs the
    // same path the other way: at step 25 type 12 is at x 325 and type -12 at 315.
    const Row rows[] = {
        {1, 50, 0, 0.0f, 0.0f, 0, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {1, 50, 0, 0.0f, 0.0f, 25, 0x1.4p+8f, 0x1.994a1p+7f, 0x1.99999ap-4f},
        {1, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.7cp+7f, 0x1.99999ap-4f},
        {2, 50, 0, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {2, 50, 0, 0.0f, 0.0f, 25, 0x1.635af8p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {2, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {3, 50, 30, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {3, 50, 30, 0.0f, 0.0f, 25, 0x1.635af8p+8f, 0x1.b592d8p+7f, 0x1.99999ap-4f},
        {3, 50, 30, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.a4p+7f, 0x1.99999ap-4f},
        {4, 50, 0, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {4, 50, 0, 0.0f, 0.0f, 25, 0x1.635af8p+8f, 0x1.aep+7f, 0x1.99999ap-4f},
        {4, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {5, 50, 0, 0.0f, 0.0f, 0, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {5, 50, 0, 0.0f, 0.0f, 25, 0x1.72p+8f, 0x1.994a1p+7f, 0x1.99999ap-4f},
        {5, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.7cp+7f, 0x1.99999ap-4f},
        {6, 50, 0, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {6, 50, 0, 0.0f, 0.0f, 25, 0x1.6ccd0ap+8f, 0x1.b39932p+7f, 0x1.99999ap-4f},
        {6, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.7cp+7f, 0x1.99999ap-4f},
        {7, 50, 0, 0.0f, 0.0f, 0, 0x1.4p+8f, 0x1.7cp+7f, 0x1.99999ap-4f},
        {7, 50, 0, 0.0f, 0.0f, 25, 0x1.563368p+8f, 0x1.8665eap+7f, 0x1.99999ap-4f},
        {7, 50, 0, 0.0f, 0.0f, 50, 0x1.72p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {8, 0, 0, 0.5f, 0.0f, 25, 0x1.4p+8f, 0x1.ep+7f, 0x1.333334p-1f},
        {8, 0, 0, 0.0f, 0.0f, 0, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {8, 0, 0, 0.0f, 0.0f, 25, 0x1.4p+8f, 0x1.ep+7f, 0x1.c552eap-1f},
        {8, 0, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.ep+7f, 0x1.abb95p+0f},
        {9, 0, 0, 1.0f, 0.25f, 0, 0x1.4p+8f, 0x1.ep+7f, 0x1.666666p-2f},
        {9, 0, 0, 1.0f, 0.25f, 25, 0x1.4p+8f, 0x1.ep+7f, 0x1.0e9e8cp+0f},
        {9, 0, 0, 1.0f, 0.25f, 50, 0x1.4p+8f, 0x1.ep+7f, 0x1.59999ap+0f},
        {11, 0, 40, 0.0f, 0.0f, 25, 0x1.4p+8f, 0x1.d6p+7f, 0x1.99999ap-4f},
        {11, 0, 40, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.ccp+7f, 0x1.99999ap-4f},
        {12, 40, 0, 0.0f, 0.0f, 25, 0x1.45p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {12, 40, 0, 0.0f, 0.0f, 50, 0x1.4ap+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {13, 50, 30, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0x1.abb95p+0f},
        {13, 50, 30, 0.0f, 0.0f, 25, 0x1.635af8p+8f, 0x1.b592d8p+7f, 0x1.59c00ap+1f},
        {13, 50, 30, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.a4p+7f, -0x1.8552e8p+1f},
        {14, 50, 0, 1.0f, 0.0f, 0, 0x1.68736cp+8f, 0x1.a538b2p+7f, 0x1.74e62cp-1f},
        {14, 50, 0, 1.0f, 0.0f, 25, 0x1.4ba902p+8f, 0x1.7ec1d8p+7f, 0x1.6f780ap+0f},
        {14, 50, 0, 1.0f, 0.0f, 50, 0x1.3d202p+8f, 0x1.7c2a58p+7f, 0x1.ba7316p+0f},
        {15, 50, 40, 0.0f, 0.0f, 0, 0x1.72p+8f, 0x1.ep+7f, 0.0f},
        {15, 50, 40, 0.0f, 0.0f, 25, 0x1.10edcep+8f, 0x1.b2bec4p+7f, 0.0f},
        {15, 50, 40, 0.0f, 0.0f, 50, 0x1.68p+8f, 0x1.1p+8f, 0.0f},
        {-3, 50, 0, 0.0f, 0.0f, 25, 0x1.635af8p+8f, 0x1.135af8p+8f, 0x1.99999ap-4f},
        {-3, 50, 0, 0.0f, 0.0f, 50, 0x1.4p+8f, 0x1.22p+8f, 0x1.99999ap-4f},
        {-12, 40, 0, 0.0f, 0.0f, 25, 0x1.3bp+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {-12, 40, 0, 0.0f, 0.0f, 50, 0x1.36p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
        {3, 50, 0, 0.0f, 0.5f, 0, 0x1.6be10ep+8f, 0x1.b00eb4p+7f, 0x1.99999ap-4f},
        {3, 50, 0, 0.0f, 0.5f, 50, 0x1.28075ap+8f, 0x1.883de4p+7f, 0x1.99999ap-4f},
        // No shape: rests at the origin.
        {10, 50, 0, 0.0f, 0.0f, 25, 0x1.4p+8f, 0x1.ep+7f, 0x1.99999ap-4f},
    };
    for (const Row& row : rows) {
        RefPtr<Mover> m = MakeMover(row.type, row.r, row.r2);
        m->mMaxAngle = row.maxAngle;
        m->mMoveRotation = row.moveRot;
        m->mRotation = 0.1f;
        // Only the type 14 rows were computed with a starting phase.
        m->mPhase = row.type == 14 ? 0.1f : 0.0f;
        m->GetPosition(row.step, 0.0f);
        SCOPED_TRACE(testing::Message() << "type " << row.type << " step " << row.step);
        // Compared exactly, not within a tolerance, so even a reordered calculation that rounds
        // differently fails.
        EXPECT_EQ(m->mCurrent.x, row.x);
        EXPECT_EQ(m->mCurrent.y, row.y);
        EXPECT_EQ(m->mAngle, row.angle);
    }
}

// With a period of 100, mPhase1 = 50 stops the path at phase 0.5. The pause of 20 steps covers
// steps 50 to 70, and step 71 continues as step 51 would without it, at 0.51.
TEST(MoverTest, FirstPauseHoldsThePhase)
{
    RefPtr<Mover> m = MakeMover(3, 50, 0);
    m->mTime = 100;
    m->mPause1 = 20;
    m->mPhase1 = 50;
    EXPECT_FLOAT_EQ(m->PhaseAtStep(49), 0.49f);
    for (int step = 50; step <= 70; step++)
        EXPECT_EQ(m->PhaseAtStep(step), 0.5f) << step;
    EXPECT_EQ(m->PhaseAtStep(71), 0.51f);
}

TEST(MoverTest, PhaseCountsWholeStepsPastFloatPrecision)
{
    RefPtr<Mover> m = MakeMover(3, 50, 0);
    // 16777217 is the first whole number a float cannot hold. It leaves 17 when divided by 200,
    // while a step rounded to float would become 16777216 and give 16, so the remainder must be
    // taken in integers.
    EXPECT_EQ(m->PhaseAtStep((1 << 24) + 1), 17.0f / 200.0f);
    // A negative offset may push the step below zero. The phase then stays negative, -20 / 200,
    // and is not wrapped to 0.9.
    m->mOffset = -30;
    EXPECT_EQ(m->PhaseAtStep(10), -20.0f / 200.0f);
}

TEST(MoverTest, WrapMod)
{
    // An exact negative multiple yields the modulus itself, not 0, because the modulus is added to
    // a remainder of 0. A modulus of 0 gives 0 instead of dividing.
    EXPECT_EQ(Lumo::WrapMod(-10, 10), 10);
    EXPECT_EQ(Lumo::WrapMod(-3, 10), 7);
    EXPECT_EQ(Lumo::WrapMod(23, 10), 3);
    EXPECT_EQ(Lumo::WrapMod(5, 0), 0);
}

// After StepsForTime the path stands at the asked phase, with and without pauses.
TEST(MoverTest, StepsForTimeReachesThePhase)
{
    for (int pauses = 0; pauses < 2; pauses++) {
        RefPtr<Mover> m = MakeMover(3, 50, 0);
        m->mTime = 100;
        if (pauses) {
            m->mPause1 = 20;
            m->mPhase1 = 30;
            m->mPause2 = 15;
            m->mPhase2 = 70;
        }
        for (float phase : {0.0f, 0.25f, 0.5f, 0.9f}) {
            // The steps include one inside the first pause, which holds steps 30 to 50, and 140,
            // which lies beyond one period of 100.
            for (int step : {0, 7, 33, 61, 99, 140}) {
                // The result is a number of steps to add to the given step, never negative: a
                // phase already passed is reached in a later round.
                const int d = m->StepsForTime(step, phase);
                EXPECT_GE(d, 0);
                EXPECT_FLOAT_EQ(m->PhaseAtStep(step + d), phase) << pauses << " " << phase << " " << step;
            }
        }
    }
}

// A period of 0 comes only from a record; nothing may divide by it.
TEST(MoverTest, ZeroTimeFromARecordIsHarmless)
{
    RefPtr<Mover> m = MakeMover(3, 50, 0);
    m->mTime = 0;
    m->mPause1 = 5;
    EXPECT_EQ(m->PhaseAtStep(12), 0.0f);
    EXPECT_EQ(m->StepsForTime(12, 0.5f), 0);
    m->GetPosition(12, 0.5f);
    // Without a period there is no movement, so even a type 3 path with radius 50 rests at its
    // origin.
    EXPECT_EQ(m->mCurrent, m->mOrigin);
}

TEST(MoverTest, KeysAreHeldToWhatTheRecordStores)
{
    struct Case
    {
        const char* key;
        double set;
        double get;
    };
    // Two rules apply to values out of range. The phase wraps, so 150 becomes 50 and -25 becomes
    // 75; the others are clamped, so a post-delay phase of 150 becomes 100. The limits of radius
    // and offset are those of a signed 16-bit number, and 127 is the top of a signed byte. The
    // period is held between 20 and 65000.
    const Case cases[] = {
        {"mover_time", 5, 20},          {"mover_time", 70000, 65000},     {"mover_postdelayphase", 150, 100},
        {"mover_phase", 150, 50},       {"mover_phase", -25, 75},         {"mover_phase1", 300, 100},
        {"mover_radius", 40000, 32767}, {"mover_offset", -40000, -32768}, {"mover_pause2", -4, 0},
        {"mover_type", 300, 127},       {"mover_maxangle", 90, 90},
    };
    for (const Case& c : cases) {
        RefPtr<Mover> m(new Mover());
        Lumo::EditVal value(c.set);
        ASSERT_TRUE(Lumo::EditValObj::SetEditVal(m.Get(), c.key, value, false)) << c.key;
        Lumo::EditVal back;
        ASSERT_TRUE(Lumo::EditValObj::GetEditVal(m.Get(), c.key, back));
        EXPECT_NEAR(back.GetNumber(), c.get, 1e-4) << c.key << " " << c.set;
    }
}

TEST(MoverTest, FollowerMovesByTheLeadersMovement)
{
    RefPtr<Mover> leader = MakeMover(2, 50, 0);
    RefPtr<Mover> follower = MakeMover(1, 10, 0);
    follower->mOrigin = follower->mCurrent = {100.0f, 100.0f};
    // The leader is put at its step 0 point, (370, 240), before the link is made, because the
    // movement expected below counts from there and not from its origin.
    leader->GetPosition(0, 0.0f);
    ASSERT_TRUE(follower->SetLink(leader.Get()));
    leader->GetPosition(25, 0.0f);
    // At step 25 the leader is at about x 355.36, so moved is about (-14.64, 0) and the follower's
    // origin shifts from 100 to about 85.36.
    const Lumo::Vector2 moved = leader->mCurrent - Lumo::Vector2{370.0f, 240.0f};
    follower->GetPosition(0, 0.0f);
    EXPECT_EQ(follower->mOrigin, (Lumo::Vector2{100.0f + moved.x, 100.0f + moved.y}));
    // A link that would close a circle is refused and changes nothing.
    EXPECT_FALSE(leader->SetLink(follower.Get()));
    EXPECT_EQ(leader->GetLink(), nullptr);
    EXPECT_FALSE(follower->SetLink(follower.Get()));
    // The refused self-link must also leave the earlier link to the leader in place.
    EXPECT_EQ(follower->GetLink(), leader.Get());
}

Bytes WriteMover(Mover* m, int version = 82)
{
    // Writing through the pointer puts the reference field, 01000000 for a new object, ahead of
    // the mover's own fields.
    return PhysTest::WriteWith(version, [&](Lumo::DataSync& sync) { sync.SyncPointer(m); });
}

// Reads as version 82, matching WriteMover's default. A malformed record leaves by exception, so
// the tests expect a throw and not an empty pointer.
RefPtr<Mover> ReadMover(const Bytes& bytes)
{
    RefPtr<Mover> m;
    PhysTest::ReadWith(bytes, 82, [&](Lumo::DataSync& sync) { sync.SyncRefPtr(m); });
    return m;
}

TEST(MoverTest, RecordBytes)
{
    RefPtr<Mover> circle = MakeMover(3, 50, 0);
    // After the type come the origin (320 and 240 as floats), the period 200 as C800 and two flag
    // bytes. The flags 02 00 announce just the radius, 3200 for 50; fields still at their defaults
    // take no space.
    EXPECT_EQ(PhysTest::Hex(WriteMover(circle.Get())), "01000000"
                                                       "03"
                                                       "0000A043"
                                                       "00007043"
                                                       "C800"
                                                       "02"
                                                       "00"
                                                       "3200");

    // Negative type, radius and offset check that signs survive, while the period and first pause
    // exceed 32767 and need the full unsigned 16-bit range.
    RefPtr<Mover> full = MakeMover(-14, -300, 70);
    full->mOffset = -5;
    full->mTime = 65000;
    full->mPhase = 0.25f;
    full->mMoveRotation = 0.5f;
    full->mPause1 = 40000;
    full->mPause2 = 3;
    full->mPhase1 = 20;
    full->mPhase2 = 90;
    full->mPostDelayPhase = -0.5f;
    full->mMaxAngle = 1.0f;
    full->mAngle = 2.0f;
    full->mRotation = -1.0f;
    full->mCurrent = {1.0f, 2.0f};
    RefPtr<Mover> leader = MakeMover(2, 10, 0);
    ASSERT_TRUE(full->SetLink(leader.Get()));
    const Bytes bytes = WriteMover(full.Get());
    RefPtr<Mover> back = ReadMover(bytes);
    ASSERT_TRUE(back);
    // Equal bytes would not reveal a value that is misread and written back to the same bits,
    // hence the direct checks below: 40000 read as signed would be -25536.
    EXPECT_EQ(WriteMover(back.Get()), bytes);
    EXPECT_EQ(back->mPause1, 40000);
    EXPECT_EQ(back->mRadius, -300);
    ASSERT_TRUE(back->GetLink());
    EXPECT_EQ(back->GetLink()->mRadius, 10);
}

// 01000000, a record whose link field starts the next mover's record, nested depth times.
Bytes NestedMovers(int depth, bool closeOnFirst)
{
    Bytes bytes;
    auto add = [&](const std::string& hex) {
        Bytes part = PhysTest::FromHex(hex);
        bytes.insert(bytes.end(), part.begin(), part.end());
    };
    // The flag bytes 00 10 announce a link, which is the record's last field, so the next round's
    // 01000000 lands exactly where the link is read. With depth 1 and closeOnFirst the mover names
    // itself.
    for (int i = 0; i < depth; i++)
        add("01000000"
            "02"
            "00000000"
            "00000000"
            "C800"
            "00"
            "10"
            "00000000"
            "00000000");
    // The innermost link names the first mover again (id 3) or closes with no mover.
    add(closeOnFirst ? "03000000" : "00000000");
    return bytes;
}

TEST(MoverTest, HostileLinkChainsAreRefused)
{
    // A chain of 10 is accepted, so a depth limit must not be set below that.
    EXPECT_TRUE(ReadMover(NestedMovers(10, false)));
    EXPECT_THROW(ReadMover(NestedMovers(1, true)), Lumo::DataReaderException);
    EXPECT_THROW(ReadMover(NestedMovers(3, true)), Lumo::DataReaderException);
    // This chain ends properly with no mover, so its length alone is the reason to refuse it;
    // reading it by recursion would otherwise go 5000 levels deep.
    EXPECT_THROW(ReadMover(NestedMovers(5000, false)), Lumo::DataReaderException);
}

TEST(MoverTest, NonFiniteGeometryIsRefused)
{
    RefPtr<Mover> m = MakeMover(3, 50, 0);
    m->mOrigin.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(ReadMover(WriteMover(m.Get())), Lumo::DataReaderException);
    // A new mover replaces the one with the NaN origin, so the infinite phase is the only bad
    // value in the second check.
    m = MakeMover(3, 50, 0);
    m->mPhase = std::numeric_limits<float>::infinity();
    EXPECT_THROW(ReadMover(WriteMover(m.Get())), Lumo::DataReaderException);
}

} // namespace
