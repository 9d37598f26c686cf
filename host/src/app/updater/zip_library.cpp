/*
 * Loads libzip at run time and fills a table of its functions, failing if one cannot be bound.
 */
#include "app/updater/zip_library.hpp"

#include "build_config.hpp"

namespace tovira::updater {
namespace {

Result<ZipLibrary> load() {
  auto library = support::SharedLibrary::open(build::kZipLibrary);
  if (!library) return fail("The zip library " + library.error());
  ZipLibrary zip{std::move(*library)};
#define TOVIRA_ZIP_BIND(name)                                        \
  if (auto bound = zip.library.bind(zip.name, "zip_" #name); !bound) \
    return fail("The zip library cannot be used: " + bound.error());
  TOVIRA_ZIP_FUNCTIONS(TOVIRA_ZIP_BIND)
#undef TOVIRA_ZIP_BIND
  return zip;
}

}  // namespace

Result<const ZipLibrary*> zip_library() {
  // Initialised once, even with concurrent callers. A failure is kept too, so later calls return
  // the same error without trying again.
  static const Result<ZipLibrary> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace tovira::updater
