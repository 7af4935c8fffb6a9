/*
 * Turns a reply's bytes into an HtmlPage: decoded to UTF-8 by the detected charset, cut where tag
 * nesting grows too deep, parsed with gumbo, then read twice over the body. Serialise writes the
 * body's HTML, and Reader collects the text lines, links and forms. Every text handed out is then
 * converted to CP932. Walk is the one non-recursive traversal behind every tree pass.
 * FormSubmission takes a form in that CP932 shape back to the document's charset and builds the
 * browser's request. ResolveUrl cleans a reference before resolving it.
 */
#include "platform/html_page.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ascii_words.hpp"
#include "platform/url_reference.hpp"
#include "platform/html_charset.hpp"
#include "platform/text_codec.hpp"

namespace platform {
namespace {

// ---- Nesting guard ---------------------------------------------------------

// Elements that never nest: void elements and those whose end tag the
// parser supplies itself (a run of <p> or <td> does not deepen the tree).
bool NeverNests(std::string_view name) {
  // Used only by DeepNestingAt: these never raise the depth, and their end tags never lower it, so
  // stray or implied end tags leave the count unchanged.
  return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                        "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame", "p", "li", "dt",
                        "dd", "option", "optgroup", "tr", "td", "th", "tbody", "thead", "tfoot", "colgroup",
                        "rb", "rt", "rtc", "rp", "html", "head", "body"});
}

// Their contents are not markup, so DeepNestingAt jumps to the end tag and a '<' inside a script
// counts for nothing.
bool RawText(std::string_view name) {
  return IsOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
}

// Where the tags opened so far nest deeper than kMaxHtmlDepth (an estimate
// that errs on the deep side), or npos.
std::size_t DeepNestingAt(const std::string& html) {
  const std::string lower = Lower(html);
  std::size_t depth = 0;
  std::size_t at = 0;
  while ((at = lower.find('<', at)) != std::string::npos) {
    // A comment is skipped whole; an unclosed comment ends the scan.
    if (lower.compare(at, 4, "<!--") == 0) {
      at = lower.find("-->", at + 4);
      if (at == std::string::npos) break;
      at += 3;
      continue;
    }
    std::size_t begin = at + 1;
    const bool closing = begin < lower.size() && lower[begin] == '/';
    if (closing) ++begin;
    std::size_t end = begin;
    while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-')) ++end;
    const std::string name = lower.substr(begin, end - begin);
    const auto close = lower.find('>', end);
    // A '<' not followed by a letter, as in "a < b" or "<!DOCTYPE", only moves the scan on by one
    // byte.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
      ++at;
      continue;
    }
    // A tag without '>' ends the scan, since nothing after it can open another.
    if (close == std::string::npos) break;
    if (closing || NeverNests(name)) {
      // The depth never drops below zero, so surplus end tags are ignored.
      if (closing && !NeverNests(name) && depth > 0) --depth;
      at = close + 1;
      continue;
    }
    // The 513th open element returns the offset of its '<', so the text before it keeps 512
    // levels.
    if (++depth > kMaxHtmlDepth) return at;
    at = close + 1;
    if (RawText(name)) {
      // The depth of this element stays counted; its end tag, found here, lowers it on the next
      // round. With no end tag the scan stops.
      at = lower.find("</" + name, at);
      if (at == std::string::npos) break;
    }
  }
  return std::string::npos;
}

// ---- Tree walking ----------------------------------------------------------

const GumboVector* Children(const GumboNode& node) {
  // Only documents and elements have children; text and comment nodes are leaves for Walk.
  switch (node.type) {
    case GUMBO_NODE_DOCUMENT: return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &node.v.element.children;
    default: return nullptr;
  }
}

bool IsElement(const GumboNode& node) { return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE; }

