// The pages of the settings dialog built in this folder; MakeSettingsPages()
// (settings_pages.cpp) lists every page object.
#pragma once
#include <memory>

#include "plugin/ui/settings/settings_page.hpp"

namespace sparrel {

std::unique_ptr<SettingsPage> MakeMainSettingsPage();   // "設定"
std::unique_ptr<SettingsPage> MakeSpamFilterPage();     // "SpamFilter関連の設定"
std::unique_ptr<SettingsPage> MakeProxyPage();          // "プロキシ　サーバーの設定"
std::unique_ptr<SettingsPage> MakeRequestPage();        // "処置依頼関連の設定"
std::unique_ptr<SettingsPage> MakeOtherPage();          // "その他の設定"
std::unique_ptr<SettingsPage> MakeAboutPage();          // "About"

}  // namespace sparrel
