// The 3D capability test: set-up, the registry cache and the card lists.
#include "display/D3DTester.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/LumoAppBase.h"
#include "display/TexturePieces.h"
#include "foundation/DirectXErrors.h"
#include "foundation/FormatString.h"
#include "foundation/MD5.h"
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Modules.h"
#include "platform/Registry.h"

namespace Lumo {

using namespace Platform;

// Finds out whether the machine's DirectDraw and Direct3D device can be used, and keeps the
// verdict in the registry so that a stored pass spares the drawing tests. Run drives the work:
// TestD3D identifies the display, checks its memory, consults the cache and builds the device and
// surfaces, then RunTests draws with them. The verdict lives in mFailureReason and mWarning, where
// an empty mFailureReason means a pass. WriteCachedResult has to come before ReleaseAll, which
// forgets the registry key. The card list files can lead to a warning but not to a failure.
bool gTestTexture32 = false;

namespace {

// ReadCachedResult rejects an entry stored under another number, so raising this forces a new
// test.
constexpr uint32_t CACHE_VERSION = 2;
constexpr uint32_t MAX_CACHED_TEXT = 4096;
// A card list longer than this is not a list of cards.
constexpr long MAX_LIST_BYTES = 1 << 20;
// fgets takes at most 3999 characters at a time; a longer line arrives in pieces, and each piece
// is then matched as an entry of its own.
constexpr int LIST_LINE = 4000;

// Whether one of the list file's entries occurs in the description; false when the file does not open.
bool ListMatches(const char* fileName, const std::string& description, bool& opened)
{
    opened = false;
    std::FILE* file = OpenFile(fileName, "r");
    if (!file)
        return false;
    opened = true;
    bool found = false;
    long total = 0;
    char line[LIST_LINE];
    while (!found && std::fgets(line, sizeof line, file)) {
        // The total is checked before the line is matched, so the line that crosses the limit is
        // not compared any more.
        total += static_cast<long>(std::strlen(line));
        if (total > MAX_LIST_BYTES)
            break;
        // An empty entry would match every card.
        std::string entry = Trim(line);
        if (!entry.empty() && StrFindNoCase(description.c_str(), entry.c_str()) >= 0)
            found = true;
    }
    std::fclose(file);
    return found;
}

// Leaves value untouched and returns false unless the entry is a REG_DWORD of exactly four bytes.
bool ReadDword(const std::string& key, const char* name, uint32_t& value)
{
    uint32_t type = 0;
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (RegReadValue(HKEY_CURRENT_USER, key, name, &type, bytes, &size) != RegResult::Ok ||
        type != REG_DWORD || size != 4)
        return false;
    // The bytes are joined lowest first, so 02 00 00 00 gives 2 on a machine of either byte order.
    // The top byte is made unsigned before its shift, since a value of 0x80 or more would not fit
    // a signed int after moving 24 bits.
    value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) | static_cast<uint32_t>(bytes[3])
                                                                                   << 24;
    return true;
}

bool ReadText(const std::string& key, const char* name, std::string& text)
{
    uint32_t type = 0;
    std::string buffer(MAX_CACHED_TEXT, '\0');
    uint32_t size = MAX_CACHED_TEXT;
    if (RegReadValue(HKEY_CURRENT_USER, key, name, &type, buffer.data(), &size) != RegResult::Ok ||
        type != REG_SZ || size > MAX_CACHED_TEXT)
        return false;
    // Cutting at the first zero byte drops the terminator that WriteText stores, which would
    // otherwise become part of the string and make an empty text look non-empty to
    // ReadCachedResult.
    buffer.resize(size);
    text = buffer.substr(0, buffer.find('\0'));
    return true;
}

void WriteDword(const std::string& key, const char* name, uint32_t value)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    RegWriteValue(HKEY_CURRENT_USER, key, name, REG_DWORD, bytes, 4);
}

