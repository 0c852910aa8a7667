// Any byte string as what the resource-cache process answers to a fetch: the first four bytes are the size
// it claims (little-endian), the rest the blob it shares. The client must keep within what is really
// shared, and a decoded-sound record that loads plays through the mixer.
#include "app/IpcCache.h"
#include "platform/MessagePort.h"
#include "platform/SharedMapping.h"
#include "support/FuzzEnv.h"
#include "support/FuzzSound.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// A stand-in cache process on a thread of its own, answering every fetch with the current input.
class Peer
{
public:
    Peer()
    {
        LumoFuzz::Environment();
        mAnnouncement = Platform::SharedMapping::Create("LumoCacheData", 16);
        mListener = Platform::MessageListener::Listen("LumoCacheMessage");
        if (mAnnouncement == nullptr || mListener == nullptr)
            __builtin_trap();
        std::thread([this] {
            for (;;)
                mListener->ServeOne([this](uint32_t word, uint32_t thread) { return Answer(word, thread); },
                                    -1);
        }).detach();
        Lumo::IpcCache::Startup();
        if (!Lumo::IpcCache::IsConnected())
            __builtin_trap();
    }

    void SetInput(const uint8_t* data, size_t size)
    {
        mClaimed = 0;
        mBlob.clear();
        if (size >= 4) {
            std::memcpy(&mClaimed, data, 4);
            mBlob.assign(data + 4, data + size);
        }
    }

private:
    int32_t Answer(uint32_t word, uint32_t thread)
    {
        if (word != Lumo::IpcCache::MESSAGE_FETCH)
            return 0;
        auto request = Platform::SharedMapping::Open("LumoCacheReq#" + std::to_string(thread));
        if (request == nullptr || request->Size() < Lumo::IpcCache::REQUEST_HEADER_SIZE)
            return 0;
        std::memcpy(request->Data() + Lumo::IpcCache::REQUEST_COUNT_OFFSET, &mClaimed, 4);
        mAnswer.reset();
        if (mBlob.empty())
            return 6; // a number whose mapping does not exist
        mAnswer = Platform::SharedMapping::Create("LumoCacheData#5", mBlob.size());
        if (mAnswer == nullptr)
            return 0;
        std::memcpy(mAnswer->Data(), mBlob.data(), mBlob.size());
        return 5;
    }

    std::unique_ptr<Platform::SharedMapping> mAnnouncement, mAnswer;
    std::unique_ptr<Platform::MessageListener> mListener;
    uint32_t mClaimed = 0;
    std::string mBlob;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Peer* peer = new Peer();
    Lumo::DSoundManager& manager = LumoFuzz::SoundManager();
    peer->SetInput(data, size);
    if (manager.LoadFromDevCache(0, "sounds/fuzz"))
        LumoFuzz::MixAndRelease(manager, 0);
    else
        manager.ReleaseSound(0);
    // The generic readers over the same blob, as the image and font records use them.
    uint32_t count = 0;
    const uint8_t* view = nullptr;
    if (Lumo::IpcCache::Fetch(count, "images/fuzz", "DDImage:ResMan", view)) {
        const uint8_t* cursor = view;
        std::string text;
        uint8_t word[4];
        while (Lumo::IpcCache::ReadString(cursor, view + count, text) &&
               Lumo::IpcCache::ReadBytes(word, cursor, view + count, sizeof(word))) {
        }
        Lumo::IpcCache::ReleaseView(view);
    }
    return 0;
}
