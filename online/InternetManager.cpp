/*
 * Keeps a list of pop-up and "more" entries, fetches the files they name and decides which entries
 * are in use. Text lines, from the stored list or a finished download, go through ParseAdLine,
 * which fills mEntries and queues file names in mDownloadQueue. TakeDownloadedList first moves the
 * current entries to mPreviousEntries, so that flags carry over by first file name. Update drains
 * the queue through a fixed set of transfers, and does nothing until a downloaded list has been
 * taken. An entry is usable only when its files are found on disk, which is checked again before
 * pop-ups are offered and "more" entries are rebuilt. The destructor writes the list back.
 */
#include "online/InternetManager.h"

#include "app/LumoAppBase.h"
#include "foundation/Buffer.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "platform/AtomicSave.h"
#include "platform/ConfinedFiles.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <climits>
#include <cstdio>
#include <set>

namespace Lumo {

namespace {

// Leading decimal digits, saturating; 0 when there are none.
int LeadingNumber(const std::string& text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most INT_MAX before the next step and ten times
        // that plus nine still fits a long long. A sign is not a digit, so "-5" gives 0 and "12px"
        // gives 12.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

// Names from the network reach the debug output with control bytes shown, not acted on by a terminal.
std::string Printable(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 between 0 and 15 for bytes above 0x7F, where a signed char
    // could give a negative index. Byte 0x1B comes out as the four characters \x1B.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Accepts only lower-case scheme prefixes, and refuses blanks, control bytes and anything outside
// ASCII. A length of exactly MAX_URL_LENGTH still passes.
bool IsAcceptableMoreURL(const std::string& url)
{
    if (url.size() > InternetManager::MAX_URL_LENGTH)
        return false;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

// Empty names are left out so that the path gets no doubled slash. The constructor calls this
// once, so names set on the application afterwards do not move the folder; SetAdFolder does.
std::string DefaultAdFolder()
{
    std::string folder = Platform::GetDataBaseFolder();
    if (gLumoAppBase != nullptr) {
        for (const std::string* part : {&gLumoAppBase->mCompanyName, &gLumoAppBase->mProductName})
            if (!part->empty())
                folder += "/" + *part;
    }
    return folder + "/ads";
}

bool ReadWhole(const std::string& path, Buffer& buffer)
{
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->ReadBufferFromFile(path, &buffer);
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    buffer.Clear();
    char bytes[4096];
    size_t got;
    // Items of one byte make got a byte count, so a short last block is kept in full: 5000 bytes
    // arrive as 4096 and then 904.
    while ((got = std::fread(bytes, 1, sizeof(bytes), file)) > 0)
        buffer.WriteBytes(bytes, got);
    std::fclose(file);
    return true;
}

} // namespace

InternetManager::InternetManager() : mAdFolder(DefaultAdFolder()) {}

// Flags changed since the last save, such as those ShowPopupAd clears, reach the disk here without
// an explicit SaveAdList. The result is dropped, as a destructor has nobody to report it to.
InternetManager::~InternetManager()
{
    SaveAdList();
}

bool InternetManager::IsValidAdPath(const std::string& path)
{
    if (path.empty() || path.size() > MAX_PATH_LENGTH)
        return false;
    int components = 0;
    size_t start = 0;
    // The comparison includes path.size() so that a trailing slash yields one last, empty
    // component. For "a/" start becomes 2, equal to the size, and the zero length refuses the
    // path.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        size_t length = slash - start;
        // The zero length catches a leading slash and "a//b", and is tested first so that
        // path[start] is read only inside a component. Refusing a leading dot rules out "." and
        // ".." as well as hidden names.
        if (length == 0 || length > 64 || path[start] == '.')
            return false;
        for (size_t i = start; i < slash; i++) {
            char c = path[i];
            bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '-';
            if (!plain)
                return false;
        }
        if (++components > 8)
            return false;
        start = slash + 1;
    }
    return true;
}

void InternetManager::Start()
{
    LoadAdList();
}

// Entries are appended to whatever mEntries holds. They are parsed as not fresh, so a stored
// "more" entry that is present but not picked counts towards mPickedLimit in RebuildMoreEntries. A
// list that cannot be read changes nothing.
bool InternetManager::LoadAdList()
{
    Buffer buffer;
    if (!ReadWhole(GetAdListPath(), buffer))
        return false;
    mRefusedLines = 0;
    buffer.SeekFront();
    while (!buffer.AtEnd())
        ParseAdLine(buffer.ReadLine(), false);
    RebuildMoreEntries();
    return true;
}

bool InternetManager::SaveAdList()
{
    // With no entries the stored file is left as it is, not overwritten with an empty one.
    if (mEntries.empty())
        return true;
    RebuildMoreEntries();
    Buffer buffer;
    for (const AdEntry& entry : mEntries)
        buffer.WriteLine(FormatAdLine(entry));
    if (!Platform::CreateConfinedFolders(mAdFolder, std::string()))
        return false;
    return LumoAppBase::WriteBufferToFile(buffer, GetAdListPath());
}

// Must stay in step with ParseAdLine, which reads this text back. A pop-up may give "popup 300 200
// | a.gif b.gif | 1 0 ", and the trailing blank becomes a third token in the last section, which
// the parser ignores. An empty file name is written as two blanks and so survives the round trip.
std::string InternetManager::FormatAdLine(const AdEntry& entry)
{
    std::string line;
    if (entry.mKind == AdEntry::KIND_POPUP)
        line = "popup " + std::to_string(entry.mWidth) + " " + std::to_string(entry.mHeight) + " |";
    else
        line = "more " + entry.mMoreValue + " " + entry.mMoreKey + " |";
    for (const std::string& file : entry.mFiles)
        line += " " + file;
    line += " | ";
    line += entry.mEligible ? "1 " : "0 ";
    line += entry.mPicked ? "1 " : "0 ";
    return line;
}

// The return value tells whether an entry was added. mRefusedLines grows only for the caps and bad
// names; blank lines, single words and unknown kinds are passed over without being counted.
bool InternetManager::ParseAdLine(const std::string& line, bool fresh)
{
    if (line.empty())
        return false;
    // Past the caps a line is refused whole, so a hostile list cannot grow the lists or the queue without
    // end.
    if (line.size() > MAX_LINE_LENGTH || mEntries.size() >= MAX_ENTRIES) {
        mRefusedLines++;
        return false;
    }
    size_t wordStart = line.find_first_not_of(' ');
    if (wordStart == std::string::npos)
        return false;
    size_t wordEnd = line.find(' ', wordStart);
    if (wordEnd == std::string::npos)
        return false;
    std::string word = StringToLower(line.substr(wordStart, wordEnd - wordStart));
    bool startsWithNumber = word[0] >= '0' && word[0] <= '9';
    AdEntry entry;
    if (word == "popup" || startsWithNumber)
        entry.mKind = AdEntry::KIND_POPUP;
    else if (word == "more")
        entry.mKind = AdEntry::KIND_MORE;
    else
        return false;

    // A line that starts with a number has no kind word, so its first token is already the width
    // and the whole line is read. Otherwise reading starts after the word: "popup 300 200 | a.gif"
    // and "300 200 | a.gif" give the same entry.
    std::string text = startsWithNumber ? line : line.substr(wordEnd + 1);
    // Names are held here until the whole line has been accepted, so a line refused at its third
    // file leaves nothing of its first two in mDownloadQueue.
    std::vector<std::string> queued;
    int section = 0;
    int index = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos)
            blank = text.size();
        std::string token = text.substr(start, blank - start);
        start = blank + 1;
        // A lone bar moves on to the next section: sizes or value and key, then files, then flags.
        // The index restarts so that each section counts its own tokens.
        if (token == "|") {
            section++;
            index = 0;
            continue;
        }
        if (section == 0) {
            if (entry.mKind == AdEntry::KIND_POPUP) {
                if (index == 0)
                    entry.mWidth = LeadingNumber(token);
                else if (index == 1)
                    entry.mHeight = LeadingNumber(token);
            } else {
                if (index == 0)
                    entry.mMoreValue = token;
                else if (index == 1)
                    entry.mMoreKey = token;
            }
        } else if (section == 1) {
            // An empty name (two blanks) stays and counts as a missing file; any other bad name refuses the
            // entry, as it could point outside the ad folder.
            if ((!token.empty() && !IsValidAdPath(token)) || entry.mFiles.size() >= MAX_FILES_PER_ENTRY) {
                mRefusedLines++;
                return false;
            }
            entry.mFiles.push_back(token);
            if (!token.empty())
                queued.push_back(token);
            // The first file is an entry's identity, so earlier flags can be looked up as soon as
            // it is known. Without an earlier entry it starts eligible and not picked. A flags
            // section comes later in the line and overrides mEligible and mPicked, but not mFresh.
            if (entry.mFiles.size() == 1) {
                entry.mEligible = true;
                if (const AdEntry* previous = FindEntryByFirstFile(mPreviousEntries, entry)) {
                    entry.mEligible = previous->mEligible;
                    entry.mPicked = previous->mPicked;
                    entry.mFresh = previous->mFresh;
                } else {
                    entry.mFresh = fresh;
                }
            }
        } else if (section == 2) {
            if (index == 0)
                entry.mEligible = LeadingNumber(token) != 0;
            else if (index == 1)
                entry.mPicked = LeadingNumber(token) != 0;
        }
        index++;
    }
    // Several entries may share a file, and each name is queued once. Files already on disk are
    // queued too, so taking a new list fetches them again.
    for (const std::string& path : queued) {
        bool known = false;
        for (const std::string& waiting : mDownloadQueue)
            known = known || waiting == path;
        if (!known)
            mDownloadQueue.push_back(path);
    }
    mEntries.push_back(std::move(entry));
    return true;
}

// The result points into the given list and is valid only while that element stays there. An entry
// without files matches nothing.
const AdEntry* InternetManager::FindEntryByFirstFile(const std::list<AdEntry>& list, const AdEntry& entry)
{
    if (entry.mFiles.empty())
        return nullptr;
    for (const AdEntry& other : list)
        if (!other.mFiles.empty() && other.mFiles[0] == entry.mFiles[0])
            return &other;
    return nullptr;
}

bool InternetManager::FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->FileExists(mAdFolder + "/" + path);
    return Platform::IsConfinedRegularFile(mAdFolder, path);
}

