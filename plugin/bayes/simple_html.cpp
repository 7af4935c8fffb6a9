#include "plugin/bayes/simple_html.hpp"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/bayes/html_references.hpp"

namespace sparrel {
namespace {

// What the short reading does with an element.
enum class Kind : std::uint8_t {
  kInline,     // no mark of its own in the text (formatting, span, unknown names)
  kAnchor,     // a
  kImage,      // img
  kBreak,      // br
  kRule,       // hr
  kHeadVoid,   // meta, link, base
  kTitle,      // title (its text is the title)
  kRawText,    // style
  kScript,     // script
  kVoid,       // input, wbr and the other empty elements without a mark
  kFrame,      // iframe: its text is read as it stands, and shown
  kForm,       // form
  kParagraph,  // p
  kBlock,      // div and its kind: closes a paragraph, closed by its own end tag
  kHeading,    // h1 to h6
  kListItem,   // li
  kDefinition, // dd, dt
  kTable,
  kRowGroup,   // tbody, thead, tfoot
  kRow,        // tr
  kCell,       // td, th
  kSelect,     // select
  kOption,     // option, optgroup
  kHtml,
  kHead,
  kBody,
  kOther,      // anything the parser treats specially: the full parser reads the part
};

Kind KindOf(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_UNKNOWN: case GUMBO_TAG_B: case GUMBO_TAG_BIG: case GUMBO_TAG_CODE: case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT: case GUMBO_TAG_I: case GUMBO_TAG_S: case GUMBO_TAG_SMALL: case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG: case GUMBO_TAG_TT: case GUMBO_TAG_U: case GUMBO_TAG_SPAN: case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP: case GUMBO_TAG_ABBR: case GUMBO_TAG_ACRONYM: case GUMBO_TAG_CITE: case GUMBO_TAG_DFN:
    case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_VAR: case GUMBO_TAG_Q: case GUMBO_TAG_LABEL:
    case GUMBO_TAG_INS: case GUMBO_TAG_DEL: case GUMBO_TAG_BDO: case GUMBO_TAG_BDI: case GUMBO_TAG_MARK:
    case GUMBO_TAG_DATA: case GUMBO_TAG_TIME: case GUMBO_TAG_MAP:
      return Kind::kInline;
    case GUMBO_TAG_INPUT: case GUMBO_TAG_WBR: case GUMBO_TAG_AREA: case GUMBO_TAG_EMBED: case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK:
      return Kind::kVoid;
    case GUMBO_TAG_A: return Kind::kAnchor;
    case GUMBO_TAG_IMG: return Kind::kImage;
    case GUMBO_TAG_BR: return Kind::kBreak;
    case GUMBO_TAG_HR: return Kind::kRule;
    case GUMBO_TAG_META: case GUMBO_TAG_LINK: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
      return Kind::kHeadVoid;
    case GUMBO_TAG_IFRAME: return Kind::kFrame;
    case GUMBO_TAG_FORM: return Kind::kForm;
    case GUMBO_TAG_TITLE: return Kind::kTitle;
    case GUMBO_TAG_STYLE: return Kind::kRawText;
    case GUMBO_TAG_SCRIPT: return Kind::kScript;
    case GUMBO_TAG_P: return Kind::kParagraph;
    case GUMBO_TAG_DIV: case GUMBO_TAG_CENTER: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_UL: case GUMBO_TAG_OL:
    case GUMBO_TAG_DL: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_NAV: case GUMBO_TAG_PRE:
      return Kind::kBlock;
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
      return Kind::kHeading;
    case GUMBO_TAG_LI: return Kind::kListItem;
    case GUMBO_TAG_DD: case GUMBO_TAG_DT: return Kind::kDefinition;
    case GUMBO_TAG_TABLE: return Kind::kTable;
    case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT: return Kind::kRowGroup;
    case GUMBO_TAG_TR: return Kind::kRow;
    case GUMBO_TAG_TD: case GUMBO_TAG_TH: return Kind::kCell;
    case GUMBO_TAG_SELECT: return Kind::kSelect;
    case GUMBO_TAG_OPTION: case GUMBO_TAG_OPTGROUP: return Kind::kOption;
    case GUMBO_TAG_HTML: return Kind::kHtml;
    case GUMBO_TAG_HEAD: return Kind::kHead;
    case GUMBO_TAG_BODY: return Kind::kBody;
    default: return Kind::kOther;
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Tag {
  GumboTag tag = GUMBO_TAG_UNKNOWN;
  Kind kind = Kind::kOther;
  bool end = false;
  std::string_view href, src, type;  // raw values (references not decoded yet)
  bool hasHref = false, hasSrc = false, hasType = false;
};

enum class Phase { kBeforeHead, kInHead, kAfterHead, kBody };
enum class Mode { kBody, kTable, kRowGroup, kRow, kCell, kSelect };

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  ParsedHtml Run() {
    stack_.push_back({GUMBO_TAG_HTML, 0});
    while (pos_ < in_.size()) {
      std::size_t lt = in_.find('<', pos_);
      if (lt == std::string_view::npos) lt = in_.size();
      if (lt > pos_) Characters(DecodeHtmlText(in_.substr(pos_, lt - pos_), buffer_));
      pos_ = lt;
      if (pos_ < in_.size()) Markup();
    }
    EndTableText();
    ShowHeldBack();  // tables left open
    return collector_.Finish();
  }

 private:
  // ---- reading the markup -----------------------------------------------------------------------

  // At '<'.
  void Markup() {
    if (!tableText_.empty() && !LoneLessThan()) EndTableText();
    const std::size_t next = pos_ + 1;
    const char c = next < in_.size() ? in_[next] : '\0';
    if (IsAsciiAlpha(c)) {
      Tag t = ReadTag(next, false);
      StartTag(t);
      return;
    }
    if (c == '/') {
      if (next + 1 < in_.size() && IsAsciiAlpha(in_[next + 1])) {
        Tag t = ReadTag(next + 1, true);
        EndTag(t);
      } else {
        SkipBogusComment(next + 1);  // "</>" and "</" with no name are dropped up to their '>'
      }
      return;
    }
    if (c == '!') {
      SkipDeclaration();
      return;
    }
    if (c == '?') {
      SkipBogusComment(next);
      return;
    }
    if (next >= in_.size()) throw NotPlainMarkup{};
    Characters("<");  // a '<' that starts no tag is text
    pos_ = next;
  }

  // Markup the parser reads as a comment up to the next '>'.
  void SkipBogusComment(std::size_t from) {
    const std::size_t end = in_.find('>', from);
    if (end == std::string_view::npos) throw NotPlainMarkup{};
    pos_ = end + 1;
  }

  // A '<' that starts no markup (and so is text).
  bool LoneLessThan() const {
    const std::size_t next = pos_ + 1;
    if (next >= in_.size()) return false;
    const char c = in_[next];
    return !IsAsciiAlpha(c) && c != '/' && c != '!' && c != '?';
  }

  // A comment, a DOCTYPE, or anything else after "<!" (read as a comment).
  void SkipDeclaration() {
    const std::string_view rest = in_.substr(pos_ + 2);
    if (rest.substr(0, 2) == "--") {
      const std::string_view body = rest.substr(2);
      if (body.substr(0, 1) == ">" || body.substr(0, 2) == "->") throw NotPlainMarkup{};
      const std::size_t end = body.find("-->");
      if (end == std::string_view::npos || body.substr(0, end).find("--!") != std::string_view::npos) throw NotPlainMarkup{};
      pos_ += 4 + end + 3;
      return;
    }
    static constexpr std::string_view kDoctype = "doctype";
    if (rest.size() < kDoctype.size()) throw NotPlainMarkup{};
    for (std::size_t k = 0; k < kDoctype.size(); ++k)
      if (LowerAscii(rest[k]) != kDoctype[k]) {
        if (rest.substr(0, 7) == "[CDATA[") throw NotPlainMarkup{};
        SkipBogusComment(pos_ + 2);
        return;
      }
    const std::size_t end = rest.find('>');
    if (end == std::string_view::npos) throw NotPlainMarkup{};
    pos_ += 2 + end + 1;
    if (!begun_) sawDoctype_ = true;  // elsewhere a DOCTYPE is ignored
  }

  void SkipSpaces(std::size_t& i) const {
    while (i < in_.size() && IsSpace(in_[i])) ++i;
  }

  // A tag whose name starts at `i`; pos_ moves past its '>'. Only href, src
  // and type are kept, the way the parser keeps attributes: the first of a
  // repeated name counts, and a repeated name makes the parser drop the
  // next value it reads, whichever attribute that value belongs to.
  Tag ReadTag(std::size_t i, bool end) {
    Tag t;
    t.end = end;
    const std::size_t nameStart = i;
    while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>') ++i;
    std::string name(in_.substr(nameStart, i - nameStart));
    for (char& ch : name) ch = LowerAscii(ch);
    t.tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    t.kind = KindOf(t.tag);
    names_.clear();
    bool dropNextValue = false;
    enum { kNeither, kHref, kSrc, kType } last = kNeither;  // what the last attribute added is
    for (;;) {
      SkipSpaces(i);
      if (i >= in_.size()) throw NotPlainMarkup{};  // a tag cut off by the end of the part
      if (in_[i] == '>') {
        ++i;
        break;
      }
      if (in_[i] == '/') {
        ++i;
        continue;
      }
      const std::size_t attrStart = i++;  // a leading '=' belongs to the name
      while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '/' && in_[i] != '>' && in_[i] != '=') ++i;
      const std::string_view attr = in_.substr(attrStart, i - attrStart);
      if (std::any_of(names_.begin(), names_.end(), [attr](std::string_view n) { return SameName(n, attr); })) {
        dropNextValue = true;
      } else {
        names_.push_back(attr);
        last = kNeither;
        if (SameName(attr, "href")) {
          t.hasHref = true;
          t.href = {};
          last = kHref;
        } else if (SameName(attr, "src")) {
          t.hasSrc = true;
          t.src = {};
          last = kSrc;
        } else if (SameName(attr, "type")) {
          t.hasType = true;
          t.type = {};
          last = kType;
        }
      }
      SkipSpaces(i);
      if (i >= in_.size()) throw NotPlainMarkup{};
      if (in_[i] != '=') continue;
      ++i;
      SkipSpaces(i);
      if (i >= in_.size()) throw NotPlainMarkup{};
      std::string_view value;
      if (in_[i] == '"' || in_[i] == '\'') {
        const std::size_t close = in_.find(in_[i], i + 1);
        if (close == std::string_view::npos) throw NotPlainMarkup{};
        value = in_.substr(i + 1, close - i - 1);
        i = close + 1;
      } else if (in_[i] != '>') {
        const std::size_t valueStart = i;
        while (i < in_.size() && !IsSpace(in_[i]) && in_[i] != '>') ++i;
        if (i >= in_.size()) throw NotPlainMarkup{};
        value = in_.substr(valueStart, i - valueStart);
      } else {
        continue;  // "=>": no value read
      }
      if (dropNextValue) {
        dropNextValue = false;
      } else if (last == kHref) {
        t.href = value;
      } else if (last == kSrc) {
        t.src = value;
      } else if (last == kType) {
        t.type = value;
      }
    }
    pos_ = i;
    return t;
  }

