#include "platform/win32/pipe_single_instance.hpp"

#include <sddl.h>

#include "platform/gtk/launch_message.hpp"
#include "platform/win32/pipe_io.hpp"
#include "platform/win32/user_identity.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

constexpr DWORD kIoTimeoutMs = 2000;
// How long a later launch looks for the running instance's pipe before it starts on its own.
constexpr DWORD kHandOverTimeoutMs = 5000;
constexpr char kAck = 'A';

bool owns(HANDLE mutex) {
  DWORD waited = WaitForSingleObject(mutex, 0);
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;  // abandoned: the holder died
}

std::wstring object_safe(std::wstring text) {
  for (auto& c : text)
    if (c == L'\\' || c == L'/' || c == L':') c = L'_';
  return text.substr(0, 80);
}

}  // namespace

Result<InstanceNames> instance_names(std::string_view app_id) {
  auto id = widen(app_id);
  if (!id) return fail("The application identifier is not valid text");
  auto sid = current_user_sid();
  if (!sid) return fail(sid.error());
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
    return fail("Could not find the logon session: " + last_error_text());
  // "Local\" is the session's own namespace; pipes have none, so the session goes in the name.
  std::wstring base = L"tovira-instance-" + *sid + L"-" + object_safe(*id);
  return InstanceNames{L"Local\\" + base,
                       L"\\\\.\\pipe\\" + base + L"-" + std::to_wstring(session)};
}

PipeSingleInstance::~PipeSingleInstance() {
  if (stop_) SetEvent(stop_.get());
  if (listener_.joinable()) listener_.join();
}

Result<bool> PipeSingleInstance::acquire(std::string_view app_id, std::vector<std::string> args,
                                         std::string cwd, Handler on_second_launch) {
  auto names = instance_names(app_id);
  if (!names) return fail(names.error());
  handler_ = std::move(on_second_launch);
  mutex_.reset(CreateMutexW(nullptr, FALSE, names->mutex.c_str()));
  // A mutex this account may not open belongs to someone else: start on our own.
  if (!mutex_) return true;
  std::string message = gtk::encode_launch_message({std::move(args), std::move(cwd)});
  DWORD deadline = GetTickCount() + kHandOverTimeoutMs;
  while (!owns(mutex_.get())) {
    if (hand_over(names->pipe, message)) return false;
    if (static_cast<LONG>(deadline - GetTickCount()) <= 0) return true;  // no answer: run anyway
    Sleep(50);
  }
  // Without a listener later launches start on their own; that must not stop this one.
  (void)listen(names->pipe);
  return true;
}

// Delivers the message to the running instance, or says why it could not (yet).
Status PipeSingleInstance::hand_over(const std::wstring& pipe, const std::string& message) {
  UniqueHandle connection(
      CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (!connection) {
    if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(pipe.c_str(), 200);
    return fail("the running instance is not listening");
  }
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(connection.get(), &server) ||
      !process_runs_as_current_user(server))
    return fail("the pipe belongs to another account");
  auto framed = frame(message);
  if (auto s = write_exactly(connection.get(), framed.data(), static_cast<DWORD>(framed.size()),
                             kIoTimeoutMs, nullptr);
      !s)
    return fail(s.error());
  char ack = 0;
  if (auto s = read_exactly(connection.get(), &ack, 1, kIoTimeoutMs, nullptr); !s)
    return fail(s.error());
  if (ack != kAck) return fail("the running instance refused the hand-off");
  return {};
}

Status PipeSingleInstance::listen(const std::wstring& pipe) {
  auto sid = current_user_sid();
  if (!sid) return fail(sid.error());
  // Only this account may connect: a protected DACL with one entry.
  std::wstring sddl = L"D:P(A;;GA;;;" + *sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return fail("Could not secure the instance pipe: " + last_error_text());
  SECURITY_ATTRIBUTES security{sizeof(security), descriptor, FALSE};
  pipe_.reset(CreateNamedPipeW(
      pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
      0, &security));
  LocalFree(descriptor);
  if (!pipe_) return fail("Could not create the instance pipe: " + last_error_text());
  stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop_) return fail("Could not create an event: " + last_error_text());
  listener_ = std::thread([this] { serve(); });
  return {};
}

void PipeSingleInstance::serve() {
  UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!connected) return;
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = connected.get();
    ResetEvent(connected.get());
    BOOL ok = ConnectNamedPipe(pipe_.get(), &overlapped);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_IO_PENDING) {
      HANDLE waits[] = {connected.get(), stop_.get()};
      DWORD waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      DWORD ignored = 0;
      if (waited != WAIT_OBJECT_0) {
        CancelIoEx(pipe_.get(), &overlapped);
        GetOverlappedResult(pipe_.get(), &overlapped, &ignored, TRUE);
        return;
      }
      if (!GetOverlappedResult(pipe_.get(), &overlapped, &ignored, FALSE))
        error = GetLastError();
      else
        error = ERROR_SUCCESS;
    }
    bool connected_now = error == ERROR_SUCCESS || error == ERROR_PIPE_CONNECTED;
    if (connected_now) serve_one();
    DisconnectNamedPipe(pipe_.get());
    // A pipe that keeps failing to connect is retried at a calm pace, not in a tight loop.
    if (WaitForSingleObject(stop_.get(), connected_now ? 0 : 100) == WAIT_OBJECT_0) return;
  }
}

// One later launch: its message within the time limit, an acknowledgement, then the handler.
void PipeSingleInstance::serve_one() {
  auto payload = read_frame(pipe_.get(), static_cast<DWORD>(gtk::kMaxLaunchMessageBytes),
                            kIoTimeoutMs, stop_.get());
  if (!payload) return;
  auto message = gtk::decode_launch_message(*payload);
  if (!message) return;
  char ack = kAck;
  if (!write_exactly(pipe_.get(), &ack, 1, kIoTimeoutMs, stop_.get())) return;
  // Disconnecting discards what the client has not read yet: wait until it closes its end.
  char tail = 0;
  (void)read_exactly(pipe_.get(), &tail, 1, kIoTimeoutMs, stop_.get());
  if (!handler_) return;
  auto deliver = [handler = handler_, m = std::move(*message)]() mutable {
    handler(std::move(m.args), std::move(m.cwd));
  };
  if (post_)
    post_(std::move(deliver));
  else
    deliver();
}

}  // namespace tovira::platform::win32
