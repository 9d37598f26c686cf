#pragma once

#include <string>
#include <vector>

#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Start at login through an entry in the user's XDG autostart folder, a file named after the
// application identifier whose Exec runs `program` with the launch arguments. It counts as on
// while the file is there, neither hidden nor switched off by the desktop's start-up settings,
// and its command starts `program` (not a moved or replaced AppImage, say).
class XdgAutostart : public Autostart {
 public:
  XdgAutostart(std::string folder, std::string app_id, std::string program)
      : folder_(std::move(folder)), app_id_(std::move(app_id)), program_(std::move(program)) {}

  Status initialize() override { return {}; }
  void configure(std::string entry_name, std::vector<std::string> launch_args) override;
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;
  Status renew_if_stale() override;

 private:
  // Stale: asks to be started, but starts another program file.
  enum class Entry { Off, Ours, Stale };
  Entry entry() const;
  std::string path() const { return folder_ + "/" + app_id_ + ".desktop"; }

  std::string folder_;
  std::string app_id_;
  std::string program_;
  std::string entry_name_ = "Tovira";
  std::vector<std::string> args_;
};

}  // namespace tovira::platform::gtk
