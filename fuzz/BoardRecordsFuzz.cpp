// Any byte string as the board's effect, floating-text, sound and HUD records (the part of a saved game or
// a ".rplx" snapshot those managers read): the first byte picks an older record version. What reads is
// then run for a few hundred updates and drawn, as a replay played from the browser would be; a counter,
// age or delay a record carries must never step past what the game's arithmetic holds.
#include "foundation/DataReaderException.h"
#include "tests/game/StandIns.h"
#include "foundation/DataSync.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>

namespace {

// The game never draws without its images (a missing one ends the start-up): every image handle gets a
// small stand-in, so what is fuzzed is the records and not an absent data set.
void BindStandInImages()
{
    static Lumo::MemoryImage standIn;
    if (standIn.GetWidth() != 0)
        return;
    standIn.Allocate(16, 16);
    using namespace Lumo;
#define RES_IMAGE(id, ...) id = &standIn;
#define RES_SOUND(...)
#define RES_FONT(...)
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    BindStandInImages();
    if (size < 1)
        return 0;
    Lumo::Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    Lumo::DataSync sync;
    sync.ReadFromMemory(data + 1, size - 1, false);
    sync.SetVersion(Lumo::Board::STATE_VERSION - data[0] % 48);
    try {
        board.Effects().Sync(sync);
        board.Texts().Sync(sync);
        board.Sounds().Sync(sync);
        board.Hud().Sync(sync);
    } catch (Lumo::DataReaderException&) {
        return 0;
    }
    for (int tick = 0; tick < 300; ++tick) {
        board.Effects().Update(tick % 7 == 3);
        board.Texts().Update();
        board.Sounds().Update();
        board.Hud().Update();
    }
    Lumo::MemoryImage canvas;
    canvas.Allocate(800, 600);
    Lumo::Graphics g(&canvas);
    for (int layer = -1; layer <= 3; ++layer) {
        board.Effects().Draw(layer, g);
        board.Texts().Draw(g, layer);
    }
    board.Hud().Draw(g);
    board.Hud().DrawOverlay(g);
    return 0;
}
