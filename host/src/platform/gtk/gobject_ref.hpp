/*
 * Ties a GObject reference to a C++ lifetime: copies add a reference, moves hand it over, and
 * destruction drops it.
 */
#pragma once

#include <glib-object.h>

#include <utility>

namespace tovira::platform::gtk {

// Owns one reference on a GObject; adopts the reference it is given.
template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  explicit GObjectRef(T* adopted) : ptr_(adopted) {}
  static GObjectRef ref(T* borrowed) {
    if (borrowed) g_object_ref(borrowed);
    return GObjectRef(borrowed);
  }
  GObjectRef(const GObjectRef& other) : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(ptr_);
  }
  GObjectRef(GObjectRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // Taking other by value serves copy and move alike; the old reference leaves with the parameter,
  // so self-assignment works too.
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GObjectRef() {
    if (ptr_) g_object_unref(ptr_);
  }

  T* get() const { return ptr_; }
  // The caller takes over the reference and must drop it.
  T* release() { return std::exchange(ptr_, nullptr); }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace tovira::platform::gtk
