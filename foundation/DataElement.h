#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

// One argument of a descriptor command: a single token or a parenthesised list.
class DataElement
{
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;

    bool mIsList;
};

class SingleDataElement : public DataElement
{
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(const std::string& text) : DataElement(false), mString(text) {}
    std::unique_ptr<DataElement> Duplicate() const override;

    std::string mString;                 // the token as written, quotes and backslashes included
    std::unique_ptr<DataElement> mValue; // what followed "name=", if anything
};

class ListDataElement : public DataElement
{
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    std::unique_ptr<DataElement> Duplicate() const override;

    std::vector<std::unique_ptr<DataElement>> mElementVector;
};

} // namespace Lumo
