#include "app/IpcCache.h"

#include "foundation/AutoCrit.h"
#include "foundation/CritSect.h"
#include "platform/MessagePort.h"
#include "platform/SharedMapping.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Lumo::IpcCache {

namespace {

// What a caller holds: bytes of our own, copied from or to the shared file. The cache process can shrink
// that file at any time, and a caller reading or writing through the mapping itself would fault.
struct View
{
    std::unique_ptr<Platform::SharedMapping> mMapping;
    std::vector<uint8_t> mBytes;
};

struct State
{
    CritSect mLock; // guards the view table and the link
    std::map<const uint8_t*, View> mViews;
    std::unique_ptr<Platform::MessagePort> mPort;
    uint32_t mServerWindow = 0;
    int mAnswerTimeoutMs = 5000;
};

State& GetState()
{
    static State state;
    return state;
}

std::string RequestName() { return "LumoCacheReq#" + std::to_string(Platform::GetCurrentThreadNumber()); }

uint32_t GetLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Paths and tags that do not fit the record are never sent.
bool Fits(const std::string& path, const std::string& tag)
{
    return path.size() < REQUEST_PATH_SIZE && tag.size() < REQUEST_TAG_SIZE;
}

bool WriteRequest(const Platform::SharedMapping& request, const std::string& path, const std::string& tag,
                  uint32_t count)
{
    uint8_t record[REQUEST_HEADER_SIZE] = {};
    std::memcpy(record, path.c_str(), path.size() + 1);
    std::memcpy(record + REQUEST_PATH_SIZE, tag.c_str(), tag.size() + 1);
    PutLE32(record + REQUEST_COUNT_OFFSET, count);
    return request.Write(0, record, sizeof(record));
}

// Hands a store buffer's bytes to its shared file; false when it is not ours or the file was shrunk.
bool FlushStore(const uint8_t* payload)
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    auto it = state.mViews.find(payload);
    return it != state.mViews.end() && it->second.mMapping != nullptr &&
           it->second.mMapping->Write(REQUEST_HEADER_SIZE, it->second.mBytes.data(), it->second.mBytes.size() - 1);
}

// Sends one request for this thread; false when there is no link (or it broke).
bool Send(uint32_t word, int32_t& answer)
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    if (state.mPort == nullptr)
        return false;
    if (!state.mPort->Send(word, Platform::GetCurrentThreadNumber(), answer, state.mAnswerTimeoutMs)) {
        // A broken or timed-out exchange ends the link; there is no reconnection.
        state.mPort.reset();
        return false;
    }
    return true;
}

const bool gStarted = (Startup(), true);

} // namespace

void Startup()
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mViews.clear();
    state.mPort.reset();
    state.mServerWindow = 0;
    std::unique_ptr<Platform::SharedMapping> announcement = Platform::SharedMapping::Open("LumoCacheData", 16);
    if (announcement == nullptr || announcement->Size() < 16)
        return;
    state.mServerWindow = GetLE32(announcement->Data() + 4);
    state.mPort = Platform::MessagePort::Connect("LumoCacheMessage");
}

void Shutdown()
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mViews.clear();
    state.mPort.reset();
}

void SetAnswerTimeout(int milliseconds)
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mAnswerTimeoutMs = milliseconds;
}

bool IsConnected()
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    return state.mPort != nullptr;
}

