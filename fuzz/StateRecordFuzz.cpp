// Any byte string as a game state record (a saved game, an instant-replay snapshot with its replay part):
// it is read or refused without a fault, a hang or an allocation the data cannot justify; a refused
// record leaves the Board as it was, and what is read writes back to bytes that read and write the same.
#include "foundation/DataWriter.h"
#include "tests/game/StandIns.h"
#include "game/board/Board.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> Save(Lumo::Board& board)
{
    std::unique_ptr<Lumo::DataWriter> writer = board.SaveStateToWriter();
    return {writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    Lumo::Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    const std::vector<uint8_t> empty = Save(board);
    auto input = std::make_unique<Lumo::DataWriter>();
    input->OpenMemory(size + 1);
    input->WriteBytes(data, size);
    if (!board.RestoreSnapshot(input.get(), true)) {
        if (Save(board) != empty)
            __builtin_trap();
        return 0;
    }
    const std::vector<uint8_t> first = Save(board);
    Lumo::Board again(LumoTest::NoServices(), LumoTest::NoDialogs());
    auto copy = std::make_unique<Lumo::DataWriter>();
    copy->OpenMemory(first.size() + 1);
    copy->WriteBytes(first.data(), first.size());
    if (!again.RestoreSnapshot(copy.get(), false) || Save(again) != first)
        __builtin_trap();
    return 0;
}
