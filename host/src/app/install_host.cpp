#include "app/install_host.hpp"

#include <cstdlib>
#include <future>

#include "app/app_context.hpp"
#include "support/program_file.hpp"
#include "support/url.hpp"

namespace tovira::app {
namespace {

class ProgramInstallHost : public updater::InstallHost {
 public:
  explicit ProgramInstallHost(AppContext& app) : app_(app) {}

  std::filesystem::path executable_path() override {
    auto file = support::program_file();
    return file.empty() ? std::filesystem::path(app_.launch.args.at(0)) : file;
  }

  std::vector<std::string> program_arguments() override {
    auto& args = app_.launch.args;
    return args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end());
  }

  std::string environment(std::string_view name) override {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? v : "";
  }

  // Closes the windows as a normal exit does (their geometry saved), on the main thread, and
  // waits for it: the installer may replace the program as soon as it starts.
  void run_exit_cleanup() override {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    bool queued = app_.backend.framework->post_to_main([this, done] {
      app_.backend.framework->close_windows_for_exit();
      done->set_value();
    });
    if (queued) finished.wait();  // a task dropped at exit breaks the promise: no hang
  }

  Status shell_open(const std::filesystem::path&, const std::string&) override {
    return fail("installers for Windows cannot be started on this system");
  }

  Status open_with_default_handler(const std::filesystem::path& file) override {
    return app_.backend.opener->open_url(support::file_url(file));
  }

  // The new instance waits for this one to end; otherwise it would find this one still
  // running and hand itself over to it.
  Status start_program(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments) override {
    return support::start_after_exit(program, arguments);
  }

  // The installer has the program's files now: end at once, nothing else may run.
  void exit(int code) override { std::_Exit(code); }

 private:
  AppContext& app_;
};

}  // namespace

std::unique_ptr<updater::InstallHost> make_install_host(AppContext& app) {
  return std::make_unique<ProgramInstallHost>(app);
}

}  // namespace tovira::app
