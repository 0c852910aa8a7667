/*
 * Takes CharacterMgr from parsing a cast file through head turns, pupils, the power indicator and
 * saving to drawing on an in-memory screen. The pictures are plain colours with a few rectangles,
 * so trim boxes, packed cells and pixels can be worked out by hand. Tests usually write a small
 * configuration to the scratch directory, load it with ReadFile and then inspect the manager's
 * fields or the drawn screen. Time moves by calling Update, one tick a call. Gaze and pivot
 * positions are given in board coordinates, which are window coordinates less (75, 40).
 */
#include "game/board/CharacterMgr.h"

#include "../../graphics/ImageFixture.h"
#include "common/TestEnv.h"
#include "foundation/DataSync.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include "../physics/DrawTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using namespace Lumo;

// Pixels are stored row by row, w to a row, with alpha in the top byte.
struct Picture
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
};

// Pictures by path, handed out as fresh images the way the application's loader does.
class FakeImageHost : public CharacterImageHost
{
public:
    MemoryImage* LoadImage(const std::string& path) override
    {
        auto found = mPictures.find(path);
        // Null for an unknown path is what leads to the "Image not found" errors tested below.
        if (found == mPictures.end())
            return nullptr;
        // The host keeps no pointer to the new image, so it belongs to the caller from here on.
        auto* image = new MemoryImage();
        image->SetPixels(found->second.pixels.data(), found->second.w, found->second.h, true);
        return image;
    }
    // Recorded rather than shown, so that tests can compare the exact text or check that no popup
    // came.
    void Popup(const std::string& text) override { mPopups.push_back(text); }

    std::map<std::string, Picture> mPictures;
    std::vector<std::string> mPopups;
};

// w x h of fill, with the rectangles given set to inner.
Picture Make(int w, int h, uint32_t fill, std::vector<Rect> rects = {}, uint32_t inner = 0)
{
    Picture p{w, h, std::vector<uint32_t>(w * h, fill)};
    // Rectangles are not clipped: they must lie inside w x h, or the writes land outside the pixel
    // buffer.
    for (const Rect& r : rects)
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x)
                p.pixels[y * w + x] = inner;
    return p;
}

