/*
 * Supplies in-process versions of the platform services, all built around one shared FakeWorld
 * that plays the part of the system. An operation typically adds a text line to the world's
 * record, asks fails() whether to report an error, and only then touches the state kept in the
 * world. Whoever holds the world can therefore choose outcomes beforehand and read back the calls
 * and their order afterwards. Autostart, settings and shortcut state is reached under the world's
 * mutex, which these methods take after record() and fails() have returned. Credentials are the
 * exception: they stay inside their own object. make_fake_backend ties the services to the world.
 */
#include <algorithm>
#include <map>
#include <thread>

#include "platform/accelerator.hpp"
#include "platform/fake/fake_backend.hpp"

namespace tovira::platform::fake {
namespace {

// The separator depends on what has been collected so far, not on the position: {"a", "b"} gives
// "a,b", and an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// Records initialisation of a service under its name.
template <class Base>
class Recorded : public Base {
 public:
  explicit Recorded(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
  Status initialize() override {
    // name() belongs to the template parameter's class, so it is found only through `this->`. The
    // line is recorded before the failure check, so a failed start shows up in the record too.
    world_->record("init " + std::string(this->name()));
    // The failure key is the very text recorded above, so one service can be made to fail its
    // start while the others succeed.
    if (world_->fails("init " + std::string(this->name())))
      return fail(std::string(this->name()) + " could not start");
    return {};
  }

 protected:
  std::shared_ptr<FakeWorld> world_;
};

class FakeAutostart : public Recorded<Autostart> {
 public:
  using Recorded::Recorded;
  void configure(std::string entry, std::vector<std::string> args) override {
    world_->record("install autostart " + entry + " " + join(args));
  }
  Result<bool> is_enabled() override {
    world_->record("autostart is_enabled");
    if (world_->fails("autostart")) return fail("autostart unavailable");
    // The lock covers just the read of the flag, which set() writes under the same mutex.
    std::lock_guard lk(world_->mutex);
    return world_->autostart_enabled;
  }
  Status enable() override { return set(true); }
  Status disable() override { return set(false); }
  // Reports success or the scripted failure and leaves autostart_enabled as it was.
  Status renew_if_stale() override {
    world_->record("autostart renew_if_stale");
    if (world_->fails("autostart")) return fail("autostart unavailable");
    return {};
  }

 private:
  // Shared by enable() and disable(). The attempt is recorded in either case, but a scripted
  // failure returns before the flag changes, so is_enabled() goes on giving the old value.
  Status set(bool on) {
    world_->record(on ? "autostart enable" : "autostart disable");
    if (world_->fails("autostart")) return fail("autostart unavailable");
    std::lock_guard lk(world_->mutex);
    world_->autostart_enabled = on;
    return {};
  }
};

// Files live in the world: settings_saved stands for the disk, settings_memory for the one
// in-memory copy, loaded from the "disk" on first use.
class FakeSettings : public Recorded<SettingsStore> {
 public:
  using Recorded::Recorded;
  Status open(std::string_view file) override {
    // The key carries no file name, so this failure hits every file alike.
    if (world_->fails("settings open")) return fail("could not open " + std::string(file));
    std::lock_guard lk(world_->mutex);
    // Called for its effect of filling settings_memory; the returned reference is not needed.
    // get() and set() load in the same way, so they also work on a file that was not opened first.
    loaded(file);
    return {};
  }
  std::optional<Json> get(std::string_view file, std::string_view key) override {
    std::lock_guard lk(world_->mutex);
    Json& contents = loaded(file);
    if (!contents.contains(key)) return std::nullopt;
    // Returned by value while the lock is held, so the caller keeps no reference into the shared
    // copy.
    return contents.at(std::string(key));
  }
  Status set(std::string_view file, std::string_view key, Json value) override {
    std::lock_guard lk(world_->mutex);
    // Changes only the in-memory copy; settings_saved keeps its old contents until save() runs.
    loaded(file)[std::string(key)] = std::move(value);
    return {};
  }
  Status save(std::string_view file) override {
    world_->record("settings save " + std::string(file));
    if (world_->fails("settings save")) return fail("the settings file is not writable");
    // The wait comes before the lock, so other threads can still get and set during a slow save.
    // What is then written is the memory as it stands after the wait, including changes made
    // meanwhile.
    std::this_thread::sleep_for(world_->settings_save_time);
    std::lock_guard lk(world_->mutex);
    world_->settings_saved[std::string(file)] = loaded(file);
    return {};
  }

