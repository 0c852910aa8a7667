#pragma once
#include "foundation/RefCount.h"

#include <cstdint>
#include <utility>

namespace Lumo {

// Holds one reference to a counted object (T derives from RefCount) while not null.
template <class T> class RefPtr
{
public:
    RefPtr() = default;
    RefPtr(T* object) : mObject(object)
    {
        if (mObject)
            mObject->AddRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.mObject) {}
    template <class U> RefPtr(const RefPtr<U>& other) : RefPtr(other.Get()) {}
    RefPtr(RefPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ~RefPtr() { Release(); }

    RefPtr& operator=(T* object)
    {
        Assign(object);
        return *this;
    }
    RefPtr& operator=(const RefPtr& other)
    {
        Assign(other.mObject);
        return *this;
    }
    template <class U> RefPtr& operator=(const RefPtr<U>& other)
    {
        Assign(other.Get());
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(mObject, std::exchange(other.mObject, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    // The new reference is taken before the old one goes, so assigning an object that only the old one
    // keeps alive (a child held by its parent) stays safe.
    void Assign(T* object)
    {
        if (object == mObject)
            return;
        if (object)
            object->AddRef();
        T* old = std::exchange(mObject, object);
        if (old)
            old->Release();
    }

    // Drops the held reference; returns the decremented count (0 when empty).
    int32_t Release()
    {
        T* old = std::exchange(mObject, nullptr);
        return old ? old->Release() : 0;
    }

    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

    template <class U> bool operator==(const RefPtr<U>& other) const { return mObject == other.Get(); }
    bool operator==(const T* object) const { return mObject == object; }

private:
    T* mObject = nullptr;
};

} // namespace Lumo
