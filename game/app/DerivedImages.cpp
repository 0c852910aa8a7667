/*
 * Makes new images out of loaded ones by drawing the source into a freshly allocated MemoryImage,
 * which the caller then owns. The source's pixels are only read.
 */
#include "game/app/DerivedImages.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {
constexpr int PEG_CELL = 20;
constexpr int PEG_CELLS = 8;
constexpr int RELAID_CELL = PEG_CELL + 2;
} // namespace

std::unique_ptr<MemoryImage> RelayPegSheet(Image& source, LumoAppBase* app)
{
    if(source.GetWidth() != PEG_CELL)
        return nullptr;
    auto sheet = std::make_unique<MemoryImage>(app);
    sheet->Allocate(RELAID_CELL, RELAID_CELL * PEG_CELLS);
    Image::CopyGridAndAnimation(&source, sheet.get());
    sheet->mFilePath = source.mFilePath;
    Graphics g(sheet.get());
    // Each cell lands one pixel in from its 22-pixel slot: cell 1 is read from y = 20 and drawn at
    // y = 23, leaving rows 22 and 43 as its border.
    for(int k = 0; k < PEG_CELLS; ++k)
        g.DrawImage(&source, 1, 1 + RELAID_CELL * k, Rect(0, PEG_CELL * k, PEG_CELL, PEG_CELL));
    return sheet;
}

std::unique_ptr<MemoryImage> MakeFeverStar(Image& source, int size, LumoAppBase* app)
{
    auto star = std::make_unique<MemoryImage>(app);
    star->Allocate(size, size);
    star->ForceAlphaFlags(true, true);
    Graphics g(star.get());
    g.SetQuickStretch(false);
    g.DrawImage(&source, Rect(0, 0, size, size), Rect(0, 0, source.GetWidth(), source.GetHeight()));
    return star;
}

} // namespace Lumo
