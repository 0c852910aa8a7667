// Any byte string as a linker map file, and its second half as a report to annotate: the rewrite must end
// and may only grow the report by what the map's names and lines justify.
#include "online/CrashReport.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    std::string map(reinterpret_cast<const char*>(data), size);
    std::string report = "Logical Address: 0001:00000010\r\n0001:00001000 0002:00000000 ";
    report += map.substr(map.size() / 2);
    std::string annotated = Lumo::AnnotateWithMapFile(report, map);
    // At most one insertion per 13 bytes of the report, each bounded by a map line and a source line.
    size_t bound = report.size() + (report.size() / 13 + 1) * (2 * Lumo::MAX_MAP_LINE + 64);
    if (annotated.size() > bound)
        __builtin_trap();
    return 0;
}
