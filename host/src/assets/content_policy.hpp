#pragma once

#include <span>
#include <string>
#include <vector>

namespace tovira::assets {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

// The policy of every served page, with "script-src" composed per page: its configured
// sources (if any), 'self', the page's nonces, then the hashes of the scripts it may run.
// Without nonces and hashes no "script-src" is added. Other directives go out unchanged.
std::string compose_policy(const std::vector<PolicyDirective>& configured,
                           std::span<const std::string> nonces,
                           std::span<const std::string> hashes);

}  // namespace tovira::assets
