#pragma once
#include <array>
#include <string>

namespace Lumo {

class DataSync;

// One player's statistics of one game: shots, best shot, fever shot, free balls and style-shot counts.
class GameStats
{
public:
    static constexpr int SHOTS = 0;
    static constexpr int BEST_SHOT = 1;
    static constexpr int FEVER_SHOT = 2;
    static constexpr int FREE_BALLS = 3; // four counters: bucket, then 25000, 75000 and 125000 points
    static constexpr int FREE_BALL_KINDS = 4;
    static constexpr int STYLE_SHOTS = 7;
    static constexpr int STYLE_SHOT_COUNT = 24;
    static constexpr int VALUE_COUNT = STYLE_SHOTS + STYLE_SHOT_COUNT;

    GameStats() { Clear(); }

    void Clear() { mValues.fill(0); }
    void Sync(DataSync& sync);
    void UpdateBest(int points);
    void AddTo(GameStats& target) const;
    int GetFreeBallCount() const;
    int GetStylePoints() const;
    int GetStyleShotCount() const;

    int& operator[](int index) { return mValues[static_cast<size_t>(index)]; }
    int operator[](int index) const { return mValues[static_cast<size_t>(index)]; }
    int& StyleShot(int shot) { return mValues[static_cast<size_t>(STYLE_SHOTS + shot)]; }

private:
    std::array<int, VALUE_COUNT> mValues;
};

int StyleShotPoints(int styleShot, bool duel);
std::string GetStyleShotName(int styleShot, int powerIndex);

} // namespace Lumo
