#pragma once
#include "foundation/DataElement.h"
#include "foundation/EncodingParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

// Reads descriptor files: commands of a word and arguments (numbers, quoted strings, defined names,
// nested lists), '#' comments, ';' between commands. A subclass handles each command.
class DescParser : public EncodingParser
{
public:
    // Lists nest no deeper than this, so that a hostile file cannot exhaust the stack.
    static constexpr int kMaxListDepth = 64;

    DescParser() = default;
    ~DescParser() override = default;

    virtual bool Error(const std::string& text);
    virtual DataElement* GetDefine(const std::string& name);
    virtual bool HandleCommand(ListDataElement* params) = 0;
    virtual bool LoadDescriptor(const std::string& fileName);

    bool IsImmediate(const std::string& text);
    std::string Unquote(const std::string& text);
    bool Dereference(ListDataElement* source, ListDataElement* target);
    bool DataToString(DataElement* element, std::string* out);
    bool DataToInt(DataElement* element, int* out);
    bool DataToStringVector(DataElement* element, std::vector<std::string>* out);
    bool DataToIntVector(DataElement* element, std::vector<int>* out);
    bool DataToDoubleVector(DataElement* element, std::vector<double>* out);
    bool DataToList2(DataElement* element, ListDataElement* out);
    std::string DataElementToString(const DataElement* element);
    bool DataToList(const std::wstring& text, ListDataElement* list, bool inParens, int* pos);
    bool ParseDescriptorLine(const std::wstring& command);

    const std::string& GetErrorText() const { return mError; }
    const std::wstring& GetCurrentCommand() const { return mCurrentLine; }
    int GetCurrentLineNum() const { return mCurrentLineNum; }

protected:
    std::string mError;
    std::wstring mCurrentLine; // text of the command being read
    int mCurrentLineNum = 0;   // line of its first character; 0 between commands
    // Upper-cased names; the table owns its elements.
    std::map<std::string, std::unique_ptr<DataElement>> mDefineMap;

private:
    bool ReadCommand(int* lineCounter, bool* failed);
    // The texts of DataToStringVector, each parsed; the first failure stops with the values so far.
    template <typename T, typename Parse>
    bool ParseEach(DataElement* element, std::vector<T>* out, Parse parse);
    int mListDepth = 0;
};

} // namespace Lumo
