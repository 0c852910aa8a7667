/*
 * Reads definition text in three layers: ReadToken cuts characters into tokens, ReadItem combines
 * tokens into a group start, a key with its value or a group end, and NextItem hands these to the
 * caller one at a time. The open files form a stack in mReaders whose last entry is being read; an
 * include pushes a reader, and ReadToken pops it once its text is used up. Open groups form a
 * second stack, mGroups, which belongs to no single file. OpenFile resets both stacks and the
 * error, and the first error recorded stays until then.
 */
#include "foundation/ConfigParser.h"

#include "foundation/ParserException.h"
#include "foundation/PathHelpers.h"
#include "foundation/StringHelpers.h"

#include <cctype>

namespace Lumo {

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A drive prefix counts as absolute even without a separator after it, so "C:x.cfg" is absolute
// just as "/x.cfg" is.
bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// Components of a path with "." dropped and ".." applied; ".." that cannot be applied stays in front.
std::vector<std::string> NormalizedComponents(const std::string& path)
{
    // For example "a/./b/../c" gives a, c and "../x" gives "..", x. A leading separator leaves no
    // trace, so "/a" and "a" give the same parts and a caller that cares must test IsAbsolute as
    // well.
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (IsSeparator(c))
            flush();
        else
            part += c;
    }
    // The last component has no separator after it, so it is still waiting in part.
    flush();
    return parts;
}

std::string JoinLower(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& p : parts) {
        // The separator keeps different splits apart: "ab", "c" and "a", "bc" would otherwise join
        // to the same text.
        joined += '/';
        for (char c : p)
            joined += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return joined;
}

// After a '/', skips a "//" comment up to its line feed (left to be read) or a block comment. Gives the
// number of line feeds a block comment spanned, or -1 when no comment starts here.
int SkipComment(TextReader& r, char c)
{
    if (c != '/')
        return -1;
    if (r.Peek() == '/') {
        r.SkipTo('\n', false);
        return 0;
    }
    if (r.Peek() != '*')
        return -1;
    r.GetChar();
    const int lineBefore = r.GetLine();
    r.SkipPast("*/", true);
    return r.GetLine() - lineBefore;
}

} // namespace

ConfigParser::ConfigParser(bool doThrow) : mThrow(doThrow)
{
    mReaders.reserve(100);
    // Current() needs at least one reader, so this first one is reused by OpenFile and is not
    // popped by ReadToken.
    mReaders.push_back(std::make_unique<TextReader>());
    mValueParser.SetThrow(doThrow);
}

ConfigParser::~ConfigParser() = default;

void ConfigParser::SetThrow(bool doThrow)
{
    mThrow = doThrow;
    mValueParser.SetThrow(doThrow);
}

bool ConfigParser::OpenFile(const std::string& path, bool report)
{
    mReaders.resize(1);
    TextReader& reader = Current();
    // The names are set before opening so that a failure to open already has a file name for its
    // error trail.
    reader.mFileName = GetFileName(path, false);
    reader.mFolder = GetFileDir(path, true);
    mError.clear();
    mErrorFatal = false;
    mGroups.clear();
    mKey.clear();
    mValue.clear();
    mItemKind = ItemNone;
    if (!reader.OpenFile(path)) {
        if (report)
            Error("Unable to open file: " + path, false, true);
        return false;
    }
    return true;
}

// Keeps the first error: later calls change nothing and do not throw, fatal or not. The result is
// false in every case, so callers can return it directly. The trail runs from the outermost file
// inwards, as in "Unexpected Key - Size (main.cfg:12)(sub.cfg:3)".
bool ConfigParser::Error(const std::string& message, bool useKeyLine, bool fatal)
{
    if (!mError.empty())
        return false;
    mError = message + " ";
    for (size_t i = 0; i < mReaders.size(); ++i) {
        const TextReader& reader = *mReaders[i];
        const bool innermost = i + 1 == mReaders.size();
        const int line = (useKeyLine && innermost) ? mKeyLine : reader.GetLine();
        mError += "(" + reader.mFileName + ":" + std::to_string(line) + ")";
    }
    mErrorFatal = fatal;
    if (mThrow && fatal)
        throw ParserException(mError);
    return false;
}

bool ConfigParser::ErrorUnexpectedGroup()
{
    return Error("Unexpected Group - " + GetGroupType(), false, true);
}

bool ConfigParser::ErrorUnexpectedKey()
{
    return Error("Unexpected Key - " + mKey, true, true);
}

std::string ConfigParser::GetErrorText()
{
    // The value parser knows nothing of files, so its error is taken over here, as a minor one, to
    // gain the file and line trail.
    if (mError.empty() && mValueParser.HasError())
        Error(mValueParser.GetError(), false, false);
    return mError;
}

