// Text written through a device context. Onto the target of a device that keeps its frames, a line of text
// is one of the frame's draws: its glyphs' coverage is taken at once, and the device writes it in its turn
// among the strips, matched against the last frame's like them, so an unchanged text on a still screen is
// not written again, nor the tiles under it drawn again.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/DirectDrawState.h"
#include "platform/FontEngine.h"

namespace Platform {

namespace {

DDRect Cut(const DDRect& a, const DDRect& b)
{
    const DDRect r{std::max(a.mLeft, b.mLeft), std::max(a.mTop, b.mTop), std::min(a.mRight, b.mRight),
                   std::min(a.mBottom, b.mBottom)};
    return r.mLeft < r.mRight && r.mTop < r.mBottom ? r : DDRect{};
}

bool Empty(const DDRect& r)
{
    return r.mLeft >= r.mRight || r.mTop >= r.mBottom;
}

// A 32-bit pixel with 8-bit channels in the low three bytes is its colour as it is.
bool PlainLayout(const DDPixelFormat& format)
{
    return format.mRGBBitCount == 32 && format.mRBitMask == 0xFF0000u && format.mGBitMask == 0xFF00u &&
           format.mBBitMask == 0xFFu;
}

} // namespace

SurfaceDC::SurfaceDC(DirectDrawSurface* surface)
    : mSurface(surface), mClip{0, 0, surface->mWidth, surface->mHeight}
{}

void SurfaceDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    mClip = Cut(mClip, DDRect{left, top, right, bottom});
}

bool SurfaceDC::TextOut(int x, int y, const std::string& text)
{
    if (!mFont)
        return false;
    int width = mFont->MeasureText(text);
    int height = mFont->GetHeight();
    DDRect area = Cut(mClip, DDRect{x, y, x + width, y + height});
    if (Empty(area))
        return true;
    DirectDrawSurface& s = *mSurface;
    const bool plain = PlainLayout(s.mFormat);
    // An underline's rows are the face's own; such a text goes in at once.
    if (s.mRenderDevice && plain && !mFont->GetRequest().mUnderline && s.mRenderDevice->KeepsFrames()) {
        s.mRenderDevice->RecordText(area, mTextColor, *mFont, x, y, text);
        return true;
    }
    if (s.mRenderDevice)
        s.mRenderDevice->Settle(&area, true);
    s.MarkWritten(&area);
    // The text is drawn over the surface's own pixels, lifted to 8-bit channels and put back.
    int w = area.mRight - area.mLeft;
    int h = area.mBottom - area.mTop;
    std::vector<uint32_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The way back clears a plain pixel's fourth byte, as the conversion does. Other layouts go pixel by pixel.
    for (int row = 0; row < h; ++row) {
        uint32_t* line = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
        if (plain) {
            std::memcpy(line, s.Row(area.mTop + row) + static_cast<size_t>(area.mLeft) * 4, static_cast<size_t>(w) * 4);
            for (int col = 0; col < w; ++col)
                line[col] &= 0xFFFFFFu;
        } else {
            for (int col = 0; col < w; ++col)
                line[col] = PixelToRGB(s.ReadPixel(area.mLeft + col, area.mTop + row), s.mFormat);
        }
    }
    mFont->DrawText(rgb.data(), w, h, w, x - area.mLeft, y - area.mTop, text, mTextColor);
    for (int row = 0; row < h; ++row) {
        uint32_t* line = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
        if (plain) {
            for (int col = 0; col < w; ++col)
                line[col] &= 0xFFFFFFu;
            std::memcpy(s.Row(area.mTop + row) + static_cast<size_t>(area.mLeft) * 4, line, static_cast<size_t>(w) * 4);
        } else {
            for (int col = 0; col < w; ++col)
                s.WritePixel(area.mLeft + col, area.mTop + row, RGBToPixel(line[col], s.mFormat));
        }
    }
    return true;
}

