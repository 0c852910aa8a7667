// Sound files into buffers: plain and cached WAV, Ogg Vorbis, Sun audio, and the decoded-sound cache.
#include "sound/DSoundManager.h"

#include "app/IpcCache.h"
#include "foundation/AutoCrit.h"
#include "foundation/PakFile.h"
#include "foundation/PathHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/AtomicSave.h"
#include "platform/FileSystem.h"
#include "platform/SoundDevice.h"
#include "sound/FModInstance.h"
#include "sound/SoundFileFormat.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Lumo {

namespace {

// Closes a pak file on every path out of a loader.
struct PakFileCloser
{
    // May be null, in which case the destructor does nothing. A loader that declares a closer must
    // not call PakClose itself, or the handle would be closed twice.
    PakHandle* mFile;
    ~PakFileCloser()
    {
        if (mFile != nullptr)
            PakClose(mFile);
    }
};

// Elements of one byte are requested, so the return value counts bytes and a short read at the end
// of the file shows up as a mismatch.
bool ReadExact(PakHandle* file, void* buffer, size_t size) { return PakRead(buffer, 1, size, file) == size; }

bool ReadU16(PakHandle* file, uint16_t& value)
{
    uint8_t b[2];
    if (!ReadExact(file, b, 2))
        return false;
    // The low byte comes first whatever the host's byte order: 0x22 0x56 gives 0x5622, which is
    // 22050.
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ReadU32(PakHandle* file, uint32_t& value)
{
    uint8_t b[4];
    if (!ReadExact(file, b, 4))
        return false;
    value = ReadLE32(b);
    return true;
}

// Bytes from the current position to the end of the file; sizes in headers are checked against it.
uint64_t BytesLeft(PakHandle* file)
{
    int64_t here = PakTell(file);
    // Any failure here yields 0, so a caller comparing a header's size with the result refuses the
    // data instead of believing the header.
    if (here < 0 || PakSeek(file, 0, SEEK_END) != 0)
        return 0;
    int64_t end = PakTell(file);
    // The position is put back because callers go on reading from where they were.
    PakSeek(file, here, SEEK_SET);
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}

// Tremor reads through the pak functions; its callbacks use `long` and `size_t`, ours fixed widths.
size_t OggRead(void* ptr, size_t size, size_t count, void* source)
{
    return PakRead(ptr, size, count, static_cast<PakHandle*>(source));
}

int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    if (source == nullptr)
        return -1;
    return PakSeek(static_cast<PakHandle*>(source), offset, whence);
}

int OggClose(void* source) { return PakClose(static_cast<PakHandle*>(source)); }

long OggTell(void* source) { return static_cast<long>(PakTell(static_cast<PakHandle*>(source))); }

// The cache keeps decoded sounds under the data folder; only plain relative names may be mapped there.
std::string CachePathFor(const std::string& name)
{
    // The length test runs first, which keeps the looks at name[0] and name[1] within the string.
    // Rooted names and names with a drive letter give an empty path, which LoadSound and
    // WriteCachedWAV both take to mean that this sound has no cache file.
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':')
        return "";
    // A parent step anywhere in the name could lead out of the cache folder. A name such as
    // "sounds\hit" passes and becomes "cached\sounds\hit.wav" below the data folder.
    if (name.find("..") != std::string::npos)
        return "";
    return GetAppDataFolder() + "cached\\" + name + ".wav";
}

} // namespace