bool ConfigParser::IsGroup(const std::string& type, int depth)
{
    // A depth of 0 or more is a demand, not a filter: a mismatch records a fatal error. The depth
    // counts the group itself, so an outermost group has depth 1.
    if (depth >= 0 && depth != GetGroupDepth())
        return ErrorUnexpectedGroup();
    return StrEqualsNoCase(GetGroupType(), type);
}

ConfigValueParser& ConfigParser::GetValueParser()
{
    // Each call goes back to the start of the value and clears the value parser's error, so
    // reading several pieces of one value means keeping the reference.
    mValueParser.SetText(mValue);
    return mValueParser;
}

// Appends the text after a '[' with its line feeds but without comments. It ends at a ']' that has
// nothing but blanks before the line feed, which is consumed too; in "a] b" the ']' is ordinary
// text.
void ConfigParser::ReadBracketText(std::string& token)
{
    TextReader& r = Current();
    while (!r.AtEnd()) {
        char c = r.GetChar();
        if (SkipComment(r, c) >= 0)
            continue;
        if (c == ']') {
            // The mark stands just after the ']', so blanks passed while looking ahead are read
            // again as text when something else follows them.
            r.Mark();
            for (;;) {
                if (r.AtEnd()) {
                    token += ']';
                    return;
                }
                char next = r.GetChar();
                if (next == '\n')
                    return;
                // A CRLF file ends the text at "]\r\n" as at "]\n".
                if (next == ' ' || next == '\t' || next == '\r')
                    continue;
                r.ResetToMark();
                token += ']';
                break;
            }
            continue;
        }
        token += c;
    }
}

// Outside value mode a token ends at a blank, a brace or a ':', which stays on the token so that
// ReadItem can tell a key from a group type. In value mode blanks and colons belong to the token,
// and a line feed, a ';' or a brace ends it. The result is false when the token is empty.
bool ConfigParser::ReadToken(bool valueMode, std::string& token)
{
    for (;;) {
        TextReader& r = Current();
        r.SkipWhitespace();
        token.clear();
        bool trim = false;
        for (;;) {
            if (r.AtEnd()) {
                trim = true;
                break;
            }
            char c = r.GetChar();
            const int commentLines = SkipComment(r, c);
            if (commentLines > 0 && valueMode) {
                // A block comment over line ends ends the value like a line end.
                trim = true;
                break;
            }
            if (commentLines >= 0)
                continue;
            // Quoted text is copied whole, quotes included, so comment marks, ';' and braces
            // inside it have no effect. Escapes stay as written for ConfigValueParser to resolve.
            if (c == '"') {
                token += c;
                bool broken = false;
                while (!r.AtEnd()) {
                    char q = r.GetChar();
                    if (q == '\n') {
                        Error("Carriage return found in quote", false, true);
                        broken = true;
                        break;
                    }
                    token += q;
                    if (q == '"')
                        break;
                }
                if (broken)
                    break;
                continue;
            }
            if (IsSpace(c)) {
                if (!valueMode) {
                    if (!token.empty())
                        break;
                    continue;
                }
                if (c == '\n') {
                    trim = true;
                    break;
                }
                token += c;
                continue;
            }
            if (c == ';' && valueMode) {
                trim = true;
                break;
            }
            if (c == '{' || c == '}') {
                // A brace is a token of its own. Behind other text it is put back for the next
                // call, so "Foo{" gives "Foo" and then "{".
                if (token.empty())
                    token = c;
                else
                    r.UngetChar();
                break;
            }
            if (c == '[') {
                ReadBracketText(token);
                continue;
            }
            // A backslash at the end of a line joins it to the next one, and neither the backslash
            // nor the line end reaches the token.
            if (c == '\\' && r.Peek() == '\n') {
                r.GetChar();
                continue;
            }
            if (c == '\\' && r.Peek() == '\r') {
                // A line continuation in a CRLF file.
                r.Mark();
                r.GetChar();
                if (r.Peek() == '\n') {
                    r.GetChar();
                    continue;
                }
                r.ResetToMark();
            }
            token += c;
            if (!valueMode && c == ':')
                break;
        }
        if (trim && valueMode)
            token = TrimValueBlanks(token);
        // Getting past this test means an included file has ended with nothing left to give, so
        // reading goes on in the file that included it. After an error the reader stays, which
        // keeps the file in the error trail.
        if (!token.empty() || !r.AtEnd() || mReaders.size() == 1 || HasError())
            return !token.empty();
        mReaders.pop_back();
    }
}

