// The classifier without a running mail client, for sparrel-tool, the
// benchmarks and the fuzz target: kestrix-sim's host double on a scratch
// data folder, bound into the plug-in's host binding, so mails are stored,
// read and converted exactly as inside kestrix-sim; the stop words loaded
// and the log off. One at a time.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kestrix-sim/host_double.hpp"

namespace sparrel::offline {

class Standalone final {
 public:
  explicit Standalone(const std::string& scratchFolder);  // ends in '/'
  ~Standalone();
  Standalone(const Standalone&) = delete;
  Standalone& operator=(const Standalone&) = delete;

  // Stores the messages of a mail file as a retrieval stores them (an mbox
  // file gives several); their mail IDs, or nothing when it cannot be read.
  // With `notMail`, a message that does not start with a header line is left
  // out and its origin ("FILE", "FILE#N" in an mbox) listed there.
  std::optional<std::vector<std::string>> Import(const std::string& path, std::vector<std::string>* notMail = nullptr);
  // Makes a stored mail current and answers its source as the plug-in reads
  // it (KXA_GetSource of the current mail).
  std::string CurrentSource(const std::string& mailId);

  kestrix::HostDouble& host() { return host_; }

 private:
  kestrix::HostDouble host_;
};

}  // namespace sparrel::offline
