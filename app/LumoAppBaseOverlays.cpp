/*
 * Renders small readouts of frame rate, pointer position and remaining playback time into
 * off-screen images, and shows video statistics in a message box. Each overlay method gets its
 * image from MakeOverlayImage, which creates it on first use, and writes through WriteOverlayText,
 * which repaints the whole image. The frame rate and pointer readouts share mFpsImage, so it holds
 * whichever text was written last. These methods only fill the images and do not put them on the
 * screen.
 */
#include "app/LumoAppBase.h"

#include <algorithm>

#include "display/TexturePieces.h"
#include "foundation/AutoCrit.h"
#include "foundation/Color.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/Clock.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int FPS_IMAGE_WIDTH = 50;
constexpr int PLAYBACK_IMAGE_WIDTH = 60;
constexpr uint32_t FPS_MEASURE_MS = 1000;

// Clears the image black and writes one white line on the font's ascent.
void WriteOverlayText(MemoryImage& image, Font* font, const std::string& text)
{
    Graphics g(&image);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, image.GetWidth(), image.GetHeight());
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
}

// Rounds down to whole kilobytes, so 1536 bytes give 1, and caps the result at the largest int so
// the cast cannot turn it negative.
std::string KiloBytes(uint64_t bytes)
{
    return FormatThousands(static_cast<int>(std::min<uint64_t>(bytes / 1024, 0x7FFFFFFF)));
}

} // namespace

// The overlay images share one small system font; both are made the first time an overlay is drawn.
static MemoryImage* MakeOverlayImage(LumoAppBase* app, std::unique_ptr<MemoryImage>& image,
                                     std::unique_ptr<Font>& font, int width)
{
    // The font must exist before the image, whose height is taken from it.
    if (!font)
        font = std::make_unique<SysFont>(app, "Tahoma", 8, SysFont::ANSI_CHARSET);
    if (!image) {
        image = std::make_unique<MemoryImage>(app);
        image->Allocate(width, font->GetHeight() + 4);
        // Opaque from the start: colours drawn onto it then keep their exact values.
        uint32_t* bits = image->GetPixels();
        std::fill(bits, bits + static_cast<size_t>(image->GetWidth()) * image->GetHeight(), 0xFF000000u);
        image->OnPixelsChanged();
    }
    return image.get();
}

void LumoAppBase::DrawFpsOverlay()
{
    MemoryImage* image = MakeOverlayImage(this, mFpsImage, mOverlayFont, FPS_IMAGE_WIDTH);
    const uint32_t now = Platform::GetTickMs();
    // A restart opens a new measuring window, so time from before it is not averaged into the
    // rate.
    if (mFpsRestart) {
        mFpsRestart = false;
        mFpsStart = now;
        mFpsFrames = 0;
    }
    ++mFpsFrames;
    const uint32_t elapsed = now - mFpsStart;
    if (elapsed >= FPS_MEASURE_MS) {
        // Dividing by the real elapsed time corrects for a window that closes late: 61 frames in
        // 1016 ms give 60.04, and adding 0.5 before the cast rounds to 60.
        mFpsRate = static_cast<int>(static_cast<double>(mFpsFrames) * 1000.0 / elapsed + 0.5);
        mFpsStart = now;
        mFpsFrames = 0;
        // The text changes only when a window closes. This call clears the whole image, so the bar
        // has to be drawn after it.
        WriteOverlayText(*image, mOverlayFont.get(), FormatString("FPS: %d", mFpsRate));
    }
    // A bar that flips colour every frame shows at a glance whether frames are being drawn.
    Graphics g(image);
    const int width = image->GetWidth();
    const int barY = image->GetHeight() - 2;
    g.SetColor(mDrawCount % 2 != 0 ? Color(255, 0, 0) : Color(0, 255, 0));
    g.FillRect(0, barY, mLoadingThrottle ? width / 2 : width, 2);
    // The image is not cleared each frame, so the right half may still hold colour from an earlier
    // full-width bar.
    if (mLoadingThrottle) {
        g.SetColor(Color(0, 0, 0));
        g.FillRect(width / 2, barY, width - width / 2, 2);
    }
}

void LumoAppBase::DrawPointerOverlay(int x, int y)
{
    MemoryImage* image = MakeOverlayImage(this, mFpsImage, mOverlayFont, FPS_IMAGE_WIDTH);
    WriteOverlayText(*image, mOverlayFont.get(), FormatString("%d,%d", x, y));
}