// The sources are tried in a fixed order and the first success wins: the shared cache, the cached
// WAV on disk, then .wav, .mp3, .ogg and .au. The name is therefore given without an extension.
// Decoded MP3, Ogg and AU sounds are put into both caches, while a plain .wav is put into neither.
bool DSoundManager::LoadSound(unsigned int id, const std::string& fileName)
{
    if (id >= MAX_SOURCE_SOUNDS)
        return false;
    ReleaseSound(static_cast<int>(id));
    // Without a device the call still reports success, so callers carry on silently; no file is
    // read and no name is recorded.
    if (mDevice == nullptr)
        return true;
    {
        // The lock covers just the name and is let go before the loaders run, since
        // StoreInDevCache and WriteCachedWAV take the same lock themselves and decoding can be
        // slow.
        AutoCrit lock(mSlotLock);
        mSourceFileNames[id] = fileName;
    }

    if (LoadFromDevCache(id, fileName))
        return true;
    std::string cachePath = CachePathFor(fileName);
    if (!cachePath.empty()) {
        if (LoadWAV(id, cachePath, true)) {
            // The shared cache had no usable record, so it is filled from the disk copy and the
            // next load of this name can stop at the first step.
            StoreInDevCache(id, fileName);
            return true;
        }
        // No usable cache file was found, so its folder is made ready for the WriteCachedWAV calls
        // below.
        Platform::CreateFolderPath(GetFileDir(cachePath));
    }
    if (LoadWAV(id, fileName + ".wav"))
        return true;
    if (mUseFmodForMp3 && LoadMP3(id, fileName + ".mp3")) {
        StoreInDevCache(id, fileName);
        // The results of both cache writes are ignored on purpose of the flow here: the sound is
        // already in its slot, and a failed write merely means decoding again next time.
        WriteCachedWAV(cachePath, fileName + ".mp3", id);
        return true;
    }
    if (LoadOGG(id, fileName + ".ogg")) {
        StoreInDevCache(id, fileName);
        WriteCachedWAV(cachePath, fileName + ".ogg", id);
        return true;
    }
    if (LoadAU(id, fileName + ".au")) {
        StoreInDevCache(id, fileName);
        WriteCachedWAV(cachePath, fileName + ".au", id);
        return true;
    }
    // A source that failed half-way leaves no buffer behind; the name stays recorded.
    AutoCrit lock(mSlotLock);
    mSourceSounds[id].reset();
    return false;
}

// Walks the chunks in file order and returns as soon as "data" has been handled. Whatever "fmt ",
// "dep " and "xor " have to say must therefore come before it. With cacheFile set, the file must
// also carry a "dep " chunk whose recorded write time matches its source.
bool DSoundManager::LoadWAV(unsigned int id, const std::string& path, bool cacheFile)
{
    PakHandle* file = PakOpen(path, "rb");
    if (file == nullptr)
        return false;
    PakFileCloser closer{file};

    char tag[4];
    uint32_t riffLength;
    if (!ReadExact(file, tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !ReadU32(file, riffLength) ||
        !ReadExact(file, tag, 4) || std::memcmp(tag, "WAVE", 4) != 0)
        return false;

    // These values apply when no "fmt " chunk comes before the samples: one channel, 22050 frames
    // a second, 16 bits.
    Platform::PcmFormat format{1, 22050, 16};
    uint8_t key = 0;
    bool dependsOnSource = false;
    while (!PakAtEnd(file)) {
        uint32_t chunkSize;
        if (!ReadExact(file, tag, 4) || !ReadU32(file, chunkSize))
            return false;
        int64_t chunkStart = PakTell(file);
        // Measured right after the chunk header, so it is the largest size this chunk can truly
        // have.
        uint64_t left = BytesLeft(file);
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            uint16_t formatTag, channels, blockAlign, bits;
            uint32_t rate, bytesPerSecond;
            if (chunkSize < 16 || !ReadU16(file, formatTag) || !ReadU16(file, channels) || !ReadU32(file, rate) ||
                !ReadU32(file, bytesPerSecond) || !ReadU16(file, blockAlign) || !ReadU16(file, bits))
                return false;
            // Format tag 1 is plain PCM; compressed WAV data is refused because the samples are
            // copied as they are.
            if (formatTag != 1)
                return false;
            format = Platform::PcmFormat{channels, rate, bits};
            if (!format.IsValid())
                return false;
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            uint16_t nameLength;
            if (!ReadU16(file, nameLength))
                return false;
            // Longer paths are compared by their first 255 characters; the rest of the chunk is skipped.
            uint16_t kept = nameLength > 255 ? 255 : nameLength;
            std::string source(kept, '\0');
            uint32_t timeLow, timeHigh;
            if (!ReadExact(file, source.data(), kept) || !ReadU32(file, timeLow) || !ReadU32(file, timeHigh))
                return false;
            if (nameLength > 255)
                return false; // a cut path never names the recorded source: treat the entry as stale
            // Starts at zero so that the comparison has a defined value even if the call does not
            // fill it in.
            uint64_t current = 0;
            GetFileWriteTime(source, current);
            // The time was stored as two 32-bit halves, low half first: low 2 and high 1 join to
            // 0x100000002. Any difference, older or newer, makes the entry stale and LoadSound
            // goes on to the source files.
            if (current != ((static_cast<uint64_t>(timeHigh) << 32) | timeLow))
                return false;
            dependsOnSource = true;
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            if (!ReadExact(file, &key, 1))
                return false;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // A cache file that names no source can never be found stale: it is not trusted.
            if (cacheFile && !dependsOnSource)
                return false;
            // A trailing part frame is dropped rather than losing the whole sound.
            uint32_t length = chunkSize - chunkSize % format.BlockAlign();
            // Checked before the buffer is created, so a header claiming more than the file holds
            // does not cause a large allocation.
            if (length == 0 || chunkSize > left)
                return false;
            Platform::SoundBuffer* buffer = CreateSoundBuffer(id, format, length);
            if (buffer == nullptr)
                return false;
            uint8_t* bytes = buffer->Lock();
            bool complete = ReadExact(file, bytes, length);
            // The key is applied to each byte in place. It is 0 unless an "xor " chunk was met,
            // and XOR with 0 leaves plain files unchanged.
            for (uint32_t i = 0; i < length; ++i)
                bytes[i] ^= key;
            // Unlock stands first so that it runs even after a short read; the other way round,
            // the && could skip it and leave the buffer locked.
            return buffer->Unlock() && complete;
        }
        // The seek counts from the chunk's start, not from the current position, so it lands
        // correctly whether a branch above read all, part or none of the chunk. It also steps over
        // unknown chunks.
        if (chunkSize > left || PakSeek(file, chunkStart + chunkSize, SEEK_SET) != 0)
            return false;
    }
    return false;
}

