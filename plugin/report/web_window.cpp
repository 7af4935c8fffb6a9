/*
 * Implements the report web window: a form with a status bar holding a progress bar, a close
 * button and a browser panel. The browser is made on first use. Its navigation, progress and
 * completion events feed the log, the progress bar and status, and the page step of the active
 * run, where SpamCop is checked before the abuse lookup. RestorePlacement sets the size before
 * showing; Close writes the size back and resets every run's mode flags.
 */
#include "plugin/report/web_window.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/forms/form_host.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/log.hpp"
#include "plugin/report/abuse_lookup.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/spamcop.hpp"
#include "plugin/report/spamcop_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr int kWidth = 694, kHeight = 475;
constexpr const char* kSection = "Form3";

}  // namespace

WebWindow::WebWindow() : form_(kWebFormName, std::string(msg::kWebCaption), kWidth, kHeight) {
  Control& status = form_.root().Add(Kind::StatusBar, kWebStatusBar);
  // Two items are needed, since SetStatus and Status use items.at(1).
  status.items = {"", ""};
  Control& bar = status.Add(Kind::ProgressBar, kWebProgressBar);
  // A starting range only; OnProgress replaces it with the browser's maximum.
  bar.maximum = 1000;
  bar.position = 0;
  Control& buttons = form_.root().Add(Kind::Group, kWebButtonPanel);
  // Both this button and Escape, through cancelButton, run Close.
  buttons.Add(Kind::Button, kWebCloseButton, std::string(msg::kWebCloseButton)).onClick = [this] { Close(); };
  form_.root().Add(Kind::Group, kWebBrowserPanel).Add(Kind::Browser, kWebBrowser);
  form_.cancelButton = kWebCloseButton;
  // The system's close is disabled: the window closes by its button or Escape.
  form_.onCloseQuery = [] {};
}

platform::Browser& WebWindow::browser() {
  // Made on the first call and wired to this window. When the platform gives no browser, it
  // throws, so Navigate and the page steps can throw too.
  if (!browser_) {
    browser_ = platform::MakeBrowser(HttpClient().Options());
    if (!browser_) throw std::runtime_error("no browser");
    browser_->beforeNavigate = [this](const platform::BrowserRequest& request) { OnBeforeNavigate(request); };
    browser_->progressChange = [this](long progress, long maximum) { OnProgress(progress, maximum); };
    browser_->documentComplete = [this](const std::string&) { OnDocumentComplete(); };
    // The control only borrows the pointer; StopBrowsing clears it when the browser goes.
    form_.At(kWebBrowser).browser = browser_.get();
  }
  return *browser_;
}

void WebWindow::SetStatus(const std::string& text) {
  form_.At(kWebStatusBar).items.at(1) = text;
  // The host is told of the change only while the form is shown; otherwise the text just stays in
  // the control.
  if (form_.visible) platform::forms::formHost().Changed(form_);
}

std::string WebWindow::Status() const { return form_.At(kWebStatusBar).items.at(1); }

void WebWindow::EnableCloseButton(bool enabled) { form_.At(kWebCloseButton).enabled = enabled; }

void WebWindow::Navigate(const platform::BrowserRequest& request) { browser().Navigate(request); }

void WebWindow::RestorePlacement() {
  // All four values are read again each time, and zero counts as not stored.
  placement = {};
  const std::pair<const char*, int*> keys[] = {
      {"Top", &placement.top}, {"Left", &placement.left}, {"Height", &placement.height}, {"Width", &placement.width}};
  for (const auto& [key, value] : keys) {
    *value = ReadPlacementValue(kSection, key);
    if (*value != 0) Log(std::string(" [Web Form3 Show]") + key + " " + std::to_string(*value));
  }
  // No stored width marks a first open, and the window is centred.
  if (placement.width == 0) {
    placement.centred = true;
    Log(" [Web Form3 Show]First Open");
  }
  // A stored height of 0 with a width of 800 gives 475 by 800. The result is copied into placement
  // so that Close writes real sizes.
  form_.height = placement.height != 0 ? placement.height : kHeight;
  form_.width = placement.width != 0 ? placement.width : kWidth;
  placement.height = form_.height;
  placement.width = form_.width;
}

void WebWindow::Show() {
  Log(" [Form3]Show");
  form_.visible = true;
  platform::forms::formHost().Show(form_);
}

void WebWindow::ShowModal() {
  Show();
  // After Show returns, a form still marked visible is closed here, so its placement is saved and
  // the run's modes are reset.
  if (form_.visible) Close();
}

void WebWindow::ShowModeless() { Show(); }

void WebWindow::Close() {
  // A window that was never shown in this run has no placement of its own to keep.
  if (form_.visible) {
    placement.height = form_.height;
    placement.width = form_.width;
    // Only the size comes from the form; top and left keep what RestorePlacement read.
    WritePlacement(kSection, placement, true);
  }
  Log(" [Web Form]Close");
  // All three modes are reset, so a document that completes after Close starts no page step.
  spamCopMode = false;
  loginPassed = false;
  abuseMode = false;
  form_.visible = false;
  // The destination form of an abandoned lookup goes with it.
  auto& destination = Reports().destination;
  // A destination form that is itself closing is left to finish on its own.
  if (destination.form().visible && !destination.Closing()) destination.form().visible = false;
}

bool WebWindow::StopBrowsing() {
  // Only a busy browser is dropped, and the next browser() call builds and wires a new one. The
  // result tells whether anything was stopped.
  if (!browser_ || !browser_->Busy()) return false;
  browser_.reset();
  form_.At(kWebBrowser).browser = nullptr;
  return true;
}

void WebWindow::OnBeforeNavigate(const platform::BrowserRequest& request) {
  Log(" [Web Form]URL " + request.url);
  Log(" [Web Form]Headers " + request.headers);
  Log(" [Web Form]PostData " + MaskPasswordFields(request.postData));
}

void WebWindow::OnProgress(long progress, long maximum) {
  Control& bar = form_.At(kWebProgressBar);
  // The maximum is clamped into 0..2^30 before narrowing to int, and the position into 0..maximum.
  // Progress 5000 of 2000 shows 2000 and still counts as loading.
  bar.maximum = static_cast<int>(std::clamp<long>(maximum, 0, 1 << 30));
  bar.position = static_cast<int>(std::clamp<long>(progress, 0, bar.maximum));
  // While loading, the close button and the browser panel are disabled.
  const bool loading = progress != maximum;
  EnableCloseButton(!loading);
  form_.At(kWebBrowserPanel).enabled = !loading;
  if (loading) {
    SetStatus(std::string(msg::kWebDownloading));
  } else {
    SetStatus(std::string(msg::kWebDownloaded));
    Log(" [Web Form]Download End");
  }
}

void WebWindow::OnDocumentComplete() {
  Control& bar = form_.At(kWebProgressBar);
  // The bar is filled whatever the last progress event reported.
  bar.position = bar.maximum;
  SetStatus(std::string(msg::kWebDownloaded));
  // SpamCop mode is checked first, so with both flags set only SpamCopPageStep runs.
  if (spamCopMode)
    SpamCopPageStep();
  else if (abuseMode)
    AbuseLookupPageStep();
}

}  // namespace sparrel
