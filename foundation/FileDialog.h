#pragma once
#include <list>
#include <string>
#include <utility>

// The open and save file dialogs: title, first file and folder, filters, options and the chosen file; the
// folder and file last chosen can be remembered in the per-user registry under a key and a value prefix.
class FileDialog
{
public:
    explicit FileDialog(bool save);
    virtual ~FileDialog() = default;

    // Runs the dialog (owner: the window it belongs to, or null for GetOwnerWindow); true when a file was
    // chosen.
    virtual bool DoDialog(void* owner);
    virtual void* GetOwnerWindow() { return nullptr; }
    // Left for subclasses; nothing calls it.
    virtual void DialogHook(void* /*argument*/) {}

    void SetOverwritePrompt(bool prompt);
    void SetNoChangeDir(bool noChange) { mNoChangeDir = noChange; }
    void SetTitle(const std::string& title) { mTitle = title; }
    void SetFileName(const std::string& fileName) { mFileName = fileName; }
    void SetRegistryKey(const std::string& key, const std::string& valuePrefix);
    // Without force, a remembered folder wins and the call changes nothing.
    void SetInitialDir(const std::string& folder, bool force);
    void AddFilter(const std::string& pattern, const std::string& description);

    std::string GetFileName() const;
    const std::list<std::string>& GetFileNames() const { return mChosenFiles; }
    std::string LoadLastDir() const;
    std::string LoadLastFile() const;

    bool IsSave() const { return mSave; }
    const std::string& GetTitle() const { return mTitle; }
    // True when the last DoDialog found no dialog program to show (and so chose nothing).
    bool WasUnavailable() const { return mUnavailable; }
    bool GetOverwritePrompt() const { return mOverwritePrompt; }
    bool GetFileMustExist() const { return mFileMustExist; }
    bool GetNoChangeDir() const { return mNoChangeDir; }
    const std::string& GetInitialDir() const { return mInitialDir; }

protected:
    std::list<std::string> mChosenFiles;

private:
    std::string LoadValue(const std::string& suffix) const;
    void StoreValue(const std::string& suffix, const std::string& text) const;

    bool mSave;
    bool mOverwritePrompt = false;
    bool mFileMustExist;
    bool mNoChangeDir = false;
    bool mUnavailable = false;
    std::list<std::pair<std::string, std::string>> mFilters; // pattern, description
    std::string mTitle;
    std::string mFileName;
    std::string mInitialDir;
    std::string mRegistryKey;
    std::string mValuePrefix;
};