  // Attribute names compare as the parser stores them: ASCII lower case.
  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
    return true;
  }

  // The text of a title, style or script element, up to its end tag (which
  // is then read as a tag) or the end of the part.
  std::string_view RawContent(std::string_view name) {
    std::size_t from = pos_;
    for (;;) {
      const std::size_t lt = in_.find("</", from);
      if (lt == std::string_view::npos) {
        const std::string_view content = in_.substr(pos_);
        pos_ = in_.size();
        return content;
      }
      std::size_t k = 0;
      while (k < name.size() && lt + 2 + k < in_.size() && LowerAscii(in_[lt + 2 + k]) == name[k]) ++k;
      const std::size_t after = lt + 2 + name.size();
      if (k == name.size() && after < in_.size() && (IsSpace(in_[after]) || in_[after] == '/' || in_[after] == '>')) {
        const std::string_view content = in_.substr(pos_, lt - pos_);
        pos_ = lt;
        return content;
      }
      from = lt + 2;
    }
  }

  // The element's own end tag closes it whatever else is open; it is read
  // and dropped.
  void SkipEndTag() {
    if (pos_ < in_.size()) ReadTag(pos_ + 2, true);
  }

  void TitleElement() {
    std::string buffer;
    collector_.Title(DecodeHtmlText(RawContent("title"), buffer));
    SkipEndTag();
  }

