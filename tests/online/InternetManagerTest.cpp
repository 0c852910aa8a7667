/*
 * Checks how ad list lines become entries, how the files they name are fetched into a folder, and
 * how the list is stored and shown. The tests work directly on the manager's entries, queue and
 * transfers, using scratch folders and a small HTTP server that answers by path. For a download
 * the list is fetched and taken over first, and repeated Update calls then fetch its files. The
 * stored list is compared after the manager has left its scope, which is why some managers sit in
 * inner blocks and others have their entries cleared first.
 */
#include "online/InternetManager.h"

#include "common/TestEnv.h"
#include "platform/ConfinedFiles.h"
#include "platform/Shell.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using Lumo::AdEntry;
using Lumo::InternetManager;

namespace {

namespace fs = std::filesystem;

// Removes whatever an earlier run left and returns the path without creating the folder; WriteFile
// or the test does that. Asking twice for the same name deletes what the first caller put there.
std::string FreshFolder(const std::string& name)
{
    std::string folder = LumoTest::ScratchDir() + "/ads-" + name;
    fs::remove_all(folder);
    return folder;
}

// A file that is missing or cannot be opened gives an empty string, so comparing with expected
// text also shows that the file exists. Binary mode keeps line ends and zero bytes as they are.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An HTTP peer on 127.0.0.1 that answers by requested path, for a bounded number of connections.
class RoutingServer
{
public:
    explicit RoutingServer(std::map<std::string, std::string> routes, int connections)
        : mRoutes(std::move(routes)), mConnections(connections)
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one when binding, and getsockname reads it
        // back afterwards.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(at);
        bind(mListener, reinterpret_cast<sockaddr*>(&at), sizeof(at));
        listen(mListener, 8);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&at), &len);
        mPort = ntohs(at.sin_port);
        // Started last, because Serve uses the listening socket. A client may connect as soon as
        // the constructor returns; the socket already listens, so the connection waits in its
        // queue.
        mThread = std::thread([this] { Serve(); });
    }
    ~RoutingServer()
    {
        // The flag makes a waiting thread give up after its current 20 ms poll. The join comes
        // before the close, so the thread never polls a descriptor that is already closed.
        mStop = true;
        mThread.join();
        close(mListener);
    }
    int Port() const { return mPort; }
    std::string URL(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    // Waits in slices of 20 ms, 250 of them or about five seconds, so that mStop is noticed
    // quickly. False means timeout or stop, and Serve then gives up on that wait.
    bool Wait(int fd, short events)
    {
        for (int waited = 0; waited < 5000 && !mStop; waited += 20) {
            pollfd entry{fd, events, 0};
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        // Connections are served one after another, and one that asks for an unknown path counts
        // too. After mConnections of them the thread ends and later clients get no answer.
        for (int served = 0; served < mConnections; served++) {
            if (!Wait(mListener, POLLIN))
                return;
            int fd = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            std::string request;
            char bytes[1024];
            // A request may arrive in pieces, so the search runs over all that has been gathered;
            // a blank line split between two receives is still found.
            while (request.find("\r\n\r\n") == std::string::npos && Wait(fd, POLLIN)) {
                ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
                if (got <= 0)
                    break;
                request.append(bytes, static_cast<size_t>(got));
            }
            // "GET " takes 4 characters, so the path starts at index 4 and ends before the next
            // blank. In "GET /cut.html HTTP/1.0" that blank is at 13, which gives 9 characters.
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            auto route = mRoutes.find(path);
            std::string reply = route != mRoutes.end() ? route->second : "HTTP/1.0 404 Not Found\r\n\r\n";
            // Without MSG_NOSIGNAL, a client that has already closed its end could raise SIGPIPE
            // and end the whole test process.
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    std::map<std::string, std::string> mRoutes;
    int mConnections;
    // Atomic because the test's thread sets it while the server's thread reads it.
    std::atomic<bool> mStop{false};
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

// The length is the string's real size, zero bytes included, so the transfer can tell that the
// body arrived whole.
std::string Ok(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Updates until every queued file has been fetched and written, bounded.
void RunDownloads(InternetManager& manager)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        manager.Update();
        bool busy = !manager.mDownloadQueue.empty();
        // A finished transfer still counts as busy until it is idle again. An empty queue alone
        // would not do, as the last files may still be on their way or not yet written.
        for (auto& transfer : manager.mFileTransfers)
            busy = busy || transfer.GetResultCode() != Lumo::HTTPTransfer::RESULT_IDLE;
        if (!busy)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "downloads did not finish";
}

} // namespace

TEST(InternetManagerTest, LinesParseAndFormatBack)
{
    struct Case
    {
        const char* mName;
        const char* mLine;
        const char* mFormatted; // null: the line adds nothing
    };
    // A line has a head, a file list and two flags, divided by bars. Flags left out become "1 0"
    // when a file part is present and "0 0" when there is no bar at all. Formatting writes the
    // kind in small letters and ends with a blank, and two blanks between files survive as an
    // empty path. Lines with a null result must add neither an entry nor a download.
    const Case cases[] = {
        {"pop-up", "popup 400 300 | ads/p1.html ads/p1.jpg | 0 0 ",
         "popup 400 300 | ads/p1.html ads/p1.jpg | 0 0 "},
        {"more", "more Title1 key1 | ads/m1.jpg | 1 1 ", "more Title1 key1 | ads/m1.jpg | 1 1 "},
        {"no files", "popup 200 100 | | 1 0", "popup 200 100 | | 1 0 "},
        {"kind in capitals", "POPUP 5 6 | a.html", "popup 5 6 | a.html | 1 0 "},
        {"number first is a pop-up", "320 240 | a.html | 1 0", "popup 320 240 | a.html | 1 0 "},
        {"three words and no bar", "popup 400 300", "popup 400 300 | | 0 0 "},
        {"double blank gives an empty path", "popup 1 2 | a.html  b.jpg | 1 0",
         "popup 1 2 | a.html  b.jpg | 1 0 "},
        {"more alone", "more", nullptr},
        {"unknown kind", "banner 1 2 | a.html", nullptr},
        {"blank line", "   ", nullptr},
        {"absolute path", "popup 1 2 | /etc/passwd", nullptr},
        {"parent folder", "popup 1 2 | ads/../../x.html", nullptr},
        {"backslash", "popup 1 2 | ads\\x.html", nullptr},
        {"another host", "popup 1 2 | http://host/x.html", nullptr},
        {"hidden component", "popup 1 2 | .hidden/x.html", nullptr},
        {"control byte", "popup 1 2 | a\x01.html", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        InternetManager manager;
        manager.SetAdFolder(FreshFolder("parse"));
        manager.ParseAdLine(c.mLine, false);
        if (c.mFormatted == nullptr) {
            EXPECT_TRUE(manager.mEntries.empty());
            EXPECT_TRUE(manager.mDownloadQueue.empty());
        } else {
            ASSERT_EQ(manager.mEntries.size(), 1u);
            EXPECT_EQ(InternetManager::FormatAdLine(manager.mEntries.front()), c.mFormatted);
        }
        // With no entries left, the manager does not store a list when it goes out of scope.
        manager.mEntries.clear();
    }
}

TEST(InternetManagerTest, HostileListsAreCapped)
{
    InternetManager manager;
    manager.SetAdFolder(FreshFolder("hostile"));
    // A million lines that repeat 5000 names; entries and queued files must both stop at
    // MAX_ENTRIES.
    for (int i = 0; i < 1000000; i++)
        manager.ParseAdLine("popup 1 1 | f" + std::to_string(i % 5000) + ".html", false);
    EXPECT_EQ(manager.mEntries.size(), InternetManager::MAX_ENTRIES);
    EXPECT_EQ(manager.mDownloadQueue.size(), InternetManager::MAX_ENTRIES);

    // Both are emptied first; at the cap, a refusal below could come from the full list and not
    // from the line itself.
    manager.mEntries.clear();
    manager.mDownloadQueue.clear();
    EXPECT_FALSE(manager.ParseAdLine("popup 1 1 | " + std::string(5000, 'a'), false));
    std::string manyFiles = "popup 1 1 |";
    // Seventeen files on one line are too many, just as a 5000-character path before and a
    // 65-character path after are too long. The whole line is refused, not shortened.
    for (int i = 0; i < 17; i++)
        manyFiles += " f" + std::to_string(i);
    EXPECT_FALSE(manager.ParseAdLine(manyFiles, false));
    EXPECT_FALSE(manager.ParseAdLine("popup 1 1 | " + std::string(65, 'a'), false));
    EXPECT_TRUE(manager.mEntries.empty());
    EXPECT_TRUE(manager.mDownloadQueue.empty());
    manager.mEntries.clear();
}

TEST(InternetManagerTest, RebuildKeepsFourPickedAndHonoursReservedKeys)
{
    std::string folder = FreshFolder("rebuild");
    // The files must exist, because a rebuild drops picked entries whose file is missing, as "d"
    // shows below.
    for (int i = 0; i < 6; i++)
        WriteFile(folder + "/m" + std::to_string(i) + ".jpg", "x");
    InternetManager manager;
    manager.SetAdFolder(folder);
    for (int i = 0; i < 5; i++)
        manager.ParseAdLine("more v" + std::to_string(i) + " k" + std::to_string(i) + " | m" +
                                std::to_string(i) + ".jpg | 1 1",
                            false);
    manager.ParseAdLine("popup 1 1 | m5.jpg | 1 1", false);
    manager.RebuildMoreEntries();
    std::vector<std::string> picked;
    for (const AdEntry& entry : manager.mEntries)
        picked.push_back(entry.mMoreValue);
    // Of five picked entries the first four stay, in list order. The fifth and the pop-up are
    // gone.
    EXPECT_EQ(picked, (std::vector<std::string>{"v0", "v1", "v2", "v3"}));

    // An unpicked stored entry reserves "KEY"; the picked "key" comes back only after the distinct one.
    manager.mEntries.clear();
    manager.ParseAdLine("more a KEY | m0.jpg | 1 0", false);
    manager.ParseAdLine("more b key | m1.jpg | 1 1", false);
    manager.ParseAdLine("more c other | m2.jpg | 1 1", false);
    manager.ParseAdLine("more d gone | missing.jpg | 1 1", false);
    manager.RebuildMoreEntries();
    picked.clear();
    for (const AdEntry& entry : manager.mEntries)
        picked.push_back(entry.mMoreValue);
    // Keys are compared without regard to case. "a" stays as stored and "c" has a key of its own,
    // so both come before "b", whose "key" equals the reserved "KEY". "d" is left out because its
    // file does not exist.
    EXPECT_EQ(picked, (std::vector<std::string>{"a", "c", "b"}));
    manager.mEntries.clear();
}

TEST(InternetManagerTest, SaveAndLoadTheList)
{
    std::string folder = FreshFolder("save");
    {
        InternetManager empty;
        empty.SetAdFolder(folder);
        // Written while the manager is alive, so the check after the block shows that a manager
        // without entries leaves an existing list alone.
        WriteFile(empty.GetAdListPath(), "kept");
    }
    EXPECT_EQ(ReadFile(folder + "/adlist.txt"), "kept");

    WriteFile(folder + "/p.html", "<p>");
    {
        InternetManager manager;
        manager.SetAdFolder(folder);
        manager.ParseAdLine("popup 400 300 | p.html | 1 0", false);
        manager.ParseAdLine("popup 10 20 | | 0 0", false);
    }
    // Lines end in CR LF with a blank after the flags, and an entry without files keeps both bars.
    const std::string stored = "popup 400 300 | p.html | 1 0 \r\npopup 10 20 | | 0 0 \r\n";
    EXPECT_EQ(ReadFile(folder + "/adlist.txt"), stored);
    InternetManager again;
    again.SetAdFolder(folder);
    ASSERT_TRUE(again.LoadAdList());
    EXPECT_EQ(again.mEntries.size(), 2u);
    EXPECT_TRUE(again.HasPopupAd());
}

TEST(InternetManagerTest, DownloadsLandWholeAndOnlyInsideTheAdFolder)
{
    std::string folder = FreshFolder("download");
    std::string outside = FreshFolder("outside");
    fs::create_directories(outside);
    fs::create_directories(folder);
    // A planted link may not lead a write out of the folder.
    fs::create_directory_symlink(outside, folder + "/linked");

    // Two lines come before the ads, the second being the address for more. Of the five ad lines
    // only "../escape.html" is refused while parsing, hence one refused line; the path through the
    // link looks harmless as text and is caught later, at the file system.
    const std::string list = "7\r\nhttp://example.invalid/more\r\n"
                             "popup 400 300 | ads/p1.html ads/p1.jpg | 1 0\r\n"
                             "more Title key | m/m1.jpg | 0 0 \r\n"
                             "popup 1 1 | ../escape.html\r\n"
                             "popup 2 2 | linked/in.html\r\n"
                             "popup 3 3 | cut.html\r\n";
    std::map<std::string, std::string> routes = {
        {"/list/adlist.txt", Ok(list)},
        {"/list/ads/p1.html", Ok("<html>pop</html>")},
        {"/list/ads/p1.jpg", Ok(std::string("\xFF\xD8\0\x01", 4))},
        {"/list/m/m1.jpg", Ok("more")},
        {"/list/linked/in.html", Ok("evil")},
        {"/list/cut.html", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
    };
    // Six connections cover the list and the five files named by the accepted lines.
    RoutingServer server(routes, 6);
    std::vector<std::string> lines;
    Platform::SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });
    {
        InternetManager manager;
        manager.SetAdFolder(folder);
        manager.StartListDownload(server.URL("/list/adlist.txt"));
        // The list must have arrived before it is taken over, and only after that is there a queue
        // for RunDownloads to work through.
        manager.mListTransfer.WaitFor();
        ASSERT_TRUE(manager.TakeDownloadedList());
        EXPECT_EQ(manager.mMoreURL, "http://example.invalid/more");
        EXPECT_EQ(manager.GetRefusedLines(), 1);
        RunDownloads(manager);
    }
    // The sink refers to the local vector, so it is removed before that goes away.
    Platform::SetDebugOutputSink({});

    EXPECT_EQ(ReadFile(folder + "/ads/p1.html"), "<html>pop</html>");
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    EXPECT_EQ(ReadFile(folder + "/ads/p1.jpg"), std::string("\xFF\xD8\0\x01", 4));
    EXPECT_EQ(ReadFile(folder + "/m/m1.jpg"), "more");
    // The reply promised 100 bytes and closed after 5, so the incomplete body must leave no file
    // behind.
    EXPECT_FALSE(fs::exists(folder + "/cut.html"));
    EXPECT_FALSE(fs::exists(outside + "/in.html"));
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escape.html"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error on AdFile: cut.html\r\n"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AdFile: ads/p1.html\r\n"), lines.end());
    // The stored list keeps the entries and their flags.
    EXPECT_NE(ReadFile(folder + "/adlist.txt").find("popup 400 300 | ads/p1.html ads/p1.jpg | 1 0 \r\n"),
              std::string::npos);
}

TEST(InternetManagerTest, PopupOpensOnlyConfinedPages)
{
    std::string folder = FreshFolder("popup");
    WriteFile(folder + "/ads/first page.html", "<p>");
    WriteFile(folder + "/ads/second.html", "<p>");
    WriteFile(folder + "/notes.txt", "x");
    std::vector<std::string> opened;
    // Takes the place of the real opener, so the URLs are collected and nothing is shown on
    // screen.
    Platform::SetShellOpenerForTest([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    {
        InternetManager manager;
        manager.SetAdFolder(folder);
        manager.ParseAdLine("popup 1 1 | missing.html | 1 0", false);
        manager.ParseAdLine("popup 1 1 | ads/second.html | 1 0", false);
        manager.ParseAdLine("popup 1 1 | notes.txt | 1 0", false);
        EXPECT_TRUE(manager.HasPopupAd());
        // The first entry's page does not exist and is passed over, so this one call opens the
        // second entry's page.
        manager.ShowPopupAd();
        ASSERT_EQ(opened.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(opened[0].rfind("file://", 0), 0u);
        EXPECT_NE(opened[0].find("/ads/second.html"), std::string::npos);
        // Shown ones lose their turn; then the text file is chosen but refused by the opener.
        manager.ShowPopupAd();
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_FALSE(manager.HasPopupAd());
        manager.mEntries.clear();
    }
    EXPECT_TRUE(Platform::IsConfinedRegularFile(folder, "ads/first page.html"));
    EXPECT_TRUE(Platform::OpenConfinedPage(folder, "ads/first page.html"));
    // The blank in the file name has to be written as %20 in the URL.
    EXPECT_NE(opened.back().find("first%20page.html"), std::string::npos);
    // The link leads to a page inside the same folder and is still refused, so links are turned
    // down wherever they point.
    fs::create_symlink(folder + "/ads/second.html", folder + "/ads/link.html");
    EXPECT_FALSE(Platform::OpenConfinedPage(folder, "ads/link.html"));
    Platform::SetShellOpenerForTest({});
}
