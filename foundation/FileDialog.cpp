#include "foundation/FileDialog.h"

#include "platform/FileDialogProgram.h"
#include "platform/Registry.h"

#include <vector>

namespace {

// The size of the area a remembered value is read into, terminating zero included.
constexpr uint32_t VALUE_CAPACITY = 4096;

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

} // namespace

FileDialog::FileDialog(bool save) : mSave(save), mFileMustExist(!save) {}

void FileDialog::SetOverwritePrompt(bool prompt)
{
    if (mSave)
        mOverwritePrompt = prompt;
}

void FileDialog::SetRegistryKey(const std::string& key, const std::string& valuePrefix)
{
    mRegistryKey = key;
    mValuePrefix = valuePrefix;
}

void FileDialog::SetInitialDir(const std::string& folder, bool force)
{
    if (!force && !LoadLastDir().empty())
        return;
    mInitialDir = folder;
}

void FileDialog::AddFilter(const std::string& pattern, const std::string& description)
{
    mFilters.emplace_back(pattern, description);
}

std::string FileDialog::GetFileName() const
{
    return mChosenFiles.empty() ? std::string() : mChosenFiles.front();
}

std::string FileDialog::LoadLastDir() const
{
    return LoadValue("_dir");
}

std::string FileDialog::LoadLastFile() const
{
    return LoadValue("_file");
}

// Remembered values live in the per-user store: they are the user's own choices, and the machine-wide
// store is read-only to the program.
std::string FileDialog::LoadValue(const std::string& suffix) const
{
    if (mRegistryKey.empty())
        return std::string();
    std::vector<char> data(VALUE_CAPACITY);
    uint32_t type = 0;
    uint32_t size = VALUE_CAPACITY;
    if (Platform::RegReadValue(Platform::HKEY_CURRENT_USER, mRegistryKey, mValuePrefix + suffix, &type,
                               data.data(), &size) != Platform::RegResult::Ok ||
        type != Platform::REG_SZ || size > VALUE_CAPACITY)
        return std::string();
    std::string text(data.data(), size);
    size_t end = text.find('\0');
    // A text that fills the whole area leaves no room for its terminating zero: not restored.
    if (end == std::string::npos && size >= VALUE_CAPACITY)
        return std::string();
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

void FileDialog::StoreValue(const std::string& suffix, const std::string& text) const
{
    if (mRegistryKey.empty())
        return;
    Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, mRegistryKey, mValuePrefix + suffix,
                            Platform::REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

bool FileDialog::DoDialog(void* owner)
{
    // The desktop's dialog cannot be parented to our window; the owner is kept for subclasses' sake only.
    if (!owner)
        owner = GetOwnerWindow();
    (void)owner;
    mChosenFiles.clear();
    mUnavailable = !Platform::IsFileDialogAvailable();
    if (mUnavailable)
        return false;

    Platform::FileDialogRequest request;
    request.mSave = mSave;
    request.mOverwritePrompt = mOverwritePrompt;
    request.mTitle = mTitle;
    for (const auto& filter : mFilters)
        request.mFilters.push_back(filter);
    request.mFileName = mFileName.empty() ? LoadLastFile() : mFileName;
    if (request.mFileName.size() > Platform::FILE_DIALOG_MAX_PATH)
        request.mFileName.resize(Platform::FILE_DIALOG_MAX_PATH);
    request.mInitialDir = mInitialDir.empty() ? LoadLastDir() : mInitialDir;
    // The chooser only offers existing files when opening, and never changes our working folder, so the
    // must-exist and no-change-of-folder options hold by themselves.

    std::string path;
    if (!Platform::RunFileDialog(request, path))
        return false;
    mChosenFiles.push_back(path);
    size_t sep = LastSeparator(path);
    StoreValue("_file", sep == std::string::npos ? path : path.substr(sep + 1));
    StoreValue("_dir", sep == std::string::npos ? std::string() : path.substr(0, sep));
    return true;
}
