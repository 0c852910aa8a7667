#include "platform/Registry.h"

#include "platform/AtomicSave.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Far above any real store; a bigger file is damage, not settings.
constexpr off_t MAX_STORE_FILE = 64 << 20;

// What the store was last read from; a different stamp means another process replaced the file.
struct FileStamp
{
    bool mExists = false;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    off_t mSize = 0;
    int64_t mModified = 0; // nanoseconds

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileStamp StampOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp();
}

struct Root
{
    Root(RegRoot id, bool writable) : mId(id), mWritable(writable) {}

    RegRoot mId;
    bool mWritable;
    std::string mFileOverride;
    // What mStore holds: the content of mLoadedPath as of mStamp.
    bool mLoaded = false;
    std::string mLoadedPath;
    FileStamp mStamp;
    RegistryStore mStore;
    // Changes of an open batch that mStore holds and the file does not yet.
    bool mPending = false;
};

int gBatchDepth = 0;

std::mutex gLock;
Root gRoots[] = {{HKEY_CURRENT_USER, true}, {HKEY_LOCAL_MACHINE, false}};

Root* FindRoot(RegRoot id)
{
    for (Root& root : gRoots)
        if (root.mId == id)
            return &root;
    return nullptr;
}

std::string DefaultFile(const Root& root)
{
    std::string folder = root.mWritable ? GetConfigFolder() : GetProgramFolder();
    if (folder.empty())
        return std::string();
    return root.mWritable ? folder + "/vexilorb/registry.dat" : folder + "/machine-registry.dat";
}

std::string FileOf(const Root& root)
{
    return root.mFileOverride.empty() ? DefaultFile(root) : root.mFileOverride;
}

void Report(const std::string& path, const std::string& what)
{
    // A damaged or unsaveable settings file means lost settings: the user hears of it whatever the setting.
    ReportError("Registry store \"" + path + "\" " + what + "\n");
}

// Reads the store file into the root; a missing file is an empty store, a damaged one is reported.
void Load(Root& root, const std::string& path)
{
    root.mStore.Clear();
    root.mLoaded = true;
    root.mLoadedPath = path;
    root.mStamp = FileStamp();
    if (path.empty())
        return;
    struct stat st;
    int fd = OpenRegularFile(path, st);
    if (fd < 0) {
        if (errno != ENOENT)
            Report(path, std::string("cannot be read (") + std::strerror(errno) + "); it reads as empty");
        root.mStamp = StampOf(path);
        return;
    }
    root.mStamp = StampOf(st);
    std::string bytes;
    bool readOk = st.st_size <= MAX_STORE_FILE;
    if (readOk) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    close(fd);
    std::string error = readOk ? std::string() : "too large";
    if (!readOk || !root.mStore.Parse(bytes, &error))
        Report(path, "is damaged (" + error + "); it reads as empty and is kept until the next write");
}

// Brings the root up to date with its file; called with gLock held before every use.
void Refresh(Root& root)
{
    // Unsaved changes of a batch are newer than anything on disk.
    if (root.mPending)
        return;
    std::string path = FileOf(root);
    if (!root.mLoaded || path != root.mLoadedPath || StampOf(path) != root.mStamp)
        Load(root, path);
}

// Saves the store as the root's file; false (reported) when it cannot.
bool Save(Root& root, const RegistryStore& store)
{
    const std::string& path = root.mLoadedPath;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        CreateFolderPath(path.substr(0, slash));
    std::string error;
    if (!SaveFileAtomically(path, store.Serialize(), &error)) {
        Report(path, "cannot be saved (" + error + "); the change is dropped");
        return false;
    }
    root.mStamp = StampOf(path);
    return true;
}

template <class Change> RegResult Modify(RegRoot id, Change change)
{
    std::lock_guard<std::mutex> lock(gLock);
    Root* root = FindRoot(id);
    if (root == nullptr)
        return RegResult::InvalidHandle;
    Refresh(*root);
    RegistryStore changed = root->mStore;
    bool needsSave = false;
    RegResult result = change(changed, needsSave);
    if (result != RegResult::Ok || !needsSave)
        return result;
    if (!root->mWritable)
        return RegResult::AccessDenied;
    if (root->mLoadedPath.empty())
        return RegResult::WriteFailed;
    if (gBatchDepth > 0) {
        root->mStore = std::move(changed);
        root->mPending = true;
        return RegResult::Ok;
    }
    if (!Save(*root, changed))
        return RegResult::WriteFailed;
    root->mStore = std::move(changed);
    return RegResult::Ok;
}

} // namespace

bool RegKeyExists(RegRoot id, std::string_view keyPath)
{
    std::lock_guard<std::mutex> lock(gLock);
    Root* root = FindRoot(id);
    if (root == nullptr)
        return false;
    Refresh(*root);
    return root->mStore.KeyExists(keyPath);
}

RegResult RegCreateKey(RegRoot id, std::string_view keyPath)
{
    return Modify(id, [&](RegistryStore& store, bool& needsSave) {
        if (store.KeyExists(keyPath))
            return RegResult::Ok;
        needsSave = true;
        return store.CreateKey(keyPath);
    });
}

RegResult RegReadValue(RegRoot id, std::string_view keyPath, std::string_view valueName, uint32_t* type,
                       void* data, uint32_t* size)
{
    std::lock_guard<std::mutex> lock(gLock);
    Root* root = FindRoot(id);
    if (root == nullptr)
        return RegResult::InvalidHandle;
    Refresh(*root);
    return root->mStore.Read(keyPath, valueName, type, data, size);
}

RegResult RegWriteValue(RegRoot id, std::string_view keyPath, std::string_view valueName, uint32_t type,
                        const void* data, uint32_t size)
{
    return Modify(id, [&](RegistryStore& store, bool& needsSave) {
        if (store.Holds(keyPath, valueName, type, data, size))
            return RegResult::Ok;
        needsSave = true;
        return store.Write(keyPath, valueName, type, data, size);
    });
}

RegResult RegDeleteValue(RegRoot id, std::string_view keyPath, std::string_view valueName)
{
    return Modify(id, [&](RegistryStore& store, bool& needsSave) {
        needsSave = true;
        return store.DeleteValue(keyPath, valueName);
    });
}

RegistryBatch::RegistryBatch()
{
    std::lock_guard<std::mutex> lock(gLock);
    ++gBatchDepth;
}

RegistryBatch::~RegistryBatch()
{
    std::lock_guard<std::mutex> lock(gLock);
    if (--gBatchDepth > 0)
        return;
    for (Root& root : gRoots) {
        if (!root.mPending)
            continue;
        root.mPending = false;
        // A failed save leaves the file as it was; the next use reads it again.
        if (!Save(root, root.mStore))
            root.mLoaded = false;
    }
}

std::string GetRegistryFile(RegRoot id)
{
    std::lock_guard<std::mutex> lock(gLock);
    Root* root = FindRoot(id);
    return root ? FileOf(*root) : std::string();
}

void SetRegistryFile(RegRoot id, std::string_view path)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (Root* root = FindRoot(id)) {
        root->mFileOverride = path;
        root->mLoaded = false;
        root->mPending = false;
    }
}

} // namespace Platform