bool ConfigParser::IncludeAllowed(const std::string& name, const std::string& path)
{
    if ((int)mReaders.size() >= kMaxIncludeDepth)
        return Error("Include nested too deeply: " + name, false, true);

    // Includes stay inside the folder tree the first file was opened from: relative paths are taken
    // against the data folder, an absolute first path against its own folder.
    const std::string& topFolder = mReaders.front()->mFolder;
    std::vector<std::string> root = NormalizedComponents(topFolder);
    const bool absoluteTop = IsAbsolute(topFolder);
    // A relative top folder reduces to its leading ".." parts: "data/cfg/" gives an empty root and
    // "../data/" gives "..". An absolute one keeps all its parts.
    if (!absoluteTop) {
        size_t leading = 0;
        while (leading < root.size() && root[leading] == "..")
            ++leading;
        root.resize(leading);
    }
    std::vector<std::string> target = NormalizedComponents(path);
    // The target must begin with the root's parts and go beyond them. With the top folder
    // "/game/data/", "../x.cfg" becomes game, x.cfg, which is no longer than the root, and is
    // refused.
    bool inside = !IsAbsolute(name) && IsAbsolute(path) == absoluteTop && target.size() > root.size();
    for (size_t i = 0; inside && i < target.size(); ++i) {
        if (i < root.size())
            inside = StrEqualsNoCase(target[i], root[i]);
        else
            inside = target[i] != "..";
    }
    if (!inside)
        return Error("Include outside the data folders: " + name, false, true);

    const std::string key = JoinLower(target);
    // Only files open at this moment are compared, so a file may be included twice in a row but
    // not from within itself. Case is ignored, so another spelling of the same name does not get
    // past.
    for (const auto& reader : mReaders) {
        if (JoinLower(NormalizedComponents(reader->mFolder + reader->mFileName)) == key)
            return Error("Recursive include: " + name, false, true);
    }
    return true;
}

bool ConfigParser::IncludeFile(const std::string& name)
{
    const std::string folder = Current().mFolder;
    // The name is taken relative to the including file, not the first one. It is appended as it
    // is, so a folder that is not empty has to end in a separator.
    const std::string path = folder + name;
    if (!IncludeAllowed(name, path))
        return false;
    auto reader = std::make_unique<TextReader>();
    if (!reader->OpenFile(path))
        return Error("File not found: " + name + "\n", false, true);
    reader->mFileName = GetFileName(name, false);
    std::string newFolder = folder + GetFileDir(name, true);
    CollapseParentDirs(newFolder);
    reader->mFolder = newFolder;
    // The reader is pushed only after it has opened, so a failed include leaves the stack alone
    // and the error points to the including file.
    mReaders.push_back(std::move(reader));
    return true;
}

bool ConfigParser::ReadItem()
{
    for (;;) {
        std::string token;
        if (!ReadToken(false, token))
            return false;
        if (token.back() == ':') {
            mKey = token.substr(0, token.size() - 1);
            // The line is noted before the value is read, because a value can run over several
            // lines and errors about the key should point to where it began.
            mKeyLine = Current().GetLine();
            ReadToken(true, mValue);
            if (HasError())
                return false;
            mItemKind = ItemKeyValue;
            if (StrEqualsNoCase(mKey, "IncludeFile")) {
                if (!IncludeFile(mValue))
                    return false;
                // The include itself is not reported; the next item comes from the file just
                // opened.
                continue;
            }
            return true;
        }
        if (token == "}") {
            if (mGroups.empty()) {
                Error("Unexpected }", false, true);
                return false;
            }
            // The group stays on the stack while its end is reported, so type, name and depth
            // still describe it. NextItem pops it on the following call.
            mItemKind = ItemGroupEnd;
            return true;
        }
        Group group;
        group.mType = token;
        std::string next;
        ReadToken(true, next);
        if (HasError())
            return false;
        // Both "Type {" and "Type Name {" are accepted. In the second form the name is read first
        // and the brace has to be the next token.
        if (next != "{") {
            group.mName = next;
            if (!next.empty() && next[0] == '"') {
                ConfigValueParser nameParser(next);
                nameParser.ReadString(group.mName, false, true);
            }
            std::string brace;
            ReadToken(false, brace);
            if (HasError())
                return false;
            if (brace != "{") {
                Error("Expecting {", false, true);
                return false;
            }
        }
        mGroups.push_back(group);
        mItemKind = ItemGroupStart;
        return true;
    }
}

bool ConfigParser::NextItem()
{
    // A fatal error always stops the reading; a minor one only once the value parser has none.
    if (HasError() && (mErrorFatal || !mValueParser.HasError()))
        return false;
    if (mItemKind == ItemGroupEnd && !mGroups.empty())
        mGroups.pop_back();
    if (ReadItem())
        return true;
    if (HasError())
        return false;
    // Groups still open when the text runs out are closed one by one: "A { B {" gives two starts,
    // two ends and then false.
    if (!mGroups.empty()) {
        mItemKind = ItemGroupEnd;
        return true;
    }
    mItemKind = ItemNone;
    return false;
}

} // namespace Lumo
