// "Bayesianの設定": the classifier's parameters (tab "設定"), its learning
// switches (tab "学習") and the maintenance of the two token databases
// (tab "データベースの調整").
#pragma once
#include <memory>

#include "plugin/bayes/settings_page.hpp"
#include "plugin/ui/settings/bayes_database_tab.hpp"
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class BayesPage final : public ContextPage {
 public:
  const char* PageName() const override { return kPageBayes; }
  using ContextPage::Build;
  void Build(platform::forms::Control& page, PageContext& context) override;
  void Fill(const Settings& settings) override;
  void Store(Settings& settings) const override;

  // The counters of both groups from the classifier's counter texts.
  void ShowCounters() { database_.ShowCounters(); }
  DatabaseTab& database() { return database_; }

 private:
  bool Quiet() const { return filling_ || context_->Loading(); }
  void CheckEdit(BayesEdit edit);
  void ChooseMethod();
  void ApplyPreset(BayesPreset preset);
  void ShowEditTexts(const BayesEditTexts& texts);
  BayesEditTexts EditTexts() const;

  PageContext* context_ = nullptr;
  platform::forms::Control* page_ = nullptr;
  DatabaseTab database_;
  BayesSettings values_;  // the parameters as the checks and presets leave them
  bool filling_ = false;
};

std::unique_ptr<SettingsPage> MakeBayesPage();

}  // namespace sparrel
