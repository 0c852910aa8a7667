/*
 * Runs one HTTP request at a time on a worker thread and lets its owner poll for the outcome. A
 * request is split into host, port and path, marked busy and given to the worker, which connects,
 * sends, parses the reply and sets the final result before it clears the busy flag. The owner's
 * calls go through UpdateStatus, which also records result changes or, in playback, takes them
 * from the recording with no worker at all. Stopping is cooperative: Abort and Fail set mStop, and
 * the worker checks it between steps.
 */
#include "online/HTTPTransfer.h"

#include "foundation/Buffer.h"
#include "foundation/NumberHelpers.h"
#include "foundation/StringHelpers.h"
#include "online/HTTPResultRecorder.h"
#include "platform/Clock.h"
#include "platform/Crash.h"

#include <algorithm>
#include <climits>
#include <system_error>

namespace Lumo {

namespace {

// Construction, reset and preparation take ids in the same order in a recorded and a replayed run.
std::atomic<int> gNextTransferId{1};

// A request uses two ids, one in Reset and one in PrepareTransfer: the first transfer is built
// with id 1 and sends its first request as id 3. Taking more or fewer ids on any path would stop
// existing recordings from matching.
int TakeTransferId()
{
    return gNextTransferId.fetch_add(1);
}

// Bounds how long a worker waiting on a socket takes to notice mStop.
const int SOCKET_POLL_MS = 100;
const size_t RECEIVE_CHUNK = 256;

// Leading decimal digits; saturates instead of overflowing, 0 when there are none.
long long LeadingDecimal(const std::string& text, size_t from)
{
    long long value = 0;
    for (size_t i = from; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        // Before this step value is at most INT_MAX, so the product fits a long long. "9999999999"
        // passes the limit at its tenth digit and returns INT_MAX + 1, which callers can still
        // tell is too large.
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return static_cast<long long>(INT_MAX) + 1;
    }
    return value;
}

// A chunk size line: hexadecimal digits only, as "0x" + text would parse; false on anything else
// or on a size beyond an int.
bool ParseChunkSize(const std::string& text, int& out)
{
    out = 0;
    if (text.empty())
        return false;
    long long value = 0;
    for (char c : text) {
        int digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        // "1F4" goes 1, 31, 500. Checking the limit after each digit keeps the sum from
        // overflowing; "7FFFFFFF" is the largest size accepted.
        value = value * 16 + digit;
        if (value > INT_MAX)
            return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

HTTPTransfer::HTTPTransfer() : mId(TakeTransferId()) {}

HTTPTransfer::~HTTPTransfer()
{
    // Destroying a joinable std::thread ends the program, so the worker is told to stop and then
    // joined. The join can last as long as the step in progress, such as a host lookup.
    Abort();
    JoinWorker();
}

std::string HTTPTransfer::GetAbsURL(const std::string& path, const std::string& base)
{
    if (path.compare(0, 7, "http://") == 0)
        return path;
    if (!path.empty() && path[0] == '/') {
        size_t slash = base.size() > 7 ? base.find('/', 7) : std::string::npos;
        if (slash == std::string::npos)
            return base + path;
        return base.substr(0, slash) + path;
    }
    size_t last = base.rfind('/');
    if (last != std::string::npos && last >= 7)
        return base.substr(0, last + 1) + path;
    return base + "/" + path;
}

void HTTPTransfer::GetURL(const std::string& url)
{
    mBaseURL.clear();
    mRequested = url;
    SendRequestString(url);
}

void HTTPTransfer::Get(const std::string& path, const std::string& baseURL)
{
    mBaseURL = baseURL;
    mRequested = path;
    SendRequestString(GetAbsURL(path, baseURL));
}

void HTTPTransfer::SendRequest(const std::string& hostURL, const std::string& requestText)
{
    mBaseURL.clear();
    mRequested.clear();
    PrepareTransfer(hostURL);
    // Set only after PrepareTransfer, whose Reset clears the request text. The text goes out as
    // given; the URL supplies only the host and port to connect to.
    mRequestText = requestText;
    StartTransfer();
}

void HTTPTransfer::Abort()
{
    // mAborted is set before mStop, so a worker that stops because of this call also sees the
    // abort and reports RESULT_ABORTED.
    mAborted = true;
    mStop = true;
}

void HTTPTransfer::JoinWorker()
{
    if (mWorker.joinable())
        mWorker.join();
}

void HTTPTransfer::Reset()
{
    // A plain join: a wait that polled would record the abort's result, which a replayed run, having no
    // worker to wait for, never reads back.
    if (mThreadRunning)
        Abort();
    JoinWorker();
    // The worker has ended by now, so the fields it writes can be cleared without racing it.
    mId = TakeTransferId();
    mResult = RESULT_IDLE;
    mLastRecorded = RESULT_IDLE;
    mStop = false;
    mAborted = false;
    mComplete = false;
    mContent.clear();
    mURL.clear();
    mRequestText.clear();
    mPath.clear();
    // A played-back transfer has no worker to clear busy; left set, the next wait would never end.
    mBusy = false;
}

void HTTPTransfer::WaitFor()
{
    while (mBusy) {
        // Polling does more than pass the time: in playback this call is what reads the finished
        // result and clears mBusy.
        UpdateStatus();
        Platform::SleepMs(20);
    }
}

int HTTPTransfer::GetResultCode()
{
    return UpdateStatus();
}

std::string HTTPTransfer::GetContent()
{
    // While the transfer is busy the worker may still be appending to mContent, so the text is not
    // touched.
    if (mResult == RESULT_BUSY)
        return std::string();
    UpdateStatus();
    if (mResult == RESULT_BUSY)
        return std::string();
    return mContent;
}

void HTTPTransfer::PrepareTransfer(const std::string& url)
{
    Reset();
    mId = TakeTransferId();
    mURL = url;
    mStop = false;
    mAborted = false;
    mResult = RESULT_BUSY;
    mComplete = false;
    mContent.clear();
    mContentLength = 0;
    mPort = 80;
    mScheme.clear();

    size_t hostStart = 0;
    size_t slashes = mURL.find("//");
    if (slashes != std::string::npos) {
        if (slashes >= 1)
            mScheme = mURL.substr(0, slashes - 1);
        hostStart = slashes + 2;
    }
    size_t pathStart = mURL.find('/', hostStart);
    if (pathStart != std::string::npos) {
        mHost = mURL.substr(hostStart, pathStart - hostStart);
        mPath = mURL.substr(pathStart);
    } else {
        mHost = mURL.substr(hostStart);
        mPath.assign(1, '/'); // not a literal assignment: GCC 12 warns falsely (-Wrestrict) in Release
    }
    size_t colon = mHost.find(':');
    if (colon != std::string::npos) {
        // Out-of-range ports are refused at connect time.
        long long port = LeadingDecimal(mHost, colon + 1);
        // "h:99999" yields port 0, and so does a colon with no digits after it.
        mPort = port > 65535 ? 0 : static_cast<int>(port);
        mHost.erase(colon);
    }
}

void HTTPTransfer::SendRequestString(const std::string& url)
{
    PrepareTransfer(url);
    // HTTP/1.0 with "Connection: close" asks the server to close when it is done, which
    // ReceiveLoop relies on to end a body of unannounced length.
    mRequestText = "GET " + mPath + " HTTP/1.0\r\n";
    mRequestText += "User-Agent: Mozilla/4.0 (compatible; halvane)\r\n";
    mRequestText += "Host: " + mHost + "\r\n";
    mRequestText += "Connection: close\r\n";
    mRequestText += "\r\n";
    StartTransfer();
}

void HTTPTransfer::StartTransfer()
{
    mBusy = true;
    HTTPResultRecorder* recorder = GetHTTPResultRecorder();
    // In playback no worker starts and nothing reaches the network; mBusy stays set until
    // UpdateStatus reads a finished result.
    if (recorder != nullptr && recorder->IsPlaying())
        return;
    // The busy state is recorded before the worker can finish, so every recorded transfer shows it.
    UpdateStatus();
    JoinWorker();
    // Set before the thread exists: a fast worker could clear it first, and setting it afterwards
    // would leave it true for good.
    mThreadRunning = true;
    try {
        mWorker = std::thread(&HTTPTransfer::GetThreadProcStub, this);
    } catch (const std::system_error&) {
        // No worker exists to clear the flags when the thread cannot be created, so it is done
        // here; otherwise WaitFor would never return.
        mThreadRunning = false;
        Fail(RESULT_SOCKET_FAILURE);
        mBusy = false;
    }
}

// The latest code wins, so a later call replaces an earlier one. Setting mStop makes the worker
// skip its remaining steps.
void HTTPTransfer::Fail(int code)
{
    mResult = code;
    mStop = true;
}

bool HTTPTransfer::WaitForSocket(bool read, bool write)
{
    // True means either ready or stopped, so callers test mStop again before they use the socket.
    // False means the wait itself failed and the result is already set.
    while (!mStop) {
        Platform::SocketWait wait =
            read ? mSocket.WaitReadable(SOCKET_POLL_MS) : mSocket.WaitWritable(SOCKET_POLL_MS);
        (void)write;
        if (wait == Platform::SocketWait::Failed) {
            Fail(RESULT_SOCKET_FAILURE);
            return false;
        }
        if (wait == Platform::SocketWait::Ready)
            return true;
    }
    return true;
}

void HTTPTransfer::GetThreadProcStub(HTTPTransfer* transfer)
{
    Platform::PrepareThreadForCrashes();
    transfer->GetThreadProc();
}

// Each step runs only while mStop is clear, so after the first failure control falls through to
// the closing and the flag changes at the end.
void HTTPTransfer::GetThreadProc()
{
    if (!mSocket.Create())
        Fail(RESULT_SOCKET_FAILURE);

    Platform::IPv4Address address;
    if (!mStop && !Platform::ResolveHostIPv4(mHost, address))
        Fail(RESULT_HOST_NOT_FOUND);

    if (!mStop) {
        if (mSocket.StartConnect(address, mPort) == Platform::ConnectStart::Failed)
            Fail(RESULT_CONNECT_FAILED);
        if (!WaitForSocket(false, true))
            Fail(RESULT_CONNECT_FAILED);
        // A refused connection also wakes the write wait; its pending error tells it apart.
        else if (!mStop && mSocket.WaitConnected(0) != Platform::SocketWait::Ready)
            Fail(RESULT_CONNECT_FAILED);
    }

    while (!mRequestText.empty() && !mStop) {
        if (!WaitForSocket(false, true) || mStop)
            break;
        // Send may take only part of the text; what was taken is removed and the loop waits to
        // send the rest.
        long sent = mSocket.Send(mRequestText.data(), mRequestText.size());
        if (sent <= 0) {
            Fail(RESULT_SEND_FAILED);
            break;
        }
        mRequestText.erase(0, static_cast<size_t>(sent));
    }

    if (!mStop)
        ReceiveLoop();

    mSocket.Close();
    // An abort overrides whatever code the steps left. A result still busy means no step failed,
    // so it becomes done, even when the body was cut short; mComplete tells those apart.
    if (mAborted)
        Fail(RESULT_ABORTED);
    else if (mResult == RESULT_BUSY)
        mResult = RESULT_DONE;
    mThreadRunning = false;
    // Cleared last, because WaitFor returns as soon as it sees this and the result must be final
    // by then.
    mBusy = false;
}

void HTTPTransfer::ReceiveLoop()
{
    // Only bytes not yet parsed are kept; pos may run past the end by a chunk's trailing CR LF
    // that has not arrived yet.
    std::string pending;
    size_t pos = 0;
    bool inHeader = true;
    bool chunked = false;
    bool chunkOpen = false;
    // Counts down from Content-Length or the chunk size. Chunked coding takes precedence; with
    // neither, bodyLeft stays 0 and the body runs until the server closes.
    int chunkLeft = 0;
    int bodyLeft = 0;

    auto available = [&]() { return pos < pending.size() ? pending.size() - pos : 0; };
    auto appendBody = [&](size_t count) {
        // Tested before the append, so mContent never grows past the limit, however the body is
        // delimited.
        if (mContent.size() + count > MAX_RESPONSE_BYTES) {
            Fail(RESULT_REFUSED);
            return false;
        }
        mContent.append(pending, pos, count);
        pos += count;
        return true;
    };
    // A line up to CR LF from pos; false while it has not arrived (or when it grows too long).
    auto takeLine = [&](std::string& line) {
        size_t end = pos < pending.size() ? pending.find("\r\n", pos) : std::string::npos;
        if (end == std::string::npos) {
            if (available() > MAX_HEADER_LINE)
                Fail(RESULT_REFUSED);
            return false;
        }
        line = pending.substr(pos, end - pos);
        pos = end + 2;
        return true;
    };

    while (!mStop) {
        size_t start = pos;
        bool ended = false;
        std::string line;
        if (inHeader) {
            if (takeLine(line)) {
                if (line.compare(0, 7, "HTTP/1.") == 0) {
                    // In "HTTP/1.1 404 Not Found" the code starts at index 9. A shorter line gives
                    // an empty code and is refused.
                    std::string code = line.size() > 9 ? line.substr(9, 3) : std::string();
                    if (code == "404")
                        Fail(RESULT_NOT_FOUND);
                    else if (code != "200")
                        Fail(RESULT_REFUSED);
                } else if (StartsWith(line, "Transfer-Encoding: ")) {
                    if (line.substr(19) != "identity")
                        chunked = true;
                } else if (StartsWith(line, "Content-Length: ")) {
                    long long length = LeadingDecimal(line, 16);
                    if (length > static_cast<long long>(MAX_RESPONSE_BYTES))
                        Fail(RESULT_REFUSED);
                    else
                        bodyLeft = mContentLength = static_cast<int>(length);
                } else if (line.empty()) {
                    inHeader = false;
                }
            }
        } else if (chunked) {
            if (!chunkOpen) {
                if (takeLine(line)) {
                    // A size of 0 is the last chunk and completes the body. An unreadable size
                    // also ends the loop but leaves mComplete false.
                    bool parsed = ParseChunkSize(Trim(line), chunkLeft);
                    if (!parsed || chunkLeft == 0) {
                        ended = true;
                        mComplete = parsed;
                    } else
                        chunkOpen = true;
                }
            } else {
                // A chunk may arrive in pieces: only the bytes at hand are taken, and chunkLeft
                // carries the rest into later rounds.
                size_t take = std::min(static_cast<size_t>(chunkLeft), available());
                if (take > 0) {
                    if (!appendBody(take))
                        break;
                    chunkLeft -= static_cast<int>(take);
                }
                if (chunkLeft == 0) {
                    chunkOpen = false;
                    // Skips the CR LF behind the chunk. If "hello" is buffered without it, pos
                    // becomes 7 with 5 bytes held; the trim below leaves pos at 2, so the next two
                    // bytes to arrive are skipped.
                    pos += 2;
                }
            }
        } else if (bodyLeft > 0) {
            size_t take = std::min(static_cast<size_t>(bodyLeft), available());
            if (take > 0) {
                if (!appendBody(take))
                    break;
                bodyLeft -= static_cast<int>(take);
                ended = bodyLeft == 0;
                mComplete = ended;
            }
        } else if (available() > 0) {
            if (!appendBody(available()))
                break;
        }
        if (ended || mStop)
            break;

        // One read can hold several lines or chunks, so parsing goes on while it advances. Waiting
        // on the socket earlier could stall on data that is already here.
        bool progressed = pos != start;
        size_t used = std::min(pos, pending.size());
        pending.erase(0, used);
        pos -= used;
        if (progressed)
            continue;

        if (!WaitForSocket(true, false) || mStop)
            break;
        char bytes[RECEIVE_CHUNK];
        long got = mSocket.Receive(bytes, sizeof(bytes));
        if (got == 0 && !inHeader && !chunked && bodyLeft == 0)
            mComplete = true; // delimited by the close
        // A close or a receive error ends the loop without a failure code, so GetThreadProc
        // reports done.
        if (got <= 0)
            break;
        pending.append(bytes, static_cast<size_t>(got));
    }
}

int HTTPTransfer::UpdateStatus()
{
    HTTPResultRecorder* recorder = GetHTTPResultRecorder();
    if (recorder == nullptr)
        return mResult;
    if (recorder->IsPlaying()) {
        Buffer* events = recorder->ReadResultEvent(RESULT_EVENT_CODE);
        if (events == nullptr)
            return mResult;
        // The pending event may belong to another transfer. Its position is restored and it is not
        // consumed, so the transfer with that id can still read it.
        size_t eventStart = events->GetReadPos();
        int id = static_cast<int>(events->ReadLong());
        if (id != mId) {
            events->SetReadPos(eventStart);
            return mResult;
        }
        int result = events->ReadByte();
        // A damaged recording must not invent a code callers do not know.
        if (result > RESULT_SEND_FAILED)
            result = RESULT_REFUSED;
        // The body's length must fit in what the recording still holds.
        const bool wide = recorder->HoldsWideResults();
        uint32_t length = wide ? events->ReadLong() : events->ReadShort();
        // Size mark and read position count bits, hence the division by 8 before comparing with a
        // byte length.
        size_t bitsLeft =
            events->GetSizeMark() > events->GetReadPos() ? events->GetSizeMark() - events->GetReadPos() : 0;
        if (length > bitsLeft / 8 || length > MAX_RESPONSE_BYTES) {
            result = RESULT_REFUSED;
            mContent.clear();
        } else {
            mContent.resize(length);
            if (length > 0)
                events->ReadBytes(mContent.data(), length);
        }
        // The flag is recorded after every result, busy ones too: it is always read, or the stream slips.
        // A narrow recording has none: its finished transfers were whole.
        const bool complete = wide ? events->ReadByte() != 0 : true;
        mComplete = result == RESULT_DONE && complete;
        mResult = result;
        mLastRecorded = result;
        recorder->ConsumeResultEvent();
        // With a live worker mBusy is the worker's to clear; in playback nobody else would do it.
        if (result != RESULT_BUSY && !mThreadRunning)
            mBusy = false;
        return result;
    }
    // Read once, so the code recorded and the code returned are the same even if the worker
    // finishes in between.
    const int result = mResult;
    // Only changes are written, so polling a busy transfer many times adds a single event.
    if (recorder->IsRecording() && result != mLastRecorded) {
        Buffer& events = recorder->WriteResultEvent(RESULT_EVENT_CODE);
        events.WriteLong(static_cast<uint32_t>(mId));
        events.WriteByte(static_cast<uint8_t>(result));
        // A 32-bit length: bodies of any size the transfer accepts replay whole.
        const std::string& body = result == RESULT_BUSY ? std::string() : mContent;
        events.WriteLong(static_cast<uint32_t>(body.size()));
        events.WriteBytes(body.data(), body.size());
        events.WriteByte(mComplete ? 1 : 0);
        mLastRecorded = result;
    }
    return result;
}

} // namespace Lumo
