// Any byte string as a UTF-8 or single-byte XML document: the reader must end without a fault.
#include "foundation/XMLParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text(data, data + size);
    Lumo::XMLParser parser;
    parser.SetStringSource(text);
    Lumo::XMLElement element;
    for (size_t guard = 0; guard <= size * 2 + 2 && parser.NextElement(&element); ++guard) {
    }
    return 0;
}
