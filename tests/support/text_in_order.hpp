// Checks that texts (log lines, output) appear in a longer text in a given
// order; the failure message shows the first one missing and the whole text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sparrel::test {

inline ::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const auto& part : parts) {
    const auto found = text.find(part, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "missing in order: " << part << "\n" << text;
    at = found + part.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace sparrel::test
