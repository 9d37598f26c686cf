#pragma once

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Opens URLs with the desktop's default handler (GIO).
class GioOpener : public Opener {
 public:
  Status initialize() override { return {}; }
  Status open_url(std::string_view url) override;
};

}  // namespace tovira::platform::gtk
