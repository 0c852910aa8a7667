/*
 * Keeps the statistics in one flat array of 31 values, so storing, adding and summing are loops
 * over index ranges. The style-shot counters start at slot 7 and follow the row order of the
 * points table below, which links a counter to its points and name. Sync carries the array to and
 * from a stream, and AddTo folds one object into running totals.
 */
#include "game/data/GameStats.h"

#include "foundation/DataSync.h"

#include <algorithm>

namespace Lumo {

namespace {

struct StyleShotRow
{
    int mPoints;
    int mDuelPoints;
    const char* mName;
};

// A row's position is its style-shot number and also its counter's place in stored data, so rows
// must not be reordered.
const StyleShotRow STYLE_SHOT_TABLE[GameStats::STYLE_SHOT_COUNT] = {
    {25000, 5000, "Long Shot"},
    {25000, 5000, "Flipper Maniac"},
    {50000, 5000, "Extreme Slide"},
    {50000, 5000, "Orange Attack"},
    {50000, 5000, "Cool Clear"},
    {25000, 5000, "Multiball Madness"},
    {10000, 2500, "Hat Trick"},
    {25000, 5000, "Hot Stuff"},
    {100000, 10000, "Free Ball Frenzy"},
    {5000, 2500, "Free Ball Skills"},
    {25000, 2500, ""},
    {25000, 5000, "Kick the Bucket"},
    {25000, 2500, "Lucky Bounce"},
    {25000, 5000, "Mad Skillz"},
    {100000, 10000, "Crazy Mad Skillz"},
    {50000, 10000, "Super Long Shot"},
    {10000, 5000, "Pyramid Pickup"},
    {0, 2500, "Bucket Bonus"},
    {0, 2500, ""},
    {0, 2500, "Mega Shot Bonus"},
    {10000, 5000, "Eye of the Pyramid"},
    {25000, 10000, "Double Long Shot"},
    {25000, 5000, "Off the Wall"},
    {25000, 5000, "Shock It to Me"},
};

// Style shot 10 is named after the power that made it.
const char* const POWER_SHOT_NAMES[15] = {
    "",
    "Double Guide",
    "Flip Out",
    "Triple Play",
    "Pyramid Pileup",
    "Big Bang",
    "Spooktacular",
    "Zen Maniac",
    "",
    "Petal to the Metal",
    "",
    "",
    "Great Balls of Fire",
    "Spin Again",
    "Power Surge",
};

constexpr int POWER_SHOT = 10;

} // namespace

void GameStats::Sync(DataSync& sync)
{
    // Cleared first so that counters a shorter stored list lacks end up 0: a count of 20 leaves
    // style shots 20 to 23 at 0.
    if (sync.IsReading())
        Clear();
    int version = 1;
    sync.SyncByte(version);
    for (int i = 0; i < STYLE_SHOTS; i++)
        sync.SyncLong(mValues[static_cast<size_t>(i)]);
    int count = STYLE_SHOT_COUNT;
    sync.SyncLong(count);
    if (count < 0)
        throw DataReaderException();
    // No writer stores more than 24; further counters are read past so the stream stays in step.
    for (int i = 0; i < count; i++) {
        int value = 0;
        if (i < STYLE_SHOT_COUNT)
            value = mValues[static_cast<size_t>(STYLE_SHOTS + i)];
        sync.SyncLong(value);
        if (i < STYLE_SHOT_COUNT)
            mValues[static_cast<size_t>(STYLE_SHOTS + i)] = value;
    }
}

void GameStats::UpdateBest(int points)
{
    mValues[BEST_SHOT] = std::max(mValues[BEST_SHOT], points);
}

// Bests are compared and all other values summed: best shots of 4000 and 9000 give 9000, while 10
// and 12 shots give 22.
void GameStats::AddTo(GameStats& target) const
{
    for (int i = 0; i < VALUE_COUNT; i++) {
        int& t = target[i];
        if (i == BEST_SHOT || i == FEVER_SHOT)
            t = std::max(t, mValues[static_cast<size_t>(i)]);
        else
            t += mValues[static_cast<size_t>(i)];
    }
}

int GameStats::GetFreeBallCount() const
{
    int sum = 0;
    for (int i = 0; i < FREE_BALL_KINDS; i++)
        sum += mValues[static_cast<size_t>(FREE_BALLS + i)];
    return sum;
}

// Uses the points outside duels: two of shot 0 and one of shot 6 give 2 * 25000 + 10000 = 60000.
// Rows with 0 points add nothing, though GetStyleShotCount still counts them.
int GameStats::GetStylePoints() const
{
    int sum = 0;
    for (int i = 0; i < STYLE_SHOT_COUNT; i++)
        sum += StyleShotPoints(i, false) * mValues[static_cast<size_t>(STYLE_SHOTS + i)];
    return sum;
}

int GameStats::GetStyleShotCount() const
{
    int sum = 0;
    for (int i = 0; i < STYLE_SHOT_COUNT; i++)
        sum += mValues[static_cast<size_t>(STYLE_SHOTS + i)];
    return sum;
}

int StyleShotPoints(int styleShot, bool duel)
{
    if (styleShot < 0 || styleShot >= GameStats::STYLE_SHOT_COUNT)
        return 0;
    const StyleShotRow& row = STYLE_SHOT_TABLE[styleShot];
    return duel ? row.mDuelPoints : row.mPoints;
}

// Only style shot 10 looks at powerIndex; an index outside 0 to 14 gives an empty name, as does a
// style shot outside the table.
std::string GetStyleShotName(int styleShot, int powerIndex)
{
    if (styleShot < 0 || styleShot >= GameStats::STYLE_SHOT_COUNT)
        return std::string();
    if (styleShot == POWER_SHOT)
        return powerIndex >= 0 && powerIndex < 15 ? POWER_SHOT_NAMES[powerIndex] : "";
    return STYLE_SHOT_TABLE[styleShot].mName;
}

} // namespace Lumo