  void HiddenElement(Kind kind) {
    const std::string_view content = RawContent(kind == Kind::kScript ? "script" : "style");
    // In a script, "<!--" followed by "<script" lets a "</script>" pass
    // inside; without that, the first "</script>" ends it all the same.
    if (kind == Kind::kScript && content.find("<!--") != std::string_view::npos && ContainsScriptTag(content))
      throw NotPlainMarkup{};
    SkipEndTag();
  }

  static bool ContainsScriptTag(std::string_view content) {
    for (std::size_t p = content.find('<'); p != std::string_view::npos; p = content.find('<', p + 1))
      if (SameName(content.substr(p + 1, 6), "script")) return true;
    return false;
  }

  void FrameElement() {
    ShowText(RawContent("iframe"));
    SkipEndTag();
  }

  // ---- the document's structure -----------------------------------------------------------------

  void Characters(std::string_view text) {
    if (anchorClosedWith_) throw NotPlainMarkup{};
    if (text.find_first_not_of(" \t\n\r\f") != std::string_view::npos) begun_ = true;
    switch (phase_) {
      case Phase::kBeforeHead:
      case Phase::kInHead:
      case Phase::kAfterHead: {
        // White space before the body is no text; the first other character starts the body.
        const std::size_t first = text.find_first_not_of(" \t\n\r\f");
        if (first == std::string_view::npos) return;
        EnterBody();
        text.remove_prefix(first);
        break;
      }
      case Phase::kBody:
        break;
    }
    const Mode mode = CurrentMode();
    if (mode == Mode::kTable || mode == Mode::kRowGroup || mode == Mode::kRow) {
      // Text in a table outside its cells: gathered up to the next tag (see
      // EndTableText).
      tableText_ += text;
      return;
    }
    if (!text.empty()) textPending_ = true;
    ShowText(text);
  }

