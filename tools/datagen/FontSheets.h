#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ResourceRows.h"

// Image fonts: glyph sheets per layer and the description that names them.
namespace Lumo::DataGen {

struct FontFiles
{
    std::string mDescription; // the description text
    struct Sheet
    {
        std::string mFileName; // beside the description
        int mWidth = 0;
        int mHeight = 0;
        std::vector<uint32_t> mPixels;
    };
    std::vector<Sheet> mSheets;
    std::vector<std::string> mLayers; // in description order
};

// The characters every sheet holds: printable ASCII without the backslash.
const std::string& FontCharacters();

FontFiles BuildFont(const Row& row);

} // namespace Lumo::DataGen