// Gives each test a fresh manager and the same stock of pictures. Further pictures must be added
// to mHost before ReadFile, because they are looked up while the cast is read.
class CharacterMgrTest : public LumoTest::ImageFixture
{
protected:
    CharacterMgrTest()
    {
        // "hero": 8 x 12 in two frames of 6 rows; the mask marks each frame's content translucent.
        mHost.mPictures["characters/hero"] = Make(8, 12, 0xFF00FF00);
        // Opaque mask pixels count as background. The first rectangle lies in rows 0 to 5 and so
        // in frame 0, the second in rows 8 and 9 and so in frame 1, which gives the frames
        // different trim boxes.
        mHost.mPictures["characters/heromask"] =
            Make(8, 12, 0xFFFFFFFF, {Rect(2, 1, 3, 3), Rect(1, 8, 5, 2)}, 0x80FFFFFF);
        // "solo": one frame with a second mask whose eye hole limits the pupils.
        mHost.mPictures["characters/solo"] = Make(10, 10, 0xFF0000FF);
        mHost.mPictures["characters/solomask"] = Make(10, 10, 0xFFFFFFFF, {Rect(1, 1, 8, 8)}, 0x80FFFFFF);
        mHost.mPictures["characters/solomask2"] = Make(10, 10, 0xFFFFFFFF, {Rect(2, 3, 6, 4)}, 0x40FFFFFF);
        mHost.mPictures["characters/pupil"] = Make(2, 2, 0xFF000000);
        // "turn": three frames of 8 x 4, all content.
        mHost.mPictures["characters/turn"] = Make(8, 12, 0xFFFF0000);
        mHost.mPictures["characters/turnmask"] = Make(8, 12, 0x80FFFFFF);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = LumoTest::ScratchDir() + "/" + name;
        // Binary mode keeps the line ends as written. The temporary stream closes at the end of
        // the statement, so the file is complete before ReadFile opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    FakeImageHost mHost;
    // Declared after mHost, whose address it takes, so that the host exists first and is destroyed
    // last.
    CharacterMgr mMgr{&mHost};
};

TEST_F(CharacterMgrTest, ParsesTheCastWithPackedFrames)
{
    std::string path = Write("cast.cfg", "tweenspeed: 4;\n"
                                         "Character \"Hero\" {\n"
                                         "  image: hero, 2;\n"
                                         "  eyes: 2, 2, 4, 2;\n"
                                         "  eyes: 2, 8, 4, 9;\n"
                                         "  charoff: 3, -1;\n"
                                         "  pos: 10, 20;\n"
                                         "  Powerup: spaceblast;\n"
                                         "  desc: \"Brave\";\n"
                                         "  tip: \"One\";\n  tip: \"Two\";\n"
                                         "  TrophyIdle: \"a\";\n  TrophyIdle: \"b\";\n"
                                         "  TrophyWinAce: \"Ace!\";\n"
                                         "}\n"
                                         "Character \"Solo\" {\n"
                                         "  image: solo;\n  eyeimage: pupil;\n  eyes: 5, 5, -1, 0;\n"
                                         "}\n");
    ASSERT_TRUE(mMgr.ReadFile(path)) << mMgr.GetLastError();
    ASSERT_EQ(mMgr.GetCount(), 2);
    const Character& hero = *mMgr.GetCharacter(0);
    EXPECT_EQ(hero.mTweenSpeed, 4); // the key before the first group is a default
    // Power names become numbers while the file is read; a name that is not known fails the load.
    EXPECT_EQ(hero.mPowerup, 5);
    EXPECT_EQ(hero.mDesc, "Brave");
    // Repeated TrophyIdle lines collect into a list in file order.
    EXPECT_EQ(hero.mTrophyIdle, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(hero.mTrophyWinAce, "Ace!");
    // The "pos" line is an offset from the portrait's centre at (400, 70): 400 + 10 and 70 + 20.
    EXPECT_FLOAT_EQ(hero.mPosX, 410);
    EXPECT_FLOAT_EQ(hero.mPosY, 90);
    ASSERT_EQ(hero.FrameCount(), 2);

    const CharacterFrame& f0 = hero.mFrames[0];
    const CharacterFrame& f1 = hero.mFrames[1];
    EXPECT_EQ(f0.mSourceRect, Rect(0, 0, 8, 6));
    // Twelve rows in two frames make 6 rows each, so frame 1 begins at row 6.
    EXPECT_EQ(f1.mSourceRect, Rect(0, 6, 8, 6));
    EXPECT_EQ(f0.mTrimRect, Rect(2, 1, 3, 3));
    EXPECT_EQ(f1.mTrimRect, Rect(1, 8, 5, 2));
    // The trim rectangle is in the whole picture's coordinates, but this offset counts from the
    // frame's own top: 8 - 6 = 2.
    EXPECT_EQ(f1.mTrimOffsetY, 2);
    // Grown rectangles (1, 0, 5, 5) and (0, 7, 7, 4) pack into 7 x 5 cells.
    EXPECT_EQ(f0.mDrawRect, Rect(1, 1, 3, 3));
    // Frame 1's cell starts at row 5, and its content begins one row below the grown top: 5 + (8 -
    // 7) = 6.
    EXPECT_EQ(f1.mDrawRect, Rect(1, 6, 5, 2));
    ASSERT_EQ(f0.mPackedImage, f1.mPackedImage);
    MemoryImage* packed = f0.mPackedImage;
    // The cell is as wide as the wider frame, 7 against 5, and as high as the taller one, 5
    // against 4; two cells stacked give 10 rows.
    EXPECT_EQ(packed->mWidth, 7);
    EXPECT_EQ(packed->mHeight, 10);
    // The packed picture is also registered under "prog_char_" and the character's name, and that
    // lookup returns the same object.
    EXPECT_EQ(mMgr.mImageMgr.GetImage("prog_char_Hero", nullptr, false), packed);
    const uint32_t* bits = packed->GetPixels();
    // Rows are 7 pixels long, so this index is row 1, column 1, the first content pixel of frame
    // 0.
    EXPECT_EQ(bits[1 * 7 + 1], 0x8000FF00u); // content: the mask's alpha
    EXPECT_EQ(bits[0], 0xFF00FF00u);         // the grown border
    EXPECT_EQ(bits[6], 0u);                  // beyond frame 0's grown width
    // No second mask: the overlay is the packed content.
    EXPECT_EQ(f0.mOverlayImage, packed);
    EXPECT_EQ(f1.mOverlayRect, f1.mDrawRect);

    // The second "eyes" line addresses frame 1, in the whole picture's coordinates; charoff the same frame.
    EXPECT_FLOAT_EQ(f0.mEye1Y, 2);
    // Frame 1 starts at row 6, so the y values 8 and 9 from the file become 2 and 3.
    EXPECT_FLOAT_EQ(f1.mEye1Y, 2);
    EXPECT_FLOAT_EQ(f1.mEye2Y, 3);
    EXPECT_EQ(f1.mOffsetX, 3);
    EXPECT_EQ(f1.mOffsetY, -1);
    EXPECT_EQ(f0.mOffsetX, 0);

    const Character& solo = *mMgr.GetCharacter(1);
    ASSERT_EQ(solo.FrameCount(), 1);
    // The second mask's hole covers x 2 to 7 and y 3 to 6. The overlay is cut down to that 6 x 4
    // area, and the two offsets remember where it lies in the frame.
    EXPECT_EQ(solo.mFrames[0].mOverlayRect, Rect(0, 0, 6, 4));
    EXPECT_EQ(solo.mFrames[0].mOverlayOffsetX, 2);
    EXPECT_EQ(solo.mFrames[0].mOverlayOffsetY, 3);
    EXPECT_NE(solo.mFrames[0].mOverlayImage, solo.mFrames[0].mPackedImage);
    EXPECT_EQ(solo.mEyeImage->mWidth, 2);
    // The "eyeimage" line names a single picture, which then serves the second eye as well.
    EXPECT_EQ(solo.mEyeImage2->mWidth, 2);
    // Hero has no "eyeimage" line; the manager's blank image stands in, so the pointer is not
    // null.
    EXPECT_EQ(mMgr.mCharacters[0].mEyeImage, mMgr.mBlankImage.get());
    EXPECT_TRUE(mHost.mPopups.empty());
}

TEST_F(CharacterMgrTest, ErrorsAreExactAndLeaveTheDefaultCharacter)
{
    // The pictures from here on each break one rule of the loader. This one has 10 rows and its
    // mask 12.
    mHost.mPictures["characters/short"] = Make(8, 10, 0xFF00FF00);
    // 300 rows cannot be split into 7 equal frames: 7 x 42 is 294, with 6 left over.
    mHost.mPictures["characters/tall"] = Make(8, 300, 0xFF00FF00);
    mHost.mPictures["characters/tallmask"] = Make(8, 300, 0x80FFFFFF);
    mHost.mPictures["characters/badmask"] = Make(8, 12, 0xFF00FF00);
    // The translucent area ends with row 5, so the second of two frames has no content to trim to.
    mHost.mPictures["characters/badmaskmask"] = Make(8, 12, 0xFFFFFFFF, {Rect(0, 0, 8, 6)}, 0x80FFFFFF);
    mHost.mPictures["characters/shortmask"] = Make(8, 12, 0x80FFFFFF);
    mHost.mPictures["characters/solo2"] = mHost.mPictures["characters/solo"];
    mHost.mPictures["characters/solo2mask"] = mHost.mPictures["characters/solomask"];
    // Two rows more than the picture; the first mask fits, so the load gets as far as checking the
    // second.
    mHost.mPictures["characters/solo2mask2"] = Make(10, 12, 0x40FFFFFF);
    struct Case
    {
        const char* body; // the second line of the file, inside the group
        // The message without the place, which the loop appends.
        std::string error;
    } cases[] = {
        {"  eyes: 1, 2, 3, 4;", "You need to specify an image first."},
        {"  charoff: 1, 2;", "You need to specify an image first."},
        {"  Powerup: Teleport;", "Unknown powerup type"},
        {"  hat: 1;", "Unexpected Key - hat"},
        {"  image: nobody;", "Image not found: characters/nobody"},
        {"  image: pupil;", "Image not found: characters/pupilmask"},
        {"  image: short;", "Mask size must be the same as image size"},
        {"  image: solo2;", "Mask2 size must be the same as image size"},
        {"  image: hero, 0;", "Invalid number of frames"},
        {"  image: tall, 7;", "Image height not divisble by number of frames"},
        {"  image: badmask, 2;", "characters/badmaskmask messed."},
        {"  eyeimage: pupil, nobody;", "Image not found: characters/nobody"},
        // A frame deleted after its "image" line leaves the eye lines pointing before the list.
        {"  image: hero, 2;\n  deleteframe: 0;\n  eyes: 1, 1, 2, 2;", "You need to specify an image first."},
    };
    for (const Case& c : cases) {
        std::string path = Write("bad.cfg", std::string("Character \"A\" {\n") + c.body + "\n}\n");
        int line = 2;
        for (const char* p = c.body; *p; ++p)
            line += *p == '\n';
        // The message names the file without its directory, so the text does not depend on where
        // the scratch directory is.
        std::string expected = c.error + " (bad.cfg:" + std::to_string(line) + ")";
        mHost.mPopups.clear();
        EXPECT_FALSE(mMgr.ReadFile(path)) << c.body;
        EXPECT_EQ(mMgr.GetLastError(), expected) << c.body;
        ASSERT_EQ(mHost.mPopups.size(), 1u) << c.body;
        EXPECT_EQ(mHost.mPopups[0], "Character error: " + expected);
        // One manager runs through the whole table, so a count of 1 also shows that failed loads
        // do not pile up characters.
        ASSERT_EQ(mMgr.GetCount(), 1) << c.body;
        EXPECT_FLOAT_EQ(mMgr.GetCharacter(0)->mPosX, 320);
        EXPECT_FLOAT_EQ(mMgr.GetCharacter(0)->mPosY, 40);
        EXPECT_EQ(mMgr.GetCharacter(0)->FrameCount(), 0);
    }

    // Group faults: the wrong kind and a missing name.
    for (auto [text, error] :
         {std::pair<const char*, const char*>{"Hat \"A\" {\n}\n", "Unexpected Group - Hat"},
          {"Character \"\" {\n}\n", "Need name for character"}}) {
        EXPECT_FALSE(mMgr.ReadFile(Write("group.cfg", text)));
        // A match found at position 0 means that the message starts with this text; the place
        // after it is left open.
        EXPECT_EQ(mMgr.GetLastError().rfind(error, 0), 0u) << mMgr.GetLastError();
    }
}

TEST_F(CharacterMgrTest, LookupsAndSelection)
{
    // Wrapping needs a count to wrap by, so an empty cast has its own answer, null.
    EXPECT_EQ(mMgr.GetCharacterWrapped(3), nullptr); // an empty cast
    mMgr.SelectCharacter(2);
    EXPECT_EQ(mMgr.GetCurrentIndex(), 0);
    ASSERT_TRUE(mMgr.ReadFile(Write("three.cfg", "Character \"Ann\" {\n tip: \"x\"; tip: \"y\";\n}\n"
                                                 "Character \"Bob\" {\n}\nCharacter \"Cy\" {\n}\n")));
    // Names are matched without regard to case, and an unknown one gives -1.
    EXPECT_EQ(mMgr.FindCharacter("bOB"), 1);
    EXPECT_EQ(mMgr.FindCharacter("Dee"), -1);
    EXPECT_EQ(mMgr.GetCharacter(3), nullptr);
    EXPECT_EQ(mMgr.GetCharacter(-1), nullptr);
    EXPECT_EQ(mMgr.GetCharacterName(5), "");
    // With three characters, -1 wraps to 2 and 4 wraps to 1, while the plain lookup above returns
    // null outside the range.
    EXPECT_EQ(mMgr.GetCharacterWrapped(-1)->mName, "Cy");
    EXPECT_EQ(mMgr.GetCharacterWrapped(4)->mName, "Bob");
    // Quote numbers wrap as well: with two tips, 3 modulo 2 picks the second. A character without
    // tips gives an empty text.
    EXPECT_EQ(mMgr.GetCharacterQuote(0, 3), "y");
    EXPECT_EQ(mMgr.GetCharacterQuote(1, 0), "");
    int rebuilt = 0;
    // The listener holds a reference to a local variable, so it may fire only while this test body
    // runs.
    mMgr.SetPortraitListener([&rebuilt] { ++rebuilt; });
    mMgr.SelectCharacter(-1);
    EXPECT_EQ(mMgr.GetCurrentIndex(), 2);
    EXPECT_EQ(rebuilt, 1);
    // A shorter cast lowers the current index.
    ASSERT_TRUE(mMgr.ReadFile(Write("one.cfg", "Character \"Ann\" {\n}\n")));
    EXPECT_EQ(mMgr.GetCurrentIndex(), 0);

    EXPECT_EQ(CharacterMgr::CharacterByUnlockOrder(1), 3);
    EXPECT_EQ(CharacterMgr::CharacterByConfigIndex(5), 2);
    // Numbers outside the tables fall back to 0 instead of reading past either end.
    for (int outside : {12, -1}) {
        EXPECT_EQ(CharacterMgr::CharacterByUnlockOrder(outside), 0);
        EXPECT_EQ(CharacterMgr::CharacterByConfigIndex(outside), 0);
    }
}

TEST_F(CharacterMgrTest, HeadTurnsWithHysteresisAndSingleFramesNeverTurn)
{
    ASSERT_TRUE(mMgr.ReadFile(Write("turn.cfg", "Character \"Turner\" {\n image: turn, 3;\n}\n"
                                                "Character \"Solo\" {\n image: solo;\n}\n")));
    // The portrait's centre line is at x 400; turning away from the first frame needs the gaze past 450.
    auto gazeAt = [this](float windowX) {
        // Takes a window position for readability and turns it into the board coordinates that the
        // input expects.
        CharacterGazeInput in;
        in.mRulesState = 1;
        in.mMouseX = windowX - 75;
        in.mMouseY = 500;
        mMgr.UpdateGaze(in, false);
    };
    Character& turner = *mMgr.GetCharacter(0);
    // The first frame is held for 20 ticks before a turn may start.
    EXPECT_EQ(mMgr.mTurnTimer, 20);
    gazeAt(440);
    // Sixty ticks are well beyond the wait of 20, so it is the gaze, short of 450, that holds the
    // head and not the timer.
    for (int i = 0; i < 60; ++i)
        mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 0);
    gazeAt(460);
    // The wait already ran out during the ticks above, so the head turns on the first update after
    // the gaze has moved.
    mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 1);
    EXPECT_EQ(mMgr.mTurnTimer, 6); // a middle frame waits the tween speed
    // Five ticks are one short of the 6, so the middle frame must still be showing; the two
    // updates after them complete the turn.
    for (int i = 0; i < 5; ++i)
        mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 1);
    mMgr.Update();
    mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 2);
    EXPECT_FALSE(turner.mTurnedToFirst);
    // Back left: the line now stands at 350.
    gazeAt(360);
    // At 360 the gaze is left of the centre line but still inside the band from 350 to 450, where
    // no turn starts. Without that band, a pointer near the centre would make the head flip back
    // and forth.
    for (int i = 0; i < 60; ++i)
        mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 2);
    gazeAt(340);
    // Two turns are needed, from frame 2 over 1 to 0, and 60 ticks leave room for both waits.
    for (int i = 0; i < 60; ++i)
        mMgr.Update();
    EXPECT_EQ(turner.mCurrentFrame, 0);

    mMgr.SelectCharacter(1);
    // Selecting a character starts the wait afresh, even for one that has a single frame.
    EXPECT_EQ(mMgr.mTurnTimer, 20);
    gazeAt(800);
    for (int i = 0; i < 60; ++i)
        mMgr.Update();
    EXPECT_EQ(mMgr.GetCharacter(1)->mCurrentFrame, 0);
}

