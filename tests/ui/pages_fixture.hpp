// A stand-in for the settings dialog: a "Form1" with the page structure the
// dialog builds (PageControl1, the sub-pages of "高度な設定" in
// PageControlAdvanced) and the PageContext it gives its pages. A page under
// test is built into its Page control, filled with the loading flag set as
// the dialog's Show does, and driven by control name.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/scripted_form_host.hpp"
#include "platform/forms/form.hpp"
#include "platform/text_codec.hpp"
#include "plugin/ui/settings/page_context.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel::test {

class DialogStandIn final : public PageContext {
 public:
  DialogStandIn() {
    using platform::forms::Kind;
    auto& main = form_.root().Add(Kind::PageControl, kMainPages);
    for (const char* name : {kPageSettings, kPageAdvanced, kPageSpamCop, kPageWhite, kPageReport, kPageAbout}) {
      auto& page = main.Add(Kind::Page, name, name);
      if (name != kPageAdvanced) continue;
      auto& advanced = page.Add(Kind::PageControl, kAdvancedPages);
      for (const char* sub : {kPageSpamFilter, kPageBayes, kPageTld, kPageProxy, kPageRequest, kPageOther})
        advanced.Add(Kind::Page, sub, sub);
      advanced.itemIndex = 0;
    }
    main.itemIndex = 0;
    main.onChange = [this] {
      for (auto& handler : pageChangeHandlers_) handler();
    };
    for (const char* name : {"OkButton", "CancelButton", "ApplyButton", "HelpButton"})
      form_.root().Add(Kind::Button, name, name);
    form_.visible = true;
    platform::forms::SetFormHost(&formHost);
  }
  ~DialogStandIn() override { platform::forms::SetFormHost(nullptr); }
  DialogStandIn(const DialogStandIn&) = delete;
  DialogStandIn& operator=(const DialogStandIn&) = delete;

  platform::forms::Form& form() override { return form_; }
  bool Loading() const override { return loading_; }
  void OnMainPageChange(std::function<void()> handler) override { pageChangeHandlers_.push_back(std::move(handler)); }
  void SetDialogButtonsVisible(bool visible) override {
    for (const char* name : {"OkButton", "CancelButton", "ApplyButton", "HelpButton"}) form_.At(name).visible = visible;
  }

  // Builds `page` into its Page control.
  void Build(ContextPage& page) { page.Build(form_.At(page.PageName()), *this); }
  // Show: the page filled while the loading flag is set.
  void Fill(SettingsPage& page, const Settings& settings) {
    loading_ = true;
    page.Fill(settings);
    loading_ = false;
  }
  platform::forms::Control& At(std::string_view name) { return form_.At(name); }

  platform::forms::ScriptedFormHost formHost;

 private:
  platform::forms::Form form_{"Form1", "Sparrel", 403, 441};
  bool loading_ = false;
  std::vector<std::function<void()>> pageChangeHandlers_;
};

// Message box texts as UTF-8, in order.
inline std::vector<std::string> BoxTexts(const platform::RecordingUi& ui) {
  std::vector<std::string> texts;
  for (const auto& box : ui.boxes) texts.push_back(platform::Cp932ToUtf8(box.text));
  return texts;
}

inline std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

}  // namespace sparrel::test
