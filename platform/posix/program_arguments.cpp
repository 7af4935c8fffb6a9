/*
 * Copies argv into owned strings and builds a null-terminated array of pointers into them, as argv
 * is laid out.
 */
#include "platform/program_arguments.hpp"

namespace platform {

ProgramArguments::ProgramArguments(int argc, char** argv, Form) : words_(argv, argv + argc) {
  for (auto& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

}  // namespace platform