// An entry without files counts as not present, so code that sees mFilesPresent set may use
// mFiles[0].
void InternetManager::CheckEntryFiles(AdEntry& entry)
{
    entry.mFilesPresent = !entry.mFiles.empty();
    for (const std::string& file : entry.mFiles)
        if (entry.mFilesPresent && !FileExists(file))
            entry.mFilesPresent = false;
}

void InternetManager::CheckAllFiles()
{
    for (AdEntry& entry : mEntries)
        CheckEntryFiles(entry);
}

bool InternetManager::TakeDownloadedList()
{
    // A cut list would drop entries and their flags with them.
    if (mListTransfer.GetResultCode() != HTTPTransfer::RESULT_DONE || !mListTransfer.IsComplete())
        return false;
    mListTaken = true;
    // The copy must come before the clear: ParseAdLine looks up old flags in it, and
    // RebuildMoreEntries draws on it for "more" entries that the new list has dropped.
    mPreviousEntries = mEntries;
    mEntries.clear();
    mDownloadQueue.clear();
    mRefusedLines = 0;
    mMoreURL.clear();

    std::string content = mListTransfer.GetContent();
    int lineNumber = 0;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Removes the carriage return of a CRLF ending together with trailing blanks. A line of
        // nothing else becomes empty and is skipped without being numbered.
        size_t keep = line.find_last_not_of("\r ");
        line.erase(keep == std::string::npos ? 0 : keep + 1);
        if (line.empty())
            continue;
        // Among non-blank lines, number 0 is ignored, number 1 is the address for GetMoreURL and
        // the rest are entries. An unacceptable address leaves mMoreURL empty, but the entries are
        // still taken.
        if (lineNumber == 1)
            mMoreURL = IsAcceptableMoreURL(line) ? line : std::string();
        else if (lineNumber > 1)
            ParseAdLine(line, true);
        lineNumber++;
    }
    RebuildMoreEntries();
    return true;
}