// Takes the already decoded samples from the slot instead of decoding again, so the slot must have
// been filled first. The source's path and write time go into the file because LoadWAV refuses a
// cache file that names no source.
bool DSoundManager::WriteCachedWAV(const std::string& cachePath, const std::string& sourcePath, unsigned int id)
{
    if (cachePath.empty() || id >= MAX_SOURCE_SOUNDS)
        return false;
    Platform::SoundBuffer* buffer;
    uint32_t length;
    {
        AutoCrit lock(mSlotLock);
        buffer = mSourceSounds[id].get();
        length = mSourceDataSizes[id];
    }
    if (buffer == nullptr)
        return false;
    uint64_t sourceTime = 0;
    GetFileWriteTime(sourcePath, sourceTime);
    std::vector<uint8_t> bytes =
        BuildCachedWav(buffer->Format(), sourcePath, sourceTime, buffer->Lock(), length, SOUND_CACHE_KEY);
    // The samples have been copied into bytes by now, so the buffer is unlocked before the slower
    // disk write.
    bool unlocked = buffer->Unlock();
    if (!Platform::SaveFileAtomically(Platform::ToNativeSeparators(cachePath), bytes.data(), bytes.size()))
        return false;
    return unlocked;
}

namespace {
// The sum of the packed fields: length 4, channels 2, rate 4, bits 2, frame size 2 and bytes per
// second 4. StoreInDevCache and LoadFromDevCache share these offsets and must change together.
constexpr uint32_t DEV_CACHE_HEADER = 18;
}

// Publishes the slot's decoded samples under the full path of the name, which is the same key
// LoadFromDevCache asks for. It does nothing when the cache is not connected or the slot is empty.
void DSoundManager::StoreInDevCache(unsigned int id, const std::string& name)
{
    if (!IpcCache::IsConnected() || name.empty() || id >= MAX_SOURCE_SOUNDS)
        return;
    Platform::SoundBuffer* buffer;
    uint32_t length;
    {
        AutoCrit lock(mSlotLock);
        buffer = mSourceSounds[id].get();
        length = mSourceDataSizes[id];
    }
    if (buffer == nullptr)
        return;
    std::string key = GetFullPath(name);
    uint8_t* payload = IpcCache::AllocStoreBuffer(key, "Sound", DEV_CACHE_HEADER + length);
    if (payload == nullptr)
        return;
    const Platform::PcmFormat& format = buffer->Format();
    uint8_t header[DEV_CACHE_HEADER];
    uint32_t bytesPerSecond = format.mRate * format.BlockAlign();
    uint16_t align = format.BlockAlign();
    // Fields are copied one at a time to fixed offsets, so padding inside a struct cannot alter
    // the record's layout.
    std::memcpy(header, &length, 4);
    std::memcpy(header + 4, &format.mChannels, 2);
    std::memcpy(header + 6, &format.mRate, 4);
    std::memcpy(header + 10, &format.mBits, 2);
    std::memcpy(header + 12, &align, 2);
    std::memcpy(header + 14, &bytesPerSecond, 4);
    // The writes work through this second pointer, because payload must still hold the start of
    // the block for the commit and the release.
    uint8_t* cursor = payload;
    IpcCache::WriteBytes(header, cursor, DEV_CACHE_HEADER);
    IpcCache::WriteBytes(buffer->Lock(), cursor, length);
    IpcCache::CommitStore(payload);
    IpcCache::ReleaseStoreBuffer(payload);
    buffer->Unlock();
    IpcCache::StoreText(key + ".*", key, "Sound");
}