TEST_F(CharacterMgrTest, PupilsStayInsideTheEyeHole)
{
    ASSERT_TRUE(mMgr.ReadFile(Write(
        "eyes.cfg", "Character \"Solo\" {\n image: solo;\n eyeimage: pupil;\n eyes: 5, 5, -1, 0;\n}\n")));
    // The frame's corner is at (395, 65); the hole of the second mask spans x 2 to 7 of the frame.
    CharacterGazeInput in;
    in.mRulesState = 1;
    in.mMouseX = 700 - 75;
    // The first eye is at window y 65 + 5 = 70 and the unused one at 65 + 0 = 65, which makes
    // 67.5. Level with it, the gaze has no vertical part and the pupil moves sideways only.
    in.mMouseY = 67.5f - 40; // level with the midpoint of the eye and the unused second eye
    // Must come before UpdateEyes, which moves the pupils towards the gaze worked out here.
    mMgr.UpdateGaze(in, false);
    EXPECT_FALSE(mMgr.mPointerOnCharacter);
    mMgr.UpdateEyes(true);
    // Steps 0 to 2 from x 5 stay in the hole: the pupil moves max(0, 3 - 1 - 1) = 1 to the right.
    EXPECT_NEAR(mMgr.mPupil1X, 395 + 5 + 1, 1e-3);
    EXPECT_NEAR(mMgr.mPupil1Y, 65 + 5, 1e-3);
}

