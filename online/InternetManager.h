#pragma once
#include "online/HTTPTransfer.h"

#include <list>
#include <string>
#include <vector>

namespace Lumo {

// One line of the ad list.
struct AdEntry
{
    static constexpr int KIND_POPUP = 1;
    static constexpr int KIND_MORE = 2;

    int mKind = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::string> mFiles;
    bool mFilesPresent = false;
    bool mEligible = false;
    bool mPicked = false;
    // Came from a downloaded list without an earlier entry; never stored.
    bool mFresh = false;
    std::string mMoreValue;
    std::string mMoreKey;
};

// The list of pop-up ads and "more" entries kept in "adlist.txt", the take-in of a downloaded list, and the
// ad-file downloads it queues. Ad files live below the ad folder in the per-user data folder and only names
// made of plain components are accepted from a list, so nothing from outside can name a place to write.
class InternetManager
{
public:
    static constexpr int FILE_TRANSFERS = 4;
    // Bounds on what a list may hold; a hostile list is cut there.
    static constexpr size_t MAX_ENTRIES = 256;
    static constexpr size_t MAX_FILES_PER_ENTRY = 16;
    static constexpr size_t MAX_LINE_LENGTH = 4096;
    static constexpr size_t MAX_PATH_LENGTH = 200;
    static constexpr size_t MAX_URL_LENGTH = 2048;
    static constexpr size_t MAX_AD_FILE_BYTES = 8u * 1024u * 1024u;

    InternetManager();
    virtual bool ParseAdLine(const std::string& line, bool fresh);
    virtual ~InternetManager();
    InternetManager(const InternetManager&) = delete;
    InternetManager& operator=(const InternetManager&) = delete;

    void Start();
    bool LoadAdList();
    bool SaveAdList();
    bool TakeDownloadedList();
    std::string GetMoreURL();
    void Update();
    bool HasPopupAd();
    void ShowPopupAd();
    void CheckEntryFiles(AdEntry& entry);
    void CheckAllFiles();
    static const AdEntry* FindEntryByFirstFile(const std::list<AdEntry>& list, const AdEntry& entry);
    static std::string FormatAdLine(const AdEntry& entry);
    void RebuildMoreEntries();

    // A relative path of 1 to 8 components of [A-Za-z0-9._-], none starting with '.', at most 200 bytes.
    static bool IsValidAdPath(const std::string& path);

    // The folder the list and the ad files live in; by default "ads" in the application's data folder.
    void SetAdFolder(const std::string& folder) { mAdFolder = folder; }
    const std::string& GetAdFolder() const { return mAdFolder; }
    std::string GetAdListPath() const { return mAdFolder + "/adlist.txt"; }
    // The program never fetches a list on its own; an owner (or a test) starts it here.
    void StartListDownload(const std::string& url) { mListTransfer.GetURL(url); }

    int mPickedLimit = 4;
    HTTPTransfer mListTransfer;
    HTTPTransfer mFileTransfers[FILE_TRANSFERS];
    bool mListTaken = false;
    std::string mMoreURL;
    std::list<AdEntry> mEntries;
    std::list<AdEntry> mPreviousEntries;
    std::list<std::string> mDownloadQueue;

private:
    bool WriteAdFile(const std::string& path, const std::string& content);
    bool FileExists(const std::string& path);

    std::string mAdFolder;
    // The relative path each file transfer is fetching.
    std::string mFilePaths[FILE_TRANSFERS];
    // Entries whose parse was refused since the last load or take-in (a bad name, the entry cap).
    int mRefusedLines = 0;

public:
    int GetRefusedLines() const { return mRefusedLines; }
};

} // namespace Lumo
