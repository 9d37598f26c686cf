/*
 * Wraps dlopen, dlsym and dlclose, turning failures into Result errors that carry dlerror's text.
 */
#include "support/shared_library.hpp"

#include <dlfcn.h>

#include <string>

namespace tovira::support {
namespace {

std::string last_error() {
  // Reading the error also clears it.
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const char* soname) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call. RTLD_NODELETE keeps
  // the code mapped after dlclose, so addresses from symbol stay valid.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return fail(std::string(soname) + " could not be loaded: " + last_error());
  return SharedLibrary(handle);
}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

Result<void*> SharedLibrary::symbol(const char* name) const {
  dlerror();  // a null symbol is only an error when dlerror says so
  void* address = dlsym(handle_, name);
  if (!address) return fail(std::string("function ") + name + " is missing: " + last_error());
  return address;
}

}  // namespace tovira::support
