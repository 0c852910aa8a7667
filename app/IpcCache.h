#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Lumo {

// Client of the optional development resource-cache process, which keeps decoded images, fonts and sounds
// across runs. Without the process every call reports that nothing is cached.
namespace IpcCache {

// Connects when the cache process has announced itself; runs once before main and may be run again.
void Startup();
void Shutdown();
bool IsConnected();
// How long a request waits for its answer before the link is dropped (5 seconds; tests shorten it).
void SetAnswerTimeout(int milliseconds);

// The blob stored for (path, tag), used in place until ReleaseView; byteCount is set whenever the cache
// answered, even when the blob could not be opened.
bool Fetch(uint32_t& byteCount, const std::string& path, const std::string& tag, const uint8_t*& view);
void ReleaseView(const uint8_t* view);

// A buffer to fill with a payload for (path, tag); null when not connected or the request does not fit.
uint8_t* AllocStoreBuffer(const std::string& path, const std::string& tag, uint32_t size);
bool CommitStore(uint8_t* payload);
void ReleaseStoreBuffer(uint8_t* payload);
// Sends text (one file-name pattern per line) as the dependencies of (path, tag).
void StoreText(const std::string& text, const std::string& path, const std::string& tag);

// Cursor helpers over payloads and blobs; integers in little-endian order. Readers are bounded by end, since
// a blob comes from another process: they fail instead of reading past it.
void WriteBytes(const void* source, uint8_t*& cursor, size_t count);
void WriteString(uint8_t*& cursor, const std::string& text);
bool ReadBytes(void* destination, const uint8_t*& cursor, const uint8_t* end, size_t count);
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string& text);

// The request record's layout.
constexpr size_t REQUEST_PATH_SIZE = 256;
constexpr size_t REQUEST_TAG_SIZE = 512;
constexpr size_t REQUEST_COUNT_OFFSET = 768;
constexpr size_t REQUEST_HEADER_SIZE = 772;
constexpr uint32_t MESSAGE_FETCH = 0;
constexpr uint32_t MESSAGE_STORE = 1;
constexpr uint32_t MESSAGE_STORE_TEXT = 2;

} // namespace IpcCache
} // namespace Lumo