// Visits `root` and its descendants in document order without recursion:
// `enter` answers whether to go into a node's children; `leave` follows the
// children of every node entered.
void Walk(const GumboNode& root, const std::function<bool(const GumboNode&)>& enter,
          const std::function<void(const GumboNode&)>& leave) {
  // `next` is the index of the child to visit next.
  struct Frame {
    const GumboNode* node;
    unsigned next;
  };
  // If `enter` refuses the root, neither its children nor `leave` run.
  if (!enter(root)) return;
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    // `top` refers into `stack` and is used only before push_back, which may reallocate; it is
    // fetched again each round.
    Frame& top = stack.back();
    const GumboVector* children = Children(*top.node);
    if (children && top.next < children->length) {
      const auto* child = static_cast<const GumboNode*>(children->data[top.next++]);
      if (enter(*child)) stack.push_back({child, 0});
      continue;
    }
    const GumboNode* done = top.node;
    stack.pop_back();
    // `leave` runs after all of a node's children, and only for nodes that `enter` accepted.
    leave(*done);
  }
}

// The element's name in lower case (unknown elements by their source text).
std::string TagName(const GumboNode& node) {
  const GumboElement& e = node.v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece piece = e.original_tag;
  // For an unknown tag the original text holds the whole tag; this narrows the piece to its name.
  gumbo_tag_from_original_text(&piece);
  return Lower(std::string_view(piece.data, piece.length));
}

std::string Attribute(const GumboNode& node, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&node.v.element.attributes, name);
  // An absent attribute and an empty one both give "", which is why HasAttribute exists.
  return a ? a->value : "";
}
bool HasAttribute(const GumboNode& node, const char* name) {
  return gumbo_get_attribute(&node.v.element.attributes, name) != nullptr;
}

const GumboNode* FindElement(const GumboNode& root, GumboTag tag) {
  const GumboNode* found = nullptr;
  Walk(
      root,
      [&](const GumboNode& n) {
        // Once found, every further node is refused, which ends the walk quickly.
        if (found) return false;
        if (IsElement(n) && n.v.element.tag == tag) found = &n;
        return !found && (n.type == GUMBO_NODE_DOCUMENT || IsElement(n));
      },
      [](const GumboNode&) {});
  return found;
}

// The text of a node's descendants, as they are.
std::string InnerText(const GumboNode& node) {
  std::string text;
  Walk(
      node,
      [&](const GumboNode& n) {
        if (n.type == GUMBO_NODE_TEXT || n.type == GUMBO_NODE_WHITESPACE || n.type == GUMBO_NODE_CDATA) {
          // Pieces are joined without separators; comments are left out.
          text += n.v.text.text;
        }
        return IsElement(n);
      },
      [](const GumboNode&) {});
  return text;
}

// ---- Serialisation ---------------------------------------------------------

bool IsVoid(std::string_view name) {
  // The never-nesting elements without those whose end tag is implied: these are written with no
  // end tag and no children.
  return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                        "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame"});
}

// Appends `text` with every kind of line break written CR LF.
void AppendCrLf(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // A CR LF pair counts as one break, and a lone CR or LF each becomes CR LF: "a\r\nb\nc"
      // becomes "a\r\nb\r\nc".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
}

// In attribute values '&' and '"' are escaped and '<' '>' kept; in text '&', '<' and '>' are
// escaped and '"' kept. The no-break space becomes &nbsp; in both.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') escaped += "&amp;";
    else if (c == '"' && attribute) escaped += "&quot;";
    else if (c == '<' && !attribute) escaped += "&lt;";
    else if (c == '>' && !attribute) escaped += "&gt;";
    else if (text.compare(i, 2, "\xC2\xA0") == 0) {
      escaped += "&nbsp;";
      // Skips the second byte of the no-break space.
      ++i;
    } else {
      escaped += c;
    }
  }
  AppendCrLf(out, escaped);
}