void WriteText(const std::string& key, const char* name, const std::string& text)
{
    // The extra byte is the terminating zero, which a REG_SZ value counts in its size.
    RegWriteValue(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

} // namespace

void D3DTestImage::Create(int width, int height)
{
    // A size of zero or less leaves the present picture as it is. Otherwise the old pixels are
    // dropped first, and the new ones start as zero, which is transparent black.
    if (width <= 0 || height <= 0)
        return;
    Free();
    mPixels = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
    mWidth = width;
    mHeight = height;
}

void D3DTestImage::Free()
{
    mPixels.reset();
    mWidth = mHeight = 0;
}

D3DTester::D3DTester() = default;

D3DTester::~D3DTester()
{
    ReleaseAll();
}

// Textures and device go before the surface and the DirectDraw object they were made from. TestD3D
// also calls this on entry, so a second run starts without objects from the first.
void D3DTester::ReleaseAll()
{
    ReleaseRef(mTestTexture1);
    ReleaseRef(mTestTexture2);
    ReleaseRef(mDevice);
    ReleaseRef(mD3D7);
    ReleaseRef(mTestSurface);
    ReleaseRef(mDD7);
    mRegistryKey.clear();
}

// Both limits are in megabytes and must be set before Run. They are part of the cache's identity
// too: a stored result made under other limits is not used.
void D3DTester::SetVideoMemoryLimits(uint32_t minimum, uint32_t recommended)
{
    mMinVidMemory = minimum;
    mRecVidMemory = recommended;
}

void D3DTester::ThrowIfFailed(const char* context, int32_t result)
{
    // Negative results are failures; zero and positive success codes pass.
    if (result < 0)
        throw TestException(FormatString("DXError - %s: %s", context, GetDirectXErrorString(result).c_str()));
}

// The fixed return value lets a test end with "return SetFailure(...)". SetWarning returns true in
// the same way, because a warning does not stop the tests. Both replace the earlier text, so the
// last warning is the one that is kept.
bool D3DTester::SetFailure(const std::string& text)
{
    mFailureReason = text;
    return false;
}

bool D3DTester::SetWarning(const std::string& text)
{
    mWarning = text;
    return true;
}

void D3DTester::Run(DirectDraw* dd7, WindowId window)
{
    // While a demo plays nothing is tested, and the three outcome fields just pass through the
    // application's DemoSync calls below.
    if (!mApp || !mApp->mPlaying) {
        mResultToWrite = false;
        if (TestD3D(dd7, window)) {
            RunTests();
        } else if (mUseRegistry && !mResultToWrite) {
            // Reached after a stored pass, and also after a failure that came before the cache was
            // consulted, such as too little video memory. The result counts as fresh if no earlier
            // FailureReason can be read, so this has to be asked before WriteCachedResult stores
            // one.
            std::string failure;
            mFreshResult = mRegistryKey.empty() || !ReadText(mRegistryKey, "FailureReason", failure);
            mResultToWrite = true;
        }
        if (mResultToWrite)
            WriteCachedResult();
        ReleaseAll();
    }
    if (mApp) {
        mApp->DemoSyncString(mFailureReason);
        mApp->DemoSyncString(mWarning);
        mApp->DemoSyncBool(mFreshResult);
    }
}

// Returns true when the device and surfaces are ready for RunTests. False has two meanings, a
// failure or a stored pass that makes drawing needless, and mFailureReason tells them apart.
bool D3DTester::TestD3D(DirectDraw* dd7, WindowId window)
{
    ReleaseAll();
    mDriverYear = 0;
    try {
        if (mUseRegistry && mApp && !mApp->mRegistryKey.empty()) {
            std::string key = "SOFTWARE\\" + RemoveTrailingSlash(mApp->mRegistryKey) + "\\Test3D";
            // If the key cannot be made, mRegistryKey stays empty; the test still runs, but
            // nothing is read from or written to the cache.
            if (RegCreateKey(HKEY_CURRENT_USER, key) == RegResult::Ok)
                mRegistryKey = key;
        }
        if (dd7) {
            // ReleaseAll gives back one reference, so one is taken here to leave the caller's own
            // intact.
            dd7->AddRef();
            mDD7 = dd7;
        } else {
            Module* ddraw = LoadModule("ddraw.dll");
            auto create = ddraw ? GetModuleEntry<DirectDrawCreateProc>(ddraw, "DirectDrawCreateEx") : nullptr;
            if (!create)
                return SetFailure("No DirectDrawCreateEx");
            ThrowIfFailed("DirectDrawCreateEx", create(&mDD7));
        }
        if (!GetD3D8AdapterInfo()) {
            DDDeviceIdentifier identifier;
            ThrowIfFailed("GetDeviceIdentifier", mDD7->GetDeviceIdentifier(&identifier, 0));
            std::memcpy(mDisplayGUID, identifier.mDeviceGuid, sizeof mDisplayGUID);
            mDriverName = identifier.mDriver;
            mDescription = identifier.mDescription;
            // A display without a card identifier is known by its name, so a stored result that names
            // it stays valid from run to run.
            if (std::all_of(std::begin(mDisplayGUID), std::end(mDisplayGUID), [](uint8_t b) { return b == 0; })) {
                // An MD5 digest has 16 bytes, exactly the size of mDisplayGUID.
                MD5Context md5;
                MD5Init(md5);
                MD5Update(md5, mDescription.data(), mDescription.size());
                MD5Final(mDisplayGUID, md5);
            }
        }

        DesktopInfo screen = GetDesktopInfo();
        DDSCaps caps{DDSCAPS_VIDEOMEMORY};
        uint32_t total = 0, free = 0;
        int32_t memoryResult = mDD7->GetAvailableVidMem(&caps, &total, &free);
        // The desktop's own bytes are added to the reported total, and the shift drops fractions
        // of a megabyte. A 1920x1080 desktop at 32 bits takes 8294400 bytes; with a reported total
        // of 56 MB the sum is 63.9, which counts as 63 and misses a minimum of 64. The 64-bit
        // casts keep the product from overflowing.
        uint64_t screenBytes = static_cast<uint64_t>(screen.mBitsPerPixel / 8) *
                               static_cast<uint64_t>(screen.mWidth) * static_cast<uint64_t>(screen.mHeight);
        uint64_t megabytes = (screenBytes + total) >> 20;
        if (megabytes < mMinVidMemory)
            return SetFailure("Not enough video memory.");
        // These two never reach the outcome: the texts are emptied below, as the cache texts are.
        if (memoryResult < 0)
            SetWarning(
                FormatString("GetAvailableVidMem failed: %s", GetDirectXErrorString(memoryResult).c_str()));
        else if (megabytes < mRecVidMemory)
            SetWarning("Low video memory.");

        if (mUseRegistry) {
            // Only a stored pass ends the test here. A stored failure is tried again, so a machine
            // that has been put right can pass.
            if (ReadCachedResult())
                return false;
            mResultToWrite = true;
        }
        // ReadCachedResult may have filled these from a stored failure or a half-read entry, and
        // the new test must not inherit them.
        mFailureReason.clear();
        mWarning.clear();

        // There is no system folder: a bare driver name opens nothing and leaves the year 0.
        uint64_t fileTime = 0;
        if (mDriverName.find_first_of("/\\") != std::string::npos &&
            GetLastWriteTime(mDriverName, fileTime)) {
            int64_t seconds = 0;
            uint32_t nanoseconds = 0;
            FileTimeToUnixTime(fileTime, seconds, nanoseconds);
            std::time_t t = static_cast<std::time_t>(seconds);
            std::tm parts{};
            // tm_year counts from 1900, so 102 becomes 2002. IsSupportedCard reads the year, so it
            // has to be known before that call.
            if (gmtime_r(&t, &parts))
                mDriverYear = parts.tm_year + 1900;
        }
        if (!IsSupportedCard(mDescription))
            SetWarning(FormatString("Unsupported video card: %s", mDescription.c_str()));

        ThrowIfFailed("QueryInterface IID_IDirect3D7",
                      mDD7->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&mD3D7)));
        // DirectDraw wants the cooperative level set before surfaces are created.
        ThrowIfFailed("SetCooperativeLevel", mDD7->SetCooperativeLevel(window, DDSCL_NORMAL));

        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.mWidth = 100;
        desc.mHeight = 100;
        desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ThrowIfFailed("CreateSurface (Primary)", mDD7->CreateSurface(&desc, &mTestSurface));
        // Matches the 100 by 100 test surface, so CopyPrimary can bring back the whole of it.
        mReadBack.Create(100, 100);
        ThrowIfFailed("CreateDevice", mD3D7->CreateDevice(D3DDeviceId::HAL, mTestSurface, &mDevice));

        int formats = 0;
        ThrowIfFailed("EnumTextureFormats", mDevice->EnumTextureFormats(AddTextureFormat, &formats));
        // 32-bit textures are preferred and 16-bit ones accepted with a warning. DrawTestImage
        // picks its pixel layout by gTestTexture32, so the flag must agree with the format the
        // textures get below.
        if (formats & TEXTURE_FORMAT_A8R8G8B8) {
            gTestTexture32 = true;
        } else {
            SetWarning("A8R8G8B8 texture format not supported.");
            if ((formats & TEXTURE_FORMAT_A4R4G4B4) == 0)
                return SetFailure("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
            gTestTexture32 = false;
        }

        DDSurfaceDesc texture;
        texture.mSize = DDSURFACEDESC2_SIZE;
        texture.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        texture.mWidth = 64;
        texture.mHeight = 64;
        texture.mCaps.mCaps = DDSCAPS_TEXTURE;
        texture.mCaps2 = DDSCAPS2_TEXTUREMANAGE;
        MakeTexturePixelFormat(gTestTexture32 ? TEXTURE_FORMAT_A8R8G8B8 : TEXTURE_FORMAT_A4R4G4B4,
                               texture.mPixelFormat);
        ThrowIfFailed("CreateSurface (TextureSurface1)", mDD7->CreateSurface(&texture, &mTestTexture1));
        ThrowIfFailed("CreateSurface (TextureSurfacd2)", mDD7->CreateSurface(&texture, &mTestTexture2));
        return true;
    } catch (const TestException& e) {
        // Objects made before the throw stay in their members until ReleaseAll.
        return SetFailure(e.mMessage);
    }
}

