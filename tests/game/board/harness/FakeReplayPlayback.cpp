/*
 * Steps the harness's board through a stored replay, one snapshot per PlayNext call, once Open has
 * loaded it.
 */
#include "game/board/harness/FakeReplayPlayback.h"

namespace LumoTest {

bool FakeReplayPlayback::Open(const std::string& path)
{
    auto file = mHarness.Services().files.find(path);
    // A file of 20 bytes or fewer fails here, before the board changes.
    if (file == mHarness.Services().files.end() || file->second.size() <= 20)
        return false;
    mHarness.Services().mode = 5;
    mHarness.GetBoard().StartLevel(false);
    mNext = 0;
    return mHarness.GetBoard().LoadReplayFile(path);
}

bool FakeReplayPlayback::PlayNext(int maxUpdates)
{
    Lumo::Board& board = mHarness.GetBoard();
    if (mNext >= board.SnapshotCount())
        return false;
    // The index advances even if the replay fails to start, so another call takes the next
    // snapshot.
    board.StartInstantReplay(static_cast<int>(mNext++));
    if (!mHarness.Rules().mReplaying)
        return false;
    return mHarness.RunUntil(PlayHarness::StateIs(Lumo::LogicMgr::STATE_LEVEL_OVER), maxUpdates);
}

void FakeReplayPlayback::Close()
{
    mHarness.GetBoard().StopReplay();
}

} // namespace LumoTest
