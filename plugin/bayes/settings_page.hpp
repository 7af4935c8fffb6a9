// The classifier's controls on the settings dialog page "Bayesianの設定"
// as pure functions over the settings record and the edit texts;
// the dialog model shows the messages and beeps they report.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/settings.hpp"

namespace sparrel {

enum class BayesEdit { Judge, TokenMaxNum, TokenJudgeNum, NoneToken, CutOff };  // LabeledEdit2..6

struct BayesEditCheck {
  std::string editText;               // the text the edit shows afterwards
  std::vector<std::string> messages;  // message boxes, in order (CP932)
  bool errorBeep = false;             // the hand/stop sound before the not-a-number message
};

// The check made when an edit loses focus: a broken rule shows its message
// and resets the edit and the setting; then the setting takes the edit's value.
BayesEditCheck CheckBayesEdit(BayesEdit edit, const std::string& text, BayesSettings& settings);

// The edit texts of the page.
struct BayesEditTexts {
  std::string judge, tokenMaxNum, tokenJudgeNum, noneToken, cutOff;
};

// RadioGroup2: item 0 PG, 1 GR, 2 GF. Nothing while the dialog is being filled.
struct BayesMethodSelection {
  std::string mode;
  bool tokenJudgeNumEnabled = true, cutOffEnabled = true;  // LabeledEdit4, LabeledEdit6
  std::string judgeText;                                   // into LabeledEdit2
};
std::optional<BayesMethodSelection> SelectBayesMethod(int item, bool dialogFilling, BayesSettings& settings);

// The presets of "簡単Bayesian設定": Button22 "強い", Button20 "普通(Default)", Button21 "弱い".
enum class BayesPreset { Strong, Normal, Weak };
void ApplyBayesPreset(BayesPreset preset, BayesSettings& settings, BayesEditTexts& texts);

}  // namespace sparrel
