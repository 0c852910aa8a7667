/*
 * Checks that a level's objects survive being written to bytes and read back, and that malformed
 * bytes are refused with the right message or brought into range. OneOfEach builds the objects
 * that both tests start from, in a fixed order that later code relies on when it picks objects by
 * index. The first test compares bytes instead of fields: it writes, reads and writes again. The
 * second patches good output or assembles records from hex, so its offsets and hex strings depend
 * on the little-endian record layout and must change along with it.
 */
#include "game/physics/LevelFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "PhysTestUtil.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"

namespace {

using Lumo::LevelFile;
using Lumo::PhysObj;
using Lumo::RefPtr;
using Objects = std::vector<RefPtr<PhysObj>>;

// The ASSERT ends only this helper, not its caller, so a rejected key fails the test while
// OneOfEach carries on with its next setting.
void Set(PhysObj* o, const char* key, double value)
{
    Lumo::EditVal v(value);
    ASSERT_TRUE(Lumo::EditValObj::SetEditVal(o, key, v, true)) << key;
}

// One object of each class a level carries, with its defaults or with many fields set.
Objects OneOfEach(bool full)
{
    Objects objects;
    objects.emplace_back(new PhysObj());
    // The list entry and the local pointer name one object, so what is set through line, peg and
    // brick further down also shows in the list.
    RefPtr<Lumo::Line> line(new Lumo::Line());
    line->Init(0.0f, 0.0f, 0.0f, 480.0f);
    objects.emplace_back(line.Get());
    objects.emplace_back(new Lumo::Poly(10.0f, 20.0f, 31.0f, 11.0f));
    RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
    peg->PlaceAt(100.0f, 200.0f);
    peg->SetRadius(10.0f);
    objects.emplace_back(peg.Get());
    RefPtr<Lumo::Brick> brick(new Lumo::Brick());
    brick->BuildShape();
    objects.emplace_back(brick.Get());
    objects.emplace_back(new Lumo::Hole());
    objects.emplace_back(new Lumo::Emitter());
    if (!full)
        return objects;
    for (const RefPtr<PhysObj>& o : objects) {
        o->mId = "thing";
        o->mLogic = "movetoggle";
        o->mBouncy = 0.5f;
        o->mSound = 3;
        o->SetPeg(true);
        Set(o.Get(), "mover_type", 3);
        Set(o.Get(), "mover_radius", 40);
        o->SetMoverStep(33);
    }
    line->mOneSided = true;
    // The indexes follow the order of the emplace_back calls: 2 is the Poly, 5 the Hole and 6 the
    // Emitter. Inserting another class before them would make these static casts land on the wrong
    // type.
    static_cast<Lumo::Poly*>(objects[2].Get())->SetRotation(0.7f);
    brick->mBrickType = 4;
    brick->mTexFlip = true;
    // The earlier BuildShape ran with the default type, so the shape is built again now that type
    // and flip have changed.
    brick->BuildShape();
    auto* hole = static_cast<Lumo::Hole*>(objects[5].Get());
    hole->mScore = 100000;
    hole->mCircular = true;
    // The target is the peg at index 3, itself a member of the list, so the level refers to one
    // object from two places.
    hole->mTarget = peg.Get();
    auto* emitter = static_cast<Lumo::Emitter*>(objects[6].Get());
    emitter->mTriggerObj = "lever";
    emitter->mAlpha.SetCurve("b;0,0,1,1");
    emitter->mPolarVel = 2.0f;
    // One step brings every object in line with its path (point and turn), as a running level has them.
    for (const RefPtr<PhysObj>& o : objects)
        o->Update();
    return objects;
}

TEST(LevelFileTest, WriteReadWriteGivesIdenticalBytes)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "fully set" : "defaults");
        const Objects objects = OneOfEach(full);
        const std::vector<uint8_t> first = LevelFile::Write(objects);
        Objects read;
        std::string error;
        ASSERT_TRUE(LevelFile::Read(first.data(), first.size(), read, &error)) << error;
        // The sizes must agree before the loop, which indexes objects by positions in read.
        ASSERT_EQ(read.size(), objects.size());
        for (size_t i = 0; i < read.size(); i++)
            EXPECT_EQ(read[i]->GetType(), objects[i]->GetType());
        const std::vector<uint8_t> second = LevelFile::Write(read);
        const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
        // Both iterators must reach their ends, otherwise one output is merely a prefix of the
        // other. On failure the hex dump is clamped to the data: a difference at byte 10 shows
        // bytes 0 to 17, one further in shows 24 bytes before it.
        EXPECT_TRUE(diff.first == first.end() && diff.second == second.end())
            << "first difference at byte " << (diff.first - first.begin()) << " of " << first.size() << ": "
            << PhysTest::Hex(PhysTest::Bytes(diff.first - std::min<long>(24, diff.first - first.begin()),
                                             diff.first + std::min<long>(8, first.end() - diff.first)));
    }
    // The header, and objects that no level carries left out.
    Objects extra = OneOfEach(false);
    extra.emplace_back(new Lumo::Ball(false));
    extra.emplace_back(new Lumo::Gun());
    const std::vector<uint8_t> bytes = LevelFile::Write(extra);
    // The header is the version 82 (0x52) in four bytes, a byte of 1, and the object count in four
    // bytes. Nine objects went in, so a count of 7 shows that the moving ball and the gun were
    // left out.
    EXPECT_EQ(PhysTest::Hex(PhysTest::Bytes(bytes.begin(), bytes.begin() + 9)), "520000000107000000");
}

