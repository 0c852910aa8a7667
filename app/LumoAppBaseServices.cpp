#include "app/LumoAppBase.h"

#include <algorithm>

#include "app/AppDisplay.h"
#include "platform/Clipboard.h"

namespace Lumo {

void LumoAppBase::CopyToClipboard(const std::string& text)
{
    // A playback must not change what the person has on the clipboard.
    if (mPlaying)
        return;
    Platform::SetClipboardText(text);
}

std::string LumoAppBase::GetClipboard()
{
    std::string text;
    if (!PlayingValues())
        text = Platform::GetClipboardText();
    // Recorded, so a playback reads what the recorded run read.
    DemoSyncString(text);
    return text;
}

std::string LumoAppBase::PeekClipboard() const
{
    return mPlaying ? std::string() : Platform::GetClipboardText();
}

double LumoAppBase::GetLoadingThreadProgress()
{
    if (mLoadingHandled)
        return 1.0;
    if (!mLoadingStarted)
        return 0.0;
    const int total = mLoadingTotal.load(std::memory_order_acquire);
    if (total == 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(mLoadingDone.load(std::memory_order_acquire)) / total);
}

bool LumoAppBase::Is3DSupported() const { return mDisplay != nullptr && mDisplay->Is3DSupported(); }

// Supported, and the test left no reservation either.
bool LumoAppBase::Is3DRecommended() const { return mDisplay != nullptr && mDisplay->Is3DRecommended(); }

uint32_t HSLToRGB(int hue, int lightness)
{
    // Hues wrap and lightness is held to its range, so any caller's value gives a colour.
    hue &= 0xFF;
    lightness = std::clamp(lightness, 0, 255);
    const int max = lightness < 128 ? 2 * lightness : 255;
    const int min = 2 * lightness - max;
    const int sextant = (hue * 6) / 256;
    const int f = hue - static_cast<int>(sextant * 256 / 6);
    const double t = 6.0 * f * (max - min) / 255.0;
    const int rise = std::min(255, static_cast<int>(min + t));
    const int fall = std::max(0, static_cast<int>(max - t));
    int r, g, b;
    switch (sextant) {
    case 0: r = max, g = rise, b = min; break;
    case 1: r = fall, g = max, b = min; break;
    case 2: r = min, g = max, b = rise; break;
    case 3: r = min, g = fall, b = max; break;
    case 4: r = rise, g = min, b = max; break;
    default: r = max, g = min, b = fall; break;
    }
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

} // namespace Lumo
