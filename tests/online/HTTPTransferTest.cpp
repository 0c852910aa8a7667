/*
 * Checks an HTTP transfer against scripted replies from a loopback server and against results kept
 * in a bit-packed event buffer. A typical test starts a transfer, polls its result code until it
 * is no longer busy, then compares the code and the body. The recording and playback tests install
 * a fake recorder first; the transfer then writes its results into the recorder's buffer or takes
 * them from it instead of connecting. Events are matched to transfers by id, so the playback tests
 * start their transfers before adding events.
 */
#include "online/HTTPTransfer.h"

#include "common/LoopbackServer.h"
#include "foundation/Buffer.h"
#include "online/HTTPResultRecorder.h"

#include <chrono>
#include <gtest/gtest.h>

#include <future>
#include <memory>

using Lumo::Buffer;
using Lumo::HTTPTransfer;
using LumoTest::LoopbackServer;

namespace {

// Stands in for the application's input recorder: event headers without timing counts.
class FakeRecorder : public Lumo::HTTPResultRecorder
{
public:
    bool mRecording = false;
    bool mPlaying = false;
    // While this is false, ReadResultEvent returns null before it touches the buffer, so a playing
    // transfer finds no result and stays busy.
    bool mDue = true;
    Buffer mEvents;
    int mWritten = 0;

    // Tells playback which payload layout to expect: true fits AddEvent, false fits
    // AddNarrowEvent. The flag and the events added must agree, or the reader loses its place in
    // the buffer.
    bool mWide = true;

    bool IsRecording() override { return mRecording; }
    bool IsPlaying() override { return mPlaying; }
    bool HoldsWideResults() override { return mWide; }

    // Writes a 6-bit header, a 0 bit for the long form and then the code in 5 bits, so codes must
    // lie in 0 to 31. The returned buffer stands right behind the header, and the caller must
    // append the whole payload there.
    Buffer& WriteResultEvent(int code) override
    {
        mEvents.WriteNumBits(0, 1);
        mEvents.WriteNumBits(static_cast<uint32_t>(code), 5);
        mWritten++;
        return mEvents;
    }

    // Looks at the pending event without giving it up. The header is read once and kept in mShort
    // and mCode, so asking again, or asking for another code, does not move the buffer. On a match
    // the caller gets the buffer at the payload, must read all of it and then call
    // ConsumeResultEvent.
    Buffer* ReadResultEvent(int code) override
    {
        if (!mDue)
            return nullptr;
        if (!mHeaderRead) {
            if (mEvents.AtEnd())
                return nullptr;
            // A first bit of 1 marks the short form, whose code takes one bit instead of five. A
            // short event is never returned, even if its code equals the one asked for.
            mShort = mEvents.ReadNumBits(1, false) != 0;
            mCode = mEvents.ReadNumBits(mShort ? 1 : 5, false);
            mHeaderRead = true;
        }
        return !mShort && mCode == code ? &mEvents : nullptr;
    }

    // Drops only the remembered header and skips no payload. The next header is read from wherever
    // the buffer then stands, so a half-read payload would be taken for a header.
    void ConsumeResultEvent() override { mHeaderRead = false; }

    // Builds a wide event: header, id, result byte, 32-bit length, body, completeness byte. For
    // "second body" the length written is 11. The last byte is a fixed 1, so events added this way
    // say their body is complete, whatever the result.
    void AddEvent(int id, int result, const std::string& content)
    {
        Buffer& b = WriteResultEvent(HTTPTransfer::RESULT_EVENT_CODE);
        b.WriteLong(static_cast<uint32_t>(id));
        b.WriteByte(static_cast<uint8_t>(result));
        b.WriteLong(static_cast<uint32_t>(content.size()));
        b.WriteBytes(content.data(), content.size());
        b.WriteByte(1);
    }

