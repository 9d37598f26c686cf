/*
 * Holds back page loads until main's page has loaded, or a fallback time has passed. Labels wait
 * in a list that release empties once; later additions load at once. The timers capture the
 * object, so it must outlive them.
 */
#include "app/loads_after_main.hpp"

#include <utility>

namespace tovira::app {

void LoadsAfterMain::add(platform::Framework& framework, std::string label) {
  if (released_)
    (void)framework.load_page(label);
  else
    waiting_.push_back(std::move(label));
}

void LoadsAfterMain::start(platform::Framework& framework, bool main_exists) {
  if (!main_exists) return release(framework);
  framework.post_to_main_after(kLoadsAfterMainFallback, [this, &framework] { release(framework); });
}

void LoadsAfterMain::main_loaded(platform::Framework& framework) {
  // A reload of main's page starts no second timer.
  if (released_ || std::exchange(settling_, true)) return;
  framework.post_to_main_after(kLoadsAfterMainSettle, [this, &framework] { release(framework); });
}

void LoadsAfterMain::release(platform::Framework& framework) {
  // Both timers may fire; the later one finds the flag set and does nothing.
  if (std::exchange(released_, true)) return;
  // A window closed meanwhile has nothing to load; its failure is ignored.
  for (const auto& label : std::exchange(waiting_, {})) (void)framework.load_page(label);
}

}  // namespace tovira::app
