/*
 * Opens, closes, pins and restores the sticky notes' windows and keeps their stored records in
 * step. The commands change the list under the sticky_note_list mutex as one load, change and
 * save, so that concurrent commands do not overwrite each other's changes. Window work from a
 * blocking thread goes through call_on_main, with the mutex already released: close_sticky_note
 * locks it on the main thread, so waiting for that thread while holding it would deadlock.
 */
#include "app/sticky_note_windows.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/main_thread_call.hpp"
#include "desktop/sticky_notes.hpp"

namespace tovira::app {
namespace {

constexpr int kRecreateAttempts = 20;
constexpr std::chrono::milliseconds kRecreatePause{50};

// Brings an existing note window forward; false when there is none (main thread).
bool bring_forward(platform::Framework& framework, const std::string& label) {
  if (!framework.window_exists(label)) return false;
  (void)framework.show(label);
  (void)framework.unminimize(label);
  (void)framework.focus(label);
  return true;
}

}  // namespace

// The locale is read at each call, so a window made again takes the language current at that time.
Status create_sticky_window(AppContext& app, const desktop::StickyNoteRecord& record) {
  auto locale = app.desktop_state->current_locale.get();
  return app.backend.framework->create_window(desktop::sticky_window_spec(record, locale));
}

void restore_sticky_notes(AppContext& app) {
  for (const auto& record : desktop::load_sticky_notes(*app.backend.settings)) {
    if (!record.open) continue;
    if (auto created = create_sticky_window(app, record); !created)
      std::cerr << "Could not restore the sticky note " << record.document_id << ": "
                << created.error() << "\n";
  }
}

Result<Json> open_sticky_note(AppContext& app, std::string workspace_id, std::string document_id) {
  auto& fw = *app.backend.framework;
  std::string label = desktop::sticky_label(document_id);
  // The result type is Result<bool> because call_on_main must also be able to return its closing
  // message through it. Capturing by reference works since this thread waits for the answer.
  auto shown = call_on_main(fw, [&]() -> Result<bool> { return bring_forward(fw, label); });
  if (!shown) return fail(shown.error());
  if (*shown) return Json(nullptr);

  // Saved before the window is made, so a note whose creation fails still counts as open and
  // restore_sticky_notes tries it at the next start.
  desktop::StickyNoteRecord record;
  {
    std::lock_guard lock(app.desktop_state->sticky_note_list);
    auto& store = *app.backend.settings;
    auto list = desktop::load_sticky_notes(store);
    record = desktop::mark_sticky_note_open(list, workspace_id, document_id);
    desktop::save_sticky_notes(store, list);
  }
  auto created = call_on_main(fw, [&]() -> Status {
    // Opened meanwhile by a call that overtook this one: that window serves both.
    if (bring_forward(fw, label)) return {};
    return create_sticky_window(app, record);
  });
  if (!created) return fail(created.error());
  return Json(nullptr);
}

Result<Json> close_sticky_note(AppContext& app, std::string_view calling_label) {
  // A label that is not a sticky note's skips the stored list, but its window is still destroyed.
  if (auto document = desktop::sticky_document_of(calling_label)) {
    std::lock_guard lock(app.desktop_state->sticky_note_list);
    auto& store = *app.backend.settings;
    auto list = desktop::load_sticky_notes(store);
    // The pointer leads into list, so the change below is part of what is saved.
    if (auto* record = desktop::find_sticky_note(list, *document)) {
      record->open = false;
      desktop::save_sticky_notes(store, list);
    }
  }
  if (auto destroyed = app.backend.framework->destroy(calling_label); !destroyed)
    return fail(destroyed.error());
  return Json(nullptr);
}

Result<Json> set_sticky_note_pinned(AppContext& app, std::string calling_label, bool pinned) {
  auto document = desktop::sticky_document_of(calling_label);
  if (!document) return fail(std::string(desktop::kNotAStickyNote));
  desktop::StickyNoteRecord record;
  {
    std::lock_guard lock(app.desktop_state->sticky_note_list);
    auto& store = *app.backend.settings;
    auto list = desktop::load_sticky_notes(store);
    auto* found = desktop::find_sticky_note(list, *document);
    if (!found) return fail(std::string(desktop::kStickyNoteNotFound));
    found->pinned = pinned;
    found->open = true;
    // Copied because the list ends with this block, while the new window is made after the lock is
    // released.
    record = *found;
    desktop::save_sticky_notes(store, list);
  }

  auto& fw = *app.backend.framework;
  if (auto destroyed = call_on_main(fw, [&] { return fw.destroy(calling_label); }); !destroyed)
    return fail(destroyed.error());
  // A new window with the new pin state; the label may take a moment to become free.
  Status created;
  // Any failure is retried, not only a label still in use. Twenty attempts have 19 pauses of 50 ms
  // between them, so the pauses add up to 950 ms at most; the last error is the one returned.
  for (int attempt = 1; attempt <= kRecreateAttempts; ++attempt) {
    created = call_on_main(fw, [&] { return create_sticky_window(app, record); });
    if (created) return Json(nullptr);
    if (attempt < kRecreateAttempts) std::this_thread::sleep_for(kRecreatePause);
  }
  return fail(created.error());
}

}  // namespace tovira::app
