/*
 * Loads a sound from an input file and renders it through one sound manager that lives as long as
 * the process. Every run uses id 0, so LoadAndMix ends by releasing it whether or not the load
 * succeeded, leaving the id free for the next input.
 */
#include "support/FuzzSound.h"

#include "platform/SoundDevice.h"
#include "sound/SoundInstance.h"
#include "support/FuzzEnv.h"

#include <memory>
#include <vector>

namespace LumoFuzz {

Lumo::DSoundManager& SoundManager()
{
    static std::unique_ptr<Lumo::DSoundManager> manager = [] {
        Environment();
        Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
        // Only its address is used, as the window handle; static, so the pointer stays valid after
        // this lambda returns.
        static int window;
        return std::make_unique<Lumo::DSoundManager>(&window, false);
    }();
    return *manager;
}

void MixAndRelease(Lumo::DSoundManager& manager, unsigned int id)
{
    if (Lumo::SoundInstance* instance = manager.GetSoundInstance(id)) {
        // Room for 256 frames of two 16-bit channels; both renders write over the same block.
        std::vector<int16_t> out(2 * 256);
        instance->Play(true, false);
        manager.GetDevice()->Render(out.data(), 256);
        instance->AdjustPitch(24);
        manager.GetDevice()->Render(out.data(), 256);
        instance->Release();
    }
    manager.ReleaseSound(static_cast<int>(id));
}

int LoadAndMix(const uint8_t* data, size_t size, const std::string& fileName, const SoundLoad& load)
{
    Lumo::DSoundManager& manager = SoundManager();
    if (load(manager, WriteInput(fileName, data, size)))
        MixAndRelease(manager, 0);
    else
        manager.ReleaseSound(0);
    return 0;
}

} // namespace LumoFuzz
