// kestrix-sim's text browser: a web window's page on the terminal, and a
// person's links, fields and forms taken from the answer queue.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "kestrix-sim/terminal_forms.hpp"
#include "kestrix-sim/terminal_ui.hpp"
#include "platform/browser.hpp"
#include "platform/message_pump.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/text_in_order.hpp"

namespace {

using namespace kestrix;
using namespace platform::forms;
using sparrel::test::InOrder;

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// A browser that loads its pages from the message queue, as the real core
// does: every navigation is queued and completes when the queue is pumped.
class QueuedPages final : public platform::Browser {
 public:
  struct Page {
    std::string text;
    std::vector<platform::BrowserLink> links;
    std::vector<platform::BrowserForm> forms;
  };
  // Each address maps to the page it shows; an address with no entry shows an empty page.
  std::map<std::string, Page> pages;  // by address
  std::vector<platform::BrowserRequest> requests;
  // The values passed to each SubmitForm call, in order.
  std::vector<std::vector<std::pair<std::string, std::string>>> submitted;

  // The request is recorded at once, but the address and callbacks change only when the posted
  // event runs, so Busy stays true until the queue is pumped.
  void Navigate(const platform::BrowserRequest& request) override {
    requests.push_back(request);
    ++queued_;
    platform::PostEvent([this, request] {
      --queued_;
      url_ = request.url;
      // Progress is reported as complete before documentComplete, so a listener sees the page as
      // loaded.
      if (progressChange) progressChange(1000, 1000);
      if (documentComplete) documentComplete(url_);
    });
  }
  bool Busy() const override { return queued_ > 0; }
  std::string Url() const override { return url_; }
  std::string Title() const override { return "T"; }
  std::string BodyInnerHtml() const override { return {}; }
  std::string BodyOuterHtml() const override { return {}; }
  std::string Text() const override { return Current().text; }
  std::vector<platform::BrowserLink> Links() const override { return Current().links; }
  std::vector<platform::BrowserForm> Forms() const override { return Current().forms; }
  // Following a link goes through Navigate, so it is also queued and recorded as a request.
  bool FollowLink(std::size_t index) override {
    if (index >= Links().size()) return false;
    Navigate({Links()[index].url, "", "", 0});
    return true;
  }
  bool SubmitForm(std::size_t index, const std::vector<std::pair<std::string, std::string>>& values) override {
    if (index >= Forms().size()) return false;
    submitted.push_back(values);
    // A submit is a queued navigation to the form's action, marked with "posted".
    Navigate({Forms()[index].action, "posted", "", 0});
    return true;
  }