    // As an older recording holds it: the body as a 16-bit-length string, no completeness byte.
    void AddNarrowEvent(int id, int result, const std::string& content)
    {
        Buffer& b = WriteResultEvent(HTTPTransfer::RESULT_EVENT_CODE);
        b.WriteLong(static_cast<uint32_t>(id));
        b.WriteByte(static_cast<uint8_t>(result));
        b.WriteString(content);
    }

private:
    // Set from the moment a header is read until its event is consumed; mShort and mCode mean
    // something only during that time.
    bool mHeaderRead = false;
    bool mShort = false;
    int mCode = 0;
};

// Keeps the recorder installed for one scope. Declare it after the recorder: locals are destroyed
// in reverse order, so the pointer is cleared while the recorder still exists, and later tests run
// without one.
class RecorderInstall
{
public:
    explicit RecorderInstall(FakeRecorder& recorder) { Lumo::SetHTTPResultRecorder(&recorder); }
    ~RecorderInstall() { Lumo::SetHTTPResultRecorder(nullptr); }
};

// Polls as an owner would, bounded so a stuck worker fails the test instead of hanging it.
int PollUntilDone(HTTPTransfer& transfer)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int result;
    // The result is fetched before the clock is looked at, so there is at least one poll and
    // result is set. After ten seconds the function returns RESULT_BUSY, which then fails the
    // caller's comparison.
    while ((result = transfer.GetResultCode()) == HTTPTransfer::RESULT_BUSY &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    return result;
}

// The path is appended as it stands and must bring its own slash. An empty path gives a URL that
// ends after the port, which the reuse test needs to see "/" requested.
std::string LocalURL(int port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace

TEST(HTTPTransferTest, AbsoluteURLs)
{
    struct Case
    {
        const char* mName;
        const char* mPath;
        const char* mBase;
        const char* mExpected;
    };
    const Case cases[] = {
        {"absolute path taken unchanged", "http://other/x", "http://host/a/b", "http://other/x"},
        {"relative replaces last part", "c.txt", "http://host/a/b.txt", "http://host/a/c.txt"},
        {"rooted replaces whole path", "/c.txt", "http://host/a/b.txt", "http://host/c.txt"},
        {"base without path, relative", "c.txt", "http://host", "http://host/c.txt"},
        {"base without path, rooted", "/c.txt", "http://host", "http://host/c.txt"},
        {"slash before index 7 ignored", "c.txt", "ab/cd", "ab/cd/c.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTTPTransfer::GetAbsURL(c.mPath, c.mBase), c.mExpected) << c.mName;
}

TEST(HTTPTransferTest, URLPartsAreTakenApart)
{
    // Played back, a transfer makes no connection, so the parts can be looked at alone.
    FakeRecorder recorder;
    recorder.mPlaying = true;
    // With no event due, each transfer stays at RESULT_BUSY, which the last check in the loop
    // confirms.
    recorder.mDue = false;
    RecorderInstall install(recorder);
    struct Case
    {
        const char* mURL;
        const char* mScheme;
        const char* mHost;
        int mPort;
        const char* mPath;
    };
    // A URL without a port gets 80, even with the ftp scheme. A port that is empty or too large
    // for an int, such as 99999999999, becomes 0 and is not wrapped to some other number.
    const Case cases[] = {
        {"http://example.com:8080/a/b", "http", "example.com", 8080, "/a/b"},
        {"http://example.com", "http", "example.com", 80, "/"},
        {"ftp://files.example/x", "ftp", "files.example", 80, "/x"},
        {"plainhost/x", "", "plainhost", 80, "/x"},
        {"http://h:99999999999/", "http", "h", 0, "/"},
        {"http://h:/", "http", "h", 0, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        transfer.GetURL(c.mURL);
        EXPECT_EQ(transfer.GetScheme(), c.mScheme) << c.mURL;
        EXPECT_EQ(transfer.GetHost(), c.mHost) << c.mURL;
        EXPECT_EQ(transfer.GetPort(), c.mPort) << c.mURL;
        EXPECT_EQ(transfer.GetPath(), c.mPath) << c.mURL;
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_BUSY) << c.mURL;
    }
}

TEST(HTTPTransferTest, ResponsesAreDecoded)
{
    struct Case
    {
        const char* mName;
        std::string mResponse;
        int mResult;
        std::string mContent;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string longBody(1000, 'z');
    // Result 0 means a body was taken, even a shortened one; 3 and 4 leave the content empty.
    // Chunk sizes are hexadecimal: "a" and "B" are 10 and 11 bytes, 21 together, and "3e8" is the
    // 1000 bytes of longBody. A size line that is not accepted, such as "3;x=1", ends the body but
    // keeps the chunks before it, here "ab". With identity coding the length of 2 counts raw
    // bytes, hence "5\r".
    const Case cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", 0, "hello"},
        {"body cut at length", ok + "Content-Length: 3\r\n\r\nhello", 0, "hel"},
        {"zero length reads to close", ok + "Content-Length: 0\r\n\r\nhello", 0, "hello"},
        {"no length reads to close", ok + "\r\n" + longBody, 0, longBody},
        {"closed before length", ok + "Content-Length: 50\r\n\r\nshort", 0, "short"},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 3, ""},
        {"redirect refused", "HTTP/1.0 302 Found\r\nLocation: x\r\n\r\n", 4, ""},
        {"interim status refused", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "\r\nx", 4, ""},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, "hello"},
        {"hex sizes either case",
         ok + "Transfer-Encoding: chunked\r\n\r\na\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n", 0,
         "0123456789abcdefghijk"},
        {"chunks across receives",
         ok + "Transfer-Encoding: chunked\r\n\r\n3e8\r\n" + longBody + "\r\n0\r\n\r\n", 0, longBody},
        {"chunk extension ends body",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n3;x=1\r\ncde\r\n0\r\n\r\n", 0, "ab"},
        {"oversized chunk ends body",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\nFFFFFFFFFF\r\ncde\r\n", 0, "ab"},
        {"closed inside chunk", ok + "Transfer-Encoding: chunked\r\n\r\n9\r\nabc", 0, "abc"},
        {"identity uses length", ok + "Transfer-Encoding: identity\r\nContent-Length: 2\r\n\r\n5\r\nhello", 0,
         "5\r"},
        {"other coding is chunked", ok + "Transfer-Encoding: gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0,
         "hello"},
        {"header names keep case", ok + "content-length: 2\r\n\r\nhello", 0, "hello"},
        {"huge length refused", ok + "Content-Length: 99999999999\r\n\r\nhello", 4, ""},
        {"endless header line refused", ok + std::string(HTTPTransfer::MAX_HEADER_LINE + 10, 'h'), 4, ""},
    };
    for (const Case& c : cases) {
        LoopbackServer server({{c.mResponse}});
        HTTPTransfer transfer;
        transfer.GetURL(LocalURL(server.Port(), "/f.txt"));
        EXPECT_EQ(PollUntilDone(transfer), c.mResult) << c.mName;
        // Called after the end, WaitFor must return and leave the body readable.
        transfer.WaitFor();
        EXPECT_EQ(transfer.GetContent(), c.mContent) << c.mName;
        server.Stop();
    }
}

TEST(HTTPTransferTest, GetSendsTheRequestLinesAndReuseNeedsReset)
{
    // Two replies for two connections: the transfer connects again for its second request.
    LoopbackServer server({{"HTTP/1.0 200 OK\r\n\r\none"}, {"HTTP/1.0 200 OK\r\n\r\ntwo"}});
    HTTPTransfer transfer;
    // The name replaces the last part of the base path, so "/ads/list.txt" and "b.txt" give the
    // request for /ads/b.txt checked below.
    transfer.Get("b.txt", LocalURL(server.Port(), "/ads/list.txt"));
    EXPECT_EQ(PollUntilDone(transfer), 0);
    EXPECT_EQ(transfer.GetContent(), "one");
    transfer.Reset();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_IDLE);
    EXPECT_EQ(transfer.GetContent(), "");
    transfer.GetURL(LocalURL(server.Port(), ""));
    EXPECT_EQ(PollUntilDone(transfer), 0);
    EXPECT_EQ(transfer.GetContent(), "two");

    std::vector<std::string> requests = server.Requests();
    // An assertion that stops the test, because the lines below index into the vector.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "GET /ads/b.txt HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; halvane)\r\n"
                           "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // "GET / HTTP/1.0" is 14 characters, and the line end makes 16.
    EXPECT_EQ(requests[1].substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST(HTTPTransferTest, SendRequestSendsTheTextUnchanged)
{
    LoopbackServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    const std::string request = "POST /crash HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody";
    HTTPTransfer transfer;
    // The URL supplies only the host and port here. Its path appears nowhere in what the server
    // receives, since the whole text is compared.
    transfer.SendRequest(LocalURL(server.Port(), "/ignored"), request);
    EXPECT_EQ(PollUntilDone(transfer), 0);
    EXPECT_EQ(transfer.GetContent(), "ok");
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], request);
}

TEST(HTTPTransferTest, FailuresGiveTheirCodes)
{
    struct Case
    {
        const char* mName;
        std::string mURL;
        int mResult;
    };
    const Case cases[] = {
        {"no host", "http:///x", HTTPTransfer::RESULT_HOST_NOT_FOUND},
        {"nothing listening", LocalURL(LoopbackServer::ClosedPort(), "/"),
         HTTPTransfer::RESULT_CONNECT_FAILED},
        {"port out of range", "http://127.0.0.1:70000/", HTTPTransfer::RESULT_CONNECT_FAILED},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        transfer.GetURL(c.mURL);
        EXPECT_EQ(PollUntilDone(transfer), c.mResult) << c.mName;
        EXPECT_EQ(transfer.GetContent(), "") << c.mName;
    }
}

TEST(HTTPTransferTest, AbortEndsAWaitForASilentServer)
{
    LoopbackServer server({{"", true}});
    HTTPTransfer transfer;
    transfer.GetURL(LocalURL(server.Port(), "/"));
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting until the server has counted the connection makes the abort meet a worker that is
    // past connecting, not one still starting.
    while (server.Served() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(server.Served(), 1);
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_BUSY);
    transfer.Abort();
    // The end is polled for, so the test does not require the worker to be finished when Abort
    // returns.
    EXPECT_EQ(PollUntilDone(transfer), HTTPTransfer::RESULT_ABORTED);
    // An abort after the end leaves the result alone.
    transfer.Abort();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_ABORTED);
}

TEST(HTTPTransferTest, DestroyingABusyTransferStopsItsWorker)
{
    LoopbackServer server({{"", true}});
    // The outer shared pointer lets the detached thread hold its own share. If destruction hangs
    // and the test returns first, the thread still has a valid object to work on.
    auto transfer = std::make_shared<std::unique_ptr<HTTPTransfer>>(std::make_unique<HTTPTransfer>());
    (*transfer)->GetURL(LocalURL(server.Port(), "/"));
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Served() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(server.Served(), 1);
    ASSERT_EQ((*transfer)->GetResultCode(), HTTPTransfer::RESULT_BUSY) << "the worker waits on the silent server";
    // Destroyed on a thread of its own, so a worker that never stops fails the test instead of hanging it.
    auto destroyed = std::make_shared<std::promise<void>>();
    std::future<void> done = destroyed->get_future();
    std::thread([transfer, destroyed] {
        // The arrow reaches the inner unique pointer, so this destroys the transfer itself;
        // transfer.reset() would only give up one share.
        transfer->reset();
        destroyed->set_value();
    }).detach();
    // The future comes from a promise, so its destructor does not block as one from std::async
    // would, and a timeout here really ends the test.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    server.Stop();
}

TEST(HTTPTransferTest, RecordingWritesBusyThenTheResult)
{
    // 70000 is more than 65535, so the body's length does not fit in 16 bits and would come back
    // wrong from a recording with shorter length fields.
    const std::string bigBody(70000, 'q');
    LoopbackServer server({{"HTTP/1.0 200 OK\r\n\r\nhello"}, {"HTTP/1.0 200 OK\r\n\r\n" + bigBody}});
    FakeRecorder recorder;
    recorder.mRecording = true;
    RecorderInstall install(recorder);

    HTTPTransfer transfer;
    transfer.GetURL(LocalURL(server.Port(), "/"));
    // The id is taken after each start, because the events below are compared with the id of the
    // request they belong to.
    int firstId = transfer.GetId();
    EXPECT_EQ(PollUntilDone(transfer), 0);
    transfer.GetURL(LocalURL(server.Port(), "/big"));
    int secondId = transfer.GetId();
    EXPECT_EQ(PollUntilDone(transfer), 0);
    EXPECT_EQ(transfer.GetContent().size(), bigBody.size());

    struct Expected
    {
        int mId;
        int mResult;
        size_t mLength;
    };
    // Each request leaves exactly two events, busy with no body and then the final result, however
    // often it was polled in between. The 5 is the length of "hello".
    const Expected expected[] = {
        {firstId, 2, 0}, {firstId, 0, 5}, {secondId, 2, 0}, {secondId, 0, bigBody.size()}};
    Buffer& events = recorder.mEvents;
    // Writing left the buffer at its end, so it is taken back to the front before the events are
    // read in order.
    events.SeekFront();
    for (const Expected& e : expected) {
        ASSERT_FALSE(events.AtEnd());
        EXPECT_EQ(events.ReadNumBits(1, false), 0);
        EXPECT_EQ(events.ReadNumBits(5, false), HTTPTransfer::RESULT_EVENT_CODE);
        EXPECT_EQ(static_cast<int>(events.ReadLong()), e.mId);
        EXPECT_EQ(events.ReadByte(), e.mResult);
        uint32_t length = events.ReadLong();
        EXPECT_EQ(length, e.mLength);
        std::string body(length, '\0');
        events.ReadBytes(body.data(), length);
        if (e.mLength == bigBody.size()) {
            EXPECT_EQ(body, bigBody);
        }
        EXPECT_EQ(events.ReadByte(), e.mResult == 0 ? 1 : 0); // complete
    }
    EXPECT_TRUE(events.AtEnd());
}

TEST(HTTPTransferTest, PlaybackTakesResultsFromTheRecordingOnly)
{
    FakeRecorder recorder;
    recorder.mPlaying = true;
    RecorderInstall install(recorder);

    // Nothing listens here: a connection attempt would fail, the recording says otherwise.
    const std::string url = LocalURL(LoopbackServer::ClosedPort(), "/");
    HTTPTransfer first;
    HTTPTransfer second;
    HTTPTransfer never;
    // Started before any event is added, because the events need the ids.
    first.GetURL(url);
    second.GetURL(url);
    never.GetURL(url);
    recorder.AddEvent(second.GetId(), 0, "second body");
    recorder.AddEvent(first.GetId(), 4, "");
    // This id belongs to none of the three transfers, so the event stays at the front of the
    // buffer once the two before it are consumed.
    recorder.AddEvent(first.GetId() + 1000, 200, "x");

    // The pending event belongs to the second transfer and waits for it.
    EXPECT_EQ(first.GetResultCode(), HTTPTransfer::RESULT_BUSY);
    EXPECT_EQ(first.GetContent(), "");
    EXPECT_EQ(second.GetResultCode(), 0);
    EXPECT_EQ(second.GetContent(), "second body");
    second.WaitFor();
    // The second transfer has consumed its event, so the first one's is now at the front and its
    // code 4 comes through as RESULT_REFUSED.
    EXPECT_EQ(first.GetResultCode(), HTTPTransfer::RESULT_REFUSED);
    EXPECT_EQ(never.GetResultCode(), HTTPTransfer::RESULT_BUSY);
    EXPECT_EQ(never.GetContent(), "");
    never.Reset();
    EXPECT_EQ(never.GetResultCode(), HTTPTransfer::RESULT_IDLE);
}

// The recording's version says which layout its results have; an older one still plays.
TEST(HTTPTransferTest, AnOlderRecordingsResultsPlayInTheirOwnLayout)
{
    FakeRecorder recorder;
    recorder.mPlaying = true;
    recorder.mWide = false;
    RecorderInstall install(recorder);
    const std::string url = LocalURL(LoopbackServer::ClosedPort(), "/");
    HTTPTransfer first;
    HTTPTransfer second;
    first.GetURL(url);
    second.GetURL(url);
    recorder.AddNarrowEvent(first.GetId(), 0, "first body");
    recorder.AddNarrowEvent(second.GetId(), 0, "");
    EXPECT_EQ(first.GetResultCode(), 0);
    EXPECT_EQ(first.GetContent(), "first body");
    // The narrow layout carries no completeness byte, so a played result of 0 has to count as
    // complete by itself.
    EXPECT_TRUE(first.IsComplete());
    // The second header is found only if the first payload was read to its exact end. Reading one
    // byte more, as the wide layout would for completeness, shifts every bit after it.
    EXPECT_EQ(second.GetResultCode(), 0) << "the stream stayed in step";
    EXPECT_EQ(second.GetContent(), "");
}

TEST(HTTPTransferTest, PlaybackRefusesUnknownCodes)
{
    FakeRecorder recorder;
    recorder.mPlaying = true;
    RecorderInstall install(recorder);
    HTTPTransfer transfer;
    transfer.GetURL("http://127.0.0.1:1/");
    // 200 fits in the result byte but is no result code, and must come out as a refusal instead of
    // being passed on to the owner.
    recorder.AddEvent(transfer.GetId(), 200, "x");
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_REFUSED);
}

TEST(HTTPTransferTest, CompletenessOfTheBody)
{
    struct Case
    {
        const char* mName;
        const char* mReply;
        const char* mContent;
        bool mComplete;
    };
    // Completeness is separate from the result, which is 0 in every case here. A length of 10 with
    // 3 bytes received is incomplete, while a body without a length ends at the close and counts
    // as whole. A chunked body needs its 0 chunk; "zz" is not hexadecimal, so that body ends early
    // with "abc" kept.
    const Case cases[] = {
        {"length reached", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc", "abc", true},
        {"cut before the length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", "abc", false},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nabc", "abc", true},
        {"last chunk seen", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "abc", true},
        {"cut mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabc", "abc", false},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n", "abc",
         false},
        {"cut in the header", "HTTP/1.0 200 OK\r\nContent-Le", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LoopbackServer server({{c.mReply}});
        HTTPTransfer transfer;
        transfer.GetURL(LocalURL(server.Port(), "/"));
        EXPECT_EQ(PollUntilDone(transfer), 0);
        EXPECT_EQ(transfer.GetContent(), c.mContent);
        EXPECT_EQ(transfer.IsComplete(), c.mComplete);
    }
}

TEST(HTTPTransferTest, ResetOfABusyTransferRecordsNothing)
{
    LoopbackServer server({{"", true}});
    FakeRecorder recorder;
    recorder.mRecording = true;
    RecorderInstall install(recorder);
    HTTPTransfer transfer;
    transfer.GetURL(LocalURL(server.Port(), "/"));
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_BUSY);
    // Taken after the poll, so a busy event already written is included and only what Reset adds
    // would change the size.
    size_t recorded = recorder.mEvents.GetSizeMark();
    transfer.Reset();
    server.Stop();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_IDLE);
    EXPECT_EQ(recorder.mEvents.GetSizeMark(), recorded);
}
