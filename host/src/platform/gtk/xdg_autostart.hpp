#pragma once

#include <string>
#include <vector>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Start at login through an entry in the user's XDG autostart folder.
class XdgAutostart : public Autostart {
 public:
  XdgAutostart(std::string folder, std::string program)
      : folder_(std::move(folder)), program_(std::move(program)) {}

  Status initialize() override { return {}; }
  void configure(std::string entry_name, std::vector<std::string> launch_args) override;
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  std::string path() const { return folder_ + "/" + entry_name_ + ".desktop"; }

  std::string folder_;
  std::string program_;
  std::string entry_name_ = "Tovira";
  std::vector<std::string> args_;
};

}  // namespace tovira::platform::gtk