bool DSoundManager::LoadFromDevCache(unsigned int id, const std::string& name)
{
    uint32_t size = 0;
    const uint8_t* view = nullptr;
    if (!IpcCache::Fetch(size, GetFullPath(name), "Sound", view))
        return false;
    const uint8_t* cursor = view;
    const uint8_t* end = view + size;
    uint8_t header[DEV_CACHE_HEADER];
    bool ok = false;
    if (IpcCache::ReadBytes(header, cursor, end, DEV_CACHE_HEADER)) {
        uint32_t length, rate;
        uint16_t channels, bits;
        std::memcpy(&length, header, 4);
        std::memcpy(&channels, header + 4, 2);
        std::memcpy(&rate, header + 6, 4);
        // Bytes 12 to 17, the frame size and byte rate, are not read back, since both follow from
        // the three format fields.
        std::memcpy(&bits, header + 10, 2);
        Platform::PcmFormat format{channels, rate, bits};
        // Another process wrote the record: its length must fit what it sent.
        if (format.IsValid() && length > 0 && length <= static_cast<size_t>(end - cursor)) {
            Platform::SoundBuffer* buffer = CreateSoundBuffer(id, format, length);
            if (buffer != nullptr) {
                IpcCache::ReadBytes(buffer->Lock(), cursor, end, length);
                ok = buffer->Unlock();
            }
        }
    }
    // Reached by every path after a successful Fetch. An early return added above would keep the
    // view held.
    IpcCache::ReleaseView(view);
    return ok;
}

bool DSoundManager::LoadMP3(unsigned int id, const std::string& path)
{
    // The FMOD library opens and decodes the file itself; it is held only while a device exists.
    if (!mUseFmodForMp3 || mDevice == nullptr || gFMod == nullptr)
        return false;
    FSOUND_SAMPLE* sample = gFMod->FSOUND_Sample_Load(-1, path.c_str(), 0, 0);
    if (sample == nullptr)
        return false;
    unsigned mode = gFMod->FSOUND_Sample_GetMode(sample);
    int rate = 0;
    gFMod->FSOUND_Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
    Platform::PcmFormat format{static_cast<uint16_t>((mode & 0x20) ? 1 : 2), static_cast<uint32_t>(rate),
                               static_cast<uint16_t>((mode & 0x08) ? 8 : 16)};
    // Multiplied in 64 bits so that the limit is tested before narrowing: 1,000,000 frames of 4
    // bytes make 4,000,000 bytes, and a product beyond 32 bits is refused, not wrapped.
    uint64_t length = static_cast<uint64_t>(gFMod->FSOUND_Sample_GetLength(sample)) * format.BlockAlign();
    Platform::SoundBuffer* buffer = length > 0 && length <= Platform::SOUND_BUFFER_MAX_BYTES
                                        ? CreateSoundBuffer(id, format, static_cast<uint32_t>(length))
                                        : nullptr;
    if (buffer == nullptr) {
        gFMod->FSOUND_Sample_Free(sample);
        return false;
    }
    uint8_t* bytes = buffer->Lock();
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    if (gFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &ptr1, &ptr2, &len1, &len2)) {
        if (ptr1 != nullptr)
            std::memcpy(bytes, ptr1, std::min<uint64_t>(len1, length));
        gFMod->FSOUND_Sample_Unlock(sample, ptr1, ptr2, len1, len2);
    }
    buffer->Unlock();
    gFMod->FSOUND_Sample_Free(sample);
    return true;
}