 private:
  // An address with no page gives a shared empty page, so the text, links and forms are then all
  // empty.
  const Page& Current() const {
    static const Page empty;
    const auto found = pages.find(url_);
    return found == pages.end() ? empty : found->second;
  }
  std::string url_;
  int queued_ = 0;
};

// The web window as the plug-in builds it: status bar, browser, close button.
struct WebWindow {
  // The close button only hides the form, and naming it as the cancel button lets Esc press it
  // too.
  explicit WebWindow(std::deque<std::string> answers) : queue(std::move(answers)) {
    status.items = {"", Sjis("調査を開始します。")};
    view.browser = &browser;
    close.onClick = [this] { form.visible = false; };
    form.cancelButton = "Button1";
    form.visible = true;
    // The login page offers two links and one form with a text field, a password field, a hidden
    // field and a submit button.
    browser.pages["http://site.example/login"] = {
        Sjis("ログイン\r\nHelp[1] Top[2]\r\n[F1 username=\"\"] [F1 password=] [F1 submit \"Login\"]"),
        {{"Help", "http://site.example/help"}, {"Top", "http://site.example/"}},
        {{"http://site.example/mcgi", "post", "application/x-www-form-urlencoded",
          {{"username", "text", ""}, {"password", "password", ""}, {"action", "hidden", "login"},
           {"go", "submit", "Login"}}}}};
    browser.pages["http://site.example/mcgi"] = {"Welcome, me", {}, {}};
    browser.pages["http://site.example/help"] = {"help text", {}, {}};
  }
  std::ostringstream screen, out;
  AnswerQueue queue;
  // The members are declared in the order they are built: the queue before the UI and the forms
  // that read it, and the form before the controls added to it.
  TerminalUi ui{"", queue, false, false, screen};
  TerminalForms forms{queue, ui, screen, out};
  QueuedPages browser;
  Form form{"Form3", Sjis("SpamCopへの通報"), 694, 475};
  Control& status = form.root().Add(Kind::StatusBar, "StatusBar1");
  Control& view = form.root().Add(Kind::Browser, "UWebBrowser1");
  Control& close = form.root().Add(Kind::Button, "Button1", Sjis("OK(閉じる)"));
};

TEST(TerminalBrowser, ShowsTheLoadedPageAndTakesAPersonsLinksFieldsAndForms) {
  WebWindow w({"fill 1 username me@x.example", "fill 1 password p&ss word", "submit 1", "click Button1"});
  // Show must pump this queued navigation before the page has any text, links or forms.
  w.browser.Navigate({"http://site.example/login", "", "", 0});  // queued: the terminal pumps it in
  w.forms.Show(w.form);
  EXPECT_FALSE(w.form.visible);
  EXPECT_EQ(w.queue.misfits(), 0);
  ASSERT_EQ(w.browser.submitted.size(), 1u);
  // Only the fields that were filled are submitted; the hidden field and the submit button are
  // left out.
  EXPECT_EQ(w.browser.submitted[0], (std::vector<std::pair<std::string, std::string>>{
                                        {"username", "me@x.example"}, {"password", "p&ss word"}}));
  EXPECT_TRUE(InOrder(w.screen.str(), {"[form Form3] SpamCopへの通報\n", "status StatusBar1: 0  | 1 調査を開始します。\n",
                                       "browser UWebBrowser1: T <http://site.example/login>\n", "  | ログイン\n",
                                       "  | Help[1] Top[2]\n",
                                       "form 1: post http://site.example/mcgi ; username=\"\" password=\n",
                                       "Form3> submit 1\n", "* ", "<http://site.example/mcgi>", "| Welcome, me",
                                       "[form Form3] hidden"}));
}

TEST(TerminalBrowser, FollowsLinksAndRefusesWhatThePageDoesNotOffer) {
  // Six answers are refused: a link out of range, a link with no usable number, a missing form, a
  // hidden field, an unknown field, and a fill without a value.
  WebWindow w({"link 3", "link 0", "submit 2", "fill 1 action x", "fill 1 nothing x", "fill 1", "link 1", "escape"});
  w.browser.Navigate({"http://site.example/login", "", "", 0});
  w.forms.Show(w.form);
  EXPECT_EQ(w.queue.misfits(), 6);
  // Only the first navigation and the help link reached the browser; none of the refused answers
  // did.
  ASSERT_EQ(w.browser.requests.size(), 2u);
  EXPECT_EQ(w.browser.requests[1].url, "http://site.example/help");
  EXPECT_TRUE(InOrder(w.screen.str(), {"refused: no link [3]", "refused: usage: link N", "refused: no form 2",
                                       "refused: form 1 has no field action", "has no field nothing",
                                       "usage: fill F NAME VALUE", "Form3> link 1", "| help text",
                                       "[form Form3] hidden"}));
}

TEST(TerminalBrowser, AWindowThatAPageStepClosesReturnsWithoutTakingActions) {
  WebWindow w({"click Button1"});
  // The page's completion closes the window while Show is still pumping the queue, so Show returns
  // without reading any answer.
  w.browser.documentComplete = [&](const std::string&) { w.close.onClick(); };
  w.browser.Navigate({"http://site.example/mcgi", "", "", 0});
  w.forms.Show(w.form);
  EXPECT_FALSE(w.form.visible);
  EXPECT_EQ(w.queue.Next(), "click Button1");  // left for whatever asks next
  EXPECT_NE(w.screen.str().find("[form Form3] hidden"), std::string::npos);
}

}  // namespace
