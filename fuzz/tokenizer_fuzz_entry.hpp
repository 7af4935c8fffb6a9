// The one entry that the libFuzzer target (fuzz/tokenizer_fuzz.cpp) and the
// bounded replay test (tests/bayes/hostile_input_test.cpp) drive: a mail
// source through AnalyseMessageText, SplitIntoTokens and the acceptance
// rules, in both split modes. Needs a host bound (tools/sparrel-tool/standalone.hpp,
// or the tests' plug-in environment).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/tokenizer.hpp"
#include "plugin/core/process_state.hpp"

namespace sparrel::fuzz {

// Returns the number of accepted tokens (so the work cannot be optimised away).
inline std::size_t TokenizeOnce(const std::uint8_t* data, std::size_t size) {
  auto& bayes = State().settings.bayes;
  // The first byte chooses the settings that change the paths taken.
  const std::uint8_t knobs = size > 0 ? data[0] : 0;
  bayes.noJpMail = (knobs & 1) ? "True" : "False";
  bayes.tokenMaxNum = (knobs & 2) ? 300 : 12;
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::size_t accepted = 0;
  const std::string analysed = AnalyseMessageText(source);
  for (bool japanese : {Classifier().japaneseMailFlag, !(knobs & 4)}) {
    auto candidates = CandidateLines(SplitIntoTokens(analysed, japanese));
    RemoveShortCandidates(candidates);
    ForEachAcceptedToken(candidates, &Classifier().stopWords, (knobs & 8) ? -1 : bayes.tokenMaxNum,
                         [&](std::size_t, std::string_view) { ++accepted; });
  }
  // The raw bytes straight into the splitter and the edge stripper too.
  auto raw = CandidateLines(SplitIntoTokens(source.substr(0, 4096), (knobs & 16) != 0));
  for (const auto& c : raw) accepted += StripTokenEdges(c.substr(0, 255)).size() & 1;
  return accepted;
}

}  // namespace sparrel::fuzz
