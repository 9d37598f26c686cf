/*
 * Hands a document to the main window in two ways: as an event for a page that is already
 * listening, and as a pending value that can be collected later.
 */
#include "desktop/document_handoff.hpp"

namespace tovira::desktop {

Json document_json(const DesktopDocument& document) {
  Json j = Json::object();
  j["workspaceId"] = document.workspace_id;
  j["documentId"] = document.document_id;
  return j;
}

Status open_desktop_document(platform::Framework& framework, DesktopState& state,
                             std::string workspace_id, std::string document_id) {
  DesktopDocument document{std::move(workspace_id), std::move(document_id)};
  // Set before anything can fail, so the document stays pending even when the window is missing or
  // the event cannot be sent.
  state.pending_document.set(document);
  if (!framework.window_exists("main"))
    return fail("A janela principal do Tovira não está disponível.");
  (void)framework.unminimize("main");
  (void)framework.show("main");
  (void)framework.focus("main");
  if (auto sent = framework.emit("main", "desktop:open-document", document_json(document)); !sent)
    return fail(sent.error());
  // Reached only after the event was sent; on failure the quick search is left as it was.
  if (framework.window_exists("desktop-search")) (void)framework.hide("desktop-search");
  return {};
}

Json take_pending_desktop_document(DesktopState& state) {
  auto document = state.pending_document.take();
  return document ? document_json(*document) : Json(nullptr);
}

void clear_pending_desktop_document(DesktopState& state) {
  state.pending_document.set({});
}

}  // namespace tovira::desktop