std::string InternetManager::GetMoreURL()
{
    return TakeDownloadedList() ? mMoreURL : std::string();
}

// Chooses the "more" entries in use, up to mPickedLimit. Candidates are dropped entries from
// mPreviousEntries, then those already picked, all with their files present. Candidates beyond the
// limit do not return to mEntries.
void InternetManager::RebuildMoreEntries()
{
    std::list<AdEntry> candidates;
    std::set<std::string> keys;
    int count = 0;

    // This has to run before the next loop erases picked entries. Otherwise an entry in both lists
    // would no longer be found in mEntries and would become a candidate twice.
    for (const AdEntry& previous : mPreviousEntries) {
        if (previous.mKind != AdEntry::KIND_MORE || FindEntryByFirstFile(mEntries, previous) != nullptr)
            continue;
        AdEntry copy = previous;
        CheckEntryFiles(copy);
        if (copy.mFilesPresent)
            candidates.push_back(std::move(copy));
    }
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->mKind == AdEntry::KIND_MORE) {
            CheckEntryFiles(*it);
            if (it->mFilesPresent && it->mPicked) {
                candidates.push_back(*it);
            } else if (it->mFilesPresent && !it->mFresh) {
                // An older entry that is present but not picked takes up a place and its key. A
                // fresh one does neither until it has been saved and loaded, since mFresh is not
                // stored.
                keys.insert(StringToLower(it->mMoreKey));
                count++;
            }
        }
        if (it->mPicked)
            it = mEntries.erase(it);
        else
            ++it;
    }
    // The first pass takes one entry per key, ignoring case, and the second fills the places left
    // with repeated keys. With a limit of 4, a count of 1 and candidates keyed A, a and B, the
    // first pass takes A and B and the second takes a.
    for (auto it = candidates.begin(); it != candidates.end() && count < mPickedLimit;) {
        std::string key = StringToLower(it->mMoreKey);
        if (keys.count(key) == 0) {
            keys.insert(key);
            it->mPicked = true;
            mEntries.push_back(*it);
            count++;
            it = candidates.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = candidates.begin(); it != candidates.end() && count < mPickedLimit; ++it) {
        it->mPicked = true;
        mEntries.push_back(*it);
        count++;
    }
}

