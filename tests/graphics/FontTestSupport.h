#pragma once
#include "app/LumoAppBase.h"
#include "common/TestEnv.h"
#include "display/DDImage.h"
#include "foundation/PathHelpers.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace LumoTest {

// An application whose image loader serves glyph sheets the test painted, by file name.
class GlyphSheetApp : public Lumo::LumoAppBase
{
public:
    struct Sheet
    {
        int mWidth;
        int mHeight;
        std::vector<uint32_t> mPixels;
    };

    Lumo::DDImage* GetImage(const std::string& path, bool) override
    {
        mLoadedPaths.push_back(path);
        mCacheFlagSeen = mUseResourceCache;
        auto it = mSheets.find(Lumo::GetFileName(path));
        if (it == mSheets.end())
            return nullptr;
        auto* image = new Lumo::DDImage();
        image->SetPixels(it->second.mPixels.data(), it->second.mWidth, it->second.mHeight, true);
        image->mFilePath = path;
        return image;
    }

    // A sheet whose pixel (x, y) is opaque with red x and green y, so a drawn pixel tells where it came from.
    void AddCoordinateSheet(const std::string& name, int width, int height)
    {
        Sheet sheet{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sheet.mPixels[static_cast<size_t>(y) * width + x] =
                    0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8) | 0x01;
        mSheets[name] = std::move(sheet);
    }

    std::map<std::string, Sheet> mSheets;
    std::vector<std::string> mLoadedPaths;
    bool mCacheFlagSeen = true;
};

// Writes a description file into the scratch folder and returns its path.
inline std::string WriteDescription(const std::string& name, const std::string& text)
{
    std::filesystem::path folder = std::filesystem::path(ScratchDir()) / "fonts";
    std::filesystem::create_directories(folder);
    std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace LumoTest
