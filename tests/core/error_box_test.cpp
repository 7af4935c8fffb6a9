/*
 * Checks the text of an error address and what the uncaught-error handler does: it disconnects
 * HTTP through the installed hook, shows one box with the head text and an eight-digit address,
 * beeps once, and writes two log lines, one with the trimmed message and one with the address,
 * each followed by "F1".
 */
#include "plugin/core/error_box.hpp"

#include <gtest/gtest.h>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

TEST(ErrorBox, AddressHasEightHexDigitsAndTheHandlerLogsTwice) {
  // Addresses are zero-padded uppercase hex, so 0x1A2B becomes "00001A2B".
  EXPECT_EQ(ErrorAddressText(0x1A2B), "00001A2B");
  EXPECT_EQ(ErrorAddressText(0xDEADBEEF), "DEADBEEF");

  test::PluginEnvironment env;
  CurrentSettings().logging = "True";
  bool disconnected = false;
  // The hook is cleared right after the handler runs, so no later caller reaches this lambda once
  // the local it captures is gone.
  SetHttpDisconnect([&] { disconnected = true; });
  // Any non-null code address will do; the function's own address is handy.
  HandleUncaughtError("  Access violation  ", reinterpret_cast<const void*>(&ErrorAddressText));
  SetHttpDisconnect(nullptr);
  EXPECT_TRUE(disconnected);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  const std::string& text = env.ui.boxes[0].text;
  EXPECT_EQ(text.rfind(msg::kErrorBoxHead, 0), 0u);
  const auto dollar = text.find(std::string(msg::kErrorBoxAddress));
  ASSERT_NE(dollar, std::string::npos);
  const std::string address = text.substr(dollar + msg::kErrorBoxAddress.size(), 8);
  EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
  EXPECT_EQ(env.ui.beeps.size(), 1u);
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value();
  // The surrounding spaces of the message are gone in the log line.
  EXPECT_NE(log.find(" [Sparrel]Error! Access violationF1"), std::string::npos);
  EXPECT_NE(log.find(" [Sparrel]Error! " + address + "F1"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
