/*
 * Follows sticky notes from the saved list to their windows and back: opening, closing, pinning
 * and restoring at start. Commands are invoked under a window label, and that label, "sticky-"
 * plus the document id, is how closing and pinning find the note. Tests compare three things: the
 * list in the saved settings, the fake framework's windows, and the log of platform calls. Opening
 * and pinning write the list before touching the window, so several tests check what the list
 * holds after the window step has failed. The close button is settled in posted work, so
 * run_posted must follow request_close before the outcome shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "app/sticky_note_windows.hpp"
#include "desktop/sticky_notes.hpp"
#include "support/form_encoding.hpp"
#include "test_app.hpp"

namespace tovira {
namespace {

using platform::fake::FakeWorld;

constexpr const char* kFile = "desktop-settings.json";

// Builds a record as the host saves it, with all four keys present, so whole lists can be compared
// for equality.
Json note(const char* workspace, const char* document, bool pinned, bool open) {
  return {{"workspaceId", workspace}, {"documentId", document}, {"pinned", pinned}, {"open", open}};
}

// Gives null both when the file was never saved and when it has no such key, so neither can be
// mistaken for a saved empty list.
Json saved_notes(FakeWorld& world) {
  std::lock_guard lk(world.mutex);
  auto file = world.settings_saved.find(kFile);
  return file == world.settings_saved.end() ? Json(nullptr)
                                            : file->second.value("stickyNotes", Json(nullptr));
}

std::size_t saves(FakeWorld& world) {
  return static_cast<std::size_t>(
      std::ranges::count(world.log(), "settings save desktop-settings.json"));
}

// Counts whole entries, not prefixes. Attempts that failed are in the log too, which the retry
// tests rely on.
std::size_t count_calls(FakeWorld& world, const std::string& call) {
  return static_cast<std::size_t>(std::ranges::count(world.log(), call));
}

// The page's query as a standard URL parser reads it.
std::map<std::string, std::string> page_query(const std::string& page) {
  auto at = page.find('?');
  // ASSERT cannot be used in a function that returns a value, so the code carries on after a
  // failure here. Without a '?', `at + 1` wraps round to 0 and the whole page string is decoded,
  // which stays within bounds.
  EXPECT_NE(at, std::string::npos) << page;
  std::map<std::string, std::string> query;
  // A name that occurs twice keeps its last value.
  for (auto& [name, value] : support::form_decode(page.substr(at + 1))) query[name] = value;
  return query;
}

// The prefix is matched with its case and its hyphen, and at least one character must follow, so
// "sticky-" alone belongs to no note.
TEST(StickyLabels, BelongToANoteWithADocumentAfterThePrefix) {
  EXPECT_EQ(desktop::sticky_document_of("sticky-abc"), "abc");
  EXPECT_EQ(desktop::sticky_document_of("sticky-s"), "s");
  for (const char* other : {"sticky-", "sticky", "stickyabc", "Sticky-abc", "main", ""})
    EXPECT_EQ(desktop::sticky_document_of(other), std::nullopt) << other;
}

TEST(StickyWindow, DefinedFromTheRecordAndTheLocale) {
  // The fields are workspace, document, pinned and open, in that order. Pinned decides both
  // always_on_top and the 1 or 0 at the end of the page's query.
  desktop::StickyNoteRecord record{"ws-1", "doc-9", true, true};
  auto spec = desktop::sticky_window_spec(record, desktop::DesktopLocale::PtBr);
  EXPECT_EQ(spec.label, "sticky-doc-9");
  EXPECT_EQ(spec.page, "sticky-note.html?workspaceId=ws-1&documentId=doc-9&pinned=1");
  EXPECT_EQ(spec.title, "Tovira \u2014 Nota adesiva");
  EXPECT_TRUE(spec.title_follows_page);
  EXPECT_EQ(spec.size.width, 360);
  EXPECT_EQ(spec.size.height, 420);
  ASSERT_TRUE(spec.min_size);
  EXPECT_EQ(spec.min_size->width, 280);
  EXPECT_EQ(spec.min_size->height, 240);
  EXPECT_TRUE(spec.resizable);
  EXPECT_FALSE(spec.maximizable);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_TRUE(spec.centered);
  EXPECT_TRUE(spec.visible && spec.decorations && spec.focus && !spec.skip_taskbar);
  EXPECT_EQ(spec.process_group, "sticky-notes") << "notes share one web process";

  record.pinned = false;
  spec = desktop::sticky_window_spec(record, desktop::DesktopLocale::Es);
  EXPECT_FALSE(spec.always_on_top);
  EXPECT_TRUE(spec.page.ends_with("&pinned=0"));
  EXPECT_EQ(spec.title, "Tovira \u2014 Nota adhesiva");
  EXPECT_EQ(desktop::sticky_window_spec(record, desktop::DesktopLocale::En).title,
            "Tovira \u2014 Sticky note");
}

// Ids travel percent-encoded: a page that parses its query the standard way reads each one
// back whole, whatever it contains.
TEST(StickyWindow, IdsWithQuerySyntaxReachThePageWhole) {
  // Each id would be damaged if it were pasted in raw. "a&pinned=1" would arrive as documentId "a"
  // with a second pinned value, and the plus in "sp ace+plus" would be read as a space.
  for (const char* id : {"a&pinned=1", "x#frag", "q?r=s", "sp ace+plus", "ção/%41", "="}) {
    desktop::StickyNoteRecord record{std::string("w") + id, id, false, true};
    auto spec = desktop::sticky_window_spec(record, desktop::DesktopLocale::PtBr);
    EXPECT_EQ(spec.label, std::string("sticky-") + id) << "the label keeps the id as it is";
    auto query = page_query(spec.page);
    EXPECT_EQ(query,
              (std::map<std::string, std::string>{
                  {"workspaceId", std::string("w") + id}, {"documentId", id}, {"pinned", "0"}}))
        << spec.page;
    // A raw '#' would start the fragment and cut off the rest of the query, including the pinned
    // flag.
    EXPECT_EQ(spec.page.find('#'), std::string::npos) << spec.page;
  }
}

TEST(OpenStickyNote, RecordsTheNoteAndOpensItsWindow) {
  testing::FakeApp fake;
  ASSERT_EQ(
      *fake.invoke("main", "open_sticky_note", {{"workspaceId", "w1"}, {"documentId", "abc"}}),
      Json(nullptr));
  // A note that is new to the list starts unpinned and open.
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w1", "abc", false, true)}));
  auto window = fake.framework().window("sticky-abc");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->spec.page, "sticky-note.html?workspaceId=w1&documentId=abc&pinned=0");
  EXPECT_TRUE(window->visible);

  // Already open: only brought forward, nothing written.
  fake.framework().minimize("sticky-abc");
  auto saved_before = saves(*fake.world);
  auto created_before = count_calls(*fake.world, "create_window sticky-abc visible");
  // The workspace differs on purpose: the document id alone identifies the open note, so w2
  // neither adds a record nor alters the first one.
  ASSERT_EQ(
      *fake.invoke("main", "open_sticky_note", {{"workspaceId", "w2"}, {"documentId", "abc"}}),
      Json(nullptr));
  EXPECT_EQ(saves(*fake.world), saved_before);
  EXPECT_EQ(count_calls(*fake.world, "create_window sticky-abc visible"), created_before);
  EXPECT_FALSE(fake.framework().window("sticky-abc")->minimized);
  EXPECT_TRUE(fake.framework().window("sticky-abc")->focused);
}

// Calls sent together wait together for the main thread, then each writes the list: none
// may write over another's note.
TEST(OpenStickyNote, NotesOpenedTogetherAreAllRecorded) {
  constexpr int kRounds = 20, kNotes = 6;
  for (int round = 0; round < kRounds; ++round) {
    testing::FakeApp fake;
    // Atomic because replies may come from other threads. The callbacks hold a reference to it, so
    // the loop below must see all six answers before the round ends.
    std::atomic<int> answered = 0;
    for (int n = 0; n < kNotes; ++n) {
      // Unlike fake.invoke, this returns without waiting for the answer, which lets the six calls
      // overlap.
      fake.framework().invoke("main", "open_sticky_note",
                              {{"workspaceId", "w"}, {"documentId", "d" + std::to_string(n)}},
                              [&](Result<Json> r) {
                                EXPECT_TRUE(r) << r.error();
                                ++answered;
                              });
    }
    while (answered < kNotes) fake.framework().run_posted();
    auto saved = saved_notes(*fake.world);
    // Only the number is checked, since the order in which overlapping calls write is not fixed. A
    // call that saved a list read before another's write would leave fewer than 6.
    ASSERT_EQ(saved.size(), std::size_t{kNotes}) << "round " << round << ": " << saved.dump();
  }
}

TEST(OpenStickyNote, FoundByDocumentAloneAcrossWorkspaces) {
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) {
    // The wanted note is second, closed and pinned, and filed under w1 while the request says w2.
    // The stored workspace and pin must win, only the open flag changes, and the other note keeps
    // its place.
    w.settings_saved[kFile] = {{"stickyNotes", Json::array({note("w0", "other", true, false),
                                                            note("w1", "abc", true, false)})}};
  });
  ASSERT_EQ(
      *fake.invoke("main", "open_sticky_note", {{"workspaceId", "w2"}, {"documentId", "abc"}}),
      Json(nullptr));
  EXPECT_EQ(saved_notes(*fake.world),
            Json::array({note("w0", "other", true, false), note("w1", "abc", true, true)}));
  auto window = fake.framework().window("sticky-abc");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->spec.page, "sticky-note.html?workspaceId=w1&documentId=abc&pinned=1");
  EXPECT_TRUE(window->spec.always_on_top);
}

TEST(OpenStickyNote, FailedWindowIsTheErrorAndTheNoteStaysOpen) {
  testing::FakeApp fake;
  fake.world->failing.insert("create_window");
  auto opened =
      fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "could not create the window");
  // The list was written before the window was tried, so the failure does not lose the note.
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", false, true)}));
}

TEST(OpenStickyNote, TitledInTheHostLocale) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "sync_desktop_locale", {{"locale", "es"}}));
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  EXPECT_EQ(fake.framework().window("sticky-d")->spec.title, "Tovira \u2014 Nota adhesiva");
}

TEST(CloseStickyNote, MarksTheNoteClosedAndDestroysItsWindow) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  // No argument names the note: the calling window's label decides which one is closed, and
  // unknown arguments are ignored.
  ASSERT_EQ(*fake.invoke("sticky-d", "close_sticky_note", {{"ignored", 1}}), Json(nullptr));
  EXPECT_FALSE(fake.framework().window_exists("sticky-d"));
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", false, false)}));
}

TEST(CloseStickyNote, OtherWindowsAreDestroyedWithoutWriting) {
  testing::FakeApp fake;
  platform::WindowSpec other;
  other.label = "sticky-nobody";  // a note label without a record
  ASSERT_TRUE(fake.framework().create_window(other));
  auto saved_before = saves(*fake.world);
  // Neither label has a record to mark closed, so the window is destroyed and the list is not
  // saved.
  for (const char* label : {"sticky-nobody", "main"}) {
    ASSERT_EQ(*fake.invoke(label, "close_sticky_note"), Json(nullptr)) << label;
    EXPECT_FALSE(fake.framework().window_exists(label)) << label;
  }
  EXPECT_EQ(saves(*fake.world), saved_before);
  // The first call has already destroyed main, so a second has nothing to act on and reports it.
  auto gone = fake.invoke("main", "close_sticky_note");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "window main not found");
}

// The close button of a note window asks its page; a page that took the request saves and
// closes itself, so the host leaves it alone. A page that could not take it (crashed, loading,
// an error screen without the listener) would otherwise keep the window open for good.
struct CloseButtonCase {
  std::string name;
  std::vector<std::string> page_listens_to;
  // Also the open flag expected in the saved list, as a note is marked closed exactly when the
  // host closes its window.
  bool window_stays;
};

void PrintTo(const CloseButtonCase& c, std::ostream* os) {
  *os << c.name;
}

class CloseButton : public ::testing::TestWithParam<CloseButtonCase> {};

TEST_P(CloseButton, ClosesTheNoteOnlyWhenItsPageDidNotHear) {
  const auto& c = GetParam();
  testing::FakeApp fake;
  auto& fw = fake.framework();
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  for (const auto& event : c.page_listens_to) fw.listen("sticky-d", event);
  fw.run_posted();

  // The same answer in every case: the window system's own close is refused, and the posted work
  // below decides whether the host closes the note.
  EXPECT_EQ(fw.request_close("sticky-d"), platform::CloseDecision::Prevent);
  fw.run_posted();
  // The fake page never closes itself, so a window that is still here shows that the host left it
  // to its page.
  EXPECT_EQ(fw.window_exists("sticky-d"), c.window_stays);
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", false, c.window_stays)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseButton,
    ::testing::Values(
        CloseButtonCase{
            "PageWithTheListenerClosesItself", {"desktop:sticky-close-requested"}, true},
        CloseButtonCase{"PageWithoutListenersIsClosed", {}, false},
        CloseButtonCase{"PageListeningToOtherEventsIsClosed", {"desktop:open-document"}, false}),
    [](const ::testing::TestParamInfo<CloseButtonCase>& info) { return info.param.name; });

TEST(CloseButton, ListenerRemovedMeansUnheard) {
  testing::FakeApp fake;
  auto& fw = fake.framework();
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  fw.listen("sticky-d", "desktop:sticky-close-requested");
  fw.run_posted();
  // Removed after it was registered, so the host has to go by the listeners at the time of closing
  // and not by those the page once had.
  fw.unlisten("sticky-d", "desktop:sticky-close-requested");
  (void)fw.request_close("sticky-d");
  fw.run_posted();
  EXPECT_FALSE(fw.window_exists("sticky-d"));
}

// The window went another way before its page answered (the program ended, or the note was
// re-created for pinning): the note stays recorded open and a new window is left alone.
TEST(CloseButton, AWindowGoneBeforeTheAnswerIsLeftToWhatTookIt) {
  for (bool recreated : {false, true}) {
    testing::FakeApp fake;
    auto& fw = fake.framework();
    ASSERT_TRUE(
        fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
    (void)fw.request_close("sticky-d");
    // Both branches take the window away between the request and its answer. In the first, a new
    // window already has the same label, so acting on the label alone would close the wrong one.
    if (recreated) {
      ASSERT_TRUE(fw.destroy("sticky-d"));
      ASSERT_TRUE(app::create_sticky_window(*fake.app, {"w", "d", false, true}));
    } else {
      fw.close_windows_for_exit();
    }
    fw.run_posted();
    EXPECT_EQ(fw.window_exists("sticky-d"), recreated) << recreated;
    // Still open in the list, so the note is not lost to a close that never took place.
    EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", false, true)})) << recreated;
  }
}

TEST(SetStickyNotePinned, RefusesWhatIsNotANote) {
  testing::FakeApp fake;
  EXPECT_EQ(fake.invoke("main", "set_sticky_note_pinned", {{"pinned", true}}).error(),
            "A janela não é uma nota adesiva.");
  // The prefix without a document id is refused like any other window, before the list matters.
  // The label "sticky-lone" below passes that check and fails only because no record exists.
  EXPECT_EQ(fake.invoke("sticky-", "set_sticky_note_pinned", {{"pinned", true}}).error(),
            "A janela não é uma nota adesiva.");
  platform::WindowSpec lone;
  lone.label = "sticky-lone";
  ASSERT_TRUE(fake.framework().create_window(lone));
  EXPECT_EQ(fake.invoke("sticky-lone", "set_sticky_note_pinned", {{"pinned", true}}).error(),
            "A nota adesiva não foi encontrada.");
  EXPECT_TRUE(fake.framework().window_exists("sticky-lone")) << "left alone";
}

TEST(SetStickyNotePinned, RecreatesTheWindowWithTheNewState) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  // The note starts unpinned, so this order makes each call a real change, once in each direction.
  for (bool pinned : {true, false}) {
    auto before = fake.world->log().size();
    ASSERT_EQ(*fake.invoke("sticky-d", "set_sticky_note_pinned", {{"pinned", pinned}}),
              Json(nullptr));
    auto log = fake.world->log();
    std::vector<std::string> windows;
    // Calls on the note's window end with its label, except creations, which end with "visible";
    // the two conditions catch both. Any extra show or focus would therefore fail the comparison,
    // as would creating before destroying, when the label is still taken.
    for (auto i = before; i < log.size(); ++i)
      if (log[i].ends_with("sticky-d") || log[i].starts_with("create_window"))
        windows.push_back(log[i]);
    EXPECT_EQ(windows,
              (std::vector<std::string>{"destroy sticky-d", "create_window sticky-d visible"}));
    auto window = fake.framework().window("sticky-d");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->spec.always_on_top, pinned);
    EXPECT_TRUE(window->spec.page.ends_with(pinned ? "&pinned=1" : "&pinned=0"));
    EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", pinned, true)}));
  }
}

TEST(SetStickyNotePinned, WaitsForTheLabelToBeFree) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  // The next three creations fail and the fourth succeeds, as when a destroyed window's label is
  // not free at once.
  fake.world->fail_next["create_window"] = 3;
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(*fake.invoke("sticky-d", "set_sticky_note_pinned", {{"pinned", true}}), Json(nullptr));
  // Three failures mean three waits before the fourth attempt, so 150 ms in all is at least 50 ms
  // each on average.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  // One from opening the note, then three failed attempts and the one that worked.
  EXPECT_EQ(count_calls(*fake.world, "create_window sticky-d visible"), 1u + 4u);
  EXPECT_TRUE(fake.framework().window("sticky-d")->spec.always_on_top);
}

TEST(SetStickyNotePinned, GivesUpAfterTwentyAttemptsAndTheNoteReturnsNextTime) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  fake.world->failing.insert("create_window");
  auto pinned = fake.invoke("sticky-d", "set_sticky_note_pinned", {{"pinned", true}});
  ASSERT_FALSE(pinned);
  EXPECT_EQ(pinned.error(), "could not create the window");
  // One from opening the note and twenty from pinning, after which the last error is the answer.
  EXPECT_EQ(count_calls(*fake.world, "create_window sticky-d visible"), 1u + 20u);
  EXPECT_FALSE(fake.framework().window_exists("sticky-d"));
  // The old window is gone and no new one came, but the record is still open with its new flag,
  // which is what restoring at start goes by.
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", true, true)}));
}

TEST(SetStickyNotePinned, FailedDestroyIsTheError) {
  testing::FakeApp fake;
  ASSERT_TRUE(fake.invoke("main", "open_sticky_note", {{"workspaceId", "w"}, {"documentId", "d"}}));
  // The list is saved before the window is destroyed, so this failure stops the command halfway:
  // the flag has changed and the window has not been rebuilt.
  fake.world->failing.insert("destroy");
  EXPECT_EQ(fake.invoke("sticky-d", "set_sticky_note_pinned", {{"pinned", true}}).error(),
            "destroy failed");
  EXPECT_EQ(saved_notes(*fake.world), Json::array({note("w", "d", true, true)}))
      << "the list already holds the new flag";
}

TEST(RestoreStickyNotes, OpensOnlyTheOpenNotesInListOrder) {
  testing::CapturedStderr err;
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) {
    w.tray_host = true;
    w.failing.insert("create_window sticky-broken");
    // Both stored forms are mixed here. "closed" has its open flag off, and the short array for
    // "a" has no flags and so reads as closed; b, broken and c remain, in that order.
    w.settings_saved[kFile] = {
        {"stickyNotes", Json::array({note("w", "b", true, true), note("w", "closed", true, false),
                                     note("w", "broken", false, true), Json::array({"w", "a"}),
                                     Json::array({"w2", "c", false, true})})}};
  });
  std::vector<std::string> created;
  for (const auto& call : fake.world->log())
    if (call.starts_with("create_window sticky-")) created.push_back(call);
  // The failed window is in the log as well, and c comes after it: one note that cannot be
  // restored does not stop the next.
  EXPECT_EQ(created, (std::vector<std::string>{"create_window sticky-b visible",
                                               "create_window sticky-broken visible",
                                               "create_window sticky-c visible"}));
  EXPECT_TRUE(fake.framework().window("sticky-b")->spec.always_on_top);
  EXPECT_EQ(err.text(), "Could not restore the sticky note broken: could not create the window\n");
  EXPECT_EQ(saves(*fake.world), 0u) << "restoring writes nothing";
  EXPECT_TRUE(fake.framework().window("main")->visible) << "start-up goes on";
}

TEST(RestoreStickyNotes, AnUnreadableListRestoresNothing) {
  testing::FakeApp fake({"tovira-desktop"}, [](FakeWorld& w) {
    // The second record has no documentId, which spoils the whole list, so even the valid open
    // note "b" gets no window.
    w.settings_saved[kFile] = {
        {"stickyNotes", Json::array({note("w", "b", true, true), {{"workspaceId", "w"}}})}};
  });
  for (const auto& call : fake.world->log())
    EXPECT_FALSE(call.starts_with("create_window sticky-"));
}

}  // namespace
}  // namespace tovira
