#pragma once
// The cache lines a frame's draws read of objects scattered over the heap (textures, their copies and
// pieces), noted as they are read and asked for all at once when the next frame begins. A frame's presenting
// sweeps the caches, and a board draws some hundred textures a frame, the same ones frame after frame: read
// in turn, each draw waited on memory for its own. A line of an object gone since is one wasted fetch; a
// prefetch never faults.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

class FrameLines
{
public:
    // A line noted just before is not noted again: an object's fields read apart often share one.
    void Note(const void* field)
    {
        const uintptr_t line = reinterpret_cast<uintptr_t>(field) & ~uintptr_t{63};
        if (mLines.size() < MAX_LINES && (mLines.empty() || mLines.back() != line))
            mLines.push_back(line);
    }
    // The lines noted since the last call are fetched, and the next frame's noting begins.
    void Fetch()
    {
        for (const uintptr_t line : mLines)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
        mLines.clear();
        ++mFrame;
    }
    // Counts the frames, so an object read many times a frame is noted once: its stamp is set to this.
    uint32_t Frame() const { return mFrame; }

private:
    static constexpr size_t MAX_LINES = 4096;
    std::vector<uintptr_t> mLines;
    uint32_t mFrame = 1;
};

} // namespace Platform