TEST_F(CharacterMgrTest, SavedRecordAndVersionGates)
{
    ASSERT_TRUE(mMgr.ReadFile(Write("two.cfg", "Character \"A\" {\n}\nCharacter \"B\" {\n}\n")));
    mMgr.SelectCharacter(1);
    mMgr.SetPowerFlash(2);
    mMgr.StartCounterBlink();
    mMgr.SetGlowingEyes(true);
    DataSync out;
    out.SetVersion(82);
    DataWriter* writer = out.WriteToMemory(32);
    mMgr.Sync(out);
    std::vector<uint8_t> bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
    // Three 32-bit numbers, low byte first, hold the current index, the power flash and the
    // counter blink; one byte for the glowing eyes follows, so 3 x 4 + 1 = 13.
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[4], 79); // 40 x 2 - 1
    EXPECT_EQ(bytes[8], 239);
    EXPECT_EQ(bytes[12], 1);

    struct Case
    {
        // The length is what a record of that version holds: 47 has no byte for the glow, and 38
        // has the index alone.
        int version;
        size_t length;
        int flash;
        bool glow;
    } cases[] = {{82, 13, 79, true}, {47, 12, 79, false}, {38, 4, 0, false}};
    for (const Case& c : cases) {
        CharacterMgr other(&mHost);
        ASSERT_TRUE(other.ReadFile(Write("two.cfg", "Character \"A\" {\n}\nCharacter \"B\" {\n}\n")));
        // A value that none of the records contains. Version 38 must turn it into 0, which shows
        // that a field missing from the record is cleared and not left over.
        other.mPowerFlash = 5;
        DataSync in;
        in.SetVersion(c.version);
        in.ReadFromMemory(bytes.data(), c.length, false);
        other.Sync(in);
        EXPECT_EQ(other.GetCurrentIndex(), 1) << c.version;
        EXPECT_EQ(other.mPowerFlash, c.flash) << c.version;
        EXPECT_EQ(other.mGlowingEyes, c.glow) << c.version;
        // The alpha has no place in the record, so loading sets it straight to the end value that
        // fits the flag.
        EXPECT_FLOAT_EQ(other.mGlowAlpha, c.glow ? 1.0f : 0.0f);
        // -2 marks that no count has been shown yet, so the first indicator update after loading
        // starts no blink.
        EXPECT_EQ(other.mShownTurns[0], -2);
    }
    // An index beyond the cast is taken modulo it rather than trusted.
    std::vector<uint8_t> far = {7, 0, 0, 0};
    DataSync in;
    in.SetVersion(38);
    in.ReadFromMemory(far.data(), far.size(), false);
    mMgr.Sync(in);
    EXPECT_EQ(mMgr.GetCurrentIndex(), 1);
}

