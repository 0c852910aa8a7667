// The data set's cursors as the display shows them: each picture drawn centred on the mouse.
#include <gtest/gtest.h>

#include "DataSetArt.h"

namespace {

// The picture's top-most row of solid ink (past the drop shadow's half-dark edge), and the left-most solid
// pixel in it; {-1, -1} without ink.
std::pair<int, int> TopLeftInk(const Lumo::MemoryImage& image)
{
    const uint32_t* pixels = const_cast<Lumo::MemoryImage&>(image).GetPixels();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if ((pixels[y * image.GetWidth() + x] >> 24) > 160)
                return {x, y};
    return {-1, -1};
}

bool InkOnTheEdge(const Lumo::MemoryImage& image)
{
    const uint32_t* pixels = const_cast<Lumo::MemoryImage&>(image).GetPixels();
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && (pixels[y * w + x] >> 24) > 160)
                return true;
    return false;
}

} // namespace

// A click lands where the pointing cursor points: the arrow's tip and the open hand's fingertip stand at the
// picture's centre, and no shape runs past the picture's edge.
TEST(CursorArtTest, PointingCursorsPointAtTheirCentreAndStandWhole)
{
    for (const char* name : {"IMAGE_CURSOR_POINTER", "IMAGE_CURSOR_HAND"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<Lumo::MemoryImage> cursor = LumoTest::PaintArt(name);
        const auto [x, y] = TopLeftInk(*cursor);
        EXPECT_NEAR(x, cursor->GetWidth() / 2, 1);
        EXPECT_NEAR(y, cursor->GetHeight() / 2, 1);
        EXPECT_FALSE(InkOnTheEdge(*cursor)) << "the shape is cut by the picture's edge";
    }
}
