#pragma once

#include "support/result.hpp"

namespace tovira::support {

// A shared library opened when it is first needed instead of at start, so that it and the
// libraries it pulls in cost no memory until then. Opened with RTLD_NODELETE: its code stays
// mapped for the rest of the process, since functions taken from it may run on any thread.
class SharedLibrary {
 public:
  static Result<SharedLibrary> open(const char* soname);

  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The function `name`, typed as F, e.g. function<decltype(strlen)>("strlen").
  template <class F>
  Result<F*> function(const char* name) const {
    auto address = symbol(name);
    if (!address) return fail(address.error());
    return reinterpret_cast<F*>(*address);
  }

  // Points `slot` at the function `name` of the slot's type.
  template <class F>
  Status bind(F*& slot, const char* name) const {
    auto found = function<F>(name);
    if (!found) return fail(found.error());
    slot = *found;
    return {};
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  Result<void*> symbol(const char* name) const;
  void* handle_;
};

}  // namespace tovira::support
