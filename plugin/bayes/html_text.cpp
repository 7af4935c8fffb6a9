#include "plugin/bayes/html_text.hpp"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/text_codec.hpp"
#include "plugin/bayes/simple_html.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

bool IsHidden(GumboTag tag) {
  return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_NOSCRIPT ||
         tag == GUMBO_TAG_TEMPLATE;
}

struct Collector {
  HtmlCollector c;

  void Element(const GumboElement& e) {
    if (e.tag == GUMBO_TAG_A) {
      if (const GumboAttribute* href = gumbo_get_attribute(&e.attributes, "href")) c.Anchor(href->value);
    } else if (e.tag == GUMBO_TAG_IMG) {
      if (const GumboAttribute* src = gumbo_get_attribute(&e.attributes, "src")) c.Image(src->value);
    }
  }
  void Walk(const GumboNode* node, int depth) {
    if (depth > 400) return;  // gumbo's tree of hostile input can be deep; the text there is lost
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        c.Text(node->v.text.text);
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& e = node->v.element;
        Element(e);
        if (e.tag == GUMBO_TAG_TITLE) {
          if (e.children.length > 0) {
            const auto* child = static_cast<const GumboNode*>(e.children.data[0]);
            if (child->type == GUMBO_NODE_TEXT) c.Title(child->v.text.text);
          }
          return;
        }
        if (IsHidden(e.tag)) {
          // <head> holds the title; walk it for that only.
          if (e.tag == GUMBO_TAG_HEAD)
            for (unsigned i = 0; i < e.children.length; ++i) {
              const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
              if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_TITLE) Walk(child, depth + 1);
            }
          return;
        }
        const bool block = IsBlockElement(e.tag);
        if (block) c.Break();
        for (unsigned i = 0; i < e.children.length; ++i)
          Walk(static_cast<const GumboNode*>(e.children.data[i]), depth + 1);
        if (block) c.Break();
        return;
      }
      case GUMBO_NODE_DOCUMENT:
        for (unsigned i = 0; i < node->v.document.children.length; ++i)
          Walk(static_cast<const GumboNode*>(node->v.document.children.data[i]), depth + 1);
        return;
      default:
        return;
    }
  }
};

// Gumbo's tree building is quadratic in the nesting depth (every start tag
// looks through the stack of open elements), so hostile markup of thousands
// of unclosed elements would take seconds. A cheap estimate of the deepest
// nesting decides whether the markup is handed to gumbo at all.
constexpr int kMaxNesting = 1000;

int EstimatedNesting(std::string_view html) {
  int depth = 0, deepest = 0;
  for (std::size_t p = html.find('<'); p != std::string_view::npos; p = html.find('<', p + 1)) {
    if (p + 1 >= html.size()) break;
    const char c = html[p + 1];
    if (c == '/') {
      if (depth > 0) --depth;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

// The fallback for such markup: the text outside the tags, line by line.
ParsedHtml StripTags(const std::string& utf8) {
  ParsedHtml r;
  std::string line;
  bool inTag = false;
  for (char c : utf8) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
    } else if (c == '\r' || c == '\n') {
      if (!Trim(line).empty()) r.bodyText.push_back(Trim(line));
      line.clear();
    } else if (!inTag) {
      line += c;
    }
  }
  if (!Trim(line).empty()) r.bodyText.push_back(Trim(line));
  return r;
}

// Gumbo allocates every node, string and vector separately; one parse's
// memory comes from this arena instead and goes all at once afterwards
// (gumbo_destroy_output is not needed then). The blocks of a parse are
// kept for the next (up to kKeptBlocks): a fresh set for every HTML part
// cost a round of page faults each time the allocator gave them back.
class Arena {
 public:
  void* Allocate(std::size_t n) {
    n = (n + 15) & ~std::size_t{15};
    if (n > kBlock / 4) return large_.emplace_back(new std::max_align_t[n / sizeof(std::max_align_t) + 1]).get();
    if (used_ + n > kBlock || next_ == 0) {
      if (next_ == blocks_.size()) blocks_.emplace_back(new std::max_align_t[kBlock / sizeof(std::max_align_t)]);
      current_ = reinterpret_cast<char*>(blocks_[next_++].get());
      used_ = 0;
    }
    void* p = current_ + used_;
    used_ += n;
    return p;
  }
  // Everything allocated so far is free again.
  void Reset() {
    large_.clear();
    if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
    next_ = 0;
    used_ = 0;
    current_ = nullptr;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024, kKeptBlocks = 16;
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_, large_;
  std::size_t next_ = 0;  // blocks_[next_ - 1] is the current block
  char* current_ = nullptr;
  std::size_t used_ = 0;
};

// Options for one parse: the arena, and no error records (gumbo records
// every parse error by default; spam is full of them and we read none).
GumboOptions OptionsFor(Arena& arena) {
  GumboOptions o = kGumboDefaultOptions;
  o.max_errors = 0;
  o.userdata = &arena;
  o.allocator = [](void* userdata, size_t size) { return static_cast<Arena*>(userdata)->Allocate(size); };
  o.deallocator = [](void*, void*) {};
  return o;
}

std::string ToCp932(const std::string& utf8) { return platform::ConvertText(utf8, "UTF-8", "CP932"); }

void ToCp932(std::vector<std::string>& lines) {
  for (auto& l : lines) l = ToCp932(l);
}

}  // namespace

namespace {
ParsedHtml ParseWithGumbo(const std::string& utf8) {
  Collector c;
  thread_local Arena arena;
  struct Release {
    Arena& arena;
    ~Release() { arena.Reset(); }
  } release{arena};
  const GumboOptions options = OptionsFor(arena);
  if (const GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size()))
    c.Walk(output->document, 0);
  return c.c.Finish();
}
}  // namespace

ParsedHtml ParseHtmlTree(const std::string& utf8) {
  return EstimatedNesting(utf8) > kMaxNesting ? StripTags(utf8) : ParseWithGumbo(utf8);
}

// Most mail markup is plain enough for the short reading, which gives what
// the tree walk gives at a fraction of the cost; the rest goes to the parser.
ParsedHtml ParseHtmlUtf8(const std::string& utf8) {
  if (EstimatedNesting(utf8) > kMaxNesting) return StripTags(utf8);
  if (auto simple = ParseSimpleHtml(utf8)) return std::move(*simple);
  return ParseWithGumbo(utf8);
}

ParsedHtml ParseHtml(const std::string& cp932Html) {
  ParsedHtml r = ParseHtmlUtf8(platform::ConvertText(cp932Html, "CP932", "UTF-8"));
  r.title = ToCp932(r.title);
  ToCp932(r.bodyText);
  ToCp932(r.hyperlinks);
  ToCp932(r.images);
  ToCp932(r.emails);
  return r;
}

namespace {
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string ExtractHtmlText(const std::string& cp932Html) {
  // ASCII is the same in CP932 and UTF-8: most mail skips both conversions.
  std::string text = HtmlToAnalysedText(
      ParseHtmlUtf8(IsAscii(cp932Html) ? cp932Html : platform::ConvertText(cp932Html, "CP932", "UTF-8")));
  return IsAscii(text) ? text : ToCp932(text);
}

std::string HtmlToAnalysedText(const ParsedHtml& p) {
  std::string out = p.title + "\r\n";
  auto list = [&out](const std::vector<std::string>& lines) {
    for (const auto& l : lines) out += l + "\r\n";
  };
  list(p.bodyText);
  out += "\r\n";
  list(p.hyperlinks);
  out += "\r\n";
  list(p.images);
  out += "\r\n";
  list(p.emails);
  return out;
}

}  // namespace sparrel
