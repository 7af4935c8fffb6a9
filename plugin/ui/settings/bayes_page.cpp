/*
 * Builds the Bayesian settings page: a tab control with parameter, learning and database tabs, the
 * last handed to DatabaseTab. values_ holds the parameters as checks and presets leave them; Fill
 * copies the stored settings into it and onto the controls, and Store writes the edit texts back,
 * falling back to values_ for a text that does not convert. Leaving an edit runs its check,
 * choosing a method runs the method selection, and a preset button rewrites the edit texts. Build
 * must run before the other methods, which look controls up through page_.
 */
#include "plugin/ui/settings/bayes_page.hpp"

#include <string>
#include <type_traits>

#include "platform/services.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kTabs = "BayesPages";
constexpr const char* kSettingsTab = "BayesSettingsTab";
constexpr const char* kLearningTab = "BayesLearningTab";
constexpr const char* kDatabaseTab = "BayesDatabaseTab";
constexpr const char* kMethod = "RadioGroup2";
constexpr const char* kAutoStudy = "CheckBox21";
constexpr const char* kNoJpMail = "NoJPMail";
// Ordered as the radio group's items, so a mode text's position here is its item index; ModeIndex
// depends on it.
constexpr const char* kModes[] = {"PG", "GR", "GF"};

// A control of the page with the value it stands for.
template <typename Value>
struct Named {
  Value value;
  const char* name;
  std::string_view caption;
};
// EditName indexes this table by the enum's value, so the rows must stay in BayesEdit's order.
constexpr Named<BayesEdit> kEdits[] = {
    {BayesEdit::Judge, "LabeledEdit2", msg::kPgBayesJudge},
    {BayesEdit::TokenMaxNum, "LabeledEdit3", msg::kPgBayesTokenMaxNum},
    {BayesEdit::TokenJudgeNum, "LabeledEdit4", msg::kPgBayesTokenJudgeNum},
    {BayesEdit::NoneToken, "LabeledEdit5", msg::kPgBayesNoneToken},
    {BayesEdit::CutOff, "LabeledEdit6", msg::kPgBayesCutOff},
};
const char* EditName(BayesEdit edit) { return kEdits[static_cast<int>(edit)].name; }

constexpr Named<BayesPreset> kPresets[] = {
    {BayesPreset::Strong, "Button22", msg::kPgBayesPresetStrong},
    {BayesPreset::Normal, "Button20", msg::kPgBayesPresetNormal},
    {BayesPreset::Weak, "Button21", msg::kPgBayesPresetWeak},
};

// Exact, case-sensitive match: "GR" gives 1, while "gr" or an empty text gives -1.
int ModeIndex(const std::string& mode) {
  for (int i = 0; i < 3; ++i) {
    if (mode == kModes[i]) return i;
  }
  return -1;
}

// The edits' texts as the settings file holds the values.
BayesEditTexts TextsOf(const BayesSettings& b) {
  return {FloatToText(b.judge), std::to_string(b.tokenMaxNum), std::to_string(b.tokenJudgeNum),
          FloatToText(b.noneToken), std::to_string(b.cutOff)};
}

// A text the checks left in an edit is a number; anything else keeps `kept`.
template <typename T>
T ValueOr(const std::string& text, T kept) {
  try {
    if constexpr (std::is_same_v<T, double>) {
      return ToFloat(text);
    } else {
      return ToInt32(text);
    }
  } catch (const ConversionError&) {
    return kept;
  }
}

}  // namespace

std::unique_ptr<SettingsPage> MakeBayesPage() { return std::make_unique<BayesPage>(); }

void BayesPage::Build(Control& page, PageContext& context) {
  context_ = &context;
  page_ = &page;
  Control& tabs = page.Add(Kind::PageControl, kTabs);
  // The parameter tab opens first.
  tabs.itemIndex = 0;
  // Help topics of the sub-pages; the dialog asks the active one.
  Control& settingsTab = tabs.Add(Kind::Page, kSettingsTab, std::string(msg::kPgBayesSettingsTab));
  settingsTab.helpContext = 96;
  Control& learningTab = tabs.Add(Kind::Page, kLearningTab, std::string(msg::kPgBayesLearningTab));
  learningTab.helpContext = 98;
  Control& databaseTab = tabs.Add(Kind::Page, kDatabaseTab, std::string(msg::kPgBayesDatabaseTab));
  databaseTab.helpContext = 92;

  Control& method = settingsTab.Add(Kind::RadioGroup, kMethod, std::string(msg::kPgBayesMethod));
  method.items = {std::string(msg::kPgBayesMethodPg), std::string(msg::kPgBayesMethodGr),
                  std::string(msg::kPgBayesMethodGf)};
  method.onChange = [this] { ChooseMethod(); };
  for (const auto& spec : kEdits) {
    Control& edit = settingsTab.Add(Kind::Edit, spec.name, std::string(spec.caption));
    // Each edit's exit handler carries its own BayesEdit, so one CheckEdit serves all five.
    edit.onExit = [this, which = spec.value] { CheckEdit(which); };
  }
  Control& presets = settingsTab.Add(Kind::Group, "BayesPresets", std::string(msg::kPgBayesPresets));
  for (const auto& spec : kPresets) {
    presets.Add(Kind::Button, spec.name, std::string(spec.caption)).onClick = [this, p = spec.value] {
      ApplyPreset(p);
    };
  }

  learningTab.Add(Kind::CheckBox, kAutoStudy, std::string(msg::kPgBayesAutoStudy));
  learningTab.Add(Kind::CheckBox, kNoJpMail, std::string(msg::kPgBayesNoJpMail));

  database_.Build(databaseTab, context);
}