TEST(LevelFileTest, HostileFilesAreRefusedOrClamped)
{
    const std::vector<uint8_t> good = LevelFile::Write(OneOfEach(false));
    auto header = [](int count) {
        PhysTest::Bytes b = PhysTest::FromHex("52000000 01");
        b.insert(b.end(), {static_cast<uint8_t>(count), 0, 0, 0});
        return b;
    };
    auto object = [&](const std::string& hex) {
        PhysTest::Bytes b = header(1);
        const PhysTest::Bytes body = PhysTest::FromHex(hex);
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    PhysTest::Bytes deepMovers = header(1);
    {
        // A plain object with a Mover that follows a Mover that follows ... far beyond any real chain.
        const PhysTest::Bytes head = PhysTest::FromHex("01000000 01000000 E8000040 01000000");
        // The head ends in 01000000, which opens the first mover, and so does each link. The next
        // link's bytes therefore nest inside the one before.
        deepMovers.insert(deepMovers.end(), head.begin(), head.end());
        const PhysTest::Bytes link = PhysTest::FromHex("01 00000000 00000000 C800 00 10 00000000 00000000 01000000");
        for (int i = 0; i < 5000; i++)
            deepMovers.insert(deepMovers.end(), link.begin(), link.end());
    }
    PhysTest::Bytes movingBall = header(1);
    {
        // LevelFile::Write would drop a moving ball, so its record is written directly and placed
        // behind a header that claims one object.
        RefPtr<Lumo::Ball> ball(new Lumo::Ball(false));
        const PhysTest::Bytes record = PhysTest::WriteObject(ball.Get());
        movingBall.insert(movingBall.end(), record.begin(), record.end());
    }
    PhysTest::Bytes tooNew = good;
    tooNew[0] = 83;
    PhysTest::Bytes hugeCount = good;
    // The count fills bytes 5 to 8, low byte first. Byte 8 stays 0, so the count becomes 0x7F7F7F,
    // or 8355711, still positive but far more than the data holds.
    hugeCount[5] = hugeCount[6] = hugeCount[7] = 0x7F;
    PhysTest::Bytes negativeCount = good;
    // Setting the top byte turns the count 7 into 0xFF000007, which is -16777209 as a signed
    // number.
    negativeCount[8] = 0xFF;
    struct Case
    {
        const char* name;
        PhysTest::Bytes bytes;
        // The exact message expected. In the hole rows, 03000000 refers back to the first object
        // read: the single hole names itself, and in the pair the second hole, nested as the first
        // one's target, names the first.
        const char* error;
    } refused[] = {
        {"empty", {}, "The level file is damaged."},
        {"cut short", PhysTest::Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "The level file is damaged."},
        {"too new", tooNew, "Save game version is too new."},
        {"huge count", hugeCount, "The level file is damaged."},
        {"negative count", negativeCount, "The level file is damaged."},
        {"a launcher", object("01000000 07000000 E0000040 1008 00000000 00000000 00 00000000 00000000"),
         "The level file holds an object that no level carries."},
        {"a moving ball", movingBall,
         "The level file holds an object that no level carries."},
        {"vertex count beyond the data", object("01000000 03000000 E0000040 1008 00000000 00000000 FFFFFF7F"),
         "The level file is damaged."},
        {"NaN position", object("01000000 03000000 E0000040 1008 0000C07F 00000000 00000000"),
         "The level file is damaged."},
        {"hole targeting itself",
         object("01000000 08000000 E0000040 14 64000000 14000000 03000000 00000000 00000000"),
         "The level file is damaged."},
        {"two holes sending to each other",
         object("01000000 08000000 E0000040 14 64000000 14000000"
                "01000000 08000000 E0000040 14 64000000 14000000 03000000 00000000 00000000"
                "00000000 00000000"),
         "The level file is damaged."},
        {"endless mover chain", deepMovers, "The level file is damaged."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Objects objects;
        std::string error;
        EXPECT_FALSE(LevelFile::Read(c.bytes.data(), c.bytes.size(), objects, &error));
        EXPECT_EQ(error, c.error);
        // A refused file must leave the list empty, even when the fault comes after objects that
        // could be read, as in the file cut in half.
        EXPECT_TRUE(objects.empty());
    }

    // Sizes, pools and fast-forward beyond reason are brought into range.
    RefPtr<Lumo::Emitter> emitter(new Lumo::Emitter());
    Objects one{RefPtr<PhysObj>(emitter.Get())};
    std::vector<uint8_t> bytes = LevelFile::Write(one);
    const size_t record = 9 + 8 + 4; // header, reference and type id, base bits
    // The image path is stored with its length, so its size shifts what follows. For a path of n
    // characters the width lies at 29 + n and the pool size at 70 + 2n.
    const size_t width = record + 4 + 2 + 2 + emitter->mImagePath.size();
    std::memset(&bytes[width], 0, 8);                  // width and height 0
    // Four bytes of 0x7F read as 2139062143, which must come back as the limit instead of failing
    // the read.
    std::memset(&bytes[width + 8], 0x7F, 4);            // fast-forward 2^31 - 1
    const size_t max = width + 8 + 4 + 4 + 2 + 1 + 8 + 2 + emitter->mImagePath.size() + 12;
    std::memset(&bytes[max], 0x7F, 4);                  // pool of 2^31 - 1
    Objects read;
    ASSERT_TRUE(LevelFile::Read(bytes.data(), bytes.size(), read, nullptr));
    auto* e = static_cast<Lumo::Emitter*>(read[0].Get());
    EXPECT_EQ(e->mWidth, 1);
    EXPECT_EQ(e->mHeight, 1);
    EXPECT_EQ(e->mFastForward, Lumo::Emitter::MAX_FASTFORWARD);
    EXPECT_EQ(e->mMax, Lumo::Emitter::MAX_PARTICLES);
}

} // namespace
