#pragma once
#include <memory>

namespace Lumo {

class Image;
class LumoAppBase;
class MemoryImage;

// Sizes of the fever star copies, square.
constexpr int FEVER_STAR_SIZES[3] = {20, 30, 40};

// A ball-peg sheet of 20-pixel cells re-laid with a one-pixel transparent border around each of its eight
// cells (22 x 176); null for a sheet of any other width, which is used unchanged.
std::unique_ptr<MemoryImage> RelayPegSheet(Image& source, LumoAppBase* app);

// The whole source smoothly stretched into a size x size image with transparency and alpha.
std::unique_ptr<MemoryImage> MakeFeverStar(Image& source, int size, LumoAppBase* app);

} // namespace Lumo
