/*
 * Turns the configured directives plus one page's nonces and hashes into a single policy string.
 * compose_policy first picks the directives, swapping in a rebuilt script-src when the page has
 * scripts to allow, then sorts by name and joins them.
 */
#include "assets/content_policy.hpp"

#include <algorithm>

namespace tovira::assets {
namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// If script-src is configured twice, the last one's sources win. Nonces arrive bare and are
// wrapped here, while hashes must already be complete, quoted source expressions.
std::vector<std::string> script_sources(const std::vector<PolicyDirective>& configured,
                                        std::span<const std::string> nonces,
                                        std::span<const std::string> hashes) {
  std::vector<std::string> sources;
  for (const auto& d : configured)
    if (d.name == "script-src") sources = d.sources;
  if (std::ranges::find(sources, "'self'") == sources.end()) sources.push_back("'self'");
  for (const auto& n : nonces) sources.push_back("'nonce-" + n + "'");
  for (const auto& h : hashes) sources.push_back(h);
  return sources;
}

}  // namespace

std::string compose_policy(const std::vector<PolicyDirective>& configured,
                           std::span<const std::string> nonces,
                           std::span<const std::string> hashes) {
  std::vector<PolicyDirective> directives;
  for (const auto& d : configured)
    if (d.name != "script-src" || (nonces.empty() && hashes.empty())) directives.push_back(d);
  if (!nonces.empty() || !hashes.empty())
    directives.push_back({"script-src", script_sources(configured, nonces, hashes)});
  // Gives distinct names a fixed order whatever the configuration's order: img-src 'self' with
  // nonce abc yields "img-src 'self'; script-src 'self' 'nonce-abc'".
  std::ranges::sort(directives, {}, &PolicyDirective::name);

  std::string policy;
  for (const auto& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d.name;
    if (!d.sources.empty()) policy += " " + join(d.sources);
  }
  return policy;
}

}  // namespace tovira::assets
