#pragma once
// A stand-in for the development resource-cache process, serving one client connection on its own thread.
#include "app/IpcCache.h"
#include "platform/MessagePort.h"
#include "platform/SharedMapping.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace LumoTest {

using namespace Lumo;

// Answers fetches from a table and records what is stored.
class FakeCacheServer
{
public:
    FakeCacheServer()
    {
        mAnnouncement = Platform::SharedMapping::Create("LumoCacheData", 16);
        mAnnouncement->Data()[4] = 77;
        mListener = Platform::MessageListener::Listen("LumoCacheMessage");
        mThread = std::thread([this] { mListener->ServeOne([this](uint32_t w, uint32_t p) { return Answer(w, p); }); });
    }
    ~FakeCacheServer() { Join(); }
    // Waits for the client to hang up; the tables may be read afterwards.
    void Join()
    {
        if (mThread.joinable())
            mThread.join();
    }

    std::map<std::string, std::string> mBlobs;   // path -> blob
    std::map<std::string, std::string> mStored;  // path|tag -> payload
    std::map<std::string, std::string> mTexts;

private:
    int32_t Answer(uint32_t word, uint32_t thread)
    {
        auto request = Platform::SharedMapping::Open("LumoCacheReq#" + std::to_string(thread));
        if (request == nullptr)
            return 0;
        uint8_t* r = request->Data();
        std::string path(reinterpret_cast<char*>(r));
        std::string tag(reinterpret_cast<char*>(r + IpcCache::REQUEST_PATH_SIZE));
        uint32_t count;
        std::memcpy(&count, r + IpcCache::REQUEST_COUNT_OFFSET, 4);
        if (word == IpcCache::MESSAGE_FETCH) {
            if (path == "ghost") {
                uint32_t n = 9;
                std::memcpy(r + IpcCache::REQUEST_COUNT_OFFSET, &n, 4);
                return 6; // no such answer mapping
            }
            auto blob = mBlobs.find(path);
            if (blob == mBlobs.end())
                return 0;
            mAnswer.reset(); // the name is free again for the next answer
            mAnswer = Platform::SharedMapping::Create("LumoCacheData#5", blob->second.size());
            std::memcpy(mAnswer->Data(), blob->second.data(), blob->second.size());
            uint32_t n = static_cast<uint32_t>(blob->second.size());
            std::memcpy(r + IpcCache::REQUEST_COUNT_OFFSET, &n, 4);
            return 5;
        }
        std::string payload(reinterpret_cast<char*>(r + IpcCache::REQUEST_HEADER_SIZE), count);
        if (word == IpcCache::MESSAGE_STORE_TEXT) {
            mTexts[path + "|" + tag] = payload;
            return 0;
        }
        if (path == "refuse")
            return -1;
        mStored[path + "|" + tag] = payload;
        return 1;
    }

    std::unique_ptr<Platform::SharedMapping> mAnnouncement, mAnswer;
    std::unique_ptr<Platform::MessageListener> mListener;
    std::thread mThread;
};

} // namespace LumoTest
