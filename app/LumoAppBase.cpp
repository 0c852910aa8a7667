/*
 * Sets up and tears down the application object and looks after its images. GetSharedImage loads a
 * picture through GetImage on the first request, keeps it in a table keyed by name and variant and
 * hands out a handle; PurgeSharedImages later deletes the entries whose reference count is zero.
 * The table and the set of registered memory images are both guarded by mDisplayCritSect. The
 * destructor depends on its order: widgets go before their manager, and shared images before the
 * display.
 */
#include "app/LumoAppBase.h"

#include "app/ProductVersion.h"
#include "app/ResourceManager.h"

#include <algorithm>
#include <vector>

#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "foundation/PathHelpers.h"
#include "display/DDInterface.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "platform/Instance.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Window.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "foundation/AutoCrit.h"
#include "foundation/StringHelpers.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "platform/Instance.h"

namespace Lumo {

LumoAppBase* gLumoAppBase = nullptr;

LumoAppBase::LumoAppBase() : mDDInterface(nullptr), mNativeDisplay(nullptr), mSharedImagesDirty(false)
{
    // Set first, so the pointer is already valid while the widget and resource managers are
    // constructed below.
    gLumoAppBase = this;
    // The sum of two colour bytes is at most 510, so 512 entries cover it: 200 + 100 looks up
    // entry 300 and gives 255.
    for (int i = 0; i < 512; ++i)
        mSaturationTable[i] = static_cast<uint8_t>(std::min(i, 255));
    // The optional codec is held for the whole run; Shutdown lets it go.
    ImageLib::LoadJ2KCodec();
    mCodecLoaded = true;
    mProgramFolder = Platform::GetProgramFolder();
    mProductVersion = GetBuildProductVersion();
    mTimeLoaded = Platform::GetTickMs();
    mLastDrawTime = mTimeLoaded;
    mNextDrawAllowed = mTimeLoaded;
    SetDefaultTexts();
    mWidgetManager = new WidgetManager(this);
    mResourceManager = std::make_unique<ResourceManager>(this);
}

LumoAppBase::~LumoAppBase()
{
    // A virtual call in a destructor stops at this class: overrides in derived classes no longer
    // run here.
    Shutdown();
    // The question reads and writes recorded settings, so it comes before the recording is written.
    AskAboutAcceleration();

    for (Dialog* dialog : mDialogList) {
        mWidgetManager->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogList.clear();
    mDialogMap.clear();
    // Queued widgets may still reach the manager as they go.
    mStepDepth = 0;
    // With the depth at 0 no queued entry counts as belonging to an outer step, so the whole queue
    // is deleted.
    ProcessSafeDeleteList();
    if (mInvisibleWindow != Platform::kNoWindow) {
        // Cleared before the window is destroyed, so messages sent during the destruction find no
        // application pointer in it.
        Platform::SetWindowUserData(mInvisibleWindow, nullptr);
        Platform::DestroyWindow(mInvisibleWindow);
        mInvisibleWindow = Platform::kNoWindow;
    }
    delete mWidgetManager;
    mWidgetManager = nullptr;
    // The resources hold shared images: they go before the table.
    mResourceManager.reset();
    {
        AutoCrit lock(mDisplayCritSect);
        // Deleting an image unregisters it, so take the images out of the table first.
        std::vector<DDImage*> images;
        for (auto& entry : mSharedImages)
            images.push_back(entry.second.mImage);
        mSharedImages.clear();
        for (DDImage* image : images)
            delete image;
    }
    delete mDisplay;
    mDisplay = nullptr;
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    if (mMainWindow != Platform::kNoWindow) {
        Platform::SetWindowUserData(mMainWindow, nullptr);
        Platform::DestroyWindow(mMainWindow);
        mMainWindow = Platform::kNoWindow;
    }
    WaitForLoadingThread();
    // Destroying a std::thread that is still joinable terminates the process, so both threads are
    // joined before the members go.
    if (mLoadingThread.joinable())
        mLoadingThread.join();
    if (mCursorThread.joinable())
        mCursorThread.join();
    // Released after the joins, when neither thread can still be using a cursor.
    mHandCursor.reset();
    mDragCursor.reset();
    if (mRecording)
        WriteDemoFile();
    // The recorder dies with this object, so the global pointer to it must be withdrawn; one
    // installed by somebody else is left alone.
    if (mHTTPRecorder != nullptr && GetHTTPResultRecorder() == mHTTPRecorder.get())
        SetHTTPResultRecorder(nullptr);
    {
        AutoCrit lock(mDisplayCritSect);
        // Images that outlive the application must not reach back into it.
        for (MemoryImage* image : mMemoryImages)
            image->mApp = nullptr;
        // Images held as members, such as mFpsImage, are destroyed only after this body, with
        // their mApp already null if they were registered.
        mMemoryImages.clear();
    }
    if (gLumoAppBase == this)
        gLumoAppBase = nullptr;
    if (mWindowingUp)
        Platform::QuitWindowing();
}

DDImage* LumoAppBase::GetImage(const std::string& path, bool commitBits)
{
    // A cache process that already decoded this file hands over its pixels.
    const std::string fullPath = GetFullPath(path);
    // A cache hit returns at once: commitBits plays no part, and nothing is written back to the
    // cache.
    if (DDImage* cached = DDImage::ReadFromCache(fullPath, "GetImage")) {
        cached->mFilePath = path;
        return cached;
    }
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(path, true);
    if (decoded == nullptr)
        return nullptr;
    DDImage* image = new DDImage(mDDInterface);
    image->mFilePath = path;
    image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), commitBits);
    // Frees the decoder's copy before the cache write, so the two pixel buffers are not both held
    // during it.
    decoded.reset();
    if (mUseResourceCache)
        image->WriteToCache(fullPath, "GetImage");
    return image;
}

