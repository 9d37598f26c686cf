#pragma once

#include <string>
#include <vector>

#include "platform/gtk/window_geometry.hpp"
#include "platform/gtk/window_state_file.hpp"
#include "platform/services.hpp"

namespace tovira::platform::gtk {

// Keeps size and position of every window not excluded; loads the file at initialisation,
// restores on creation, writes the file when the application ends.
class GtkWindowState : public WindowState, public GeometryKeeper {
 public:
  explicit GtkWindowState(std::string folder) : folder_(std::move(folder)) {}

  void configure(std::vector<std::string> excluded_labels, std::string file_name) override;
  Status initialize() override;
  Status save_all() override;

  std::optional<WindowGeometry> restore(std::string_view label) override;
  void remember(std::string_view label, const WindowGeometry& geometry) override;
  void application_exiting() override;

 private:
  bool tracks(std::string_view label) const;
  std::string path() const { return folder_ + "/" + file_name_; }

  std::string folder_;
  std::string file_name_ = ".window-state.json";
  std::vector<std::string> excluded_;
  GeometryByLabel windows_;
};

}  // namespace tovira::platform::gtk