// The glyphs as the face lays them from the pen, each cut to the area: what DrawText would blend, in order.
void Direct3DDevice::RecordText(const DDRect& area, uint32_t rgb, FontFace& font, int x, int y,
                                const std::string& text)
{
    Command c;
    c.mText = true;
    c.mTint = rgb;
    c.mBounds[0] = area.mLeft;
    c.mBounds[1] = area.mTop;
    c.mBounds[2] = area.mRight;
    c.mBounds[3] = area.mBottom;
    c.mFirst = static_cast<uint32_t>(mFrame.mLayers.size());
    const int baseline = y + font.GetAscent();
    int pen = x;
    for (char ch : text) {
        const FontFace::GlyphCoverage glyph = font.GetGlyphCoverage(static_cast<unsigned char>(ch));
        const int left = pen + glyph.mLeft, top = baseline - glyph.mTop;
        pen += glyph.mAdvance;
        const DDRect cut = Cut(area, DDRect{left, top, left + glyph.mWidth, top + glyph.mRows});
        if (Empty(cut) || !glyph.mCoverage)
            continue;
        TextLayer layer{cut.mLeft, cut.mTop, cut.mRight - cut.mLeft, cut.mBottom - cut.mTop,
                        static_cast<uint32_t>(mFrame.mCoverage.size())};
        for (int row = cut.mTop; row < cut.mBottom; ++row) {
            const uint8_t* from = glyph.mCoverage + static_cast<size_t>(row - top) * static_cast<size_t>(glyph.mWidth) +
                                  static_cast<size_t>(cut.mLeft - left);
            mFrame.mCoverage.insert(mFrame.mCoverage.end(), from, from + layer.mWidth);
        }
        mFrame.mLayers.push_back(layer);
    }
    c.mCount = static_cast<uint32_t>(mFrame.mLayers.size()) - c.mFirst;
    c.mHash = TextHash(c);
    c.mHashed = true;
    mFrameDrew = true;
    const DDRect whole{0, 0, mTarget->mWidth, mTarget->mHeight};
    // A frame drawn at once that the next matches against nothing needs no record of its texts.
    if (!mKnowsLastFrame && mAtOnceFrames > 1) {
        WriteText(c, whole);
        return;
    }
    mFrame.mCommands.push_back(c);
    if (!KeepWaiting())
        WriteText(c, whole);
}

// The text as TextOut writes it, only inside the cut: every pixel of its area loses its fourth byte, and each
// glyph in turn moves the pixels it covers toward the colour.
void Direct3DDevice::WriteText(const Command& command, const DDRect& cut)
{
    const DDRect area = Cut(DDRect{command.mBounds[0], command.mBounds[1], command.mBounds[2], command.mBounds[3]}, cut);
    if (Empty(area))
        return;
    mTarget->MarkWritten(&area);
    for (int row = area.mTop; row < area.mBottom; ++row) {
        uint8_t* line = mTarget->Row(row);
        for (int col = area.mLeft; col < area.mRight; ++col)
            line[static_cast<size_t>(col) * 4 + 3] = 0;
    }
    for (uint32_t k = command.mFirst; k < command.mFirst + command.mCount; ++k) {
        const TextLayer& layer = mFrame.mLayers[k];
        const DDRect on = Cut(area, DDRect{layer.mLeft, layer.mTop, layer.mLeft + layer.mWidth, layer.mTop + layer.mRows});
        for (int row = on.mTop; row < on.mBottom; ++row) {
            const uint8_t* coverage = mFrame.mCoverage.data() + layer.mAt +
                                      static_cast<size_t>(row - layer.mTop) * static_cast<size_t>(layer.mWidth);
            auto* line = reinterpret_cast<uint32_t*>(mTarget->Row(row));
            for (int col = on.mLeft; col < on.mRight; ++col)
                if (const int k8 = coverage[col - layer.mLeft]; k8 > 0)
                    line[col] = FontFace::BlendCoverage(line[col], command.mTint, k8);
        }
    }
}

} // namespace Platform