TEST_F(CharacterMgrTest, PowerIndicatorCountsAndBlinks)
{
    struct Case
    {
        int power, turns;
        bool aiming, green, label;
        // The turn count on display, or -1 for none. In the rows without aiming, powers 1 and 7
        // show one turn fewer (1 gives 0, 2 gives 1), while power 2 shows its 2 unchanged.
        int shown;
        // Not the same as having a count: power 5 is active with none when green is set, and a
        // count of 0 goes with inactive.
        bool active;
    } cases[] = {
        {1, 3, true, false, false, 3, true},    {1, 1, false, false, false, 0, false},
        {14, 0, false, false, false, 0, false}, {2, 2, false, false, false, 2, true},
        {5, 9, true, true, false, -1, true},    {9, 0, true, false, false, -1, false},
        {7, 2, false, false, true, 1, true},    {12, 0, false, false, false, -1, false},
        {13, 4, true, true, true, -1, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, because a count left by the row before could make this one look
        // like a change and start the blink.
        mMgr.mShownTurns = {-2, -2};
        mMgr.mCounterBlink = 0;
        // The leading 1 selects which entry of mShownTurns is updated.
        mMgr.UpdatePowerIndicator({1, c.power, c.turns, c.aiming, c.green, c.label});
        EXPECT_EQ(mMgr.mShownTurns[1], c.shown) << c.power;
        EXPECT_EQ(mMgr.mPowerActive, c.active) << c.power;
        EXPECT_EQ(mMgr.mCounterBlink, 0) << "nothing was shown before";
    }
    mMgr.mShownTurns = {-2, -2};
    // The count goes from -2 to 1 here, which is a first showing. The step from 1 to 2 below is a
    // change of a shown count and starts the blink.
    mMgr.UpdatePowerIndicator({1, 2, 1, true, false, false});
    EXPECT_EQ(mMgr.mCounterBlink, 0);
    mMgr.UpdatePowerIndicator({1, 2, 2, true, false, false});
    EXPECT_EQ(mMgr.mCounterBlink, 239);
}

TEST_F(CharacterMgrTest, PortraitShowsThePupilsOnlyThroughTheEyeHoles)
{
    // A 10 x 10 blue face whose mask has a 2 x 2 hole around the eye at (5, 5).
    mHost.mPictures["characters/face"] = Make(10, 10, 0xFF0000FF);
    // Translucent just short of opaque, as the mask of a face is: the face keeps that alpha.
    mHost.mPictures["characters/facemask"] = Make(10, 10, 0xFFFFFFFF, {Rect(1, 1, 8, 8)}, 0xFEFFFFFF);
    // Alpha 0 in the mask cuts these four pixels out of the face, so whatever was drawn beneath
    // shows through.
    for (int y = 4; y < 6; ++y)
        for (int x = 4; x < 6; ++x)
            mHost.mPictures["characters/facemask"].pixels[y * 10 + x] = 0;
    mHost.mPictures["characters/bigpupil"] = Make(6, 6, 0xFF000000);
    ASSERT_TRUE(mMgr.ReadFile(Write(
        "face.cfg", "Character \"Face\" {\n image: face;\n eyeimage: bigpupil;\n eyes: 5, 5, -1, 0;\n}\n")));
    MemoryImage screen;
    screen.Allocate(800, 600);
    // White is used by neither face nor pupil, so a pixel that is still white was not drawn on.
    std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFFFFFFFFu);
    Graphics g(&screen);
    mMgr.DrawCharacter(&g, true, 0, false);
    EXPECT_TRUE(mMgr.mShown);
    // Drops the alpha byte, so that only colours are compared.
    auto at = [&screen](int x, int y) { return screen.GetPixels()[y * 800 + x] & 0xFFFFFF; };
    // The frame's corner is at (395, 65); the pupil (6 x 6 round the eye) shows only in the hole.
    EXPECT_EQ(at(395 + 4, 65 + 4), 0x000000u);
    EXPECT_EQ(at(395 + 5, 65 + 5), 0x000000u);
    // The mask's alpha of 0xFE lets a trace of the black pupil through, so the blue is tested
    // against a lower bound and not for equality.
    EXPECT_GE(at(395 + 3, 65 + 4) & 0xFF, 0xF0u); // the face covers the rest of the pupil
    EXPECT_EQ(at(395 + 3, 65 + 4) >> 16, 0u);
    EXPECT_EQ(at(390, 60), 0xFFFFFFu); // outside the portrait

    // Hidden (a dialog open, say), nothing is drawn and the counter is not shown after it.
    std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFFFFFFFFu);
    // The screen was refilled first, as the portrait from the earlier draw would otherwise still
    // be there.
    mMgr.DrawCharacter(&g, false, 0, false);
    EXPECT_FALSE(mMgr.mShown);
    EXPECT_EQ(at(395 + 4, 65 + 4), 0xFFFFFFu);
}

