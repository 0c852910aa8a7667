/*
 * Reads JPEG-2000 pictures through a codec module that is loaded at run time. LoadJ2KCodec and
 * FreeJ2KCodec change the module, GetCodec resolves its entry points once and hands each reader a
 * copy, and ReadJPEG2000 lets the codec pull the file through the pak callbacks and decode
 * straight into the new picture's pixels. The module state is shared between threads under
 * CodecLock, but decoding runs outside the lock, so the module must stay loaded until running
 * reads have finished.
 */
#include <cstdio>

#include "foundation/AutoCrit.h"
#include "foundation/CritSect.h"
#include "foundation/DebugPrint.h"
#include "graphics/ImageLib.h"
#include "graphics/ImageLibFile.h"
#include "platform/Modules.h"
#include "platform/modules/j2k/J2KCodecApi.h"

namespace ImageLib {

namespace {

constexpr int J2K_MIN_VERSION = 0x120000;
// A JPEG-2000 file may compress a flat picture very well; anything claiming more than this many picture
// bytes per file byte is taken for a forged header.
constexpr uint64_t J2K_MAX_EXPANSION = 4096;

struct J2KCodec
{
    J2KGetVersionFn mGetVersion = nullptr;
    J2KOpenCustomFn mOpenCustom = nullptr;
    J2KOpenFileFn mOpenFile = nullptr;
    J2KCloseFn mClose = nullptr;
    J2KGetInfoFn mGetInfo = nullptr;
    J2KGetResolutionDimensionsFn mGetResolutionDimensions = nullptr;
    J2KDecodeFn mDecode = nullptr;
    J2KGetLastErrorFn mGetLastError = nullptr;
    J2KGetErrorStrFn mGetErrorStr = nullptr;
};

// The loading thread and the main thread both read images: the module and its entry points change only
// under this lock.
Lumo::CritSect& CodecLock()
{
    // A function-local static is built on first use, so the lock is ready even for a call made
    // during static initialisation.
    static Lumo::CritSect lock;
    return lock;
}
Platform::Module* gCodecModule = nullptr;
bool gCodecResolved = false;
J2KCodec gCodec;

// Reads gCodecModule, so the caller must hold CodecLock and have a module loaded.
template <class Fn> bool Resolve(Fn& out, const char* name)
{
    out = Platform::GetModuleEntry<Fn>(gCodecModule, name);
    return out != nullptr;
}

// The codec's entry points, resolved on first use; false (and the module dropped for good) when unusable.
bool GetCodec(J2KCodec& codec)
{
    Lumo::AutoCrit lock(CodecLock());
    if (!gCodecModule)
        return false;
    if (!gCodecResolved) {
        J2KCodec c;
        bool ok = Resolve(c.mGetVersion, "_J2K_getVersion@0") &&
                  Resolve(c.mOpenCustom, "_J2K_OpenCustom@8") && Resolve(c.mOpenFile, "_J2K_OpenFile@4") &&
                  Resolve(c.mClose, "_J2K_Close@4") && Resolve(c.mGetInfo, "_J2K_GetInfo@16") &&
                  Resolve(c.mGetResolutionDimensions, "_J2K_GetResolutionDimensions@16") &&
                  Resolve(c.mDecode, "_J2K_Decode@20") && Resolve(c.mGetLastError, "_J2K_getLastError@0") &&
                  Resolve(c.mGetErrorStr, "_J2K_getErrorStr@4");
        // The version is asked for only when ok is true, as the pointer may be null otherwise.
        if (!ok || c.mGetVersion() < J2K_MIN_VERSION) {
            Platform::FreeModule(gCodecModule);
            // With the pointer cleared, later calls return false at once and do not repeat the
            // lookup, until LoadJ2KCodec runs again.
            gCodecModule = nullptr;
            return false;
        }
        // The shared copy is set only from a complete set of entry points.
        gCodec = c;
        gCodecResolved = true;
    }
    codec = gCodec;
    return true;
}

int PakSeekCallback(void* userData, uint64_t offset)
{
    // PakSeek reports success as 0 while this callback reports it as 1, hence the inversion.
    return Lumo::PakSeek(static_cast<Lumo::PakHandle*>(userData), int64_t(offset), SEEK_SET) == 0 ? 1 : 0;
}

uint32_t PakReadCallback(void* buffer, uint32_t size, void* userData)
{
    // The element size is 1, so the count returned is in bytes.
    return uint32_t(Lumo::PakRead(buffer, 1, size, static_cast<Lumo::PakHandle*>(userData)));
}

// PakFilePtr closes the file, so the codec's close request must do nothing.
void NoClose(void*) {}

struct CodecHandleCloser
{
    J2KCloseFn mClose;
    void operator()(void* handle) const { mClose(handle); }
};

} // namespace

void LoadJ2KCodec()
{
    Lumo::AutoCrit lock(CodecLock());
    if (!gCodecModule)
        gCodecModule = Platform::LoadModule("j2k-codec.dll");
    // Forces a fresh lookup on the next read, even when the module was already loaded.
    gCodecResolved = false;
}

void FreeJ2KCodec()
{
    Lumo::AutoCrit lock(CodecLock());
    Platform::FreeModule(gCodecModule);
    gCodecModule = nullptr;
    gCodecResolved = false;
}

std::unique_ptr<Image> ReadJPEG2000(const std::string& fileName)
{
    J2KCodec codec;
    if (!GetCodec(codec))
        return nullptr;
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    int64_t fileSize = RemainingBytes(file.get());
    if (fileSize <= 0)
        return nullptr;

    static constexpr J2KStreamCallbacks CALLBACKS = {PakSeekCallback, PakReadCallback, NoClose};
    // Declared after file, so it is destroyed first and the codec closes its handle while the file
    // is still open.
    std::unique_ptr<void, CodecHandleCloser> handle(codec.mOpenCustom(&CALLBACKS, file.get()),
                                                    CodecHandleCloser{codec.mClose});
    if (!handle) {
        Lumo::DebugPrint("%s: %s\n", fileName.c_str(), codec.mGetErrorStr(codec.mGetLastError()));
        return nullptr;
    }
    int infoWidth = 0, infoHeight = 0, components = 0;
    if (codec.mGetInfo(handle.get(), &infoWidth, &infoHeight, &components) != 0)
        return nullptr;
    int width = 0, height = 0;
    if (codec.mGetResolutionDimensions(handle.get(), 0, &width, &height) != 0)
        return nullptr;
    size_t bytes = PictureBytes(width, height);
    // A 1000 x 1000 picture is 4,000,000 bytes, and divided by 4096 that is 976, so a file of 975
    // bytes or less is refused.
    if (bytes == 0 || bytes / J2K_MAX_EXPANSION > uint64_t(fileSize))
        return nullptr;
    std::unique_ptr<Image> image = NewPicture(width, height);
    if (!image)
        return nullptr;

    unsigned char* buffer = reinterpret_cast<unsigned char*>(image->GetBits());
    // The limit in PictureBytes keeps the value within an int.
    int size = int(bytes);
    int pitch = width * 4;
    // The codec receives the address of the pointer and could put another buffer there; the pixels
    // would then not be in image, so that counts as failure.
    if (codec.mDecode(handle.get(), &buffer, &size, "bpp=4,rl=0", &pitch) != 0 ||
        buffer != reinterpret_cast<unsigned char*>(image->GetBits()))
        return nullptr;
    if (gJ2KForceOpaque) {
        uint32_t* bits = image->GetBits();
        for (size_t i = 0, n = image->PixelCount(); i < n; ++i)
            bits[i] |= 0xFF000000;
    }
    return image;
}

} // namespace ImageLib
