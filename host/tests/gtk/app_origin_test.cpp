#include <gtest/gtest.h>

#include "platform/gtk/app_origin.hpp"

namespace tovira::platform::gtk {
namespace {

struct OriginCase {
  const char* uri;
  bool ours;
};

// WebKit reports page addresses with the escapes the page used, and keeps a "%" that starts none:
// sticky notes put their document ids into the query as they are.
TEST(AppOrigin, OwnPagesWithOddEscapesStayOursAndOtherHostsStayForeign) {
  auto origin = AppOrigin::make("");
  ASSERT_TRUE(origin.has_value());
  // Scheme and host match in any letter case. In "localhost@evil" the host is evil and localhost
  // is merely user information, and an added port makes another origin. "%ff" decodes to a byte
  // that is not UTF-8 and "%00" to a NUL, yet both stay ours.
  const OriginCase cases[] = {
      {"tovira://localhost/index.html", true},
      {"TOVIRA://LocalHost/index.html", true},
      {"tovira://localhost/sticky-note.html?workspaceId=w&documentId=50%off&pinned=0", true},
      {"tovira://localhost/x?q=%zz", true},
      {"tovira://localhost/x?q=%", true},
      {"tovira://localhost/p/%ff", true},
      {"tovira://localhost/p/%00x", true},
      {"tovira://localhost/w/x/d/y#50%", true},
      {"tovira://localhost@evil/x", false},
      {"tovira://evil/x?q=%zz", false},
      {"tovira://localhost:8080/x", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(origin->contains(c.uri), c.ours) << c.uri;
}

TEST(AppOrigin, DevServerOriginKeepsItsPort) {
  auto origin = AppOrigin::make("http://127.0.0.1:5173/");
  ASSERT_TRUE(origin.has_value());
  // The trailing slash is dropped, leaving scheme, host and port. Port 5174 on the same host is
  // therefore foreign, while a stray "%" in the query changes nothing.
  EXPECT_EQ(origin->origin(), "http://127.0.0.1:5173");
  EXPECT_TRUE(origin->contains("http://127.0.0.1:5173/sticky-note.html?documentId=1%"));
  EXPECT_FALSE(origin->contains("http://127.0.0.1:5174/"));
  EXPECT_FALSE(AppOrigin::make("not a url").has_value());
}

// An escape is "%" with two hex digits after it. In "50%off%" the "o" is no hex digit and the last
// "%" has nothing after it, so both become "%25". In "%%41" the first is escaped and the valid
// "%41" is kept.
TEST(AppOrigin, EscapesOnlyThePercentsThatStartNoEscape) {
  EXPECT_EQ(escape_stray_percents("a%41b%2fc"), "a%41b%2fc");
  EXPECT_EQ(escape_stray_percents("50%off%"), "50%25off%25");
  EXPECT_EQ(escape_stray_percents("%4"), "%254");
  EXPECT_EQ(escape_stray_percents("%%41"), "%25%41");
}

}  // namespace
}  // namespace tovira::platform::gtk
