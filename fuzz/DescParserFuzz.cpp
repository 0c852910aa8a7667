// Any byte string as one descriptor command, tokenized and its elements converted.
#include "foundation/DescParser.h"

#include <cstddef>
#include <cstdint>

namespace {

// Tokenizes the input as one line and tries each element of a parsed command as a string vector, a
// list and a string, ignoring whether the conversions succeed.
class FuzzParser : public Lumo::DescParser
{
public:
    bool HandleCommand(Lumo::ListDataElement* params) override
    {
        for (const auto& child : params->mElementVector) {
            std::vector<std::string> texts;
            Lumo::ListDataElement list;
            DataToStringVector(child.get(), &texts);
            DataToList2(child.get(), &list);
            DataElementToString(child.get());
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzParser parser;
    // Each byte widens to one wchar_t, so 0xFF becomes 255 with no UTF-8 decoding.
    parser.ParseDescriptorLine(std::wstring(data, data + size));
    return 0;
}