std::map<std::pair<std::string, std::string>, SharedImage>::iterator
LumoAppBase::FindOrInsertShared(const std::string& name, const std::string& variant, bool& inserted)
{
    // Upper case makes the lookup ignore case: "Logo" and "LOGO" share one entry, while another
    // variant of the same name gets its own. The caller must hold mDisplayCritSect. Map entries
    // keep their address as others come and go, so handles can point straight at them.
    auto key = std::make_pair(StringToUpper(name), StringToUpper(variant));
    auto found = mSharedImages.find(key);
    inserted = found == mSharedImages.end();
    if (inserted)
        found = mSharedImages.try_emplace(std::move(key)).first;
    return found;
}

SharedImageRef LumoAppBase::SetSharedImage(const std::string& name, const std::string& variant,
                                           DDImage* image, bool* isNew)
{
    SharedImageRef ref;
    bool inserted;
    {
        AutoCrit lock(mDisplayCritSect);
        auto entry = FindOrInsertShared(name, variant, inserted);
        // An existing entry keeps its picture: the image passed in is then not stored and stays
        // with the caller, who learns of it only through isNew.
        if (inserted)
            entry->second.mImage = image;
        // Taken under the lock, because a purge on another thread could otherwise erase the entry
        // while its count is still zero.
        ref = &entry->second;
    }
    if (isNew)
        *isNew = inserted;
    return ref;
}

SharedImageRef LumoAppBase::GetSharedImage(const std::string& name, const std::string& variant, bool* isNew)
{
    SharedImageRef ref;
    bool inserted;
    {
        AutoCrit lock(mDisplayCritSect);
        auto entry = FindOrInsertShared(name, variant, inserted);
        if (inserted) {
            // A name starting with '!' stands for no file: it gets an empty display image for the
            // caller to fill. When loading any other name fails, the entry stays with a null
            // image, so later requests get that null back without a new attempt until the entry is
            // purged.
            if (!name.empty() && name[0] == '!')
                entry->second.mImage = new DDImage(mDDInterface);
            else
                entry->second.mImage = GetImage(name, false);
        }
        ref = &entry->second;
    }
    if (isNew)
        *isNew = inserted;
    return ref;
}

void LumoAppBase::PurgeSharedImages()
{
    std::vector<DDImage*> doomed;
    {
        // The lock is held through both the scan and the deletions, so no other thread can look up
        // an entry that is about to go.
        AutoCrit lock(mDisplayCritSect);
        // Cleared before the scan: a handle released on another thread meanwhile marks the table again.
        if (!mSharedImagesDirty.exchange(false))
            return;
        for (auto it = mSharedImages.begin(); it != mSharedImages.end();) {
            if (it->second.mRefCount.load() == 0) {
                doomed.push_back(it->second.mImage);
                // Erased before its image is deleted, so the image no longer finds itself in the
                // table when it unregisters; erase returns the next entry, which keeps the
                // iterator valid.
                it = mSharedImages.erase(it);
            } else {
                ++it;
            }
        }
        // The lock is recursive, so the images may unregister while it is held.
        for (DDImage* image : doomed)
            delete image;
    }
}

void LumoAppBase::AddMemoryImage(MemoryImage* image)
{
    AutoCrit lock(mDisplayCritSect);
    mMemoryImages.insert(image);
}

void LumoAppBase::RemoveMemoryImage(MemoryImage* image)
{
    AutoCrit lock(mDisplayCritSect);
    mMemoryImages.erase(image);
    // Also drops the textures made for the image, under the same lock.
    Remove3DData(image);
}

void LumoAppBase::Remove3DData(MemoryImage* image)
{
    // Before a display interface exists there is no 3D data, and the call does nothing.
    if (mDDInterface != nullptr)
        mDDInterface->Remove3DData(image);
}

bool LumoAppBase::RecoverTexturePixels(MemoryImage* image)
{
    // Without a display interface or its 3D part there are no textures to read back, so the answer
    // is false.
    return mDDInterface != nullptr && mDDInterface->mD3DInterface &&
           mDDInterface->mD3DInterface->RecoverPixels(image);
}

bool LumoAppBase::Is3DAccelerated() const
{
    // False until a display has been created.
    return mDisplay != nullptr && mDisplay->Is3D();
}

} // namespace Lumo
