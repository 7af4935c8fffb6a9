/*
 * Validates and applies the Bayesian page's edits, method choice and presets on a BayesSettings
 * record, and returns the texts and messages the dialog shows. CheckBayesEdit runs each edit's
 * rules from RulesOf and stores the accepted or reset text through SetValue. SelectBayesMethod
 * records the mode that ApplyBayesPreset later reads to decide which fields a preset changes.
 */
#include "plugin/bayes/settings_page.hpp"

#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// One bound on an edit's value: when ok fails, message is reported and reset becomes the edit's
// text.
struct Rule {
  bool (*ok)(double);
  std::string_view message;
  const char* reset;
};

// Parses the text by the field's type: judge and none-token are floats, the rest 32-bit integers.
void SetValue(BayesEdit edit, const std::string& text, BayesSettings& s) {
  switch (edit) {
    case BayesEdit::Judge: s.judge = ToFloat(text); break;
    case BayesEdit::NoneToken: s.noneToken = ToFloat(text); break;
    case BayesEdit::TokenMaxNum: s.tokenMaxNum = ToInt32(text); break;
    case BayesEdit::TokenJudgeNum: s.tokenJudgeNum = ToInt32(text); break;
    case BayesEdit::CutOff: s.cutOff = ToInt32(text); break;
  }
}

// Cut-off has two rules, checked in order, giving the range 15 to 20; any other edit has one.
std::vector<Rule> RulesOf(BayesEdit edit) {
  switch (edit) {
    case BayesEdit::Judge: return {{[](double v) { return v >= 0.5; }, msg::kBayesCheckJudge, "0.9"}};
    case BayesEdit::TokenMaxNum: return {{[](double v) { return v >= 10; }, msg::kBayesCheckTokenMaxNum, "300"}};
    case BayesEdit::TokenJudgeNum: return {{[](double v) { return v >= 2; }, msg::kBayesCheckTokenJudgeNum, "5"}};
    case BayesEdit::NoneToken: return {{[](double v) { return v <= 0.4; }, msg::kBayesCheckNoneToken, "0.4"}};
    case BayesEdit::CutOff:
      return {{[](double v) { return v <= 20; }, msg::kBayesCheckCutOffHigh, "20"},
              {[](double v) { return v >= 15; }, msg::kBayesCheckCutOffLow, "15"}};
  }
  return {};
}

bool IsFloatEdit(BayesEdit e) { return e == BayesEdit::Judge || e == BayesEdit::NoneToken; }

}  // namespace

BayesEditCheck CheckBayesEdit(BayesEdit edit, const std::string& text, BayesSettings& settings) {
  BayesEditCheck r;
  r.editText = text;
  const auto rules = RulesOf(edit);
  // Each pass converts editText again, so later rules check any reset value: cut-off 25 fails the
  // high rule, becomes 20, then passes the low rule.
  for (const Rule& rule : rules) {
    double value;
    try {
      value = IsFloatEdit(edit) ? ToFloat(r.editText) : static_cast<double>(ToInt32(r.editText));
    } catch (const ConversionError&) {
      r.errorBeep = true;
      r.messages.push_back(std::string(msg::kBayesNotNumberHead) + r.editText + std::string(msg::kBayesNotNumberTail));
      // A non-number stops all checks; cut-off resets to 15 whichever rule is current.
      r.editText = edit == BayesEdit::CutOff ? "15" : rule.reset;
      SetValue(edit, r.editText, settings);
      return r;
    }
    if (!rule.ok(value)) {
      r.messages.emplace_back(rule.message);
      r.editText = rule.reset;
      SetValue(edit, r.editText, settings);
    }
  }
  // Stores the final text, whether accepted as typed or reset.
  SetValue(edit, r.editText, settings);
  return r;
}

std::optional<BayesMethodSelection> SelectBayesMethod(int item, bool dialogFilling, BayesSettings& settings) {
  // Items outside 0 to 2, or changes made while the dialog is being filled, return nothing and
  // leave the settings untouched.
  if (dialogFilling || item < 0 || item > 2) return std::nullopt;
  BayesMethodSelection s;
  static const char* const kModes[] = {"PG", "GR", "GF"};
  s.mode = kModes[item];
  // Only PG enables the token-judge and cut-off edits. Its default judge text is 0.9, the others
  // 0.5, and that text is only returned, not stored in the settings.
  s.tokenJudgeNumEnabled = s.cutOffEnabled = item == 0;
  s.judgeText = item == 0 ? "0.9" : "0.5";
  settings.mode = s.mode;
  return s;
}

void ApplyBayesPreset(BayesPreset preset, BayesSettings& settings, BayesEditTexts& texts) {
  struct Row {
    int tokenMaxNum, tokenJudgeNum;
    const char *judge, *noneToken;
    int cutOff;
    const char *grJudge;
  };
  static const Row kRows[] = {
      {200, 2, "0.88", "0.45", 14, "0.45"},  // 強い
      {300, 5, "0.9", "0.4", 15, "0.5"},     // 普通(Default)
      {400, 6, "0.93", "0.38", 18, "0.55"},  // 弱い
  };
  // The enum order Strong, Normal, Weak picks the row, so Strong gives 200 tokens.
  const Row& row = kRows[static_cast<int>(preset)];
  const bool pg = settings.mode == "PG";
  texts.tokenMaxNum = std::to_string(row.tokenMaxNum);
  settings.tokenMaxNum = row.tokenMaxNum;
  texts.noneToken = row.noneToken;
  settings.noneToken = ToFloat(row.noneToken);
  // Outside PG the judge comes from grJudge, and token-judge and cut-off keep their values.
  texts.judge = pg ? row.judge : row.grJudge;
  settings.judge = ToFloat(texts.judge);
  if (pg) {
    texts.tokenJudgeNum = std::to_string(row.tokenJudgeNum);
    settings.tokenJudgeNum = row.tokenJudgeNum;
    texts.cutOff = std::to_string(row.cutOff);
    settings.cutOff = row.cutOff;
  }
}

}  // namespace sparrel