std::string Serialise(const GumboNode& root, bool withRoot) {
  std::string out;
  // Holds one entry per element written and still open; the bottom entry stands for the root's
  // surroundings.
  std::vector<bool> raw{false};  // whether the open element holds raw text
  Walk(
      root,
      [&](const GumboNode& n) {
        // Without the root, its children are still visited but its tags are not written.
        if (&n == &root && !withRoot) return true;
        switch (n.type) {
          case GUMBO_NODE_TEXT:
          case GUMBO_NODE_WHITESPACE:
          case GUMBO_NODE_CDATA:
            // Text of script, style and the like is written as it is; text of any other element is
            // escaped.
            if (raw.back()) AppendCrLf(out, n.v.text.text);
            else AppendEscaped(out, n.v.text.text, false);
            return false;
          case GUMBO_NODE_COMMENT:
            out += "<!--";
            AppendCrLf(out, n.v.text.text);
            out += "-->";
            return false;
          case GUMBO_NODE_ELEMENT:
          case GUMBO_NODE_TEMPLATE: {
            const std::string name = TagName(n);
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            out += "<" + upper;
            const GumboVector& attributes = n.v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
              const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
              // Attributes keep their source order; names are lower-cased and values always
              // double-quoted.
              out += " " + Lower(a->name) + "=\"";
              AppendEscaped(out, a->value, true);
              out += "\"";
            }
            out += ">";
            // Returning false keeps `leave` from running, so no end tag is written and `raw` is
            // not pushed.
            if (IsVoid(name)) return false;
            raw.push_back(IsOneOf(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"}));
            return true;
          }
          default: return false;
        }
      },
      [&](const GumboNode& n) {
        if (&n == &root && !withRoot) return;
        // Reached only for elements that returned true, and for the root when it is written, so
        // each pop matches a push.
        std::string upper = TagName(n);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        out += "</" + upper + ">";
        raw.pop_back();
      });
  return out;
}

// ---- What a person reads ---------------------------------------------------

bool IsBlock(std::string_view name) {
  return IsOneOf(name, {"address", "article", "aside", "blockquote", "center", "dd", "details", "dialog", "dir",
                        "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
                        "h4", "h5", "h6", "header", "hr", "li", "main", "menu", "nav", "ol", "p", "pre",
                        "section", "table", "tr", "ul", "caption", "thead", "tbody", "tfoot", "summary"});
}

// The page's text, links and forms, collected in one walk over the body (UTF-8).
class Reader {
 public:
  explicit Reader(const std::string& url) : url_(url) {}

  void Read(const GumboNode& body) {
    Walk(body, [this](const GumboNode& n) { return Enter(n); }, [this](const GumboNode& n) { Leave(n); });
    EndLine();
  }

  // Text into the current line: blanks collapsed, except inside PRE.
  void Words(const std::string& text) {
    for (const char c : text) {
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
      if (pre_ > 0 && (c == '\n' || c == '\r')) {
        if (c == '\n') BreakLine();
        continue;
      }
      if (blank) {
        if (!line_.empty() && line_.back() != ' ') line_ += ' ';
        continue;
      }
      line_ += c;
    }
  }
  std::string Line() const { return Trim(line_); }

  std::vector<std::string> lines;
  std::vector<BrowserLink> links;
  std::vector<BrowserForm> forms;

 private:
  bool Enter(const GumboNode& n) {
    if (n.type == GUMBO_NODE_TEXT || n.type == GUMBO_NODE_WHITESPACE || n.type == GUMBO_NODE_CDATA) {
      Words(n.v.text.text);
      return false;
    }
    if (!IsElement(n)) return false;
    const std::string name = TagName(n);
    // These subtrees are skipped entirely; option text is read by SelectedOption instead.
    if (IsOneOf(name, {"script", "style", "head", "title", "template", "noscript", "option", "datalist"})) {
      return false;
    }
    if (IsBlock(name)) EndLine();
    if (name == "pre") ++pre_;
    if (name == "br") {
      BreakLine();
    } else if (name == "td" || name == "th") {
      // Cells of a row stay on one line, separated by a blank.
      Words(" ");
    } else if (name == "img") {
      Words(Attribute(n, "alt"));
    } else if (name == "a" && HasAttribute(n, "href")) {
      linkNode_ = &n;
      linkStart_ = line_.size();
      // The text is filled in when the link is left; its address is resolved against the page's
      // URL now.
      links.push_back({"", ResolveUrl(url_, Attribute(n, "href"))});
    } else if (name == "form") {
      const std::string action = Attribute(n, "action");
      std::string enctype = Lower(Attribute(n, "enctype"));
      if (enctype.empty()) enctype = "application/x-www-form-urlencoded";
      // A missing action submits to the page itself, and any method but post becomes get.
      forms.push_back({action.empty() ? url_ : ResolveUrl(url_, action),
                       Lower(Attribute(n, "method")) == "post" ? "post" : "get", enctype, {}});
      form_ = &n;
    } else if (name == "input" || name == "textarea" || name == "select" || name == "button") {
      Field(n, name);
      // A field's contents are never walked as page text.
      return false;
    }
    return true;
  }

  void Leave(const GumboNode& n) {
    if (!IsElement(n)) return;
    const std::string name = TagName(n);
    if (name == "pre") --pre_;
    if (&n == linkNode_) {
      // The link text is what was added to the current line since the link opened. If the line got
      // shorter in between, the text is empty.
      std::string text = line_.size() >= linkStart_ ? line_.substr(linkStart_) : "";
      links.back().text = Trim(text);
      // The marker is the link's number counting from one, so the third link is followed by "[3]".
      Words("[" + std::to_string(links.size()) + "]");
      linkNode_ = nullptr;
    }
    if (&n == form_) form_ = nullptr;
    if (IsBlock(name)) EndLine();
  }

  void Field(const GumboNode& n, const std::string& element) {
    BrowserField field{Attribute(n, "name"), element, Attribute(n, "value")};
    if (element == "input") {
      field.type = Lower(Attribute(n, "type"));
      if (field.type.empty()) field.type = "text";
      // A checked box or radio without a value sends "on".
      if ((field.type == "checkbox" || field.type == "radio") && field.value.empty()) field.value = "on";
    } else if (element == "textarea") {
      field.value = InnerText(n);
    } else if (element == "select") {
      field.value = SelectedOption(n);
    } else {  // button
      field.type = Lower(Attribute(n, "type"));
      if (field.type.empty()) field.type = "submit";
      if (field.value.empty()) field.value = Trim(InnerText(n));
    }
    // Fields a form does not send (and a person does not fill in here).
    if (IsOneOf(field.type, {"button", "reset", "file", "image"})) return;
    // Unchecked boxes and radios are neither shown nor sent.
    if ((field.type == "checkbox" || field.type == "radio") && !HasAttribute(n, "checked")) return;
    if (field.type == "hidden") {
      // Hidden fields are stored for submission but never shown; outside a form they are dropped.
      if (form_) forms.back().fields.push_back(field);
      return;
    }
    // A field stands apart from the words around it, as its box does on the screen.
    const std::string prefix = form_ ? "F" + std::to_string(forms.size()) + " " : "";
    if (field.type == "submit") {
      Words(" [" + prefix + "submit \"" + field.value + "\"] ");
    } else if (field.type == "password") {
      // A set password shows four stars whatever its length; an empty one shows none.
      Words(" [" + prefix + field.name + "=" + std::string(field.value.empty() ? 0 : 4, '*') + "] ");
    } else {
      Words(" [" + prefix + field.name + "=\"" + field.value + "\"] ");
    }
    if (form_) forms.back().fields.push_back(std::move(field));
  }

  static std::string SelectedOption(const GumboNode& select) {
    std::string first, chosen;
    bool any = false, selected = false;
    Walk(
        select,
        [&](const GumboNode& n) {
          if (!IsElement(n)) return false;
          if (TagName(n) != "option") return true;
          // An option's value attribute wins over its trimmed text. Elements such as optgroup are
          // entered, so their options count too.
          const std::string value = HasAttribute(n, "value") ? Attribute(n, "value") : Trim(InnerText(n));
          if (!any) first = value;
          any = true;
          if (!selected && HasAttribute(n, "selected")) {
            chosen = value;
            selected = true;
          }
          return false;
        },
        [](const GumboNode&) {});
    // The first option marked selected wins, else the first option; with no option the value is
    // "".
    return selected ? chosen : first;
  }

  static std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
  }

  void EndLine() {
    // A blank current line is dropped without adding an empty line, unlike BreakLine.
    if (!Trim(line_).empty()) BreakLine();
    line_.clear();
  }
  // Ends the line even when empty, but never leaves two blank lines in a row.
  void BreakLine() {
    std::string line = Trim(line_);
    line_.clear();
    // An empty line is never first and never follows another: after "x", three <br> give "x" and
    // "".
    if (line.empty() && (lines.empty() || lines.back().empty())) return;
    lines.push_back(std::move(line));
  }

  // A reference, so the caller's URL string must outlive the Reader.
  const std::string& url_;
  std::string line_;
  int pre_ = 0;
  const GumboNode* linkNode_ = nullptr;
  std::size_t linkStart_ = 0;
  const GumboNode* form_ = nullptr;
};

