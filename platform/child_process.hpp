// Programs of ours started and watched by another one: the tests start the
// servers, the tools and the mail client this way. A program is started with
// an argument vector, never with a command line made from outside text.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/program_arguments.hpp"

namespace platform {

class ChildProcess final {
 public:
  // What becomes of the child's standard output and error.
  enum class Output {
    Inherit,          // both go where ours go
    Capture,          // standard output is read with ReadOutput; errors go where ours go
    CaptureWithErrors // both are read with ReadOutput, as one stream
  };

  ChildProcess();
  // A child still running is stopped and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // A variable the programs started later get on top of this process's
  // environment (replacing one of the same name).
  void SetEnvironment(const std::string& name, const std::string& value);
  // The standard error of the programs started later goes to this file,
  // made new or emptied, unless it is captured with the output ("": where
  // ours goes). Start fails when the file cannot be made.
  void SetErrorFile(const std::string& path);
  // The form in which the programs started later read their arguments (the
  // platform's texts unless told): on Windows the command line is wide and
  // each program turns it into its own form, so Start's arguments are taken
  // to be in that form; elsewhere their bytes pass as they are.
  void SetArgumentForm(ProgramArguments::Form form) { argumentForm_ = form; }

  // Starts `program` (a path, or a bare name looked for as a command line
  // would) with `arguments`; its standard input is empty.
  // False, with the reason in `error`, when it cannot be started or a child
  // of this object still runs.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, Output output,
             std::string* error = nullptr);

  // Up to `size` bytes of the captured output; 0 at its end (or when nothing
  // is captured). Blocks until some output comes.
  std::size_t ReadOutput(char* buffer, std::size_t size);
  // One line without its line end (a CR before the LF is dropped too);
  // nullopt at the end of the output.
  std::optional<std::string> ReadLine();
  // The rest of the captured output.
  std::string ReadAllOutput();

  // Waits for the end: the exit code, or nullopt when the child still runs
  // after `timeout` (or none was started). A child ended by a signal gives -1.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  std::optional<int> Wait();
  // Ends the child (SIGTERM here; on Windows the process is terminated) and
  // waits for it. Nothing when none runs.
  void Stop();
  // Ends the child at once, with no chance to finish what it was doing (a
  // power cut or a crash as its files see it: SIGKILL here, TerminateProcess
  // on Windows), and waits for it. Nothing when none runs.
  void Kill();
  bool Running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string pending_;  // output read past the last line handed out
  std::vector<std::pair<std::string, std::string>> environment_;
  std::string errorFile_;
  ProgramArguments::Form argumentForm_ = ProgramArguments::Form::Platform;
};

// The command line from which a Windows program's C runtime (and
// CommandLineToArgvW) gives back exactly `words` as its arguments: a word
// with a blank, a tab, a double quote or nothing in it is quoted, a double
// quote inside is escaped, and backslashes are doubled only where they come
// before a double quote. Words in the platform's texts (CP932) keep their
// double-byte characters whole; UTF-8 needs no such care.
std::string QuoteCommandLine(const std::vector<std::string>& words,
                             ProgramArguments::Form form = ProgramArguments::Form::Platform);

}  // namespace platform
