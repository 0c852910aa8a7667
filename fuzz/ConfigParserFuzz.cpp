// Any byte string as a ".cfg" file (it may include itself or others beside it): the reader must end.
#include "foundation/ConfigParser.h"
#include "foundation/ParserException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Writes the input to a file and parses it twice, with doThrow off and then on, reading each
// item's value as an integer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process; the process id keeps parallel fuzzing processes off each other's
    // file.
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr ? tmp : "/tmp") + "/lumo-cfg-fuzz-" + std::to_string(getpid()) +
               ".cfg";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (bool doThrow : {false, true}) {
        Lumo::ConfigParser parser(doThrow);
        try {
            if (!parser.OpenFile(path))
                return 0;
            // Takes at most size * 4 + 5 items, so 45 for a 10-byte input, even if includes keep
            // yielding more.
            for (size_t guard = 0; guard <= size * 4 + 4 && parser.NextItem(); ++guard)
                parser.GetValueParser().GetIntOr(0);
        } catch (const Lumo::ParserException&) {
        }
        parser.GetErrorText();
    }
    return 0;
}
