#pragma once
#include <map>
#include <string>
#include <vector>

namespace Lumo {

using XMLParamMap = std::map<std::string, std::string>;

// One item handed back by XMLParser: a start or end tag, a run of text or a processing instruction.
class XMLElement
{
public:
    enum Kind
    {
        KindNone = 0,
        KindStart = 1,
        KindEnd = 2,
        KindText = 3,
        KindInstruction = 4,
        KindComment = 5
    };

    int mKind = KindNone;
    std::string mSection;     // path of the open elements when this one began
    std::string mValue;       // tag name, text or instruction target, entities decoded
    std::string mRawValue;    // the same as written
    std::string mInstruction; // a processing instruction's text after its target
    XMLParamMap mAttributes;
    XMLParamMap mRawAttributes;
    std::vector<std::string> mAttributeOrder;
    std::vector<std::string> mRawAttributeOrder;
};

} // namespace Lumo
