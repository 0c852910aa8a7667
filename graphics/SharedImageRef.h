#pragma once

namespace Lumo {

class DDImage;
class MemoryImage;
struct SharedImage;

// Counted handle to a shared image, or to a plain memory image held without sharing.
class SharedImageRef
{
public:
    SharedImageRef() = default;
    SharedImageRef(const SharedImageRef& other);
    ~SharedImageRef();

    SharedImageRef& operator=(const SharedImageRef& other);
    SharedImageRef& operator=(SharedImage* shared);
    SharedImageRef& operator=(MemoryImage* image);

    void Release();

    MemoryImage* GetImage() const;
    MemoryImage* ToImage() const { return GetImage(); }
    DDImage* GetDDImage() const;

    SharedImage* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;
};

} // namespace Lumo
