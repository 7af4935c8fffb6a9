#include "plugin/core/process_object.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "plugin/core/process_state.hpp"

namespace sparrel {
namespace {

TEST(ProcessObject, TheYoungestLivingOwnerIsCurrentAndTheStandbyWhenNoneLives) {
  ProcessState& standby = State();
  auto elder = std::make_unique<ProcessObject<ProcessState>>();
  auto younger = std::make_unique<ProcessObject<ProcessState>>();
  EXPECT_EQ(&State(), &**younger);
  (*younger)->pluginFolder = "younger/";
  elder.reset();  // an elder owner may go first
  EXPECT_EQ(State().pluginFolder, "younger/");
  elder = std::make_unique<ProcessObject<ProcessState>>();
  EXPECT_TRUE(State().pluginFolder.empty());  // a new owner starts in the load-time state
  elder.reset();
  younger.reset();
  EXPECT_EQ(&State(), &standby);
}

}  // namespace
}  // namespace sparrel
