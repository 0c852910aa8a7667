// Any byte string as the character definitions: read, or refused with an error and the default cast,
// never a fault. A few small pictures exist so the frame packing runs too.
#include "game/board/CharacterMgr.h"
#include "graphics/MemoryImage.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// "a": 6 x 12 with translucent content on both halves, with a mask and a second mask; "b": no mask;
// "c": a mask that covers nothing.
class FixedPictures : public Lumo::CharacterImageHost
{
public:
    Lumo::MemoryImage* LoadImage(const std::string& path) override
    {
        uint32_t fill = 0;
        if (path == "characters/a" || path == "characters/b" || path == "characters/c")
            fill = 0xFF3050A0;
        else if (path == "characters/amask" || path == "characters/amask2")
            fill = 0x80FFFFFF;
        else if (path == "characters/cmask")
            fill = 0xFFFFFFFF;
        else
            return nullptr;
        std::vector<uint32_t> pixels(6 * 12, fill);
        auto* image = new Lumo::MemoryImage(nullptr);
        image->SetPixels(pixels.data(), 6, 12, true);
        return image;
    }
    Lumo::MemoryImage* NewImage(int width, int height) override
    {
        auto* image = new Lumo::MemoryImage(nullptr);
        image->Allocate(width, height);
        image->ClearPixels();
        return image;
    }
    Lumo::MemoryImage* CopyImageRect(Lumo::MemoryImage* source, const Lumo::Rect& rect) override
    {
        (void)source;
        return NewImage(rect.mWidth, rect.mHeight);
    }
    void Popup(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    FixedPictures pictures;
    Lumo::CharacterMgr characters(&pictures);
    characters.ReadFile(LumoFuzz::WriteInput("characters.cfg", data, size));
    characters.UpdateEyes(false);
    characters.Update();
    return 0;
}
