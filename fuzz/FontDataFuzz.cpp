// Any byte string as a font description: its commands read one by one, then the font prepared, measured
// and drawn at a few sizes and scales.
#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every image file is the same 16 x 8 sheet.
class SheetApp : public Lumo::LumoAppBase
{
public:
    Lumo::DDImage* GetImage(const std::string&, bool) override
    {
        std::vector<uint32_t> pixels(16 * 8, 0x80FFFFFF);
        auto* image = new Lumo::DDImage();
        image->SetPixels(pixels.data(), 16, 8, true);
        return image;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    Platform::MessageBoxScript quiet;
    SheetApp app;
    Lumo::ImageFont font;
    Lumo::FontData* desc = font.mFontData;
    desc->mApp = &app;
    std::wstring command;
    bool ok = true;
    for (size_t i = 0; i <= size && ok; ++i) {
        if (i == size || data[i] == ';') {
            ok = desc->ParseDescriptorLine(command);
            command.clear();
        } else {
            command += static_cast<wchar_t>(data[i]);
        }
    }
    desc->mInitialized = true;
    Lumo::MemoryImage target(&app);
    target.Allocate(64, 32);
    Lumo::Graphics g(&target);
    for (int pointSize : {0, 7, 12}) {
        for (double scale : {1.0, 1.5}) {
            font.SetPointSize(pointSize);
            font.SetScale(scale);
            font.MeasureString("Az ~\x80");
            font.DrawString(&g, 2, 20, "Az ~\x80", Lumo::Color::White, Lumo::Rect());
        }
    }
    return 0;
}
