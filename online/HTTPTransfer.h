#pragma once
#include "platform/Socket.h"

#include <atomic>
#include <string>
#include <thread>

namespace Lumo {

// One HTTP request over plain TCP on a worker thread; the owner polls the result code.
class HTTPTransfer
{
public:
    enum Result
    {
        RESULT_DONE = 0,
        RESULT_IDLE = 1,
        RESULT_BUSY = 2,
        RESULT_NOT_FOUND = 3,
        RESULT_REFUSED = 4,
        RESULT_ABORTED = 5,
        RESULT_SOCKET_FAILURE = 6,
        RESULT_HOST_NOT_FOUND = 7,
        RESULT_CONNECT_FAILED = 8,
        RESULT_SEND_FAILED = 9
    };

    // The recording event that carries a transfer's result.
    static constexpr int RESULT_EVENT_CODE = 17;
    // Responses larger than this are refused rather than held in memory.
    static constexpr size_t MAX_RESPONSE_BYTES = 32u * 1024u * 1024u;
    // A header line longer than this is refused.
    static constexpr size_t MAX_HEADER_LINE = 64u * 1024u;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    static std::string GetAbsURL(const std::string& path, const std::string& base);

    void GetURL(const std::string& url);
    void Get(const std::string& path, const std::string& baseURL);
    void SendRequest(const std::string& hostURL, const std::string& requestText);

    void Abort();
    void Reset();
    void WaitFor();
    int GetResultCode();
    std::string GetContent();
    // Whether the body ended as the response announced it (its length reached, the last chunk seen, or a
    // body delimited by the close); a cut or reset body is still "done" but not complete.
    bool IsComplete() const { return mComplete; }

    // The identity that matches this transfer's recorded results.
    int GetId() const { return mId; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }
    const std::string& GetScheme() const { return mScheme; }

private:
    void PrepareTransfer(const std::string& url);
    void SendRequestString(const std::string& url);
    void StartTransfer();
    // Returns the result as recorded or played back: the worker may finish in the meantime, and a caller
    // told a result the recording never got would part from its replay.
    int UpdateStatus();
    static void GetThreadProcStub(HTTPTransfer* transfer);
    void GetThreadProc();
    bool WaitForSocket(bool read, bool write);
    void Fail(int code);
    void ReceiveLoop();
    void JoinWorker();

    int mId;
    Platform::TcpSocket mSocket;
    std::string mRequestText;
    std::string mBaseURL;
    std::string mRequested;
    std::string mURL;
    std::string mScheme;
    std::string mHost;
    int mPort = 80;
    std::string mPath;
    int mContentLength = 0;
    std::string mContent;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    std::atomic<bool> mComplete{false};
    std::atomic<int> mResult{RESULT_IDLE};
    int mLastRecorded = RESULT_IDLE;
    std::thread mWorker;
};

} // namespace Lumo
