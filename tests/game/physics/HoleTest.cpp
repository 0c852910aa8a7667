/*
 * Checks when a hole captures a ball, how it blinks afterwards, how it is stored and how it is
 * drawn. Contains tests the ball's centre against a rectangle or an ellipse and reports a capture
 * through the global contact callback. With a callback installed, a capture also starts a
 * countdown that Update runs down and IsBlinking turns into lit and unlit stretches. DrawShape
 * swaps its two colours while the hole is lit.
 */
#include "game/physics/Hole.h"

#include <gtest/gtest.h>

#include "PhysTestUtil.h"
#include "game/physics/Ball.h"
#include "game/physics/Mover.h"

namespace {

using Lumo::Ball;
using Lumo::Hole;
using Lumo::RefPtr;
using Lumo::Vector2;

// Global because the contact callback is a plain function that carries no state of its own.
int gCaptures = 0;
void CountCapture(Ball*, Lumo::PhysObj*)
{
    gCaptures++;
}

// Clears the global callback when the test ends, so later tests don't count captures here.
struct CallbackScope
{
    CallbackScope() { Lumo::gContactCallback = CountCapture; }
    ~CallbackScope() { Lumo::gContactCallback = nullptr; }
};

TEST(HoleTest, CaptureByCentreBorderInclusiveAndEllipse)
{
    RefPtr<Hole> hole(new Hole());
    hole->SetPosition(200.0f, 100.0f);
    // The default size is 100 by 20 around the centre, so the hole spans x 150..250 and y 90..110.
    EXPECT_EQ(hole->mLeft, 150.0f);
    EXPECT_EQ(hole->mBottom, 110.0f);
    RefPtr<Ball> ball(new Ball(false));
    struct Case
    {
        bool circular;
        Vector2 at;
        bool inside;
    } cases[] = {
        {false, {250, 110}, true}, // the corner itself
        {false, {150, 90}, true},  // the opposite corner
        {false, {250.01f, 100}, false}, {false, {200, 110.01f}, false},
        {true, {245, 108}, false}, // 0.81 + 0.64 > 1
        {true, {245, 100}, true},       {true, {250, 100}, true},
    };
    CallbackScope scope;
    for (const Case& c : cases) {
        hole->mCircular = c.circular;
        ball->mPos = c.at;
        gCaptures = 0;
        // A capture in the previous case left this at 100, which would hide whether the present
        // case started it.
        hole->mEnteredCountdown = 0;
        EXPECT_EQ(hole->Contains(ball.Get()), c.inside) << c.at.x << "," << c.at.y;
        EXPECT_EQ(gCaptures, c.inside ? 1 : 0);
        EXPECT_EQ(hole->mEnteredCountdown, c.inside ? 100 : 0);
    }
    // Without a callback (the guide's look-ahead) a capture does not start the blink.
    Lumo::gContactCallback = nullptr;
    // The last case was a capture and left 100 here, so without this reset the check for 0 below
    // would fail.
    hole->mEnteredCountdown = 0;
    EXPECT_TRUE(hole->Contains(ball.Get()));
    EXPECT_EQ(hole->mEnteredCountdown, 0);
}

TEST(HoleTest, BlinkSchedule)
{
    RefPtr<Hole> hole(new Hole());
    hole->MarkEntered();
    std::string lit;
    // Covers 101 values, one Update apart. The lit stretches are those where count / 15 in whole
    // numbers is even: 100 / 15 is 6 and lit, 89 / 15 is 5 and unlit. 0 is the exception, since
    // the blink is over.
    for (int count = 100; count >= 0; count--) {
        EXPECT_EQ(hole->mEnteredCountdown, count);
        lit += hole->IsBlinking() ? '1' : '0';
        hole->Update();
    }
    // 100..90 lit, 89..75 unlit, 74..60 lit, 59..45 unlit, 44..30 lit, 29..15 unlit, 14..1 lit, 0 unlit.
    EXPECT_EQ(lit, std::string(11, '1') + std::string(15, '0') + std::string(15, '1') + std::string(15, '0') +
                       std::string(15, '1') + std::string(15, '0') + std::string(14, '1') + "0");
}

TEST(HoleTest, RecordsSizesAndTheMoverPoint)
{
    RefPtr<Hole> hole(new Hole());
    hole->SetPosition(320.0f, 500.0f);
    hole->mId = "freeball";
    hole->mScore = 5000;
    hole->mCircular = true;
    hole->SetVelocity(1.0f, 0.0f);
    const PhysTest::Bytes bytes = PhysTest::WriteObject(hole.Get());
    // Numbers are stored low byte first: 88130000 is 0x1388, the score of 5000, and 0000A043 is
    // the float 320. The id is preceded by its length in two bytes, 0800.
    EXPECT_EQ(PhysTest::Hex(bytes), "01000000"
                                    "08000000"
                                    "E0000240" // base: an id
                                    "0800"
                                    "66726565"
                                    "62616C6C"
                                    "4D" // circular, no Mover, score, velocity
                                    "64000000"
                                    "14000000"
                                    "88130000"
                                    "0000A043"
                                    "0000FA43"
                                    "0000803F"
                                    "00000000");
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 8);
    EXPECT_EQ(PhysTest::WriteObject(back.Get()), bytes);

