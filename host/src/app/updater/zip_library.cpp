#include "app/updater/zip_library.hpp"

#include <type_traits>

#include "build_config.hpp"

namespace tovira::updater {
namespace {

Result<ZipLibrary> load() {
  auto library = support::SharedLibrary::open(build::kZipLibrary);
  if (!library) return fail("The zip library " + library.error());
  ZipLibrary zip{std::move(*library)};
#define TOVIRA_ZIP_LOAD(name)                                                                 \
  if (auto f = zip.library.function<std::remove_pointer_t<decltype(zip.name)>>("zip_" #name)) \
    zip.name = *f;                                                                            \
  else                                                                                        \
    return fail("The zip library cannot be used: " + f.error());
  TOVIRA_ZIP_FUNCTIONS(TOVIRA_ZIP_LOAD)
#undef TOVIRA_ZIP_LOAD
  return zip;
}

}  // namespace

Result<const ZipLibrary*> zip_library() {
  static const Result<ZipLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace tovira::updater
