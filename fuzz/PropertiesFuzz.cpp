// Any byte string as a properties document: it is read into the tables or refused with an error.
#include "foundation/Buffer.h"
#include "foundation/PropertiesParser.h"
#include "foundation/PropertiesSink.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lumo::PropertiesSink sink;
    Lumo::PropertiesParser parser(&sink);
    Lumo::Buffer buffer;
    buffer.SetData(data, size);
    if (!parser.ParsePropertiesBuffer(buffer) && parser.GetErrorText().empty())
        __builtin_trap();
    return 0;
}