// Returns true only for a stored pass that fits this version, both limits and this display.
// mFreshResult turns false once a fitting entry has been read in full, even if it records a
// failure.
bool D3DTester::ReadCachedResult()
{
    mFreshResult = true;
    if (mRegistryKey.empty())
        return false;
    uint32_t version = 0, minimum = 0, recommended = 0;
    if (!ReadDword(mRegistryKey, "Version", version) || !ReadDword(mRegistryKey, "MinVidMemory", minimum) ||
        !ReadDword(mRegistryKey, "RecVidMemory", recommended))
        return false;
    uint8_t guid[16] = {};
    uint32_t type = 0;
    uint32_t size = sizeof guid;
    if (RegReadValue(HKEY_CURRENT_USER, mRegistryKey, "DisplayGUID", &type, guid, &size) != RegResult::Ok ||
        type != REG_BINARY || size != sizeof guid)
        return false;
    if (version != CACHE_VERSION || minimum != mMinVidMemory || recommended != mRecVidMemory ||
        std::memcmp(guid, mDisplayGUID, sizeof guid) != 0)
        return false;
    if (!ReadText(mRegistryKey, "FailureReason", mFailureReason) ||
        !ReadText(mRegistryKey, "Warning", mWarning))
        return false;
    mFreshResult = false;
    return mFailureReason.empty();
}

