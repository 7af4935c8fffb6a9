// The abuse-contact lookup: the investigation site's result page names the
// networks' abuse addresses in "<B>ABUSENET</B>" lines; they are offered as
// candidates in the destination form.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

struct LookupPage {
  std::size_t lineCount = 0;
  bool fromSite = false;                // a line names "HDPAR": the investigation site answered
  std::vector<std::string> candidates;  // sorted (case-insensitively), without duplicates
};

// Reads a result page's body (inner HTML). After each marker and one
// separating character, the candidate is the text up to the next blank
// (empty when no blank follows).
LookupPage ReadLookupPage(std::string_view innerHtml);

// A document completed while a lookup is under way.
void AbuseLookupPageStep();

}  // namespace sparrel
