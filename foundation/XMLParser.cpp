/*
 * Turns a character stream into items, one per NextElement call, with the element's kind as the
 * state of a small state machine. The path of open elements lives in mSection between calls: a
 * start tag extends it, and an end tag must match its last name and shortens it. A false result
 * means either a plain end of input or a failure, which HasFailed tells apart. Successfully
 * setting a source clears the path, the error and the line count.
 */
#include "foundation/XMLParser.h"

#include "foundation/StringHelpers.h"
#include "foundation/XMLDecode.h"

#include <cwctype>

namespace Lumo {

namespace {

bool IsWhite(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool EndsWith(const std::wstring& text, wchar_t c)
{
    return !text.empty() && text.back() == c;
}

} // namespace

bool XMLParser::OpenFile(const std::string& fileName)
{
    if (!EncodingParser::OpenFile(fileName)) {
        mLineNum = 0;
        return Fail("Unable to open file " + fileName);
    }
    mFileName = fileName;
    Reset();
    return true;
}

void XMLParser::SetStringSource(const std::wstring& text)
{
    Reset();
    EncodingParser::SetStringSource(text);
}

void XMLParser::Reset()
{
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
}

bool XMLParser::Fail(const std::string& text)
{
    mHasFailed = true;
    mErrorText = text;
    return false;
}

// Stores the attribute decoded and as written, each form with its own order list. A lone "/"
// enters the maps but not the lists.
void XMLParser::AddAttribute(XMLElement* element, const std::wstring& name, const std::wstring& value)
{
    const std::string key = WStringToString(XMLDecodeWString(name));
    const std::string rawKey = WStringToString(name);
    // A repeated name takes the new value and keeps its first place in the order.
    if (key != "/" && element->mAttributes.find(key) == element->mAttributes.end())
        element->mAttributeOrder.push_back(key);
    if (rawKey != "/" && element->mRawAttributes.find(rawKey) == element->mRawAttributes.end())
        element->mRawAttributeOrder.push_back(rawKey);
    element->mAttributes[key] = WStringToString(XMLDecodeWString(value));
    element->mRawAttributes[rawKey] = WStringToString(value);
}

// A closing slash can arrive in three ways: as an attribute name of its own after a blank, at the
// end of the last value, or at the end of the tag name. In the last case it is cut from name in
// place, so NextElement reports the bare name.
void XMLParser::CompleteStartTag(XMLElement* element, std::wstring& name, std::wstring& pendingName,
                                 std::wstring& pendingValue)
{
    bool selfClosing = false;
    if (pendingName == L"/") {
        selfClosing = true;
    } else if (!pendingName.empty()) {
        AddAttribute(element, pendingName, pendingValue);
        // Our own data never ends a quoted value with '/', so reading it as "<a b="x"/>" is safe.
        std::string& raw = element->mRawAttributes[WStringToString(pendingName)];
        if (!raw.empty() && raw.back() == '/') {
            raw.pop_back();
            std::string& decoded = element->mAttributes[WStringToString(XMLDecodeWString(pendingName))];
            if (!decoded.empty() && decoded.back() == '/')
                decoded.pop_back();
            selfClosing = true;
        }
    } else if (EndsWith(name, L'/')) {
        name.pop_back();
        selfClosing = true;
    }
    pendingName.clear();
    pendingValue.clear();
    // A self-closing tag becomes a start and an end: the end tag goes back into the input for the
    // next call to read like a written one. That is why the path is extended below in either case.
    if (selfClosing)
        PutString(L"</" + name + L">");
    if (!mSection.empty())
        mSection += '/';
    mSection += WStringToString(name);
}

// Compares names as written, undecoded. With "a/b" open, closing b cuts the path at index 1 and
// leaves "a"; closing a then empties it. A mismatch leaves the path unchanged.
bool XMLParser::CompleteEndTag(const std::wstring& name)
{
    size_t slash = mSection.rfind('/');
    if (slash == std::string::npos && mSection.empty())
        return Fail("Unexpected End");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string open = mSection.substr(nameStart);
    const std::string closing = WStringToString(name);
    if (closing != open)
        return Fail("End '" + closing + "' Doesn't Match Start '" + open + "'");
    mSection.erase(slash == std::string::npos ? 0 : slash);
    return true;
}

bool XMLParser::NextElement(XMLElement* element)
{
    for (;;) {
        element->mKind = XMLElement::KindNone;
        // Copied before the tag takes effect: inside a, the start of b reports "a", but the end of
        // b reports "a/b".
        element->mSection = mSection;
        element->mValue.clear();
        element->mRawValue.clear();
        element->mInstruction.clear();
        element->mAttributes.clear();
        element->mRawAttributes.clear();
        element->mAttributeOrder.clear();
        element->mRawAttributeOrder.clear();

        std::wstring value;
        std::wstring instruction;
        std::wstring pendingName;
        std::wstring pendingValue;
        bool inQuotes = false;
        bool spacePending = false;
        bool attributePart = false;
        bool equalsSeen = false;
        bool quoteClosed = false;
        bool done = false;

        while (!done) {
            wchar_t c = 0;
            switch (GetChar(&c)) {
            case GetCharResult::Ok:
                break;
            case GetCharResult::InvalidCharacter:
                return Fail("Illegal Character");
            case GetCharResult::Failure:
                return Fail("Internal Error");
            case GetCharResult::EndOfFile:
                // White space alone leaves the kind at none, so blanks after the last tag end the
                // input without an error; running out inside an item is a failure.
                if (element->mKind != XMLElement::KindNone)
                    Fail("Unexpected End of File");
                return false;
            }
            if (c == L'\n')
                ++mLineNum;

            const int kind = element->mKind;
            if (kind == XMLElement::KindComment) {
                instruction += c;
                const size_t n = instruction.size();
                if (c == L'>' && n >= 3 && instruction[n - 2] == L'-' && instruction[n - 3] == L'-') {
                    instruction.resize(n - 3);
                    done = true;
                }
                continue;
            }
            if (kind == XMLElement::KindInstruction) {
                // The target runs to the first white space; that character and the rest form the
                // instruction text, which therefore keeps its leading blank.
                std::wstring& target = (instruction.empty() && !IsWhite(c)) ? value : instruction;
                target += c;
                const size_t n = target.size();
                if (c == L'>' && n >= 2 && target[n - 2] == L'?') {
                    target.resize(n - 2);
                    done = true;
                }
                continue;
            }

            const bool inTag = kind == XMLElement::KindStart || kind == XMLElement::KindEnd;
            // Between double quotes, white space and angle brackets are plain data. Tags drop the
            // quote characters themselves, text keeps them.
            if (c == L'"') {
                inQuotes = !inQuotes;
                if (inTag) {
                    if (!inQuotes)
                        quoteClosed = true;
                    continue;
                }
            } else if (inQuotes) {
                // data, whatever it is
            } else if (c == L'<') {
                if (kind == XMLElement::KindText) {
                    // The bracket belongs to the next item, so it is put back for the next call.
                    PutChar(c);
                    done = true;
                    continue;
                }
                if (kind == XMLElement::KindNone) {
                    element->mKind = XMLElement::KindStart;
                    continue;
                }
                return Fail("Unexpected '<'");
            } else if (c == L'>') {
                if (kind == XMLElement::KindStart) {
                    CompleteStartTag(element, value, pendingName, pendingValue);
                    done = true;
                    continue;
                }
                if (kind == XMLElement::KindEnd) {
                    if (!CompleteEndTag(value))
                        return false;
                    done = true;
                    continue;
                }
                return Fail("Unexpected '>'");
            } else if (c == L'/' && kind == XMLElement::KindStart && value.empty()) {
                element->mKind = XMLElement::KindEnd;
                continue;
            } else if (c == L'?' && kind == XMLElement::KindStart && value.empty()) {
                element->mKind = XMLElement::KindInstruction;
                continue;
            } else if (IsWhite(c)) {
                // White space counts only after some data and is written as one blank once more
                // data follows, so the text "  x   y " becomes "x y".
                if (!value.empty())
                    spacePending = true;
                // Until this white space a comment looks like a start tag named "!--".
                if (kind == XMLElement::KindStart && value == L"!--")
                    element->mKind = XMLElement::KindComment;
                continue;
            } else if (c <= 0x20) {
                return Fail("Illegal Character");
            }

            // Data.
            if (element->mKind == XMLElement::KindNone)
                element->mKind = XMLElement::KindText;
            if (element->mKind == XMLElement::KindText || element->mKind == XMLElement::KindEnd) {
                if (spacePending)
                    value += L' ';
                spacePending = false;
                value += c;
                continue;
            }
            // Inside a start tag.
            if (spacePending) {
                if (!attributePart) {
                    attributePart = true;
                } else if (!equalsSeen) {
                    // After a blank behind a name, an equals sign means the value is still to
                    // come, as in b = "x". Anything else means the name stood alone, and it is
                    // stored with an empty value.
                    if (c != L'=') {
                        AddAttribute(element, pendingName, pendingValue);
                        pendingName.clear();
                        pendingValue.clear();
                    }
                } else if (!pendingValue.empty() || quoteClosed) {
                    // quoteClosed lets an empty value such as b="" end here; without it the next
                    // name would run into the value. A blank between the equals sign and the value
                    // does not get here and is ignored.
                    AddAttribute(element, pendingName, pendingValue);
                    pendingName.clear();
                    pendingValue.clear();
                    equalsSeen = false;
                }
                spacePending = false;
            }
            if (!attributePart) {
                value += c;
            } else if (c == L'=') {
                equalsSeen = true;
                quoteClosed = false;
            } else if (equalsSeen) {
                pendingValue += c;
            } else {
                pendingName += c;
            }
        }

        // Comments are not handed out; the outer loop starts again with a cleared element.
        if (element->mKind == XMLElement::KindComment)
            continue;
        element->mRawValue = WStringToString(value);
        // Decoded only after the item's bounds are known, so an entity for '<' cannot open a tag.
        element->mValue = XMLDecodeString(element->mRawValue);
        element->mInstruction = WStringToString(instruction);
        return true;
    }
}

} // namespace Lumo