void D3DTester::WriteCachedResult()
{
    if (mRegistryKey.empty())
        return;
    WriteDword(mRegistryKey, "Version", CACHE_VERSION);
    WriteDword(mRegistryKey, "MinVidMemory", mMinVidMemory);
    WriteDword(mRegistryKey, "RecVidMemory", mRecVidMemory);
    RegWriteValue(HKEY_CURRENT_USER, mRegistryKey, "DisplayGUID", REG_BINARY, mDisplayGUID,
                  sizeof mDisplayGUID);
    WriteText(mRegistryKey, "FailureReason", mFailureReason);
    WriteText(mRegistryKey, "Warning", mWarning);
}

// The refusal list wins over everything. After it, an accepting list that opens decides alone; the
// year and the names count only without one.
bool D3DTester::IsSupportedCard(const std::string& description)
{
    bool opened = false;
    if (ListMatches("vhwb.dat", description, opened))
        return false;
    bool accepted = ListMatches("vhw.dat", description, opened);
    if (opened)
        return accepted;
    // A driver of unknown year has 0 here and must pass by name. The blank in "ati " keeps words
    // such as "Compatible" from matching.
    return mDriverYear >= 2002 || StrFindNoCase(description.c_str(), "nvidia") >= 0 ||
           StrFindNoCase(description.c_str(), "radeon") >= 0 ||
           StrFindNoCase(description.c_str(), "ati ") >= 0;
}

// Direct3D 8 does not exist here: the identity always comes from DirectDraw.
bool D3DTester::GetD3D8AdapterInfo()
{
    // A true result would make TestD3D skip GetDeviceIdentifier, and with it the filling of
    // mDisplayGUID, mDriverName and mDescription.
    Module* module = LoadModule("d3d8.dll");
    if (!module)
        return false;
    FreeModule(module);
    return false;
}

} // namespace Lumo
