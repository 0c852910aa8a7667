/*
 * Turns descriptor text into commands and converts their arguments. LoadDescriptor gathers
 * characters up to an unquoted semicolon, splits them into a tree of single elements and lists,
 * and passes that tree to HandleCommand. Tokens keep their quotes and backslashes in the tree; the
 * DataTo functions strip them later and look names up in mDefineMap. The first message stored in
 * mError stands until the next load clears it, and a false result may come without one.
 */
#include "foundation/DescParser.h"

#include "foundation/NumberHelpers.h"
#include "foundation/StringHelpers.h"

namespace Lumo {

namespace {

std::string DereferenceError(const std::string& name)
{
    return "Unable to Dereference \"" + name + "\"";
}

} // namespace

// On failure out keeps the values parsed before the bad element: if the second of three fails, it
// holds one.
template <typename T, typename Parse>
bool DescParser::ParseEach(DataElement* element, std::vector<T>* out, Parse parse)
{
    out->clear();
    std::vector<std::string> texts;
    if (!DataToStringVector(element, &texts))
        return false;
    for (const std::string& text : texts) {
        T value{};
        if (!parse(text, value))
            return false;
        out->push_back(value);
    }
    return true;
}

// Stores the text only when no message is held, so the earliest cause survives. The constant false
// lets a failing function report and return in one statement.
bool DescParser::Error(const std::string& text)
{
    if (mError.empty())
        mError = text;
    return false;
}

// Looks up the upper-cased name, so an entry must be stored under an upper-case key to be found.
// The map keeps ownership of the result.
DataElement* DescParser::GetDefine(const std::string& name)
{
    auto it = mDefineMap.find(StringToUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second.get();
}

// Reads one command into mCurrentLine; false when the character source failed.
bool DescParser::ReadCommand(int* lineCounter, bool* failed)
{
    bool atLineStart = true;
    bool inComment = false;
    bool inApos = false;
    bool inQuote = false;
    bool escape = false;
    auto add = [&](wchar_t c) {
        if (mCurrentLine.empty())
            mCurrentLineNum = *lineCounter + 1;
        mCurrentLine += c;
    };
    for (;;) {
        wchar_t c = 0;
        GetCharResult result = GetChar(&c);
        // End of input ends a command as a semicolon does, so the last one may go without.
        if (result == GetCharResult::EndOfFile)
            return true;
        if (result == GetCharResult::InvalidCharacter) {
            *failed = true;
            return Error("Invalid Character");
        }
        if (result == GetCharResult::Failure) {
            *failed = true;
            return Error("Internal Error");
        }
        if (c == L'\r')
            continue;
        if (c == L'\n')
            ++*lineCounter;
        // Applies at the start of each line and of each command, even within quotes: indentation
        // and blank lines are dropped, and a # opens a comment only as the first other character.
        if (atLineStart) {
            if (c == L' ' || c == L'\t' || c == L'\n')
                continue;
            atLineStart = false;
            if (c == L'#') {
                inComment = true;
                continue;
            }
        }
        if (c == L'\n') {
            atLineStart = true;
            if (inComment)
                inComment = false;
            else
                add(c);
            continue;
        }
        if (inComment)
            continue;
        // Backslashes stay in the text for Unquote to resolve. They are tracked here so that an
        // escaped quote does not close the string: in 'it\'s; ok' the semicolon is still data.
        if (c == L'\\' && (inApos || inQuote)) {
            if (escape) {
                add(L'\\');
                add(L'\\');
                escape = false;
            } else {
                escape = true;
            }
            continue;
        }
        if (c == L'\'' || c == L'"') {
            bool& own = c == L'\'' ? inApos : inQuote;
            // A quote of one kind inside the other is plain text. If the apostrophe in "it's"
            // opened a string, the semicolon after it would no longer end the command.
            const bool other = c == L'\'' ? inQuote : inApos;
            if (escape) {
                add(L'\\');
                escape = false;
            } else if (!other) {
                own = !own;
            }
            add(c);
            continue;
        }
        if (c == L';' && !inApos && !inQuote)
            return true;
        if (escape) {
            add(L'\\');
            escape = false;
        }
        add(c);
    }
}

bool DescParser::LoadDescriptor(const std::string& fileName)
{
    mCurrentLineNum = 0;
    mError.clear();
    mCurrentLine.clear();
    if (!OpenFile(fileName))
        return Error("Unable to open file: " + fileName);
    int lineCounter = 0;
    bool ok = true;
    while (!EndOfFile()) {
        bool failed = false;
        ReadCommand(&lineCounter, &failed);
        if (failed) {
            mCurrentLine.clear();
            mCurrentLineNum = 0;
            return false;
        }
        // Stray semicolons leave nothing to parse. The first failing command stops the load, but
        // the commands before it have already been handled.
        if (!mCurrentLine.empty() && !ParseDescriptorLine(mCurrentLine)) {
            ok = false;
            break;
        }
        mCurrentLine.clear();
        mCurrentLineNum = 0;
    }
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    CloseFile();
    return ok;
}

bool DescParser::ParseDescriptorLine(const std::wstring& command)
{
    ListDataElement list;
    int pos = 0;
    mListDepth = 0;
    if (!DataToList(command, &list, false, &pos))
        return false;
    if (list.mElementVector.empty())
        return true;
    if (list.mElementVector.front()->mIsList)
        return Error("Missing Command");
    return HandleCommand(&list);
}

// Parses one list level. Nested calls share pos, so the parent resumes just past the closing
// parenthesis. wantNew makes the next data start a new token, and waiting is the element left of
// an = that takes the next token or list as its value. In "a = b" the = makes a wait, so b becomes
// its mValue and not a second entry in the list.
bool DescParser::DataToList(const std::wstring& text, ListDataElement* list, bool inParens, int* pos)
{
    bool inApos = false;
    bool inQuote = false;
    bool escape = false;
    bool wantNew = false;
    SingleDataElement* current = nullptr;
    SingleDataElement* waiting = nullptr;

    auto startToken = [&]() {
        auto token = std::make_unique<SingleDataElement>();
        current = token.get();
        if (waiting != nullptr) {
            waiting->mValue = std::move(token);
            waiting = nullptr;
        } else {
            list->mElementVector.push_back(std::move(token));
        }
    };

    while (*pos < static_cast<int>(text.size())) {
        const char c = static_cast<char>(text[(*pos)++] & 0xFF);
        if (escape) {
            if (current == nullptr)
                startToken();
            current->mString += '\\';
            current->mString += c;
            escape = false;
            continue;
        }
        if (c == '\\') {
            escape = true;
            continue;
        }
        bool data = false;
        if (c == '\'' && !inQuote) {
            inApos = !inApos;
            data = true;
        } else if (c == '"' && !inApos) {
            inQuote = !inQuote;
            data = true;
        } else if (inApos || inQuote) {
            data = true;
        } else if (c == ')') {
            if (inParens)
                return true;
            return Error("Unexpected List End");
        } else if (c == '(') {
            // A list that follows a token needs a separator or an = before it: "f (1)" and "f=(1)"
            // pass, "f(1)" is an error.
            if (wantNew)
                wantNew = false;
            else if (current != nullptr)
                return Error("Unexpected List Start");
            // Each nesting level is a recursive call, so this limit bounds the stack use.
            if (mListDepth >= kMaxListDepth)
                return Error("Lists Nested Too Deeply");
            auto child = std::make_unique<ListDataElement>();
            ListDataElement* childList = child.get();
            if (waiting != nullptr) {
                waiting->mValue = std::move(child);
                waiting = nullptr;
            } else {
                list->mElementVector.push_back(std::move(child));
            }
            ++mListDepth;
            const bool ok = DataToList(text, childList, true, pos);
            --mListDepth;
            if (!ok)
                return false;
            // The token before the list is finished. Without this reset, a second list directly
            // after the first would be refused.
            current = nullptr;
        } else if (c == '=') {
            wantNew = true;
            waiting = current;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == ',') { // a carriage return is data
            // Leading and repeated separators create no empty elements: "a,,b" gives two.
            if (current != nullptr && !current->mString.empty())
                wantNew = true;
        } else {
            data = true;
        }
        if (!data)
            continue;
        if (wantNew || current == nullptr) {
            wantNew = false;
            startToken();
        }
        current->mString += c;
    }
    if (inApos)
        return Error("Unterminated Single Quotes");
    if (inQuote)
        return Error("Unterminated Double Quotes");
    // A closing parenthesis returns from inside the loop, so getting here in a nested call means
    // the text ran out first.
    if (inParens)
        return Error("Unterminated List");
    return true;
}

// Only the first character decides, so -x counts as immediate and Dereference does not look it up
// as a define.
bool DescParser::IsImmediate(const std::string& text)
{
    if (text.empty())
        return false;
    const char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// Drops the outer quotes, resolves backslash pairs and reduces a doubled inner quote to one. In
// 'it''s' the first inner quote only sets afterQuote and the second is added, giving it's. Text
// that does not start with a quote comes back unchanged.
std::string DescParser::Unquote(const std::string& text)
{
    if (text.empty() || (text[0] != '\'' && text[0] != '"'))
        return text;
    const char quote = text[0];
    std::string result;
    bool afterQuote = true;
    bool escape = false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (escape) {
            result += c;
            escape = false;
        } else if (c == '\\') {
            escape = true;
            afterQuote = false;
        } else if (c == quote) {
            if (afterQuote)
                result += c;
            afterQuote = true;
        } else {
            result += c;
            afterQuote = false;
        }
    }
    return result;
}

// Appends a resolved copy of source to target. A define is duplicated as stored and not resolved
// again, so defines that name each other cannot cause endless recursion here. On failure target
// keeps what was appended so far.
bool DescParser::Dereference(ListDataElement* source, ListDataElement* target)
{
    for (const auto& child : source->mElementVector) {
        if (child->mIsList) {
            auto list = std::make_unique<ListDataElement>();
            ListDataElement* inner = list.get();
            target->mElementVector.push_back(std::move(list));
            if (!Dereference(static_cast<ListDataElement*>(child.get()), inner))
                return false;
            continue;
        }
        const std::string& text = static_cast<SingleDataElement*>(child.get())->mString;
        if (text.empty())
            continue;
        if (text[0] == '\'' || text[0] == '"') {
            target->mElementVector.push_back(std::make_unique<SingleDataElement>(Unquote(text)));
        } else if (IsImmediate(text)) {
            target->mElementVector.push_back(std::make_unique<SingleDataElement>(text));
        } else {
            DataElement* define = GetDefine(text);
            if (define == nullptr)
                return Error(DereferenceError(text));
            target->mElementVector.push_back(define->Duplicate());
        }
    }
    return true;
}

// A name without a define is no error here, unlike in Dereference: its own text becomes the
// result, so a bare word works as a string. Lists and name=value elements return false without a
// message.
bool DescParser::DataToString(DataElement* element, std::string* out)
{
    out->clear();
    if (element->mIsList)
        return false;
    auto* single = static_cast<SingleDataElement*>(element);
    if (single->mValue)
        return false;
    DataElement* define = GetDefine(single->mString);
    if (define != nullptr) {
        if (define->mIsList)
            return false;
        *out = Unquote(static_cast<SingleDataElement*>(define)->mString);
        return true;
    }
    *out = Unquote(single->mString);
    return true;
}

// Goes through DataToString, so a define or a quoted number works too. The output is 0 whenever
// the result is false.
bool DescParser::DataToInt(DataElement* element, int* out)
{
    *out = 0;
    std::string text;
    if (!DataToString(element, &text))
        return false;
    if (!StringToInt(text, *out)) {
        *out = 0;
        return false;
    }
    return true;
}

// A literal list is resolved first; a single element must name a list define, whose elements are
// taken as stored. The result must be flat: (1, SIZES) fails with out emptied when SIZES is itself
// a list.
bool DescParser::DataToStringVector(DataElement* element, std::vector<std::string>* out)
{
    out->clear();
    ListDataElement dereferenced;
    ListDataElement* list = nullptr;
    if (element->mIsList) {
        if (!Dereference(static_cast<ListDataElement*>(element), &dereferenced))
            return false;
        list = &dereferenced;
    } else {
        const std::string& name = static_cast<SingleDataElement*>(element)->mString;
        DataElement* define = GetDefine(name);
        if (define == nullptr)
            return Error(DereferenceError(name));
        if (!define->mIsList)
            return false;
        list = static_cast<ListDataElement*>(define);
    }
    for (const auto& child : list->mElementVector) {
        if (child->mIsList) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<SingleDataElement*>(child.get())->mString);
    }
    return true;
}

bool DescParser::DataToIntVector(DataElement* element, std::vector<int>* out)
{
    return ParseEach(element, out,
                     [](const std::string& text, int& value) { return StringToInt(text, value); });
}

bool DescParser::DataToDoubleVector(DataElement* element, std::vector<double>* out)
{
    return ParseEach(element, out,
                     [](const std::string& text, double& value) { return StringToDouble(text, value); });
}

// A literal list is appended to whatever out already holds, while a define replaces it.
bool DescParser::DataToList2(DataElement* element, ListDataElement* out)
{
    if (element->mIsList)
        return Dereference(static_cast<ListDataElement*>(element), out);
    DataElement* define = GetDefine(static_cast<SingleDataElement*>(element)->mString);
    if (define == nullptr || !define->mIsList)
        return false;
    *out = *static_cast<ListDataElement*>(define);
    return true;
}

// Rebuilds text from the tree with uniform separators, leaving quotes as the tokens hold them: (1
// a=2) comes out as (1, a=2).
std::string DescParser::DataElementToString(const DataElement* element)
{
    if (element->mIsList) {
        std::string text = "(";
        const auto& children = static_cast<const ListDataElement*>(element)->mElementVector;
        for (size_t i = 0; i < children.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += DataElementToString(children[i].get());
        }
        return text + ")";
    }
    const auto* single = static_cast<const SingleDataElement*>(element);
    if (single->mValue)
        return single->mString + "=" + DataElementToString(single->mValue.get());
    return single->mString;
}

} // namespace Lumo
