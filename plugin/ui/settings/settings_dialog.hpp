// TForm1, the settings dialog, as a form model: the window "Form1" with its
// page structure and its four buttons, the loading flag, and what the dialog
// does as a whole (show, apply, OK, cancel, close, help, download now,
// destroy). The controls on the pages belong to the page objects
// (settings_page.hpp), which the dialog builds, fills and stores in order.
// It lives from the first use at start-up until shutdown; between uses it is
// hidden, not destroyed.
#pragma once
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/form.hpp"
#include "platform/ui.hpp"
#include "plugin/ui/settings/page_context.hpp"
#include "plugin/ui/settings/settings_page.hpp"

namespace sparrel {

// Names of the window and of the dialog's own controls.
inline constexpr const char* kSettingsFormName = "Form1";
inline constexpr const char* kOkButton = "OkButton";
inline constexpr const char* kCancelButton = "CancelButton";
inline constexpr const char* kApplyButton = "ApplyButton";
inline constexpr const char* kHelpButton = "HelpButton";
// Controls other parts of the plug-in write to while the dialog may be hidden.
inline constexpr const char* kDownloadButton = "DownloadNow";
inline constexpr const char* kRegisteredIpLabel = "RegisteredIpLabel";
inline constexpr const char* kScrollLine = "ScrollLine";
inline constexpr const char* kLastDownloadLabel = "LastDownloadLabel";
inline constexpr const char* kSoundFileEdit = "SpamSoundPath";

// The help pages shipped in the package: PluginFolder + "help/" + context + ".html".
inline constexpr const char* kHelpFolder = "help";

class SettingsDialogModel final : public PageContext {
 public:
  // Creation: the window, every page's controls, the version label.
  SettingsDialogModel();
  SettingsDialogModel(const SettingsDialogModel&) = delete;
  SettingsDialogModel& operator=(const SettingsDialogModel&) = delete;
  ~SettingsDialogModel() override;

  platform::forms::Form& form() override { return form_; }
  const platform::forms::Form& form() const { return form_; }

  // The loading flag: set while the dialog puts values into its controls, so
  // the change handlers with side effects (messages, settings written at
  // once) stay quiet. Pages check it in those handlers.
  bool Loading() const override { return loading_; }
  void OnMainPageChange(std::function<void()> handler) override { pageChangeHandlers_.push_back(std::move(handler)); }
  void SetDialogButtonsVisible(bool visible) override;
  class LoadingScope {
   public:
    explicit LoadingScope(SettingsDialogModel& dialog) : dialog_(dialog), was_(dialog.loading_) { dialog.loading_ = true; }
    ~LoadingScope() { dialog_.loading_ = was_; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

   private:
    SettingsDialogModel& dialog_;
    bool was_;
  };

  // Show: reads "Sparrel.ini" again, refreshes the white lists and the TLD
  // ticks, fills every page, hides the service's pages while it is
  // unavailable, then hands the window to the form host.
  void Show();
  // Show with the page `pageName` of the top row chosen (the statistics command: the "Report" page).
  void ShowOnPage(std::string_view pageName);
  // "適用": validates (the first broken rule's message, nothing written),
  // writes the settings once and takes them into the record. Quiet (OK)
  // leaves out the saved message. False when nothing was saved.
  bool Apply(bool quiet = false);
  // Apply quietly, then "キャンセル"; a write that failed leaves the dialog
  // open with the user's choices, so they are not lost.
  void Ok();
  void Cancel();
  // The window closes (its buttons, the system): logs and hides it.
  void CloseQuery();
  // Shutdown: removes the gesture hook, logs " [Form1]Destroy", sets SettingsDialogReleased.
  void Destroy();

  // "ヘルプ": the help context of the page in front, and opening its help page.
  int HelpContext() const;
  void Help();

  // "今すぐ更新": the proxy fields' values go into memory, then `listDownload`
  // runs with the button disabled (DownloadListNow).
  void DownloadNow();
  std::function<int()> listDownload;  // the block-list download; set by the start-up

  // The About page's scrolling credits and line: started when the page is
  // shown, stopped by "キャンセル".
  bool CreditsScrolling() const { return creditsScrolling_; }
  bool LineScrolling() const { return lineScrolling_; }

  // Texts other parts of the plug-in put into the dialog.
  void SetBannerText(const std::string& text);          // the scrolling line: the team's last message
  void SetLastDownloadText(const std::string& text);    // "最終IPBL取得時刻:..."
  void SetRegisteredIpText(const std::string& text);    // "現在の登録IP数:..."
  std::string SoundFile() const;                        // the wave file of "SpamがHitしたらサウンドを鳴らす。"
  void SetSoundFile(const std::string& path);
  // Hot-key slot 0..4: the key text into its editor, and its register button pressed.
  void RegisterHotKey(int slot, const std::string& keyText);
  std::string HotKeyText(int slot) const;

  // For the pages: a message box with the dialog's caption.
  void ShowMessage(const std::string& text, platform::Icon icon = platform::Icon::Information);
  // The Page controls of the Bayesian page's own tabs, enabled with BayesOn.
  void EnableBayesPages(bool enabled);

 private:
  enum class Applied { Saved, Refused, WriteFailed };
  Applied ApplyPages(bool quiet);
  void BuildPageStructure();
  void Fill();
  void OnPageChanged();

  platform::forms::Form form_;
  std::vector<std::unique_ptr<SettingsPage>> pages_;
  bool loading_ = false;
  bool creditsScrolling_ = false, lineScrolling_ = false;
  std::vector<std::function<void()>> pageChangeHandlers_;
  std::mt19937 random_;
};

}  // namespace sparrel
