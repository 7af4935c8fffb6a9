// TForm3, the web window: a small form around an embedded browser, shown
// modally for a SpamCop report and for the header investigation, modelessly
// to show a reported mail's tracking page again. Each completed document
// runs the page step of the run under way (SpamCop or the abuse lookup).
// Closing the window by its button (or Escape) saves its placement and ends
// the run, so a later page never runs a step of an abandoned one.
#pragma once
#include <memory>
#include <string>

#include "platform/browser.hpp"
#include "platform/forms/form.hpp"
#include "plugin/report/placement.hpp"

namespace sparrel {

inline constexpr const char* kWebFormName = "Form3";
inline constexpr const char* kWebStatusBar = "StatusBar1";
inline constexpr const char* kWebProgressBar = "ProgressBar1";
inline constexpr const char* kWebButtonPanel = "Panel1";
inline constexpr const char* kWebCloseButton = "Button1";
inline constexpr const char* kWebBrowserPanel = "Panel2";
inline constexpr const char* kWebBrowser = "UWebBrowser1";

class WebWindow {
 public:
  WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  platform::forms::Form& form() { return form_; }
  const platform::forms::Form& form() const { return form_; }
  // Made at first use with the plug-in's HTTP settings (proxy, User-Agent,
  // limits); its cookies live as long as the window.
  platform::Browser& browser();

  // The state of a run.
  std::string spamSource;   // the source of the mail being reported
  std::string trackingUrl;  // taken from SpamCop's result page
  bool loginPassed = false, abuseMode = false, spamCopMode = false;
  WindowPlacement placement;

  void SetCaption(const std::string& caption) { form_.root().caption = caption; }
  void SetStatus(const std::string& text);  // status panel 1
  std::string Status() const;
  void EnableCloseButton(bool enabled);

  void Navigate(const platform::BrowserRequest& request);
  // Before each showing: the placement of section "Form3".
  void RestorePlacement();
  // Modal: returns when the window closed (a front end that returns with the
  // window still open closes it). Modeless: hands the window to the front
  // end, which may keep it open after the call.
  void ShowModal();
  void ShowModeless();
  // The close button (also Escape): placement saved, run ended, window hidden.
  void Close();
  // The plug-in's end: a navigation still under way is dropped.
  bool StopBrowsing();

 private:
  void Show();
  void OnBeforeNavigate(const platform::BrowserRequest& request);
  void OnProgress(long progress, long maximum);
  void OnDocumentComplete();

  platform::forms::Form form_;
  std::unique_ptr<platform::Browser> browser_;
};

}  // namespace sparrel
