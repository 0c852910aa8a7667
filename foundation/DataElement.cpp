/*
 * Makes deep copies of argument trees: Duplicate calls itself through nested values and lists, so
 * a copy shares no element with its source.
 */
#include "foundation/DataElement.h"

namespace Lumo {

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const
{
    auto copy = std::make_unique<SingleDataElement>(mString);
    if (mValue)
        copy->mValue = mValue->Duplicate();
    return copy;
}

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    *this = other;
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this == &other)
        return *this;
    // The copies are complete before the old children go, so the source may even be a list nested
    // inside this one.
    std::vector<std::unique_ptr<DataElement>> copies;
    copies.reserve(other.mElementVector.size());
    for (const auto& child : other.mElementVector)
        copies.push_back(child->Duplicate());
    mElementVector = std::move(copies);
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Duplicate() const
{
    return std::make_unique<ListDataElement>(*this);
}

} // namespace Lumo