void LumoAppBase::DrawPlaybackOverlay()
{
    MemoryImage* image = MakeOverlayImage(this, mPlaybackImage, mOverlayFont, PLAYBACK_IMAGE_WIDTH);
    const uint32_t now = Platform::GetTickMs();
    // A multiplier of zero would divide by zero below, so a held playback is treated as normal
    // speed.
    const double multiplier = mUpdateMultiplier > 0.0 ? mUpdateMultiplier : 1.0;
    // Faster playback refreshes the readout more often: at four times the speed the interval is
    // 250 ms.
    const uint32_t interval = static_cast<uint32_t>(1000.0 / multiplier);
    // The flag lets the first call through, when mLastOverlayUpdate does not yet hold a time.
    if (mPlaybackOverlayDrawn && now - mLastOverlayUpdate < interval)
        return;
    mPlaybackOverlayDrawn = true;
    mLastOverlayUpdate = now;
    // The product is taken in 64 bits so that long recordings do not overflow, and a playback past
    // its recorded end shows zero. With 366100 updates left at 10 ms each, 3661 seconds remain and
    // the text is 01:01:01.
    const int64_t leftMs = std::max<int64_t>(
        0, (static_cast<int64_t>(mRecordedTotalUpdates) - mUpdateCount) * static_cast<int64_t>(mMsPerUpdate));
    const int64_t seconds = leftMs / 1000;
    WriteOverlayText(*image, mOverlayFont.get(),
                     FormatString("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)));
}

void LumoAppBase::ShowVideoStats()
{
    const bool on = Is3DAccelerated();
    const char* verdict = mDisplay == nullptr              ? "Unsupported"
                          : mDisplay->Is3DRecommended() ? "Recommended"
                          : mDisplay->Is3DSupported()   ? "Supported"
                                                        : "Unsupported";
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", on ? "On" : "Off", verdict);
    int images = 0;
    // Texture bytes and counts of the four formats, in the order they are listed.
    constexpr int32_t FORMATS[] = {TEXTURE_FORMAT_A8R8G8B8, TEXTURE_FORMAT_A4R4G4B4, TEXTURE_FORMAT_R5G6B5,
                                   TEXTURE_FORMAT_PALETTE8};
    int64_t textureBytes = 0;
    int64_t formatBytes[4] = {};
    int formatCount[4] = {};
    {
        // The lock covers only the walk over the images. It is released before MsgBox, or other
        // threads needing it would wait until the box is closed.
        AutoCrit lock(GetDisplayCritSect());
        images = static_cast<int>(mMemoryImages.size());
        for (const MemoryImage* image : mMemoryImages) {
            if (image->mTexture == nullptr)
                continue;
            // A negative size counts as zero bytes, though the texture is still counted under its
            // format.
            const int64_t bytes = std::max<int32_t>(image->mTexture->mTextureBytes, 0);
            textureBytes += bytes;
            // A texture in some other format adds to the total only, so the four lines can sum to
            // less than it.
            for (int i = 0; i < 4; ++i) {
                if (image->mTexture->mFormat == FORMATS[i]) {
                    formatBytes[i] += bytes;
                    ++formatCount[i];
                }
            }
        }
    }
    text += FormatString("Num Images: %d\r\n", images);
    text += FormatString("Num Sounds: %d\r\n", mSoundManager != nullptr ? mSoundManager->GetNumSounds() : 0);
    uint32_t total = 0;
    uint32_t free = 0;
    // A failed query may have left either value half set, so both are cleared and the line reads
    // 0/0.
    if (mDisplay == nullptr || !mDisplay->GetDisplayMemory(total, free))
        total = free = 0;
    // Free memory is limited to the total, because the unsigned subtraction would otherwise wrap
    // to a huge used figure.
    text += FormatString("Video Memory: %s/%s KB\r\n", KiloBytes(total - std::min(free, total)).c_str(),
                         KiloBytes(total).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", KiloBytes(textureBytes).c_str());
    for (int i = 0; i < 4; ++i)
        text += FormatString("%s: %d - %s KB\r\n", GetTextureFormatName(FORMATS[i]), formatCount[i],
                             KiloBytes(formatBytes[i]).c_str());
    MsgBox(text, "Video Stats", 0);
}

} // namespace Lumo
