// "プロキシ　サーバーの設定": the proxy switch, the system's proxy and the
// proxy's address, port, user and (masked) password.
#include "plugin/core/http_request.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/ui/settings/page_controls.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "plugin/ui/settings/settings_pages.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

// The four edit boxes that the "Use" switch enables and disables together; each name must match a
// control that Build adds.
const char* const kFields[] = {"Address", "Port", "User", "Pass"};

class ProxyPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageProxy; }

  // Keeps the dialog and its form for every later call, so Build must run before Fill, Validate or
  // Store. Only the two check boxes get handlers; the edit boxes are plain.
  void Build(Control& page, SettingsDialogModel& dialog) override {
    dialog_ = &dialog;
    form_ = &dialog.form();
    AddCheck(page, "Use", msg::kDlgProxyUse).onChange = [this] { OnUse(); };
    AddCheck(page, "UseIEProxy", msg::kDlgUseIeProxy).onChange = [this] { OnUseIeProxy(); };
    AddControl(page, Kind::Edit, "Address", msg::kDlgAddress);
    AddControl(page, Kind::Edit, "Port", msg::kDlgPort);
    AddControl(page, Kind::Edit, "User", msg::kDlgUser);
    AddControl(page, Kind::Edit, "Pass", msg::kDlgPass).masked = true;
  }

  void Fill(const Settings& s) override {
    const auto& proxy = s.proxy;
    FillOo(form_->At("Use"), proxy.use);
    form_->At("UseIEProxy").SetChecked(proxy.useIeProxy);
    // The address, port, user and password are shown only when the stored switch reads "On"; with
    // any other value the four boxes are blanked.
    const bool on = proxy.use == "On";
    form_->At("Address").SetText(on ? proxy.address : std::string());
    form_->At("Port").SetText(on ? proxy.port : std::string());
    form_->At("User").SetText(on ? proxy.user : std::string());
    form_->At("Pass").SetText(on ? proxy.pass : std::string());
    UpdateEnabled();
  }

  // An empty string means the page is valid. With the switch on, the address must be non-blank
  // after trimming and the port must pass TryInteger; with it off nothing is checked.
  std::string Validate() const override {
    if (!form_->At("Use").checked) return {};
    if (Trim(form_->At("Address").text).empty()) return std::string(msg::kDlgNoProxy);
    if (!TryInteger(form_->At("Port").text)) return std::string(msg::kDlgBadProxyPort);
    return {};
  }

  // Only the port is trimmed before it is stored; the address, user and password keep any spaces
  // the user typed.
  void Store(Settings& s) const override {
    auto& proxy = s.proxy;
    proxy.use = Oo(form_->At("Use"));
    proxy.useIeProxy = form_->At("UseIEProxy").checked;
    proxy.address = form_->At("Address").text;
    proxy.port = Trim(form_->At("Port").text);
    proxy.user = form_->At("User").text;
    proxy.pass = form_->At("Pass").text;
  }

 private:
  // The system-proxy box follows the switch just like the four fields, so nothing on this page can
  // be edited while the proxy is off.
  void UpdateEnabled() {
    const bool on = form_->At("Use").checked;
    form_->At("UseIEProxy").enabled = on;
    for (const char* name : kFields) form_->At(name).enabled = on;
  }

  // Overwrites only the address and port; the user and password keep whatever the boxes hold.
  void TakeSystemProxy() {
    const SystemProxy system = ReadSystemProxy();
    form_->At("Address").SetText(system.address);
    form_->At("Port").SetText(system.port);
  }

  // UpdateEnabled runs even while the dialog is loading, so the states follow Fill's values. The
  // system proxy is fetched only on a user's click that turns the switch on while the address box
  // is empty.
  void OnUse() {
    UpdateEnabled();
    if (dialog_->Loading()) return;
    if (form_->At("Use").checked && form_->At("Address").text.empty()) TakeSystemProxy();
  }

  // The flag goes into the current record at once, before "適用". Each time the box is checked, the
  // address and port are replaced by the system's.
  void OnUseIeProxy() {
    if (dialog_->Loading()) return;
    const bool useIe = form_->At("UseIEProxy").checked;
    CurrentSettings().proxy.useIeProxy = useIe;
    if (useIe) TakeSystemProxy();
  }

  // Not owned; both are set by Build and point into the dialog.
  SettingsDialogModel* dialog_ = nullptr;
  platform::forms::Form* form_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsPage> MakeProxyPage() { return std::make_unique<ProxyPage>(); }

}  // namespace sparrel
