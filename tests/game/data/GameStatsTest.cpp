/*
 * Covers how game statistics are added up, how style shots are named and scored, and how a record
 * is laid out as bytes. The stream test writes a record, checks its layout, then builds shorter
 * and longer ones by hand and reads them back.
 */
#include "game/data/GameStats.h"

#include "foundation/DataSync.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Lumo;

TEST(GameStatsTest, AddingKeepsTheBestAndSumsTheRest)
{
    GameStats total;
    total[GameStats::SHOTS] = 3;
    total[GameStats::BEST_SHOT] = 30000;
    // The game leaves this at 0, so the total must keep its own 90000, while the shots add up to 3
    // + 4 = 7.
    total[GameStats::FEVER_SHOT] = 90000;
    GameStats game;
    game[GameStats::SHOTS] = 4;
    game[GameStats::BEST_SHOT] = 40000;
    game.StyleShot(0) = 2;
    game.StyleShot(17) = 1;
    game.AddTo(total);
    EXPECT_EQ(total[GameStats::SHOTS], 7);
    EXPECT_EQ(total[GameStats::BEST_SHOT], 40000);
    EXPECT_EQ(total[GameStats::FEVER_SHOT], 90000);
    // The bucket bonus has no points in single play.
    EXPECT_EQ(game.GetStylePoints(), 50000);
    EXPECT_EQ(game.GetStyleShotCount(), 3);
    EXPECT_EQ(GetStyleShotName(10, 8), "");
    EXPECT_EQ(GetStyleShotName(10, 12), "Great Balls of Fire");
    EXPECT_EQ(StyleShotPoints(10, true), 2500);
    // Styles run from 0 to 23, so 24 is one past the end and has to score nothing.
    EXPECT_EQ(StyleShotPoints(24, false), 0);
}

TEST(GameStatsTest, StreamForm)
{
    GameStats stats;
    stats[GameStats::FREE_BALLS + 3] = 6;
    stats.StyleShot(23) = 9;
    DataSync out;
    DataWriter* writer = out.WriteToMemory(16);
    stats.Sync(out);
    std::vector<uint8_t> bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
    // One leading byte, seven 4-byte counters, a 4-byte style count and 24 style counters: 1 + 28
    // + 4 + 96 = 129. The count therefore starts at byte 29, lowest byte first.
    ASSERT_EQ(bytes.size(), 1u + 7 * 4 + 4 + 24 * 4);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1 + 6 * 4], 6);
    EXPECT_EQ(bytes[29], 24);

    // A record with no style counters reads as cleared ones; a longer one is read past.
    struct Case
    {
        int count;
        int lastStyle;
    };
    for (Case c : {Case{0, 0}, Case{25, 5}}) {
        // Keeps the leading byte and the seven counters; the style part is put together anew
        // below.
        std::vector<uint8_t> record(bytes.begin(), bytes.begin() + 29);
        auto put = [&record](int v) {
            for (int i = 0; i < 4; i++)
                record.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(c.count);
        for (int i = 0; i < c.count; i++)
            put(i == 23 ? 5 : 0);
        put(77); // what follows the record
        DataSync in;
        in.ReadFromMemory(record.data(), record.size(), false);
        GameStats read;
        // Set beforehand, so that a record with no style counters has to clear it.
        read.StyleShot(23) = 1;
        read.Sync(in);
        int after = 0;
        // Getting 77 shows that the read stopped exactly at the record's end, also with a 25th
        // counter to pass over.
        in.SyncLong(after);
        EXPECT_EQ(read.StyleShot(23), c.lastStyle);
        EXPECT_EQ(read[GameStats::FREE_BALLS + 3], 6);
        EXPECT_EQ(after, 77);
    }
}

} // namespace