// ---- Form encoding ---------------------------------------------------------

// application/x-www-form-urlencoded as browsers write it: letters, digits
// and *-._ stay, a blank becomes '+', every other byte %XX.
std::string FormEncode(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      // '&' is 0x26: 0x26 >> 4 is 2 and 0x26 & 15 is 6, giving "%26". So "a b&c" becomes
      // "a+b%26c".
      out += kHex[c & 15];
    }
  }
  return out;
}

struct GumboDeleter {
  // Frees output made by gumbo_parse_with_options with the same default options.
  void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  std::string ref;
  for (const char c : reference) {
    // Tabs and line breaks are removed wherever they are; spaces and form feeds are trimmed only
    // at the ends.
    if (c != '\t' && c != '\n' && c != '\r') ref += c;
  }
  const auto begin = ref.find_first_not_of(" \f");
  ref = begin == std::string::npos ? "" : ref.substr(begin, ref.find_last_not_of(" \f") - begin + 1);
  if (ref.empty()) return base.substr(0, base.find('#'));
  if (ref.front() == '#') return base.substr(0, base.find('#')) + ref;
  // Blanks, control bytes and non-ASCII bytes percent-encoded, as a browser
  // sends them (the URL parser's own encoding would write a blank as '+').
  std::string encoded;
  for (const char ch : ref) {
    const auto c = static_cast<unsigned char>(ch);
    // A blank (0x20) becomes "%20", and a byte 0xE3 becomes "%E3".
    if (c > 0x20 && c < 0x7F) {
      encoded += ch;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  ref = std::move(encoded);
  return ResolveReference(base, ref);
}

HtmlPage ParseHtmlPage(const std::string& bytes, const std::string& contentType, const std::string& url) {
  HtmlPage page;
  page.charset = DetectCharset(bytes, contentType);
  // Decoded before the nesting scan, so gumbo and every later step see UTF-8.
  std::string utf8 = page.charset == "UTF-8" ? bytes : ConvertText(bytes, page.charset.c_str(), "UTF-8");
  // Cutting happens before parsing, and page.cut records that the rest was dropped.
  if (const auto at = DeepNestingAt(utf8); at != std::string::npos) {
    utf8.resize(at);
    page.cut = true;
  }
  std::unique_ptr<GumboOutput, GumboDeleter> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size()));
  // If parsing fails, the page holds only its charset and cut flag.
  if (!output) return page;
  const GumboNode* body = FindElement(*output->document, GUMBO_TAG_BODY);
  if (const GumboNode* title = FindElement(*output->document, GUMBO_TAG_TITLE)) {
    // The title goes through Words so its blanks collapse as the body's do, then Line trims the
    // ends.
    Reader words(url);
    words.Words(InnerText(*title));
    page.title = Utf8ToCp932(words.Line());
  }
  if (!body) return page;  // a frameset document has no body
  // The inner form omits the BODY tags; the outer form includes them.
  page.innerHtml = Utf8ToCp932(Serialise(*body, false));
  page.outerHtml = Utf8ToCp932(Serialise(*body, true));
  Reader reader(url);
  reader.Read(*body);
  // Lines are joined with CR LF, with none after the last.
  for (std::size_t i = 0; i < reader.lines.size(); ++i) page.text += (i ? "\r\n" : "") + reader.lines[i];
  page.text = Utf8ToCp932(page.text);
  // Only link texts are converted; their addresses, like form actions, stay as resolved.
  for (auto& link : reader.links) link.text = Utf8ToCp932(link.text);
  for (auto& form : reader.forms) {
    for (auto& field : form.fields) {
      field.name = Utf8ToCp932(field.name);
      field.value = Utf8ToCp932(field.value);
    }
  }
  page.links = std::move(reader.links);
  page.forms = std::move(reader.forms);
  return page;
}