  // ---- what is shown, in the order of the parser's tree ------------------------------------------
  //
  // Inside a table what is shown is held back until the outermost table
  // ends, because text moved before a table goes before all it holds.

  struct Shown {
    bool lineBreak;
    std::string text;
  };

  void LineBreak() {
    if (tableMarks_.empty())
      collector_.Break();
    else
      shown_.push_back({true, {}});
  }

  void ShowText(std::string_view text) {
    if (tableMarks_.empty())
      collector_.Text(text);
    else
      shown_.push_back({false, std::string(text)});
  }

  // The text read in a table outside its cells since the last tag or
  // comment: moved before the table when any of it is not white space (all
  // of it then); white space alone stays, and shows nothing.
  void EndTableText() {
    if (tableText_.find_first_not_of(" \t\n\r\f") != std::string::npos) Foster(tableText_);
    tableText_.clear();
  }

  // Text placed right before the innermost open table (after any text
  // placed there before).
  void Foster(std::string_view text) {
    shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(tableMarks_.back()), {false, std::string(text)});
    ++tableMarks_.back();
  }

  void TableOpened() { tableMarks_.push_back(shown_.size()); }

  void TableClosed() {
    tableMarks_.pop_back();
    if (tableMarks_.empty()) ShowHeldBack();
  }

  void ShowHeldBack() {
    for (const Shown& s : shown_) {
      if (s.lineBreak)
        collector_.Break();
      else
        collector_.Text(s.text);
    }
    shown_.clear();
  }

  void StartTag(const Tag& t) {
    if (anchorClosedWith_) throw NotPlainMarkup{};
    begun_ = true;
    // The parser keeps text until the next element it makes; only an
    // ignored tag leaves it waiting (see EndForm).
    if (t.kind != Kind::kHtml && t.kind != Kind::kHead && t.kind != Kind::kBody && t.kind != Kind::kRowGroup &&
        t.kind != Kind::kRow && t.kind != Kind::kCell && t.kind != Kind::kForm)
      textPending_ = false;
    if (phase_ != Phase::kBody && HeadStartTag(t)) return;
    BodyStartTag(t);
  }

  // Before the body: answers whether the tag was taken (or ignored) here.
  bool HeadStartTag(const Tag& t) {
    switch (t.kind) {
      case Kind::kHtml:
        return true;
      case Kind::kHead:
        if (phase_ == Phase::kBeforeHead) phase_ = Phase::kInHead;
        return true;
      case Kind::kHeadVoid:
        return true;
      case Kind::kTitle:
        TitleElement();
        return true;
      case Kind::kRawText:
      case Kind::kScript:
        HiddenElement(t.kind);
        return true;
      case Kind::kBody:
        EnterBody();
        return true;
      case Kind::kOther:
        throw NotPlainMarkup{};
      default:
        EnterBody();
        return false;
    }
  }

  void EnterBody() {
    if (phase_ == Phase::kBody) return;
    phase_ = Phase::kBody;
    Push(GUMBO_TAG_BODY);
  }

  void BodyStartTag(const Tag& t) {
    const Mode mode = CurrentMode();
    if (inAnchor_ && !InAnchorStartTag(t)) {
      // A new cell or row closes the cell and forgets the link opened in it.
      if (mode != Mode::kCell || (t.kind != Kind::kCell && t.kind != Kind::kRow && t.kind != Kind::kRowGroup))
        throw NotPlainMarkup{};
      inAnchor_ = false;
    }
    if (mode == Mode::kTable || mode == Mode::kRowGroup || mode == Mode::kRow) {
      TableStartTag(mode, t);
      return;
    }
    if (mode == Mode::kSelect) {
      SelectStartTag(t);
      return;
    }
    if (mode == Mode::kCell && (t.kind == Kind::kCell || t.kind == Kind::kRow || t.kind == Kind::kRowGroup)) {
      CloseCell();
      BodyStartTag(t);
      return;
    }
    switch (t.kind) {
      case Kind::kHtml:
      case Kind::kHead:
      case Kind::kBody:
      case Kind::kHeadVoid:
      case Kind::kVoid:
        return;
      case Kind::kTitle:
        TitleElement();
        return;
      case Kind::kRawText:
      case Kind::kScript:
        HiddenElement(t.kind);
        return;
      case Kind::kFrame:
        FrameElement();
        return;
      case Kind::kForm:
        // A form inside a form is dropped (the first stays the form).
        if (formPointer_) return;
        CloseParagraph();
        Push(t.tag);
        formPointer_ = true;
        return;
      case Kind::kInline:
        OpenInline(t.tag);
        return;
      case Kind::kAnchor: {
        std::string buffer;
        if (t.hasHref) collector_.Anchor(DecodeHtmlText(t.href, buffer, true));
        OpenInline(t.tag);
        inAnchor_ = true;
        anchorAt_ = inlines_.size() - 1;
        return;
      }
      case Kind::kImage:
        if (t.hasSrc) {
          std::string buffer;
          collector_.Image(DecodeHtmlText(t.src, buffer, true));
        }
        return;
      case Kind::kBreak:
        LineBreak();
        return;
      case Kind::kRule:
        CloseParagraph();
        LineBreak();
        return;
      case Kind::kParagraph:
      case Kind::kBlock:
        CloseParagraph();
        Push(t.tag);
        return;
      case Kind::kHeading:
        CloseParagraph();
        if (KindOf(stack_.back().tag) == Kind::kHeading) throw NotPlainMarkup{};  // closed by the parser only as the current node
        Push(t.tag);
        return;
      case Kind::kListItem:
      case Kind::kDefinition:
        CloseListItem(t.kind);
        CloseParagraph();
        Push(t.tag);
        return;
      case Kind::kTable:
        // A table closes an open paragraph unless the document is read in
        // quirks mode, as it is without a DOCTYPE; which DOCTYPEs mean
        // quirks mode is the full parser's to know.
        if (InScope(GUMBO_TAG_P, Scope::kButton) && sawDoctype_) throw NotPlainMarkup{};
        Push(t.tag);
        return;
      case Kind::kRowGroup:
      case Kind::kRow:
      case Kind::kCell:
        return;  // table parts outside a table are ignored
      case Kind::kSelect:
        Push(t.tag);
        return;
      case Kind::kOption:  // an option outside a select
      case Kind::kOther:
        throw NotPlainMarkup{};
    }
  }

  // In a select only options and their groups are made; most other tags are
  // dropped, and the few that end the select end it. A select in a table
  // ends at the table's tags, which the full parser is left to read.
  void SelectStartTag(const Tag& t) {
    switch (t.kind) {
      case Kind::kOption:
        if (stack_.back().tag == GUMBO_TAG_OPTION) PopCurrent();
        if (t.tag == GUMBO_TAG_OPTGROUP && stack_.back().tag == GUMBO_TAG_OPTGROUP) PopCurrent();
        Push(t.tag);
        return;
      case Kind::kSelect:
        CloseSelect();
        return;
      case Kind::kVoid:
        // An input ends the select and is read after it.
        if (t.tag == GUMBO_TAG_INPUT || t.tag == GUMBO_TAG_KEYGEN) {
          CloseSelect();
          BodyStartTag(t);
        }
        return;
      case Kind::kScript:
        HiddenElement(t.kind);
        return;
      case Kind::kInline: case Kind::kAnchor: case Kind::kImage: case Kind::kBreak: case Kind::kHeadVoid:
      case Kind::kForm: case Kind::kParagraph: case Kind::kBlock: case Kind::kHeading: case Kind::kListItem:
      case Kind::kDefinition: case Kind::kHtml: case Kind::kHead: case Kind::kBody:
        return;  // dropped
      default:
        throw NotPlainMarkup{};  // raw text, table parts, and hr (which parsers read differently here)
    }
  }

  void SelectEndTag(const Tag& t) {
    switch (t.kind) {
      case Kind::kOption:
        if (t.tag == GUMBO_TAG_OPTGROUP && stack_.back().tag == GUMBO_TAG_OPTION &&
            stack_[stack_.size() - 2].tag == GUMBO_TAG_OPTGROUP)
          PopCurrent();
        if (stack_.back().tag == t.tag) PopCurrent();
        return;
      case Kind::kSelect:
        CloseSelect();
        return;
      case Kind::kTable: case Kind::kRowGroup: case Kind::kRow: case Kind::kCell: case Kind::kOther:
        throw NotPlainMarkup{};
      default:
        return;  // dropped
    }
  }

  void CloseSelect() {
    PopUntil([](GumboTag e) { return e == GUMBO_TAG_SELECT; });
  }

  // Inside a link only inline content keeps the link where it is; a block or
  // an end tag from outside would make the parser close and reopen it (and
  // then the reopened copy would count its target twice).
  static bool InAnchorStartTag(const Tag& t) {
    switch (t.kind) {
      case Kind::kInline: case Kind::kImage: case Kind::kBreak: case Kind::kHeadVoid: case Kind::kTitle:
      case Kind::kRawText: case Kind::kScript: case Kind::kFrame: case Kind::kVoid:
        return true;
      default:
        return false;
    }
  }

  void TableStartTag(Mode mode, const Tag& t) {
    switch (t.kind) {
      case Kind::kRawText:
      case Kind::kScript:
        HiddenElement(t.kind);
        return;
      case Kind::kRowGroup:
        if (mode == Mode::kTable) {
          Push(t.tag);
        } else {
          EndRowGroupOrRow(mode);
          TableStartTag(CurrentMode(), t);
        }
        return;
      case Kind::kRow:
        if (mode == Mode::kTable) {
          Push(GUMBO_TAG_TBODY);
          Push(t.tag);
        } else if (mode == Mode::kRowGroup) {
          Push(t.tag);
        } else {
          PopUntil([](GumboTag e) { return e == GUMBO_TAG_TR; });
          Push(t.tag);
        }
        return;
      case Kind::kCell:
        if (mode == Mode::kTable) Push(GUMBO_TAG_TBODY);
        if (mode != Mode::kRow) Push(GUMBO_TAG_TR);
        Push(t.tag);
        return;
      case Kind::kForm:
        // A form outside the cells is made where it stands and closed at
        // once: it stays empty, and only its line breaks show.
        if (formPointer_) return;
        Push(t.tag);
        PopUntil([](GumboTag e) { return e == GUMBO_TAG_FORM; });
        formPointer_ = true;
        return;
      case Kind::kVoid:
        // A hidden input is made where it stands and shows nothing; any
        // other element is moved before the table.
        if (!HiddenInput(t)) throw NotPlainMarkup{};
        return;
      default:
        throw NotPlainMarkup{};  // moved before the table, or a nested table
    }
  }

  static bool HiddenInput(const Tag& t) {
    if (t.tag != GUMBO_TAG_INPUT || !t.hasType) return false;
    std::string buffer;
    return SameName(DecodeHtmlText(t.type, buffer, true), "hidden");
  }

  // In a row group or a row: a row group's start tag ends the current one.
  void EndRowGroupOrRow(Mode mode) {
    if (mode == Mode::kRow) PopUntil([](GumboTag e) { return e == GUMBO_TAG_TR; });
    PopUntil([](GumboTag e) { return KindOf(e) == Kind::kRowGroup; });
  }

  void EndTag(const Tag& t) {
    begun_ = true;
    if (phase_ != Phase::kBody) {
      // </head> ends the head; </body>, </html> and </br> before the body
      // start it; other end tags there are ignored.
      if (t.kind == Kind::kHead && phase_ != Phase::kAfterHead) {
        phase_ = Phase::kAfterHead;
        return;
      }
      if (t.kind != Kind::kBody && t.kind != Kind::kHtml && t.kind != Kind::kBreak) return;
      EnterBody();
    }
    if (inAnchor_) {
      AnchorEndTag(t);
      return;
    }
    const Mode mode = CurrentMode();
    if (mode == Mode::kTable || mode == Mode::kRowGroup || mode == Mode::kRow) {
      TableEndTag(mode, t);
      return;
    }
    if (mode == Mode::kSelect) {
      SelectEndTag(t);
      return;
    }
    if (mode == Mode::kCell && CellEndTag(t)) return;
    switch (t.kind) {
      case Kind::kInline:
        CloseInline(t.tag, stack_.back().inlineBase);
        return;
      case Kind::kParagraph:
        if (InScope(GUMBO_TAG_P, Scope::kButton))
          PopUntil([](GumboTag e) { return e == GUMBO_TAG_P; });
        else
          LineBreak();  // the parser makes an empty paragraph
        return;
      case Kind::kBlock:
      case Kind::kDefinition:
        if (InScope(t.tag, Scope::kDefault)) PopUntil([tag = t.tag](GumboTag e) { return e == tag; });
        return;
      case Kind::kListItem:
        if (InScope(t.tag, Scope::kListItem)) PopUntil([](GumboTag e) { return e == GUMBO_TAG_LI; });
        return;
      case Kind::kHeading:
        if (AnyHeadingInScope()) PopUntil([](GumboTag e) { return KindOf(e) == Kind::kHeading; });
        return;
      case Kind::kBreak:
        LineBreak();  // </br> is read as <br>
        return;
      case Kind::kForm:
        EndForm();
        return;
      case Kind::kOther:
        throw NotPlainMarkup{};
      default:
        return;  // no such element open: ignored
    }
  }

  // </form> takes the form out of the stack without closing what is open
  // inside it; only a form that is the current element is read here.
  void EndForm() {
    if (!formPointer_) return;
    formPointer_ = false;
    if (!InScope(GUMBO_TAG_FORM, Scope::kDefault)) return;
    // The end tags implied first: paragraphs and list items that are the current element.
    while ((stack_.back().tag == GUMBO_TAG_P || stack_.back().tag == GUMBO_TAG_LI || stack_.back().tag == GUMBO_TAG_DD ||
            stack_.back().tag == GUMBO_TAG_DT) &&
           inlines_.size() == stack_.back().inlineBase && reopenable_ == 0)
      PopCurrent();
    // The form leaves the stack without the parser placing the text it
    // keeps, which then lands after the form.
    if (stack_.back().tag != GUMBO_TAG_FORM || inlines_.size() != stack_.back().inlineBase || reopenable_ != 0 ||
        textPending_)
      throw NotPlainMarkup{};
    PopUntil([](GumboTag e) { return e == GUMBO_TAG_FORM; });
  }

  void AnchorEndTag(const Tag& t) {
    if (t.kind == Kind::kAnchor) {
      inAnchor_ = false;
      inlines_.resize(anchorClosedWith_ ? *anchorClosedWith_ : anchorAt_);
      anchorClosedWith_.reset();
      return;
    }
    // Closed with an element opened before it, the link is reopened by the
    // next text or tag; only its own end tag may come first.
    if (anchorClosedWith_) throw NotPlainMarkup{};
    if (t.kind == Kind::kInline) {
      if (CloseInline(t.tag, anchorAt_ + 1)) return;  // opened inside the link
      for (std::size_t k = anchorAt_; k > stack_.back().inlineBase; --k)
        if (inlines_[k - 1] == t.tag) {
          anchorClosedWith_ = k - 1;
          return;
        }
      throw NotPlainMarkup{};
    }
    // The end of the cell the link is in closes it, and forgets it.
    const bool cellEnd = t.kind == Kind::kCell || t.kind == Kind::kRow || t.kind == Kind::kRowGroup || t.kind == Kind::kTable;
    if (!cellEnd || CurrentMode() != Mode::kCell) throw NotPlainMarkup{};
    if (!InScope(t.tag, Scope::kTable)) return;  // ignored: the link stays open
    inAnchor_ = false;
    CellEndTag(t);
  }

  // In a cell: answers whether the end tag was taken here.
  bool CellEndTag(const Tag& t) {
    switch (t.kind) {
      case Kind::kCell:
        if (InScope(t.tag, Scope::kTable)) {
          CloseCell();
        }
        return true;
      case Kind::kTable:
      case Kind::kRowGroup:
      case Kind::kRow:
        if (InScope(t.tag, Scope::kTable)) {
          CloseCell();
          EndTag(t);
        }
        return true;
      case Kind::kBody:
      case Kind::kHtml:
        return true;
      default:
        return false;
    }
  }

  void TableEndTag(Mode mode, const Tag& t) {
    switch (t.kind) {
      case Kind::kTable:
        if (mode != Mode::kTable) {
          EndRowGroupOrRow(mode);
          EndTag(t);
          return;
        }
        PopUntil([](GumboTag e) { return e == GUMBO_TAG_TABLE; });
        return;
      case Kind::kRowGroup:
        if (mode == Mode::kTable || !InScope(t.tag, Scope::kTable)) return;
        if (mode == Mode::kRow) PopUntil([](GumboTag e) { return e == GUMBO_TAG_TR; });
        PopUntil([](GumboTag e) { return KindOf(e) == Kind::kRowGroup; });
        return;
      case Kind::kRow:
        if (mode == Mode::kRow) PopUntil([](GumboTag e) { return e == GUMBO_TAG_TR; });
        return;
      case Kind::kBody:
      case Kind::kHtml:
      case Kind::kCell:
      case Kind::kInline:  // its element, if open, is outside the table: out of reach
        return;
      case Kind::kForm:
        EndForm();  // a form here is closed already, or outside the table: out of reach
        return;
      default:
        throw NotPlainMarkup{};  // handled as if outside the table, with what is made moved before it
    }
  }

  // ---- the open elements ------------------------------------------------------------------------
  //
  // The structural elements are kept as the parser keeps them. Inline ones
  // never affect the text's order or its line breaks; they are kept only to
  // bound the depth of the parser's tree (its walk reads at most 400 levels):
  // each is dropped when its end tag surely closes it (it was opened inside
  // the current structural element), and the ones closed along with a
  // structural element stay counted, as the parser may reopen them.

  struct Open {
    GumboTag tag;
    std::size_t inlineBase;  // inlines_ opened inside this element start here
  };

  enum class Scope { kDefault, kButton, kListItem, kTable };

  static bool Bounds(GumboTag e, Scope scope) {
    if (e == GUMBO_TAG_HTML || e == GUMBO_TAG_TABLE) return true;
    switch (scope) {
      case Scope::kTable:
        return false;
      case Scope::kListItem:
        if (e == GUMBO_TAG_OL || e == GUMBO_TAG_UL) return true;
        [[fallthrough]];
      default:
        return e == GUMBO_TAG_TD || e == GUMBO_TAG_TH;
    }
  }

  template <typename Pred>
  bool InScopeWhere(Pred matches, Scope scope) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (matches(it->tag)) return true;
      if (Bounds(it->tag, scope)) return false;
    }
    return false;
  }

  bool InScope(GumboTag tag, Scope scope) const {
    return InScopeWhere([tag](GumboTag e) { return e == tag; }, scope);
  }

  bool AnyHeadingInScope() const {
    return InScopeWhere([](GumboTag e) { return KindOf(e) == Kind::kHeading; }, Scope::kDefault);
  }

  Mode CurrentMode() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      switch (KindOf(it->tag)) {
        case Kind::kCell: return Mode::kCell;
        case Kind::kSelect: return Mode::kSelect;
        case Kind::kRow: return Mode::kRow;
        case Kind::kRowGroup: return Mode::kRowGroup;
        case Kind::kTable: return Mode::kTable;
        default: break;
      }
    }
    return Mode::kBody;
  }

  void Push(GumboTag tag) {
    textPending_ = false;
    stack_.push_back({tag, inlines_.size()});
    CheckDepth();
    if (tag == GUMBO_TAG_TABLE) TableOpened();
    if (IsBlockElement(tag)) LineBreak();
  }

  template <typename Pred>
  void PopUntil(Pred matches) {
    while (stack_.size() > 1) {
      textPending_ = false;
      const Open e = stack_.back();
      stack_.pop_back();
      reopenable_ += inlines_.size() - e.inlineBase;
      inlines_.resize(e.inlineBase);
      if (IsBlockElement(e.tag)) LineBreak();
      if (e.tag == GUMBO_TAG_TABLE) TableClosed();
      if (matches(e.tag)) return;
    }
  }

  void PopCurrent() {
    PopUntil([](GumboTag) { return true; });
  }

  void OpenInline(GumboTag tag) {
    inlines_.push_back(tag);
    CheckDepth();
  }

  // The last inline element `tag` opened at or after `from`, closed with
  // what was opened inside it; false when there is none.
  bool CloseInline(GumboTag tag, std::size_t from) {
    for (std::size_t k = inlines_.size(); k > from; --k)
      if (inlines_[k - 1] == tag) {
        inlines_.resize(k - 1);
        return true;
      }
    return false;
  }

  void CheckDepth() const {
    if (stack_.size() + inlines_.size() + reopenable_ + 1 > kMaxDepth) throw NotPlainMarkup{};
  }
  static constexpr std::size_t kMaxDepth = 390;

  void CloseParagraph() {
    if (InScope(GUMBO_TAG_P, Scope::kButton)) PopUntil([](GumboTag e) { return e == GUMBO_TAG_P; });
  }

  void CloseCell() {
    PopUntil([](GumboTag e) { return KindOf(e) == Kind::kCell; });
  }

  // A new li closes the open li, a new dd or dt the open dd or dt, looking
  // down through div, p and address only.
  void CloseListItem(Kind kind) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (KindOf(it->tag) == kind) {
        const GumboTag found = it->tag;
        PopUntil([found](GumboTag e) { return e == found; });
        return;
      }
      if (it->tag != GUMBO_TAG_DIV && it->tag != GUMBO_TAG_P && it->tag != GUMBO_TAG_ADDRESS) return;
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string buffer_;
  std::vector<std::string_view> names_;  // the attribute names of the tag being read
  Phase phase_ = Phase::kBeforeHead;
  bool begun_ = false;      // a tag or text other than white space was read
  bool sawDoctype_ = false;  // a DOCTYPE came first
  std::vector<Open> stack_;
  std::string tableText_;               // see EndTableText
  std::vector<Shown> shown_;             // held back while a table is open
  std::vector<std::size_t> tableMarks_;  // per open table: where text moved before it goes in shown_
  std::vector<GumboTag> inlines_;
  std::size_t reopenable_ = 0;  // inline elements closed along with structural ones
  bool formPointer_ = false;
  bool textPending_ = false;  // text read since the parser last made or closed an element  // a form was opened and not yet ended by </form>
  bool inAnchor_ = false;
  std::size_t anchorAt_ = 0;  // the open link's place in inlines_
  std::optional<std::size_t> anchorClosedWith_;  // the link was closed with the inline element there
  HtmlCollector collector_;
};

}  // namespace

std::optional<ParsedHtml> ParseSimpleHtml(std::string_view utf8) {
  if (!PlainHtmlInput(utf8)) return std::nullopt;
  try {
    return Reader(utf8).Run();
  } catch (const NotPlainMarkup&) {
    return std::nullopt;
  }
}

}  // namespace sparrel
