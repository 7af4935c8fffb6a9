// A program's own command line, as texts of the platform layer. On Windows
// the C runtime's narrow argv is in the system's ANSI code page and loses
// what that page cannot hold, so the wide command line is read and turned
// into the mail client's code page instead.
#pragma once
#include <string>
#include <vector>

namespace platform {

class ProgramArguments final {
 public:
  enum class Form {
    Platform,  // the platform layer's texts (CP932 on Windows), for paths and the plug-in's texts
    Utf8       // UTF-8, for a program whose command line is UTF-8 text on every system
  };
  // main()'s own argc and argv serve where the system gives them in the
  // right form already (here: as the user's terminal typed them).
  ProgramArguments(int argc, char** argv, Form form = Form::Platform);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;

  // argv[0] and every argument.
  const std::vector<std::string>& Words() const { return words_; }
  // The same as main() takes them: Count() pointers, then a null pointer.
  int Count() const { return static_cast<int>(words_.size()); }
  char** Vector() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace platform
