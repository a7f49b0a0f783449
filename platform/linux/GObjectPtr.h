// Owning pointers for GLib's reference-counted objects, so that every early return releases them.
#pragma once

#include <memory>
#include <utility>

#include <glib-object.h>

namespace orv::linux_platform {

// A reference to a GLib object, given back when it goes. Made from a pointer, it adopts the reference
// that the pointer carries (what a _new or a transfer-full call returns); refGObject takes a reference
// of its own, for an object that someone else holds. A copy takes another reference.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() noexcept = default;
    explicit GObjectPtr(T* adopted) noexcept : object_(adopted) {}
    GObjectPtr(const GObjectPtr& other) noexcept : object_(other.object_) {
        if (object_ != nullptr) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        swap(other);
        return *this;
    }
    ~GObjectPtr() {
        if (object_ != nullptr) g_object_unref(object_);
    }

    T* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Gives back the reference held, and adopts `adopted`'s.
    void reset(T* adopted = nullptr) noexcept { GObjectPtr(adopted).swap(*this); }
    void swap(GObjectPtr& other) noexcept { std::swap(object_, other.object_); }

private:
    T* object_ = nullptr;
};

// A reference of its own to `object`, which stays the caller's too; none for null.
template <typename T>
GObjectPtr<T> refGObject(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr<T>(object);
}

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace orv::linux_platform