TEST_F(CharacterMgrTest, LauncherHeadRowsAndTheReloadingBall)
{
    ASSERT_TRUE(mMgr.ReadFile(Write("solo1.cfg", "Character \"Solo\" {\n image: solo;\n}\n")));
    // Three rows of 64: red resting, green firing, blue just fired.
    mMgr.mLauncherImage = std::make_unique<MemoryImage>();
    Picture head = Make(82, 192, 0xFFFF0000, {Rect(0, 64, 82, 64)}, 0xFF00FF00);
    for (int i = 82 * 128; i < 82 * 192; ++i)
        head.pixels[i] = 0xFF0000FF;
    mMgr.mLauncherImage->SetPixels(head.pixels.data(), 82, 192, true);
    MemoryImage screen;
    screen.Allocate(800, 600);
    Graphics g(&screen);
    struct Case
    {
        // The row picks the strip of the head picture. The ball is left out while row 1 is shown,
        // and also at 10 and 25 reload ticks.
        int row, reload;
        float angle;
        uint32_t colour;     // at the head's middle when upright
        bool ballDrawn;
        // Relative to the ball's resting place. Between 26 and 40 ticks the offset goes from -8 to
        // 20, along the direction of aim.
        float ballDx, ballDy; // where the ball slides to
    };
    // Screen y grows downwards, so minus a quarter turn points up.
    const float up = -1.5707964f, down = 1.5707964f;
    for (const Case& c : {Case{0, 0, up, 0xFF0000, true, 0, 0}, Case{1, 0, up, 0x00FF00, false, 0, 0},
                          Case{2, 0, up, 0x0000FF, true, 0, 0}, Case{0, 10, up, 0xFF0000, false, 0, 0},
                          Case{0, 25, up, 0xFF0000, false, 0, 0}, Case{0, 40, down, 0, true, 0, 20},
                          Case{0, 26, down, 0, true, 0, -8}}) {
        // Black, so that in the turned-down cases any other colour under the pivot shows that the
        // head was drawn there.
        std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFF000000u);
        LauncherDrawInput in;
        // The ball is drawn only with a cell set; the input left at its defaults, at the end of
        // this test, makes no callback.
        in.mHudCell = 0;
        in.mRow = c.row;
        in.mReloadTicks = c.reload;
        in.mAngle = c.angle;
        // Board coordinates: (325, 100) plus (75, 40) is the window point (400, 140).
        in.mPivotX = 325;
        in.mPivotY = 100;
        bool drawn = false;
        float dx = -1, dy = -1;
        // The manager does not paint the ball itself. It calls back with the offset, or makes no
        // call when the ball is to stay hidden.
        mMgr.Draw(&g, in, [&](float x, float y) {
            drawn = true;
            dx = x;
            dy = y;
        });
        EXPECT_EQ(drawn, c.ballDrawn) << c.row << " " << c.reload;
        if (drawn) {
            EXPECT_NEAR(dx, c.ballDx, 1e-3) << c.reload;
            EXPECT_NEAR(dy, c.ballDy, 1e-3) << c.reload;
        }
        // Upright, the head stands above the pivot at window (400, 140).
        if (c.colour != 0)
            EXPECT_TRUE(PhysTest::Near(screen.GetPixels()[100 * 800 + 400], c.colour)) << c.row;
        else
            EXPECT_NE(screen.GetPixels()[170 * 800 + 400] & 0xFFFFFF, 0u); // turned down, below it
    }
    // Without a heads-up display there is no shooter to draw.
    LauncherDrawInput none;
    bool drawn = false;
    mMgr.Draw(&g, none, [&](float, float) { drawn = true; });
    EXPECT_FALSE(drawn);
}

