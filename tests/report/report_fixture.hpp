// The reporting subsystem under test: the plug-in with the mail client's
// host double, a scripted browser for the web window, a scripted form host
// acting as the user, the log on, a SpamCop account and today's statistics.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/scripted_browser.hpp"
#include "platform/fake/scripted_form_host.hpp"
#include "platform/text_codec.hpp"
#include "plugin/app/callbacks.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/report/report_state.hpp"
#include "tests/support/plugin_environment.hpp"
#include "tests/support/text_in_order.hpp"

namespace sparrel::test {

inline std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

class ReportEnvironment {
 public:
  ReportEnvironment() {
    auto& s = CurrentSettings();
    s.logging = "True";
    s.spamCopReg = "Enable";
    s.spamCopMail = "me@example.com";
    s.spamCopWeb = "pass";
    s.service.spamCopUrl = "http://spamcop.test/";
    s.service.spamCopMailDomain = "spamcop.test";
    s.directory.investigationSiteName = "Site One";
    s.directory.investigationSiteUrl = "http://investigate.test/cgi";
    LoadReportSheetAtStart();
    platform::forms::SetFormHost(&forms);
    // The mail client tells the plug-in of every compose window it opens.
    env.host.host().onComposeOpened = [](KXHANDLE window) { OnOpenCompose(window, 0); };
  }
  ~ReportEnvironment() { platform::forms::SetFormHost(nullptr); }
  ReportEnvironment(const ReportEnvironment&) = delete;
  ReportEnvironment& operator=(const ReportEnvironment&) = delete;

  // Stores `message` in the inbox and makes it the current mail.
  std::string UseMail(const std::string& message) {
    mailId = env.host.AddMail(message);
    env.host.SetCurrentMail(mailId);
    return mailId;
  }
  std::string Field(const std::string& name) const { return env.host.Field(mailId, name); }
  std::string Log() const { return env.PluginFile("Sparrel.log"); }
  std::string TodayCount(int row) const { return Statistics().cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(TodayColumn())]; }
  WebWindow& Web() { return Reports().web; }
  DestinationForm& Destination() { return Reports().destination; }
  platform::ScriptedBrowser& Browser() { return browsers.Last(); }
  // The one compose window the plug-in opened.
  const kestrix::ComposeWindow& Composed() {
    EXPECT_EQ(env.host.host().composeWindows.size(), 1u);
    return env.host.host().composeWindows.begin()->second;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : env.ui.boxes) texts.push_back(box.text);
    return texts;
  }

  PluginEnvironment env;
  platform::ScriptedBrowserFactory browsers;
  platform::forms::ScriptedFormHost forms;
  std::string mailId;
};

class ReportTest : public ::testing::Test, public ReportEnvironment {};

}  // namespace sparrel::test
