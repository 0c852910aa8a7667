#pragma once
#include "foundation/EncodingParser.h"
#include "foundation/XMLElement.h"

#include <string>

namespace Lumo {

// Streaming reader of a small, lenient XML subset: elements, attributes, collapsed text, comments and
// processing instructions. The error text carries no position; callers add line and file.
class XMLParser : public EncodingParser
{
public:
    XMLParser() = default;
    ~XMLParser() override = default;

    bool OpenFile(const std::string& fileName) override;
    void SetStringSource(const std::wstring& text) override;
    virtual bool NextElement(XMLElement* element);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

private:
    void Reset();
    bool Fail(const std::string& text);
    void CompleteStartTag(XMLElement* element, std::wstring& name, std::wstring& pendingName,
                          std::wstring& pendingValue);
    bool CompleteEndTag(const std::wstring& name);
    void AddAttribute(XMLElement* element, const std::wstring& name, const std::wstring& value);

    std::string mFileName;
    std::string mErrorText;
    bool mHasFailed = false;
    int mLineNum = 0;
    std::string mSection;
};

} // namespace Lumo
