#pragma once

#include <string>
#include <vector>

#include "platform/framework.hpp"
#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Ends the event loop with a code; a restart starts the same program again first.
class GtkProcess : public Process {
 public:
  GtkProcess(Framework& framework, std::vector<std::string> argv)
      : framework_(framework), argv_(std::move(argv)) {}
  Status initialize() override { return {}; }
  void request_exit(int code) override;
  Status request_restart() override;

 private:
  Framework& framework_;
  std::vector<std::string> argv_;
};

}  // namespace tovira::platform::gtk
