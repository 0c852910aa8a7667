#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Saving files so that a crash, a kill or a full disk leaves either the old file or the new one, never a
// torn mixture: the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target, after which the folder itself is flushed. A writer holds a lock on its
// temporary file while it exists; each save first removes the target's temporary files that nobody holds,
// the ones killed saves left behind.
namespace Platform {

// Writes the whole file at once. False (with a reason in *error when given) leaves the old file untouched.
bool SaveFileAtomically(std::string_view path, const void* data, size_t size, std::string* error = nullptr);
inline bool SaveFileAtomically(std::string_view path, std::string_view bytes, std::string* error = nullptr)
{
    return SaveFileAtomically(path, bytes.data(), bytes.size(), error);
}

// For writers that create or truncate a file and write as they go: everything lands in the temporary file
// and replaces the target only on Commit (or Close). Destroyed or discarded without a commit, the temporary
// file is removed and the target keeps its old content. The folder must exist.
class AtomicSaveStream
{
public:
    AtomicSaveStream() = default;
    ~AtomicSaveStream();
    AtomicSaveStream(const AtomicSaveStream&) = delete;
    AtomicSaveStream& operator=(const AtomicSaveStream&) = delete;

    // Starts a save to path (resolved like every other path of the layer); a stream still open is discarded.
    bool Open(std::string_view path);
    bool IsOpen() const { return mFile != nullptr; }

    // A failed write spoils the save: Commit then refuses.
    bool Write(const void* data, size_t size);
    // The temporary file as a stdio stream, for writers that need one (seeking, formatted output, image
    // libraries); errors on it are noticed at Commit. The stream belongs to this object: never fclose it.
    std::FILE* GetFile() const { return mFile; }

    // Flushes, syncs and renames over the target, then syncs the folder. False leaves the old file.
    bool Commit();
    // As Commit, but fails when the target already exists (the existing file is left alone).
    bool CommitNew();
    bool Close() { return Commit(); }
    // Drops the temporary file; the target is left as it was.
    void Discard();

    const std::string& GetError() const { return mError; }
    // The resolved path the stream will replace.
    const std::string& GetTargetPath() const { return mTarget; }

private:
    bool Finish(bool replace);
    bool Fail(const std::string& what, int err);
    void ReleaseLock();

    std::FILE* mFile = nullptr;
    int mLockFd = -1; // holds the temporary file's lock until it is renamed or removed
    std::string mTarget;
    std::string mTempPath;
    std::string mError;
    bool mFailed = false;
};

} // namespace Platform
