// System-font text drawn onto a display surface through its device context.
#include "app/LumoAppBase.h"
#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/DirectDraw.h"
#include "platform/FontEngine.h"

namespace Lumo {

// False sends DrawString on to its memory path, so it is returned only before anything has been
// touched.
bool SysFont::DrawStringOnSurface(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect& clip)
{
    auto* image = dynamic_cast<DDImage*>(g->mDestImage);
    if (!image)
        return false;
    Platform::DirectDrawSurface* surface = image->GetSurface();
    if (!surface)
        return false;
    // The surface is unlocked directly while mLockCount stays as it is, so the holders of the
    // counted lock never notice the gap around the device-context drawing.
    bool wasLocked = image->mLockCount > 0;
    if (wasLocked)
        surface->Unlock(nullptr);
    // Device-context drawing onto the 3D screen comes after the scene drawn so far.
    if (image->IsScreen3D())
        image->mDDInterface->mD3DInterface->Flush();

    Platform::SurfaceDC* dc = nullptr;
    if (surface->GetDC(&dc) == Platform::DD_OK) {
        dc->SelectFont(mFace.get());
        dc->SetTransparentBackground();
        dc->IntersectClipRect(clip.mX, clip.mY, clip.mX + clip.mWidth, clip.mY + clip.mHeight);
        int textX = x + static_cast<int>(g->mTransX);
        // y is the baseline, while TextOut is given the top of the text. With y 20, an ascent of
        // 12 and a translation of 5, the top is 20 - 12 + 1 + 5 = 14.
        int textY = y - mAscent + 1 + static_cast<int>(g->mTransY);
        if (mShadow) {
            dc->SetTextColor(0);
            dc->TextOut(textX + 1, textY + 1, text);
            if (mSimulateBold)
                dc->TextOut(textX + 2, textY + 1, text);
        }
        dc->SetTextColor(static_cast<uint32_t>(color.mRed) << 16 | static_cast<uint32_t>(color.mGreen) << 8 |
                         static_cast<uint32_t>(color.mBlue));
        dc->TextOut(textX, textY, text);
        if (mSimulateBold)
            dc->TextOut(textX + 1, textY, text);
        surface->ReleaseDC(dc);
        // Copies made before this drawing lack the new text.
        image->DropSoftwareCopies();
    }
    // Locking again refills mLockDesc, since the pixels need not be at the same address as before.
    if (wasLocked)
        surface->Lock(nullptr, &image->mLockDesc, Platform::DDLOCK_WAIT, nullptr);
    return true;
}

} // namespace Lumo