 private:
  // The in-memory copy wins once it exists: later changes to settings_saved are not picked up for
  // that file. The result refers into settings_memory, so it must be used only while the lock is
  // held.
  Json& loaded(std::string_view file) {  // caller holds world_->mutex
    std::string name(file);
    if (auto found = world_->settings_memory.find(name); found != world_->settings_memory.end())
      return found->second;
    auto saved = world_->settings_saved.find(name);
    // A file that is missing, or whose saved value is not an object, starts as an empty object
    // without an error. Key lookups and assignments can then rely on having an object.
    Json contents = saved != world_->settings_saved.end() && saved->second.is_object()
                        ? saved->second
                        : Json::object();
    return world_->settings_memory.emplace(name, std::move(contents)).first->second;
  }
};

class FakeOpener : public Recorded<Opener> {
 public:
  using Recorded::Recorded;
  Status open_url(std::string_view url) override {
    world_->record("open_url " + std::string(url));
    if (world_->fails("open_url")) return fail("no browser");
    return {};
  }
};

class FakeProcess : public Recorded<Process> {
 public:
  using Recorded::Recorded;
  // Nothing ends here: the request becomes a line such as "process exit 0" and control returns to
  // the caller.
  void request_exit(int code) override { world_->record("process exit " + std::to_string(code)); }
  Status request_restart() override {
    world_->record("process restart");
    return {};
  }
};

class FakeUpdater : public Recorded<UpdaterService> {
 public:
  using Recorded::Recorded;
};

class FakeWindowState : public Recorded<WindowState> {
 public:
  using Recorded::Recorded;
  void configure(std::vector<std::string> excluded, std::string file) override {
    // The excluded names are joined with commas, so {"a", "b"} and "f" are recorded as "install
    // window-state a,b f".
    world_->record("install window-state " + join(excluded) + " " + file);
  }
  Status save_all() override {
    world_->record("window-state save");
    return {};
  }
};

// Speaks as the X11 service does: the same parser, texts naming the same keys are one
// shortcut, a combination held elsewhere is refused, and unregistering an unknown text fails.
class FakeShortcuts : public Recorded<GlobalShortcuts> {
 public:
  using Recorded::Recorded;
  void set_handler(Handler handler) override {
    world_->record("install global-shortcut");
    // Kept in the world so that its holder can play a key press by calling the handler.
    world_->shortcut_handler = std::move(handler);
  }
  Status register_shortcut(std::string_view accelerator) override {
    world_->record("register " + std::string(accelerator));
    // Parsed ahead of the other checks, so a malformed text is answered with the parser's own
    // error and nothing is added to the list.
    auto keys = parse_accelerator(accelerator);
    if (!keys) return fail(keys.error());
    std::lock_guard lk(world_->mutex);
    // The comparison is between parsed keys rather than texts, so another spelling of a taken
    // combination is refused as well.
    for (const auto& taken : world_->taken_shortcuts)
      if (parse_accelerator(taken) == keys)
        return fail("the shortcut " + std::string(accelerator) +
                    " is taken by another application");
    // Registering the same text again succeeds but keeps a single entry, so one unregister is
    // enough to remove it.
    if (std::ranges::find(world_->registered_shortcuts, accelerator) ==
        world_->registered_shortcuts.end())
      world_->registered_shortcuts.emplace_back(accelerator);
    return {};
  }
  Status unregister_shortcut(std::string_view accelerator) override {
    world_->record("unregister " + std::string(accelerator));
    // A scripted failure returns before the lookup, so the shortcut stays in the list.
    if (world_->fails("unregister")) return fail("unregister failed");
    std::lock_guard lk(world_->mutex);
    auto& registered = world_->registered_shortcuts;
    auto found = std::ranges::find(registered, accelerator);
    if (found == registered.end())
      return fail("the shortcut " + std::string(accelerator) + " is not registered");
    registered.erase(found);
    return {};
  }
};

class FakeSingleInstance : public Recorded<SingleInstance> {
 public:
  using Recorded::Recorded;
  Result<bool> acquire(std::string_view app_id, std::vector<std::string>, std::string,
                       Handler handler) override {
    world_->record("single-instance acquire " + std::string(app_id));
    // Kept whichever answer follows; calling it from the world plays the launch of a second
    // instance. The launch arguments and the folder text are left unnamed because nothing here
    // uses them.
    world_->second_launch = std::move(handler);
    // True means this process is the first instance; setting secondary_instance turns the answer
    // into false.
    return !world_->secondary_instance;
  }
};

// Not based on Recorded, so its calls leave no lines in the record. The secrets live in this
// object under its own mutex and are gone when it is destroyed.
class FakeCredentials : public CredentialStore {
 public:
  explicit FakeCredentials(std::shared_ptr<FakeWorld> w) : world_(std::move(w)) {}
  std::optional<std::string> load(std::string_view service, std::string_view account) override {
    std::lock_guard lk(m_);
    auto it = secrets_.find(std::string(service) + "/" + std::string(account));
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  Status store(std::string_view service, std::string_view account,
               std::string_view secret) override {
    // Only storing can be made to fail; load() and remove() do not consult the world.
    if (world_->fails("credentials store")) return fail("the credential store is locked");
    std::lock_guard lk(m_);
    secrets_[std::string(service) + "/" + std::string(account)] = secret;
    return {};
  }
  void remove(std::string_view service, std::string_view account) override {
    std::lock_guard lk(m_);
    // Removing an entry that does not exist does nothing.
    secrets_.erase(std::string(service) + "/" + std::string(account));
  }

 private:
  std::shared_ptr<FakeWorld> world_;
  std::mutex m_;
  std::map<std::string, std::string> secrets_;
};

}  // namespace

// Each service shares ownership of the world, which therefore lives at least as long as any of
// them. initialize() is not called here; that is left to the user of the backend.
Backend make_fake_backend(std::shared_ptr<FakeWorld> world) {
  Backend b;
  b.framework = std::make_unique<FakeFramework>(world);
  b.autostart = std::make_unique<FakeAutostart>(world);
  b.settings = std::make_unique<FakeSettings>(world);
  b.opener = std::make_unique<FakeOpener>(world);
  b.process = std::make_unique<FakeProcess>(world);
  b.updater = std::make_unique<FakeUpdater>(world);
  b.window_state = std::make_unique<FakeWindowState>(world);
  b.shortcuts = std::make_unique<FakeShortcuts>(world);
  b.single_instance = std::make_unique<FakeSingleInstance>(world);
  b.credentials = std::make_unique<FakeCredentials>(world);
  return b;
}

}  // namespace tovira::platform::fake
