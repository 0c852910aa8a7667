#pragma once
#include "game/board/harness/PlayHarness.h"
#include <cstddef>
#include <string>

namespace LumoTest {

// The game application's playback of a replay file, as far as the Board takes part in it, until the
// application has its own: the Board starts in mode 5, reads the file and plays its snapshots one after
// the other, each to the level-over state its replay ends in.
class FakeReplayPlayback
{
public:
    explicit FakeReplayPlayback(PlayHarness& harness) : mHarness(harness) {}

    // The application takes a file only when it is longer than 20 bytes.
    bool Open(const std::string& path);
    // Plays the next snapshot to its end; false when there is none or it did not end within the updates.
    bool PlayNext(int maxUpdates);
    // Back to the Board as it was before the first snapshot.
    void Close();
    size_t Played() const { return mNext; }

private:
    PlayHarness& mHarness;
    size_t mNext = 0;
};

} // namespace LumoTest