bool DSoundManager::LoadOGG(unsigned int id, const std::string& path)
{
    PakHandle* file = PakOpen(path, "rb");
    if (file == nullptr)
        return false;
    OggVorbis_File vorbis;
    ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    // A failed open leaves the file with the caller, hence the PakClose here. After a successful
    // open the decoder owns it and closes it through OggClose, which is why no PakFileCloser is
    // used in this loader.
    if (ov_open_callbacks(file, &vorbis, nullptr, 0, callbacks) < 0) {
        PakClose(file);
        return false;
    }
    vorbis_info* info = ov_info(&vorbis, -1);
    ogg_int64_t samples = ov_pcm_total(&vorbis, -1);
    bool ok = false;
    if (info != nullptr && info->channels >= 1 && info->channels <= 2 && samples > 0) {
        Platform::PcmFormat format{static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16};
        uint64_t length = static_cast<uint64_t>(samples) * format.BlockAlign();
        Platform::SoundBuffer* buffer = length <= Platform::SOUND_BUFFER_MAX_BYTES
                                            ? CreateSoundBuffer(id, format, static_cast<uint32_t>(length))
                                            : nullptr;
        if (buffer != nullptr) {
            uint8_t* bytes = buffer->Lock();
            uint64_t filled = 0;
            int section = 0;
            // One ov_read call may return fewer bytes than asked for, so the loop goes on until
            // the buffer is full. Zero means the end of the stream and a negative value an error;
            // both stop it early and make the load fail below.
            while (filled < length) {
                uint64_t room = length - filled;
                long got = ov_read(&vorbis, reinterpret_cast<char*>(bytes + filled),
                                   static_cast<int>(room > 4096 ? 4096 : room), &section);
                if (got <= 0)
                    break;
                filled += static_cast<uint64_t>(got);
            }
            ok = buffer->Unlock() && filled == length;
        }
    }
    ov_clear(&vorbis); // closes the file
    return ok;
}

bool DSoundManager::LoadAU(unsigned int id, const std::string& path)
{
    PakHandle* file = PakOpen(path, "rb");
    if (file == nullptr)
        return false;
    PakFileCloser closer{file};

    uint8_t header[24];
    if (!ReadExact(file, header, sizeof(header)) || std::memcmp(header, ".snd", 4) != 0)
        return false;
    AuHeader au = ParseAuHeader(header);
    if (au.mEncoding != AU_ENCODING_MULAW && au.mEncoding != AU_ENCODING_LINEAR8)
        return false;
    if (au.mChannels < 1 || au.mChannels > 2 || PakSeek(file, au.mDataOffset, SEEK_SET) != 0)
        return false;
    // Taken after the seek to the samples, so the header's data size is compared with what really
    // follows that offset.
    uint64_t left = BytesLeft(file);
    if (au.mDataSize > left)
        return false;
    // Whole frames only: a trailing part frame is dropped.
    const uint32_t dataSize = au.mDataSize - au.mDataSize % au.mChannels;
    if (dataSize == 0)
        return false;

    // Mu-law bytes widen to 16-bit samples, so 8000 bytes in the file need a buffer of 16000; the
    // linear 8-bit encoding keeps its size.
    uint16_t bits = au.mEncoding == AU_ENCODING_MULAW ? 16 : 8;
    Platform::PcmFormat format{static_cast<uint16_t>(au.mChannels), au.mRate, bits};
    if (!format.IsValid())
        return false;
    uint64_t length = static_cast<uint64_t>(dataSize) * bits / 8;
    if (length > Platform::SOUND_BUFFER_MAX_BYTES)
        return false;
    // The file's bytes need a place of their own because the decoded form may be twice as long.
    // The size has been checked against the file by now.
    std::vector<uint8_t> data(dataSize);
    bool complete = ReadExact(file, data.data(), data.size());
    Platform::SoundBuffer* buffer = CreateSoundBuffer(id, format, static_cast<uint32_t>(length));
    if (buffer == nullptr)
        return false;
    DecodeAuSamples(au.mEncoding, data.data(), data.size(), buffer->Lock());
    return buffer->Unlock() && complete;
}

} // namespace Lumo
