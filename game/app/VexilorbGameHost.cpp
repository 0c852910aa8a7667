#include "game/app/VexilorbGameHost.h"
#include "game/data/ResourceBindings.h"
#include "game/app/VexilorbApp.h"
#include "platform/Window.h"
#include "sound/SoundManager.h"

namespace Lumo {

SoundInstance* VexilorbGameHost::CreateFireballLoop()
{
    if (mApp.mSoundManager == nullptr || SOUND_FIREBALLLOOP < 0)
        return nullptr;
    return mApp.mSoundManager->GetSoundInstance(static_cast<unsigned>(SOUND_FIREBALLLOOP));
}

ImageMgr* VexilorbGameHost::GetImageMgr()
{
    return mApp.mImageMgr.get();
}

bool VexilorbGameHost::Is3DAccelerated() const
{
    return mApp.Is3DAccelerated();
}

bool VexilorbGameHost::IsColorBlind() const
{
    return mApp.mColorblindImages;
}

void VexilorbGameHost::SetWindowCaption(const std::string& caption)
{
    // Kept in the title too, so a window made again (a switch to full screen) shows the same caption.
    mApp.mWindowTitle = caption;
    Platform::SetWindowText(mApp.mMainWindow, caption);
}

} // namespace Lumo
