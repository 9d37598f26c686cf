#include "platform/gtk/main_thread.hpp"

#include <glib.h>

namespace tovira::platform::gtk {

void post_to_main_context(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tovira::platform::gtk
