// Any byte string as what a second copy of the program sends on the single-instance socket, fed to the
// frame reader in the pieces a slow sender delivers: the first byte says how large each piece is. The
// reader never asks for more than the frame needs, refuses a bad frame as soon as it is seen, and a
// frame read whole says what its bytes say whatever the pieces were.
#include "platform/Instance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

Platform::FrameState Feed(const uint8_t* data, size_t size, size_t piece, Platform::InstanceMessage& message)
{
    std::string got;
    size_t pos = 0;
    for (;;) {
        size_t frameSize = 0;
        const auto state = Platform::ParseInstanceFrame(reinterpret_cast<const uint8_t*>(got.data()),
                                                        got.size(), message, frameSize);
        if (state != Platform::FrameState::Incomplete)
            return state;
        if (frameSize <= got.size() || frameSize > 20 + Platform::kMaxInstanceData)
            __builtin_trap();
        if (pos == size)
            return state;
        const size_t take = std::min({piece, frameSize - got.size(), size - pos});
        got.append(reinterpret_cast<const char*>(data) + pos, take);
        pos += take;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = data[0] % 24 + 1;
    Platform::InstanceMessage dripped, whole;
    const auto drippedState = Feed(data + 1, size - 1, piece, dripped);
    const auto wholeState = Feed(data + 1, size - 1, size, whole);
    if (drippedState != wholeState)
        __builtin_trap();
    if (wholeState == Platform::FrameState::Complete &&
        (dripped.mCode != whole.mCode || dripped.mParam != whole.mParam || dripped.mData != whole.mData ||
         (!whole.mHasData && !whole.mData.empty())))
        __builtin_trap();
    return 0;
}