TEST_F(CharacterMgrTest, PortraitFliesInUnclippedAndLandsInItsPlace)
{
    ASSERT_TRUE(mMgr.ReadFile(Write("solo2.cfg", "Character \"Solo\" {\n image: solo;\n}\n")));
    MemoryImage screen;
    screen.Allocate(800, 600);
    Graphics g(&screen);
    auto at = [&screen](int x, int y) { return screen.GetPixels()[y * 800 + x] & 0xFFFFFF; };
    // Start point and duration in ticks.
    mMgr.StartFlyIn(100, 100, 20);
    EXPECT_TRUE(mMgr.IsFlyingIn());
    std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFFFFFFFFu);
    mMgr.DrawCharacter(&g, true, 0, false);
    // The 10 x 10 frame starts centred on (100, 100), far outside the portrait's clip.
    EXPECT_TRUE(PhysTest::Near(at(97, 97), 0x0000FF));
    // Centred on (100, 100), the frame covers 95 to 104 both ways, so (97, 97) is inside it and
    // this point is not.
    EXPECT_EQ(at(120, 120), 0xFFFFFFu);
    // Uses up the whole flight, so the next draw is at the portrait's own place.
    for (int i = 0; i < 20; ++i)
        mMgr.Update();
    EXPECT_FALSE(mMgr.IsFlyingIn());
    std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFFFFFFFFu);
    mMgr.DrawCharacter(&g, true, 0, false);
    // The refilled screen must stay white at the old spot. The pixel tested next is the same one
    // of the frame, 2 right of and 2 below its corner, now at (395, 65).
    EXPECT_EQ(at(97, 97), 0xFFFFFFu);
    EXPECT_TRUE(PhysTest::Near(at(397, 67), 0x0000FF));
}

} // namespace
