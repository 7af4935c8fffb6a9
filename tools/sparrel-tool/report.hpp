// The diagnostic reports of sparrel-tool (also the tokenizer's golden-file
// tests): texts in CP932, lines ending in LF.
#pragma once
#include <string>

#include "plugin/bayes/scoring.hpp"

namespace sparrel::offline {

// Reads "Sparrel.spm", "Sparrel.cln" and the counters and [Bayes] keys of
// "Sparrel.ini" from a plug-in folder (ending in '/'). Returns an error text
// or "" on success.
std::string LoadPluginFolder(const std::string& folder);
// Whether the loaded folder holds a learned mail: a mail count above 0 with
// entries in its database. Without one a score means nothing.
bool HasTrainingData();

// The analysed text and the accepted tokens of a mail: the tokens the
// plug-in's judgement takes (RegisterTokens in analyse mode). `source` is
// the current mail's.
std::string TokensReport(const std::string& source);
// Each token's counts and probability, the combined tokens and the score.
std::string ScoreReport(const std::string& source, ScoreMode mode);

}  // namespace sparrel::offline
