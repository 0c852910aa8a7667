// Any byte string as a replay file handed to the game from outside: the container check and the board's
// reading of it, then every snapshot played, end without a fault or a hang, and the board keeps no more
// snapshots than the container check allowed.
#include "foundation/DataWriter.h"
#include "tests/game/StandIns.h"
#include "game/data/ReplayHandOff.h"
#include "game/board/Board.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    if (size <= Lumo::ReplayHandOff::MIN_REPLAY_BYTES || !Lumo::ReplayHandOff::CheckContainer(data, size))
        return 0;
    Lumo::Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    const std::vector<uint8_t> bytes(data, data + size);
    if (!board.ReadReplayBuffer(bytes))
        return 0;
    if (board.SnapshotCount() == 0 || board.SnapshotCount() > static_cast<size_t>(Lumo::ReplayHandOff::MAX_SNAPSHOTS))
        __builtin_trap();
    for (size_t i = 0; i < board.SnapshotCount(); ++i)
        board.StartInstantReplay(static_cast<int>(i));
    return 0;
}