    // A hostile zero size is clamped to 1 (the ellipse test divides by it).
    PhysTest::Bytes zero = bytes;
    // Width and height are two four-byte numbers from byte 23 on: three four-byte fields, the
    // two-byte id length, eight letters and the flag byte come before them. Another id length
    // would move them.
    for (int i = 0; i < 8; i++)
        zero[23 + i] = 0;
    RefPtr<Lumo::PhysObj> clamped = PhysTest::ReadObject(zero);
    EXPECT_EQ(static_cast<Hole*>(clamped.Get())->mWidth, 1);
    EXPECT_EQ(static_cast<Hole*>(clamped.Get())->mHeight, 1);

    // On a path: read back where the path has it now, not at the path's centre.
    RefPtr<Hole> moving(new Hole());
    const Vector2 now = PhysTest::OffCentreOnPath(moving.Get());
    // Guards the checks below: were the hole at the path's centre now, reading back the wrong
    // point would go unnoticed.
    ASSERT_FALSE(now == moving->GetMover()->mOrigin);
    RefPtr<Lumo::PhysObj> movedBack = PhysTest::ReadObject(PhysTest::WriteObject(moving.Get()));
    EXPECT_EQ(movedBack->GetX(), now.x);
    EXPECT_EQ(movedBack->GetY(), now.y);

    // The edit key holds the size to at least 1 as well, so neither way in can leave a zero for
    // the ellipse test.
    Lumo::EditVal v(0);
    Lumo::EditValObj::SetEditVal(hole.Get(), "poly_width", v, true);
    EXPECT_EQ(hole->mWidth, 1);
}

} // namespace

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace {

TEST(HoleTest, PlainShapePixelsAndTheBlink)
{
    RefPtr<Hole> hole(new Hole());
    hole->SetPosition(50.0f, 20.0f);
    hole->SetSize(60, 20); // x 20 .. 79, y 10 .. 29
    auto pixel = [](Lumo::MemoryImage& img, int x, int y) {
        return img.GetPixels()[y * img.GetWidth() + x] & 0xFFFFFFu;
    };
    // 0 is a hole at rest, 100 is lit, and 89 is the first unlit step of a running blink, which
    // must look the same as at rest.
    for (int countdown : {0, 100, 89}) {
        SCOPED_TRACE(countdown);
        hole->mEnteredCountdown = countdown;
        Lumo::MemoryImage img;
        img.Allocate(100, 40);
        Lumo::Graphics g(&img);
        hole->DrawShape(g, 0xFF0000, 0x0000FF);
        const bool swapped = hole->IsBlinking();
        EXPECT_EQ(swapped, countdown == 100);
        EXPECT_EQ(pixel(img, 50, 20), swapped ? 0xFF0000u : 0x0000FFu); // the fill
        // The left edge is at x 20 and the frame is three pixels wide, 20 to 22, so 22 still has
        // the frame's colour and 23 is already fill.
        EXPECT_EQ(pixel(img, 22, 20), swapped ? 0x0000FFu : 0xFF0000u); // the third ring
        EXPECT_EQ(pixel(img, 23, 20), swapped ? 0xFF0000u : 0x0000FFu);
        EXPECT_EQ(pixel(img, 19, 20), 0x000000u);            // the black border
        // Tests the alpha byte, not the colour, because an untouched pixel and a painted black one
        // both have colour 0.
        EXPECT_EQ(img.GetPixels()[20 * 100 + 10] >> 24, 0u); // outside: untouched
    }
}

} // namespace
