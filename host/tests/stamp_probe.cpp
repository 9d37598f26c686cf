// Prints this program's release stamp, so tests can see what a stamped file reads at run time.
#include <cstdio>

#include "support/release_stamp.hpp"

int main() {
  const auto& stamp = tovira::support::release_stamp();
  std::printf("%s %s\n", stamp.version.c_str(), stamp.bundle_type.c_str());
}
