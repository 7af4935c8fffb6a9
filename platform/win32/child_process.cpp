#include <windows.h>

#include <cwchar>

#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/win32/stop_event.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

void CloseIfOpen(HANDLE& handle) {
  if (handle) ::CloseHandle(handle);
  handle = nullptr;
}

// A program named without an extension is its ".exe", as on a command line.
std::string ProgramFile(const std::string& program) {
  const auto name = program.find_last_of("\\/:");
  const bool hasExtension = program.find('.', name == std::string::npos ? 0 : name + 1) != std::string::npos;
  return hasExtension ? program : program + ".exe";
}

std::string LastErrorText() { return "error " + std::to_string(::GetLastError()); }

// An inheritable copy of one of our standard handles, for a child that
// writes where we do; nullptr when we have none.
HANDLE InheritableCopy(DWORD which) {
  HANDLE own = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

constexpr DWORD kPoliteStopMs = 5000;

// This process's environment block with `extra` in place of variables of
// the same name (compared without case, as Windows does); empty when there
// is nothing to change, so the child simply inherits ours.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
  if (extra.empty()) return {};
  std::vector<std::wstring> names;
  for (const auto& [name, value] : extra) names.push_back(win32::Widen(name) + L"=");
  std::wstring block;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry; entry += std::wcslen(entry) + 1) {
      bool replaced = false;
      for (const auto& prefix : names) replaced = replaced || ::_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0;
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(own);
  }
  for (std::size_t i = 0; i < extra.size(); ++i) block.append(names[i] + win32::Widen(extra[i].second)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

struct ChildProcess::State {
  HANDLE process = nullptr;
  DWORD id = 0;
  HANDLE output = nullptr;  // read end of the captured output
  std::optional<int> exitCode;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
  Stop();
  CloseIfOpen(state_->output);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, Output output,
                         std::string* error) {
  if (state_->process) {
    if (error) *error = "a child still runs";
    return false;
  }
  CloseIfOpen(state_->output);
  state_->exitCode.reset();
  pending_.clear();

  // The program's path is a platform text; the arguments are in the form
  // the child reads them in.
  const std::string path = NativePath(ProgramFile(program));
  // A program named without a folder is looked for as on a command line (the
  // starting program's folder first, then the system's and PATH).
  const bool bareName = path.find_first_of("\\/:") == std::string::npos;
  const std::wstring application = bareName ? std::wstring() : win32::Widen(path);
  std::wstring commandLine = win32::Widen(QuoteCommandLine({path}));
  if (!arguments.empty()) {
    const UINT codePage = argumentForm_ == ProgramArguments::Form::Utf8 ? CP_UTF8 : win32::kTextCodePage;
    commandLine += L' ' + win32::Widen(QuoteCommandLine(arguments, argumentForm_), codePage);
  }

  // Only the handles the child needs are inheritable, and only they are
  // handed to it (the attribute list), so a child started at the same time
  // by another thread never holds our pipe open.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (output != Output::Inherit) {
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
      if (error) *error = "pipe: " + LastErrorText();
      return false;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (input == INVALID_HANDLE_VALUE) input = nullptr;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  HANDLE ownOutput = writeEnd ? nullptr : InheritableCopy(STD_OUTPUT_HANDLE);
  HANDLE ownErrors = nullptr;
  if (output != Output::CaptureWithErrors && !errorFile_.empty()) {
    ownErrors = ::CreateFileW(win32::Widen(NativePath(errorFile_)).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (ownErrors == INVALID_HANDLE_VALUE) {
      const std::string failure = LastErrorText();
      for (HANDLE* h : {&readEnd, &writeEnd, &input, &ownOutput}) CloseIfOpen(*h);
      if (error) *error = "cannot make " + errorFile_ + ": " + failure;
      return false;
    }
  } else if (output != Output::CaptureWithErrors) {
    ownErrors = InheritableCopy(STD_ERROR_HANDLE);
  }
  startup.StartupInfo.hStdOutput = writeEnd ? writeEnd : ownOutput;
  startup.StartupInfo.hStdError = output == Output::CaptureWithErrors ? writeEnd : ownErrors;

  std::vector<HANDLE> inherited;
  for (HANDLE h : {input, writeEnd, ownOutput, ownErrors})
    if (h) inherited.push_back(h);
  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<char> attributeBuffer(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
  bool listReady = !inherited.empty() && ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
                   ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                               inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  if (listReady) startup.lpAttributeList = attributes;

  PROCESS_INFORMATION info{};
  std::wstring environment = EnvironmentBlock(environment_);
  const DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | (listReady ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL started = ::CreateProcessW(bareName ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr, listReady ? TRUE : FALSE,
                                        flags, environment.empty() ? nullptr : environment.data(), nullptr,
                                        &startup.StartupInfo, &info);
  const std::string failure = started ? "" : LastErrorText();
  if (listReady) ::DeleteProcThreadAttributeList(attributes);
  for (HANDLE* h : {&writeEnd, &input, &ownOutput, &ownErrors}) CloseIfOpen(*h);
  if (!started) {
    CloseIfOpen(readEnd);
    if (error) *error = "cannot start " + path + ": " + failure;
    return false;
  }
  ::CloseHandle(info.hThread);
  state_->process = info.hProcess;
  state_->id = info.dwProcessId;
  state_->output = readEnd;
  return true;
}

std::size_t ChildProcess::ReadOutput(char* buffer, std::size_t size) {
  if (!state_->output) return 0;
  DWORD read = 0;
  const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  // A broken pipe is the end of the output: every writer has gone.
  if (!::ReadFile(state_->output, buffer, want, &read, nullptr)) return 0;
  return read;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (!state_->process) return state_->exitCode;
  const auto ms = timeout.count();
  const DWORD limit = ms <= 0 ? 0 : ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
  if (::WaitForSingleObject(state_->process, limit) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  state_->exitCode = ::GetExitCodeProcess(state_->process, &code) ? static_cast<int>(code) : -1;
  CloseIfOpen(state_->process);
  return state_->exitCode;
}

void ChildProcess::Stop() {
  if (!state_->process) return;
  // A program of ours that takes stop requests is asked through its stop
  // event, any other with Ctrl+Break in its console (it leads a process
  // group of its own, so only it gets the event); one that does not end in
  // time is terminated.
  bool asked = false;
  if (HANDLE stop = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, win32::StopEventName(state_->id).c_str())) {
    asked = ::SetEvent(stop);
    ::CloseHandle(stop);
  }
  if (!asked) asked = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->id);
  if (!asked || ::WaitForSingleObject(state_->process, kPoliteStopMs) != WAIT_OBJECT_0)
    ::TerminateProcess(state_->process, 1);
  Wait();
}

void ChildProcess::Kill() {
  if (!state_->process) return;
  ::TerminateProcess(state_->process, 1);
  Wait();
}

bool ChildProcess::Running() const { return state_->process != nullptr; }

}  // namespace platform
