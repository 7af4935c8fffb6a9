#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "plugin/app/periodic.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

std::vector<std::string> Addresses(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  return out;
}

class PeriodicTest : public ::testing::Test {
 protected:
  PeriodicTest() {
    CurrentSettings().logging = "True";
    CurrentSettings().sipCache = true;
    Periodic() = PeriodicCounters{};
    RegistrationCache().clear();
    SetSpamIpSender([this](const std::vector<std::string>& ips) {
      EXPECT_TRUE(State().flags.serverSendBusy);
      sent.push_back(ips);
      if (answer.empty()) throw std::runtime_error("no connection");
      return answer;
    });
  }
  ~PeriodicTest() override {
    SetSpamIpSender(nullptr);
    RegistrationCache().clear();
  }
  std::string LogText() const { return platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or(""); }

  test::PluginEnvironment env;
  std::vector<std::vector<std::string>> sent;
  std::string answer = "OK";
};

TEST_F(PeriodicTest, CachedRegistrationsLeaveAtMostNinetyNinePerTick) {
  struct Case {
    int cached;
    std::vector<std::size_t> batches;
  };
  for (const auto& c : std::vector<Case>{{250, {99, 99, 52}}, {40, {40}}}) {
    sent.clear();
    RegistrationCache() = Addresses(c.cached);
    for (std::size_t tick = 0; tick <= c.batches.size(); ++tick) EXPECT_EQ(OnEveryMinute(), 0);
    std::vector<std::size_t> sizes;
    for (const auto& batch : sent) sizes.push_back(batch.size());
    EXPECT_EQ(sizes, c.batches) << c.cached;
    EXPECT_TRUE(RegistrationCache().empty());
  }
  EXPECT_FALSE(State().flags.serverSendBusy);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusRegistered);
  const std::string log = LogText();
  for (const char* line : {" [Spam Registration]ORBL Check Start", " [Spam Registration]Chache IP is 250",
                           " [Spam Registration]Send IP is 99", " [Spam Registration]Remind IP is 151",
                           " [Spam Registration]Remind IP is 0", " [Spam Registration]ORBL Check End :OK"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(PeriodicTest, BatchIsSortedWithoutDuplicatesAndAFailedSendIsShown) {
  RegistrationCache() = {"10.0.0.9", "10.0.0.10", "10.0.0.9"};
  CurrentSettings().sipCache = false;
  OnEveryMinute();
  EXPECT_TRUE(sent.empty());
  CurrentSettings().sipCache = true;
  answer.clear();  // the send raises an error
  OnEveryMinute();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<std::string>{"10.0.0.10", "10.0.0.9"}));
  EXPECT_TRUE(RegistrationCache().empty());
  EXPECT_FALSE(State().flags.serverSendBusy);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusRegisterError);
  EXPECT_NE(LogText().find(" [Spam Registration]ORBL Check End :NG"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
