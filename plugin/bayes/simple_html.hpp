// ParseSimpleHtml: a short reading of plain HTML that gives exactly what the
// full parser's tree walk gives (ParseHtmlTree), at a fraction of its cost.
//
// The full parser builds a whole document tree, character by character,
// for every HTML part; the classifier needs only the text in document order
// with its block boundaries, the title, links and images. For markup whose
// tree follows the order of its tags (properly closed blocks and tables,
// inline elements, the usual head) those come straight from the tags.
// Anything whose tree the parser would rearrange or treat specially (text
// in a table outside its cells, a block inside a link, forms in forms,
// frames, forms controls, foreign content, unusual character references,
// control characters, unfinished constructs) makes the reading give up, and
// the part goes to the full parser.
#pragma once

#include <optional>
#include <string_view>

#include "plugin/bayes/html_collector.hpp"

namespace sparrel {

// UTF-8 in and out; nullopt when the markup needs the full parser.
std::optional<ParsedHtml> ParseSimpleHtml(std::string_view utf8);

}  // namespace sparrel
