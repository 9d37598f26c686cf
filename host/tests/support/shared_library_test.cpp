/*
 * Opens real system libraries at run time and calls functions found in them by name. The tests
 * cover a typed lookup, the error text for an absent library or function, and a function pointer
 * that outlives the object it came from. The last one checks that callers of the curl loader share
 * one library.
 */
#include "support/shared_library.hpp"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/curl_library.hpp"

namespace tovira::support {
namespace {

using ::testing::HasSubstr;

TEST(SharedLibraryTest, HandsOutTypedFunctionsOfAnOpenedLibrary) {
  auto libc = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc) << libc.error();
  auto length = libc->function<decltype(std::strlen)>("strlen");
  ASSERT_TRUE(length) << length.error();
  EXPECT_EQ((*length)("tovira"), 6u);
}

TEST(SharedLibraryTest, NamesWhatIsMissing) {
  auto absent = SharedLibrary::open("libtovira-absent.so.1");
  ASSERT_FALSE(absent);
  EXPECT_THAT(absent.error(), HasSubstr("libtovira-absent.so.1 could not be loaded: "));

  auto libc = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc);
  auto missing = libc->function<int()>("tovira_no_such_function");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error(), HasSubstr("function tovira_no_such_function is missing"));
}

// Functions stay callable after the last owner of the library is gone: another thread may
// still be inside one.
TEST(SharedLibraryTest, KeepsTheLibraryMappedAfterItsLastOwnerIsGone) {
  constexpr const char* kName = "libz.so.1";
  // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle counts as a
  // reference, so it has to be closed again.
  if (void* loaded = dlopen(kName, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(loaded);
    GTEST_SKIP() << kName << " is loaded anyway in this process; nothing would be unloaded";
  }
  const char* (*version)() = nullptr;
  {
    auto library = SharedLibrary::open(kName);
    ASSERT_TRUE(library) << library.error();
    auto function = library->function<const char*()>("zlibVersion");
    ASSERT_TRUE(function) << function.error();
    version = *function;
  }
  // The library object was destroyed at the end of the block; had that unmapped zlib, this call
  // would jump into memory that is gone.
  EXPECT_STRNE(version(), "");
}

TEST(CurlLibraryTest, OneLoadedLibraryForEveryCaller) {
  auto first = curl_library();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*curl_library(), *first);
  CURL* easy = (*first)->easy_init();
  ASSERT_NE(easy, nullptr);
  (*first)->easy_cleanup(easy);
}

}  // namespace
}  // namespace tovira::support