BrowserRequest FormSubmission(const BrowserForm& form, const std::vector<std::pair<std::string, std::string>>& values,
                              const std::string& charset) {
  const auto encoded = [&](const std::string& cp932) {
    // Fields come in CP932 from ParseHtmlPage, so they are converted into the document's charset
    // unless it is CP932 already.
    return charset == "CP932" ? cp932 : ConvertText(cp932, "CP932", charset.c_str());
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  bool submitted = false;
  for (const auto& field : form.fields) {
    if (field.name.empty()) continue;
    if (field.type == "submit") {
      // Only the first submit field is sent; later ones are skipped even if `values` names them.
      if (submitted) continue;  // the first button is the one pressed
      submitted = true;
    }
    std::string value = field.value;
    // The first pair with the field's name wins. Names in `values` that no field has are ignored.
    const auto given = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == field.name; });
    if (given != values.end()) value = given->second;
    pairs.emplace_back(encoded(field.name), encoded(value));
  }
  BrowserRequest request;
  if (form.method != "post") {
    std::string query;
    for (const auto& [name, value] : pairs) query += (query.empty() ? "" : "&") + FormEncode(name) + "=" + FormEncode(value);
    const std::string action = form.action.substr(0, form.action.find('#'));
    request.url = action.substr(0, action.find('?')) + "?" + query;
    return request;
  }
  request.url = form.action;
  // Any enctype but multipart/form-data is sent form-encoded.
  if (form.enctype != "multipart/form-data") {
    for (const auto& [name, value] : pairs) {
      request.postData += (request.postData.empty() ? "" : "&") + FormEncode(name) + "=" + FormEncode(value);
    }
    request.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    return request;
  }
  // A boundary that no value holds.
  std::string boundary = "----SparrelFormBoundary";
  // The prefix alone is tried first, then the suffixes 0, 1 and so on, until no name or value
  // contains the boundary.
  for (int n = 0; std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
         return p.first.find(boundary) != std::string::npos || p.second.find(boundary) != std::string::npos;
       });
       ++n) {
    boundary = "----SparrelFormBoundary" + std::to_string(n);
  }
  for (const auto& [name, value] : pairs) {
    std::string quoted;
    // Quotes and line breaks in a name are percent-written so the header line stays intact; values
    // are sent as they are.
    for (const char c : name) quoted += c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    request.postData += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quoted + "\"\r\n\r\n" +
                        value + "\r\n";
  }
  // The closing delimiter adds "--" after the last boundary.
  request.postData += "--" + boundary + "--\r\n";
  request.headers = "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
  return request;
}

std::string ErrorPageHtml(const std::string& url, const std::string& what) {
  std::string title, reason;
  // Both are escaped as text, so a '<' in the address or the reason is written as &lt;.
  AppendEscaped(title, url, false);
  AppendEscaped(reason, what, false);
  // The address stays out of the body: the plug-in's page steps search the
  // body for the markers of the site's own pages.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>ページを表示できません - " + title +
         "</title></head><body><h1>ページを表示できません</h1><p>" + reason + "</p></body></html>";
}

}  // namespace platform
