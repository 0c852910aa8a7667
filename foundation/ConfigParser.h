/*
 * Declares a pull parser: the caller opens a file, calls NextItem until it returns false and looks
 * at the current item through the getters. False means either the end of the text or an error, so
 * HasError has to be checked afterwards. Key, value and group describe the current item and change
 * with the next call.
 */
#pragma once
#include "foundation/ConfigValueParser.h"
#include "foundation/TextReader.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo {

// Iterates the items of a ".cfg" definition file: groups opened and closed, and key-value entries,
// following "IncludeFile" entries. Errors carry a "(file:line)" trail for every open file.
class ConfigParser
{
public:
    enum ItemKind
    {
        ItemNone = 0,
        ItemGroupStart = 1,
        ItemKeyValue = 2,
        // The getters still describe the closing group during this item.
        ItemGroupEnd = 3
    };

    // Includes nest no deeper than this, well inside the room reserved for readers.
    static constexpr int kMaxIncludeDepth = 32;

    explicit ConfigParser(bool doThrow);
    virtual ~ConfigParser();
    ConfigParser(const ConfigParser&) = delete;
    ConfigParser& operator=(const ConfigParser&) = delete;

    bool OpenFile(const std::string& path, bool report = true);
    bool NextItem();

    int GetItemKind() const { return mItemKind; }
    const std::string& GetKey() const { return mKey; }
    const std::string& GetValue() const { return mValue; }
    int GetKeyLine() const { return mKeyLine; }
    std::string GetGroupType() const { return mGroups.empty() ? std::string() : mGroups.back().mType; }
    std::string GetGroupName() const { return mGroups.empty() ? std::string() : mGroups.back().mName; }
    int GetGroupDepth() const { return static_cast<int>(mGroups.size()); }

    bool IsGroup(const std::string& type, int depth = -1);
    // Returns the one shared value parser, reloaded with the current value.
    ConfigValueParser& GetValueParser();

    bool Error(const std::string& message, bool useKeyLine = false, bool fatal = false);
    bool ErrorUnexpectedGroup();
    bool ErrorUnexpectedKey();
    std::string GetErrorText();
    bool HasError() const { return !mError.empty(); }
    void SetThrow(bool doThrow);

private:
    struct Group
    {
        std::string mType;
        std::string mName;
    };

    TextReader& Current() { return *mReaders.back(); }
    bool ReadToken(bool valueMode, std::string& token);
    void ReadBracketText(std::string& token);
    bool ReadItem();
    bool IncludeFile(const std::string& name);
    bool IncludeAllowed(const std::string& name, const std::string& path);

    // Open files, outermost first; never empty, since Current() takes the last one.
    std::vector<std::unique_ptr<TextReader>> mReaders;
    std::vector<Group> mGroups;
    std::string mKey;
    std::string mValue;
    // Line on which the last key was read, in the innermost file at that time.
    int mKeyLine = 0;
    int mItemKind = ItemNone;
    std::string mError;
    // Whether the recorded error was fatal; NextItem then stops for good until another OpenFile.
    bool mErrorFatal = false;
    bool mThrow;
    ConfigValueParser mValueParser;
};

} // namespace Lumo
