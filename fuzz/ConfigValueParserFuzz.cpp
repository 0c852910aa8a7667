// Any byte string as a ".cfg" value, read piece by piece the way the definition loaders do.
#include "foundation/ConfigValueParser.h"
#include "foundation/ValueLists.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Lumo::ConfigValueParser parser(text);
    std::string out;
    parser.GetText(out);
    parser.SetText(text);
    std::vector<int> ints;
    Lumo::ReadIntList(ints, parser);
    parser.SetText(text);
    std::vector<std::string> strings;
    Lumo::ReadStringList(strings, parser);
    parser.SetText(text);
    double number;
    bool isDecimal;
    while (parser.InText() && parser.ReadNumber(number, isDecimal, false) && !parser.TryChar(';'))
        parser.GetBool();
    return 0;
}
