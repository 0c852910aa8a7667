/*
 * Keeps the settings in the registry and makes reads and writes repeatable in a demo recording.
 * The typed helpers convert strings, integers and booleans and pass through the raw RegistryRead
 * and RegistryWrite. While recording, these two append their outcome to mDemoBuffer; while
 * playing, they take it from there and leave the registry alone. Playback must therefore make the
 * same calls in the same order as the recording did. ReadFromRegistry settles mRegistryKey first,
 * since nothing is read or written while it is empty.
 */
#include "app/LumoAppBase.h"

#include <cstring>

#include "foundation/PathHelpers.h"
#include "platform/Registry.h"

namespace Lumo {

namespace {

// The event header stores the code in five bits, so these must stay below 32 and differ from the
// filler code 31.
constexpr int EVENT_REGISTRY_READ = 11;
constexpr int EVENT_REGISTRY_WRITE = 12;
// Capacity of a string read, its terminator included.
constexpr int STRING_CAPACITY = 1023;

struct RegistryPlace
{
    std::string mKey;
    std::string mValue;
};

// A value name may carry a subkey: "Test3D\\RuntimeError" is "RuntimeError" in the subkey "Test3D".
RegistryPlace PlaceOf(const std::string& registryKey, const std::string& valueName)
{
    RegistryPlace place{"SOFTWARE\\" + RemoveTrailingSlash(registryKey), valueName};
    // The last separator splits the name, so "A\\B\\C" is the value "C" in the subkey "A\\B".
    const size_t sep = valueName.rfind('\\');
    if (sep != std::string::npos) {
        place.mKey.append(1, '\\').append(valueName, 0, sep);
        place.mValue = valueName.substr(sep + 1);
    }
    return place;
}

} // namespace

bool LumoAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const void* bytes, int length)
{
    // Tested before any event is written or read, so an unset key leaves the recording untouched.
    if (mRegistryKey.empty())
        return false;
    if (PlayingValues()) {
        // Once closed during playback, the recording is no longer consulted: a write reports
        // success and a read reports no value.
        if (mClosedWhilePlaying)
            return true;
        ReadDemoValueHeader();
        return mDemoBuffer.ReadNumBits(1, false) == 1;
    }
    const RegistryPlace place = PlaceOf(mRegistryKey, valueName);
    // A store that cannot be saved is a failed write: it is reported (and recorded) as one.
    const bool written = length >= 0 &&
                         Platform::RegCreateKey(Platform::HKEY_CURRENT_USER, place.mKey) == Platform::RegResult::Ok &&
                         Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, place.mKey, place.mValue, type, bytes,
                                                 static_cast<uint32_t>(length)) == Platform::RegResult::Ok;
    // A failure is recorded too, so the caller takes the same branch on playback.
    if (RecordingValues()) {
        WriteDemoValueHeader(EVENT_REGISTRY_WRITE);
        mDemoBuffer.WriteNumBits(written ? 1 : 0, 1);
    }
    return written;
}

bool LumoAppBase::RegistryWriteString(const std::string& valueName, const std::string& value)
{
    // The terminator is not part of the stored length; RegistryReadString adds its own.
    return RegistryWrite(valueName, Platform::REG_SZ, value.data(), static_cast<int>(value.size()));
}

bool LumoAppBase::RegistryWriteInteger(const std::string& valueName, int value)
{
    uint8_t bytes[4];
    const uint32_t v = static_cast<uint32_t>(value);
    // REG_DWORD data is little-endian, so the low byte goes first: 258 is stored as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return RegistryWrite(valueName, Platform::REG_DWORD, bytes, 4);
}