bool InternetManager::WriteAdFile(const std::string& path, const std::string& content)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!Platform::CreateConfinedFolders(mAdFolder, folder))
        return false;
    std::string target = mAdFolder + "/" + path;
    // The cast to int cannot overflow, because Update passes on no content larger than
    // MAX_AD_FILE_BYTES.
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->WriteBytesToFile(target, content.data(), static_cast<int>(content.size()));
    return Platform::SaveFileAtomically(target, content);
}

void InternetManager::Update()
{
    if (!mListTaken)
        return;
    for (int i = 0; i < FILE_TRANSFERS; i++) {
        HTTPTransfer& transfer = mFileTransfers[i];
        int result = transfer.GetResultCode();
        if (result == HTTPTransfer::RESULT_BUSY)
            continue;
        // Refers to the slot's own path, which is replaced below when the slot takes new work, so
        // the finished transfer has to be dealt with first.
        const std::string& path = mFilePaths[i];
        if (result == HTTPTransfer::RESULT_DONE) {
            std::string content = transfer.GetContent();
            // Only a whole body is written; a cut one would stand as the file.
            if (transfer.IsComplete() && content.size() <= MAX_AD_FILE_BYTES) {
                Platform::DebugOutput("AdFile: " + Printable(path) + "\r\n");
                WriteAdFile(path, content);
            } else {
                Platform::DebugOutput("Error on AdFile: " + Printable(path) + "\r\n");
            }
            transfer.Reset();
        } else if (result != HTTPTransfer::RESULT_IDLE) {
            Platform::DebugOutput("Error on AdFile: " + Printable(path) + "\r\n");
            transfer.Reset();
        }
        // A slot that was idle or has just been reset takes the next name in the same call. A name
        // leaves the queue when its transfer starts, so a failed one is not tried again until a
        // list queues it anew.
        if (!mDownloadQueue.empty()) {
            mFilePaths[i] = mDownloadQueue.front();
            mDownloadQueue.pop_front();
            std::string base =
                (mListTransfer.GetScheme().empty() ? std::string("http") : mListTransfer.GetScheme()) +
                "://" + mListTransfer.GetHost();
            if (mListTransfer.GetPort() != 80)
                base.append(1, ':').append(std::to_string(mListTransfer.GetPort())); // GCC 12 warns falsely on ":" + s
            base += mListTransfer.GetPath();
            transfer.Get(mFilePaths[i], base);
        }
    }
}

// Turns false once each present pop-up has been shown, although ShowPopupAd can then still repeat
// one.
bool InternetManager::HasPopupAd()
{
    CheckAllFiles();
    for (const AdEntry& entry : mEntries)
        if (entry.mKind == AdEntry::KIND_POPUP && entry.mFilesPresent && entry.mEligible)
            return true;
    return false;
}

void InternetManager::ShowPopupAd()
{
    CheckAllFiles();
    AdEntry* chosen = nullptr;
    int present = 0;
    for (AdEntry& entry : mEntries) {
        if (entry.mKind != AdEntry::KIND_POPUP || !entry.mFilesPresent)
            continue;
        present++;
        if (chosen == nullptr && entry.mEligible)
            chosen = &entry;
    }
    if (chosen == nullptr) {
        if (present == 0)
            return;
        // Each present pop-up has had its turn, so one is drawn by counting down over the present
        // ones. With three present and a pick of 1, the first lowers it to 0 and the second is
        // chosen.
        int pick = NextRandom() % present;
        for (AdEntry& entry : mEntries) {
            if (entry.mKind == AdEntry::KIND_POPUP && entry.mFilesPresent && pick-- == 0) {
                chosen = &entry;
                break;
            }
        }
    }
    // Returning before the flag is cleared keeps the entry's turn for a later call.
    if (gLumoAppBase != nullptr && gLumoAppBase->mPlaying)
        return;
    // A failure to open the page is silent; the entry has had its turn either way.
    Platform::OpenConfinedPage(mAdFolder, chosen->mFiles[0]);
    // SaveAdList stores this flag and a newly taken list inherits it, so a pop-up already shown
    // waits behind those not yet shown, even after a restart.
    chosen->mEligible = false;
}

} // namespace Lumo