void BayesPage::Fill(const Settings& settings) {
  // Set for the whole fill, so a change handler that fires while the stored values are being shown
  // stays quiet through Quiet.
  filling_ = true;
  values_ = settings.bayes;
  Control& method = *page_->Find(kMethod);
  const int mode = ModeIndex(values_.mode);
  method.SetItemIndex(mode);
  // A mode the file spells otherwise selects nothing and keeps its text.
  const bool pg = mode <= 0;
  page_->Find(EditName(BayesEdit::TokenJudgeNum))->enabled = pg;
  page_->Find(EditName(BayesEdit::CutOff))->enabled = pg;
  ShowEditTexts(TextsOf(values_));
  page_->Find(kAutoStudy)->SetChecked(values_.autoStudy);
  FillTrueFalse(*page_->Find(kNoJpMail), values_.noJpMail);
  filling_ = false;
  // Runs after filling_ is cleared.
  ShowCounters();
}

void BayesPage::Store(Settings& settings) const {
  const BayesEditTexts texts = EditTexts();
  BayesSettings& b = settings.bayes;
  // The mode is taken from values_, not from the radio group, so a mode text ModeIndex could not
  // map is written back as values_ holds it.
  b.mode = values_.mode;
  b.judge = ValueOr(texts.judge, values_.judge);
  b.tokenMaxNum = ValueOr(texts.tokenMaxNum, values_.tokenMaxNum);
  b.tokenJudgeNum = ValueOr(texts.tokenJudgeNum, values_.tokenJudgeNum);
  b.noneToken = ValueOr(texts.noneToken, values_.noneToken);
  b.cutOff = ValueOr(texts.cutOff, values_.cutOff);
  b.autoStudy = page_->Find(kAutoStudy)->checked;
  b.noJpMail = TrueFalse(*page_->Find(kNoJpMail));
}

void BayesPage::CheckEdit(BayesEdit which) {
  Control& edit = *page_->Find(EditName(which));
  // The check decides the beep, the messages and the text the edit keeps; the messages show before
  // the text is replaced.
  const BayesEditCheck check = CheckBayesEdit(which, edit.text, values_);
  if (check.errorBeep) platform::ui().Beep(platform::Sound::Error);
  for (const std::string& message : check.messages) ShowMessage(message);
  edit.SetText(check.editText);
}

void BayesPage::ChooseMethod() {
  // Nothing happens while the page fills or the dialog loads.
  if (Quiet()) return;
  const auto selection = SelectBayesMethod(page_->Find(kMethod)->itemIndex, false, values_);
  // No selection leaves the edits and their enabled states unchanged.
  if (!selection) return;
  page_->Find(EditName(BayesEdit::TokenJudgeNum))->enabled = selection->tokenJudgeNumEnabled;
  page_->Find(EditName(BayesEdit::CutOff))->enabled = selection->cutOffEnabled;
  page_->Find(EditName(BayesEdit::Judge))->SetText(selection->judgeText);
}

void BayesPage::ApplyPreset(BayesPreset preset) {
  // The preset starts from the edits' current texts, including ones not yet checked.
  BayesEditTexts texts = EditTexts();
  ApplyBayesPreset(preset, values_, texts);
  ShowEditTexts(texts);
}

void BayesPage::ShowEditTexts(const BayesEditTexts& texts) {
  page_->Find(EditName(BayesEdit::Judge))->SetText(texts.judge);
  page_->Find(EditName(BayesEdit::TokenMaxNum))->SetText(texts.tokenMaxNum);
  page_->Find(EditName(BayesEdit::TokenJudgeNum))->SetText(texts.tokenJudgeNum);
  page_->Find(EditName(BayesEdit::NoneToken))->SetText(texts.noneToken);
  page_->Find(EditName(BayesEdit::CutOff))->SetText(texts.cutOff);
}

BayesEditTexts BayesPage::EditTexts() const {
  const auto text = [this](BayesEdit e) { return page_->Find(EditName(e))->text; };
  return {text(BayesEdit::Judge), text(BayesEdit::TokenMaxNum), text(BayesEdit::TokenJudgeNum),
          text(BayesEdit::NoneToken), text(BayesEdit::CutOff)};
}

}  // namespace sparrel