bool LumoAppBase::RegistryWriteBoolean(const std::string& valueName, bool value)
{
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

// On entry length holds the capacity of bytes, with a negative one taken as zero. On success it
// holds the size read; on failure type and length are left as they were.
bool LumoAppBase::RegistryRead(uint32_t root, const std::string& valueName, uint32_t* type, void* bytes,
                               int* length)
{
    if (mRegistryKey.empty())
        return false;
    const int capacity = *length < 0 ? 0 : *length;
    if (PlayingValues()) {
        if (mClosedWhilePlaying)
            return false;
        ReadDemoValueHeader();
        if (mDemoBuffer.ReadNumBits(1, false) == 0)
            return false;
        const uint32_t recordedType = mDemoBuffer.ReadLong();
        const uint32_t recordedLength = mDemoBuffer.ReadLong();
        // The recorded length is checked against the data that remains before it is used to copy
        // or skip.
        if (!DemoBytesLeft(recordedLength))
            return false;
        // A value longer than the caller's area is a failed read; its bytes are passed over to stay in step.
        if (recordedLength > static_cast<uint32_t>(capacity)) {
            // The read position counts bits, so passing over 12 bytes moves it by 96.
            mDemoBuffer.SetReadPos(mDemoBuffer.GetReadPos() + static_cast<size_t>(recordedLength) * 8);
            return false;
        }
        mDemoBuffer.ReadBytes(bytes, recordedLength);
        *type = recordedType;
        *length = static_cast<int>(recordedLength);
        return true;
    }

    const RegistryPlace place = PlaceOf(mRegistryKey, valueName);
    uint32_t size = static_cast<uint32_t>(capacity);
    uint32_t foundType = 0;
    const bool found = Platform::RegReadValue(root, place.mKey, place.mValue, &foundType, bytes, &size) ==
                       Platform::RegResult::Ok;
    if (RecordingValues()) {
        WriteDemoValueHeader(EVENT_REGISTRY_READ);
        mDemoBuffer.WriteNumBits(found ? 1 : 0, 1);
        // Type, size and bytes follow only for a value that was found, in the order the playback
        // branch above reads them.
        if (found) {
            mDemoBuffer.WriteLong(foundType);
            mDemoBuffer.WriteLong(size);
            mDemoBuffer.WriteBytes(bytes, size);
        }
    }
    if (!found)
        return false;
    *type = foundType;
    *length = static_cast<int>(size);
    return true;
}

bool LumoAppBase::RegistryRead(const std::string& valueName, uint32_t* type, void* bytes, int* length)
{
    return RegistryRead(Platform::HKEY_CURRENT_USER, valueName, type, bytes, length);
}

bool LumoAppBase::RegistryReadString(const std::string& valueName, std::string* value)
{
    char text[STRING_CAPACITY + 1];
    uint32_t type = 0;
    int length = STRING_CAPACITY;
    if (!RegistryRead(valueName, &type, text, &length) || type != Platform::REG_SZ)
        return false;
    // The data may arrive without a terminator. The array has one element more than the capacity
    // passed, so even a full read of 1023 bytes leaves room at text[1023].
    text[length] = '\0';
    *value = text;
    return true;
}

bool LumoAppBase::RegistryReadInteger(const std::string& valueName, int* value)
{
    uint8_t bytes[4];
    uint32_t type = 0;
    int length = 4;
    // A value of another type or size counts as absent and leaves the caller's variable alone.
    if (!RegistryRead(valueName, &type, bytes, &length) || type != Platform::REG_DWORD || length != 4)
        return false;
    *value = static_cast<int>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

bool LumoAppBase::RegistryReadBoolean(const std::string& valueName, bool* value)
{
    int v = 0;
    if (!RegistryReadInteger(valueName, &v))
        return false;
    *value = v != 0;
    return true;
}

void LumoAppBase::RegistryEraseValue(const std::string& valueName)
{
    if (mRegistryKey.empty())
        return;
    const RegistryPlace place = PlaceOf(mRegistryKey, valueName);
    Platform::RegDeleteValue(Platform::HKEY_CURRENT_USER, place.mKey, place.mValue);
}

void LumoAppBase::ReadFromRegistry()
{
    // The order of these reads is part of the recording format: each one is an event.
    mRegistryWasRead = true;
    // The loaded properties may name the key, so they have to be in place before this call;
    // otherwise the current key stays.
    mRegistryKey = GetString("RegistryKey", mRegistryKey);
    if (mRegistryKey.empty())
        return;

    int value = 0;
    // Volumes are stored as whole percentages, so 85 becomes 0.85.
    if (RegistryReadInteger("MusicVolume", &value))
        mMusicVolume = value / 100.0;
    if (RegistryReadInteger("SfxVolume", &value))
        mSfxVolume = value / 100.0;
    if (RegistryReadInteger("Muted", &value))
        mMuteCount = value;
    if (RegistryReadInteger("ScreenMode", &value))
        mWindowed = value == 0;
    // The results can be ignored here, because a missing value leaves the member at its default.
    RegistryReadInteger("PreferredX", &mPreferredX);
    RegistryReadInteger("PreferredY", &mPreferredY);
    if (RegistryReadInteger("CustomCursors", &value))
        EnableCustomCursors(value != 0);
    RegistryReadBoolean("WaitForVSync", &mWaitForVSync);
    // A 1 found here means that the previous run set the mark but never reached WriteToRegistry,
    // which resets it. It must be read before the write below sets it again for this run.
    if (RegistryReadInteger("InProgress", &value))
        mLastRunClean = value == 0;

    if (!mIsScreenSaver)
        RegistryWriteInteger("InProgress", 1);
}

void LumoAppBase::WriteToRegistry()
{
    RegistryWriteInteger("MusicVolume", static_cast<int>(mMusicVolume * 100));
    RegistryWriteInteger("SfxVolume", static_cast<int>(mSfxVolume * 100));
    // Automatic mutes are subtracted so they do not carry over to the next run: a count of 2 with
    // 1 automatic saves 1, while 1 with 1 automatic saves 0.
    RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteInteger("CustomCursors", mCustomCursorsOn ? 1 : 0);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

} // namespace Lumo