bool Fetch(uint32_t& byteCount, const std::string& path, const std::string& tag, const uint8_t*& view)
{
    view = nullptr;
    if (!IsConnected() || !Fits(path, tag))
        return false;
    std::unique_ptr<Platform::SharedMapping> request =
        Platform::SharedMapping::Create(RequestName(), REQUEST_HEADER_SIZE);
    if (request == nullptr || !WriteRequest(*request, path, tag, 0))
        return false;
    int32_t answer = 0;
    if (!Send(MESSAGE_FETCH, answer) || answer == 0)
        return false;
    uint8_t count[4];
    if (!request->Read(REQUEST_COUNT_OFFSET, count, sizeof(count)))
        return false;
    byteCount = GetLE32(count);
    // Copied into our memory: a size no cached resource reaches is refused before anything is made.
    constexpr uint32_t MAX_BLOB_BYTES = 256u << 20;
    if (byteCount == 0 || byteCount > MAX_BLOB_BYTES)
        return false;
    // The count comes from another process: a shared file shorter than it says is refused, and what it
    // holds is copied out before anyone reads it.
    std::unique_ptr<Platform::SharedMapping> blob =
        Platform::SharedMapping::Open("LumoCacheData#" + std::to_string(answer), byteCount);
    View copy;
    copy.mBytes.resize(byteCount);
    if (blob == nullptr || !blob->Read(0, copy.mBytes.data(), byteCount))
        return false;
    view = copy.mBytes.data();
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mViews[view] = std::move(copy);
    return true;
}

void ReleaseView(const uint8_t* view)
{
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mViews.erase(view);
}

uint8_t* AllocStoreBuffer(const std::string& path, const std::string& tag, uint32_t size)
{
    if (!IsConnected() || !Fits(path, tag))
        return nullptr;
    std::unique_ptr<Platform::SharedMapping> request =
        Platform::SharedMapping::Create(RequestName(), REQUEST_HEADER_SIZE + size);
    if (request == nullptr || !WriteRequest(*request, path, tag, size))
        return nullptr;
    View buffer;
    buffer.mMapping = std::move(request);
    buffer.mBytes.resize(size + 1); // one past the payload, so even an empty one has an address
    uint8_t* payload = buffer.mBytes.data();
    State& state = GetState();
    AutoCrit lock(state.mLock);
    state.mViews[payload] = std::move(buffer);
    return payload;
}

bool CommitStore(uint8_t* payload)
{
    State& state = GetState();
    if (!FlushStore(payload))
        return false;
    int32_t answer = 0;
    if (!Send(MESSAGE_STORE, answer) || answer == -1) {
        // A refusing (or vanished) cache stays out of the way for the rest of the run.
        AutoCrit lock(state.mLock);
        state.mPort.reset();
        return false;
    }
    return true;
}

void ReleaseStoreBuffer(uint8_t* payload) { ReleaseView(payload); }

void StoreText(const std::string& text, const std::string& path, const std::string& tag)
{
    uint8_t* payload = AllocStoreBuffer(path, tag, static_cast<uint32_t>(text.size() + 1));
    if (payload == nullptr)
        return;
    std::memcpy(payload, text.c_str(), text.size() + 1);
    int32_t answer;
    if (FlushStore(payload))
        Send(MESSAGE_STORE_TEXT, answer);
    ReleaseStoreBuffer(payload);
}

void WriteBytes(const void* source, uint8_t*& cursor, size_t count)
{
    std::memcpy(cursor, source, count);
    cursor += count;
}

void WriteString(uint8_t*& cursor, const std::string& text)
{
    uint8_t length[4];
    PutLE32(length, static_cast<uint32_t>(text.size()));
    WriteBytes(length, cursor, 4);
    WriteBytes(text.data(), cursor, text.size());
}

bool ReadBytes(void* destination, const uint8_t*& cursor, const uint8_t* end, size_t count)
{
    if (cursor > end || static_cast<size_t>(end - cursor) < count)
        return false;
    std::memcpy(destination, cursor, count);
    cursor += count;
    return true;
}

bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string& text)
{
    uint8_t length[4];
    if (!ReadBytes(length, cursor, end, 4))
        return false;
    uint32_t size = GetLE32(length);
    if (static_cast<size_t>(end - cursor) < size)
        return false;
    text.assign(reinterpret_cast<const char*>(cursor), size);
    cursor += size;
    return true;
}

} // namespace Lumo::IpcCache
