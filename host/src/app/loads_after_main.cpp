#include "app/loads_after_main.hpp"

#include <utility>

namespace tovira::app {

void LoadsAfterMain::add(platform::Framework& framework, std::string label) {
  if (released_)
    (void)framework.load_page(label);
  else
    waiting_.push_back(std::move(label));
}

void LoadsAfterMain::release(platform::Framework& framework) {
  if (std::exchange(released_, true)) return;
  // A window closed meanwhile has nothing to load; its failure is ignored.
  for (const auto& label : std::exchange(waiting_, {})) (void)framework.load_page(label);
}

}  // namespace tovira::app
