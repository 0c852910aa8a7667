#pragma once
#include <atomic>

namespace Lumo {

class DDImage;

// One entry of the application's table of images shared by name.
struct SharedImage
{
    DDImage* mImage = nullptr; // owned by the table
    // Counted atomically: the loading thread and the main thread both hold handles.
    std::atomic<int> mRefCount{0};
};

} // namespace Lumo
