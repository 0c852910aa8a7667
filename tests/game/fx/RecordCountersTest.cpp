// Counters, ages and delays come back from saved games and replays, files players pass to each other. A
// record may carry any value; what the board does with it afterwards must stay inside the arithmetic.
#include "EffectFixture.h"
#include "foundation/DataReaderException.h"
#include "game/StandIns.h"
#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace {

using Lumo::Board;

// The board's effect, floating-text, sound and HUD records as one stream, after a byte that says how far
// behind the newest version it is (the layout the records fuzz target reads).
std::string WriteRecords(Board& board)
{
    Lumo::DataSync sync;
    Lumo::DataWriter* writer = sync.WriteToMemory(256);
    sync.SetVersion(Board::STATE_VERSION);
    board.Effects().Sync(sync);
    board.Texts().Sync(sync);
    board.Sounds().Sync(sync);
    board.Hud().Sync(sync);
    sync.ResolveFixups();
    writer->FlushBits();
    return std::string(1, '\0') +
           std::string(reinterpret_cast<const char*>(writer->GetDataPtr()), writer->GetDataLen());
}

void ReadRecords(Board& board, const std::string& bytes)
{
    Lumo::DataSync sync;
    sync.ReadFromMemory(bytes.data() + 1, bytes.size() - 1, false);
    sync.SetVersion(Board::STATE_VERSION - static_cast<uint8_t>(bytes[0]) % 48);
    board.Effects().Sync(sync);
    board.Texts().Sync(sync);
    board.Sounds().Sync(sync);
    board.Hud().Sync(sync);
}

class RecordCountersTest : public LumoTest::EffectFixture
{
};

TEST_F(RecordCountersTest, CountersFromARecordNeverStepPastTheirRange)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* mName;
        std::function<void(Board&)> mCraft;
        bool mRefused = false; // a value play never makes, which the reader must not take
    } cases[] = {
        {"score count-up delay", [](Board& b) { b.Hud().mCountUpDelay = INT_MIN; }},
        {"pending ball drop", [](Board& b) { b.Hud().mPendingDrop = INT_MIN; }},
        {"tube height",
         [](Board& b) {
             b.Hud().SetBalls(3);
             b.Hud().mSettled = false;
             b.Hud().mShownCount = b.Hud().mLandedCount = INT_MIN;
             b.Hud().mPlungerOffset = INT_MIN;
         }},
        {"effect age", [](Board& b) { b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false).mAge = INT_MAX; }},
        {"floating text blink", [](Board& b) { b.Texts().AddText().mBlink = INT_MIN; }},
        {"floating text age", [](Board& b) { b.Texts().AddText().mAge = INT_MAX; }},
        {"sound update count", [](Board& b) { b.Sounds().mTick = INT_MAX; }},
        {"tube ball at no height",
         [](Board& b) {
             b.Hud().SetBalls(2);
             b.Hud().mSlots[0].y = std::numeric_limits<float>::quiet_NaN();
         }},
        {"tube ball far below", [](Board& b) {
             b.Hud().SetBalls(2);
             b.Hud().mSlots[1].y = 3.0e9f;
         }},
        {"HUD timers at the top",
         [](Board& b) {
             Lumo::InterfaceMgr& hud = b.Hud();
             hud.mScoreBlink = {INT_MAX, INT_MAX};
             hud.mMessageTimer = {INT_MAX, INT_MAX};
             hud.mFillBlink = hud.mTopBarBlink = hud.mIndicatorTimer = hud.mLightsCounter = INT_MAX;
             hud.mReleaseCounter = hud.mFlashStep = INT_MAX;
             hud.mGlowFrom = 0;
         }},
        {"blast ring long under way",
         [](Board& b) {
             Lumo::Effect& ring = b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false);
             ring.mAge = INT_MAX;
             ring.mEndTick = 0;
         }},
        {"blast ring of no size",
         [](Board& b) {
             Lumo::Effect& ring = b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false);
             ring.mIParam1 = INT_MAX;
             ring.mEndTick = 0;
         }},
        // Positions, speeds and scales become whole pixels when drawn.
        {"effect at no place", [](Board& b) { b.Effects().AddEffect(1, NaN, 10.0f, 1, false); }, true},
        {"effect far off", [](Board& b) { b.Effects().AddEffect(1, 10.0f, -3.0e9f, 1, false); }, true},
        {"effect thrown far", [](Board& b) { b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false).mVx = 1.0e30f; }, true},
        {"effect falling hard",
         [](Board& b) { b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false).mGravity = 1.0e30f; }, true},
        {"effect parameter of no value",
         [](Board& b) { b.Effects().AddEffect(1, 10.0f, 10.0f, 1, false).mFParam1 = NaN; }, true},
        {"floating text at no place", [](Board& b) { b.Texts().AddText().mY = NaN; }, true},
        {"floating text scaled past the screen", [](Board& b) { b.Texts().AddText().mScale = 1.0e30f; }, true},
        {"floating text scale key",
         [](Board& b) { b.Texts().AddText().mScaleKeys.push_back({std::numeric_limits<float>::infinity(), 5}); },
         true},
        {"floating text path off the screen",
         [](Board& b) { b.Texts().AddText().mPath.push_back({1.0e30f, 10.0f, 5}); }, true},
        {"floating text turned by no angle", [](Board& b) {
             Lumo::FloatingText& text = b.Texts().AddText();
             text.mSpin = 0.1f;
             text.mAngle = NaN;
         }, true},
    };
    // The records fuzz target keeps these as its reproducers; this writes them afresh.
    const char* seedFolder = std::getenv("LUMO_WRITE_FUZZ_SEEDS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Board written(LumoTest::NoServices(), LumoTest::NoDialogs());
        c.mCraft(written);
        const std::string bytes = WriteRecords(written);
        if (seedFolder != nullptr) {
            std::string name = c.mName;
            std::replace(name.begin(), name.end(), ' ', '-');
            std::ofstream(std::string(seedFolder) + "/overflow-" + name, std::ios::binary) << bytes;
        }
        Board read(LumoTest::NoServices(), LumoTest::NoDialogs());
        if (c.mRefused) {
            EXPECT_THROW(ReadRecords(read, bytes), Lumo::DataReaderException);
            continue;
        }
        try {
            ReadRecords(read, bytes);
        } catch (const Lumo::DataReaderException&) {
            // Refused, as the state reader refuses other values play never makes (the board's reader then
            // puts back what it had).
            continue;
        }
        // As a replay played from the browser runs them: many updates on what was read.
        for (int tick = 0; tick < 300; ++tick) {
            read.Effects().Update(false);
            read.Texts().Update();
            read.Sounds().Update();
            read.Hud().Update();
        }
        EXPECT_GE(read.Hud().mCountUpDelay, 0);
        EXPECT_GE(read.Hud().mPendingDrop, 0);
        EXPECT_GE(read.Hud().mShownCount, 0);
        EXPECT_GT(read.Hud().GetTubeBottomY(), 0);
        Lumo::MemoryImage canvas;
        canvas.Allocate(800, 600);
        Lumo::Graphics g(&canvas);
        for (int layer = -1; layer <= 3; ++layer) {
            read.Effects().Draw(layer, g);
            read.Texts().Draw(g, layer);
        }
        read.Hud().Draw(g);
    }
}

} // namespace
