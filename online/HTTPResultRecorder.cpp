/*
 * Holds the installed recorder in an atomic pointer without owning it; null means none is
 * installed.
 */
#include "online/HTTPResultRecorder.h"

#include <atomic>

namespace Lumo {

namespace {
std::atomic<HTTPResultRecorder*> gRecorder{nullptr};
}

void SetHTTPResultRecorder(HTTPResultRecorder* recorder)
{
    gRecorder.store(recorder);
}

HTTPResultRecorder* GetHTTPResultRecorder()
{
    return gRecorder.load();
}

} // namespace Lumo
