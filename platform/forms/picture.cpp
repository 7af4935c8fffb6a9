/*
 * Draws a form model as a PNG picture of one page, in the look of a classic desktop: a caption
 * bar, the controls stacked in a column, and the form's own buttons along the bottom.
 * DrawPagePicture runs a Drawing twice, first on a 1x1 scratch surface to learn the client height
 * the controls need, then on a surface of the final size with any spare height given to the form's
 * first visible page control. Inside a Drawing, Flow stacks controls and hands each to one routine
 * per kind, and each routine answers the height it used. Pages lays its content out on a
 * MeasuringCanvas first to size its frame, then draws it. Model texts are CP932 and are turned
 * into valid UTF-8 before any canvas sees them.
 */
#include "platform/forms/picture.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/browser.hpp"
#include "platform/files.hpp"
#include "platform/forms/picture_canvas.hpp"
#include "platform/text_codec.hpp"

namespace platform::forms {
namespace {

// The colours of a classic desktop theme.
constexpr Rgb kFace = Hex(0xECE9D8);        // the window's background
constexpr Rgb kPage = Hex(0xFAFAF6);        // a page and its active tab
constexpr Rgb kTab = Hex(0xD4D0C0);         // an inactive tab
constexpr Rgb kTitle = Hex(0x0A246A);       // the caption bar
constexpr Rgb kInk = Hex(0x000000);
constexpr Rgb kGreyInk = Hex(0xA0A0A0);     // a disabled control's text
constexpr Rgb kLink = Hex(0x0000CC);
constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kBorder = Hex(0x7F9DB9);      // edit, list and check box borders
constexpr Rgb kFrame = Hex(0xB0AC9C);       // group and page frames
constexpr Rgb kButton = Hex(0xF4F3EE);
constexpr Rgb kButtonEdge = Hex(0x003C74);
constexpr Rgb kTick = Hex(0x21A121);
constexpr Rgb kSelected = Hex(0x316AC5);    // a grid's selected cell, a progress bar
constexpr Rgb kFixed = Hex(0xDCD8C8);       // a grid's fixed cells

// The same pixel size the picture canvases use; subtracting it from a field's height centres one
// line, e.g. (20 - kFontPixels) / 2 - 2 for an edit's value.
constexpr int kFontPixels = kPictureFontPixels;
constexpr int kMargin = 8;    // around the client area and inside frames
constexpr int kGap = 5;       // between two controls of a column
constexpr int kField = 20;    // height of edits, lists, buttons
constexpr int kTabHeight = 20;
constexpr int kBox = 13;      // check box and radio item
constexpr int kGridRow = 18;
constexpr int kGridRowsShown = 12;  // more rows are summed up in one line
// A run of at least this many consecutive visible check boxes goes into two columns, but only when
// the column is at least 300 pixels wide.
constexpr std::size_t kLongRun = 16;  // consecutive check boxes that go into two columns
constexpr int kStatusPanel = 200;     // a status bar's panel, but the last
constexpr int kBrowserMinHeight = 120;  // a web page's area: half the form, at least this

// Valid UTF-8 of `text`: a byte that starts no whole character becomes U+FFFD.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned lead = byte(i);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. A continuation byte, or a byte from 0xF8 up, gives 0. For example, 0xE3 >> 4
    // is 0xE, so 3.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut short by the end of the text is not whole.
    bool whole = length > 0 && i + length <= text.size();
    // Every byte after the lead must have the form 10xxxxxx.
    for (std::size_t k = 1; whole && k < length; ++k) whole = (byte(i + k) & 0xC0) == 0x80;
    if (whole && length > 1) {
      // Neither an overlong form, nor a surrogate, nor past U+10FFFF.
      unsigned code = lead & (0x7F >> length);
      // 0x7F >> length keeps the lead's payload bits: 0x1F for 2, 0x0F for 3 and 0x07 for 4. For
      // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      for (std::size_t k = 1; k < length; ++k) code = code << 6 | (byte(i + k) & 0x3F);
      // The smallest code point each length may carry. For example, C0 80 decodes to 0, which is
      // below 0x80, so it is rejected as overlong.
      static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      whole = code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }
    if (whole) {
      out.append(text, i, length);
      i += length;
    } else {
      // U+FFFD in UTF-8. Only the one bad byte is skipped, so decoding resumes at the next byte: a
      // lone 0xE3 followed by 'A' gives U+FFFD and then 'A'.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// The text of a model (CP932) as the canvases take it: valid UTF-8.
std::string Utf8(const std::string& cp932) { return ValidUtf8(Cp932ToUtf8(cp932)); }

// Counts code points as the bytes that are not continuation bytes (10xxxxxx). The masked edit uses
// this to draw one dot per character.
std::size_t Utf8Length(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A canvas that only measures: a page control's content is laid out once to
// learn its frame's height, then drawn over the frame.
class MeasuringCanvas final : public PictureCanvas {
 public:
  // Sizes come from the real canvas, so the measuring pass gets the same heights the drawing pass
  // will.
  explicit MeasuringCanvas(PictureCanvas& canvas) : canvas_(canvas) {}
  Size Measure(const std::string& utf8, int width, bool bold) override { return canvas_.Measure(utf8, width, bold); }
  // Text answers the size the real canvas would have drawn, so layouts measured here match the
  // drawn ones.
  Size Text(int, int, const std::string& utf8, Rgb, int width, bool bold, bool) override {
    return canvas_.Measure(utf8, width, bold);
  }
  // Drawing calls do nothing here; only the sizes matter.
  void Fill(double, double, double, double, Rgb) override {}
  void Outline(double, double, double, double, Rgb) override {}
  void Line(double, double, double, double, Rgb, double) override {}
  void Circle(double, double, double, Rgb, const Rgb*) override {}
  void Polygon(const std::vector<std::pair<double, double>>&, Rgb) override {}
  void Clip(int, int, int, int) override {}
  void Unclip() override {}

 private:
  PictureCanvas& canvas_;
};

// One drawing of the form. The same layout runs twice: once to learn how
// much room the controls take, then to draw with the page control stretched
// over the room the form's size leaves.
class Drawing {
 public:
  // chain_ holds the pictured page and every ancestor up to the root. stretch_ is the number of
  // extra pixels the stretch target's frame gets; it is 0 in the measuring pass.
  Drawing(const Form& form, const Control& page, PictureCanvas& canvas, int stretch)
      : form_(form), p_(&canvas), stretch_(stretch) {
    for (const Control* c = &page; c; c = c->parent()) chain_.push_back(c);
  }

  // Draws the caption bar and the client area; answers the client height the
  // controls need (the form's buttons go to the bottom of a taller client area).
  int Window() {
    // The caption bar spans the whole picture width above the client area.
    p_->Fill(0, 0, form_.width, kPictureCaptionHeight, kTitle);
    p_->Text(6, (kPictureCaptionHeight - kFontPixels) / 2 - 2, Utf8(form_.root().caption), kWhite, -1, true);
    const int top = kPictureCaptionHeight;
    const int w = form_.width - 2 * kMargin;
    std::vector<const Control*> others, buttons;
    // Hidden children are skipped. Buttons directly under the root are set apart for the bottom
    // row. The first visible page control becomes the target that takes the spare height.
    for (const auto& child : form_.root().children()) {
      if (!child->visible) continue;
      (child->kind == Kind::Button ? buttons : others).push_back(child.get());
      if (!stretchTarget_ && child->kind == Kind::PageControl) stretchTarget_ = child.get();
    }
    int y = top + kMargin;
    y += Flow(others, kMargin, y, w);
    // Without buttons, the height needed is the controls plus the bottom margin.
    if (buttons.empty()) return y + kMargin - top;
    const int row = ButtonRowHeight(buttons, w);
    // The buttons go at the bottom of the form's client area, or just under the controls when
    // those reach lower. For example, with form height 300 and one row of 22 pixels, the row is
    // placed at top + 270.
    ButtonRow(buttons, kMargin, std::max(y + kGap, top + form_.height - kMargin - row), w, true);
    // This counts only what the controls and the button row need, not the form's height, so the
    // scratch pass learns the real need.
    return y + kGap + row + kMargin - top;
  }

 private:
  // The page a page control shows in this picture.
  const Control* Active(const Control& pages) const {
    // A page control on the path to the pictured page shows the page on that path; any other page
    // control shows its own active page.
    for (const Control* c : chain_) {
      if (c->parent() == &pages) return c;
    }
    return pages.ActivePage();
  }
  // Only the enabled flags up the chain are checked, not Showing. Controls on a page that is not
  // active are drawn in normal ink in its picture.
  static bool Enabled(const Control& c) {
    for (const Control* at = &c; at; at = at->parent()) {
      if (!at->enabled) return false;
    }
    return true;
  }
  static Rgb InkOf(const Control& c) { return Enabled(c) ? kInk : kGreyInk; }

  static std::vector<const Control*> Children(const Control& c) {
    std::vector<const Control*> out;
    for (const auto& child : c.children()) out.push_back(child.get());
    return out;
  }

  // A column of controls; runs of buttons share a row, long runs of check
  // boxes (a list of choices) fill two columns. Answers the height.
  int Flow(const std::vector<const Control*>& controls, int x, int y, int w) {
    const int start = y;
    bool any = false;
    // A gap goes before each visible control except the first.
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (!controls[i]->visible) continue;
      if (any) y += kGap;
      any = true;
      const Kind kind = controls[i]->kind;
      std::vector<const Control*> run;
      // The run gathers the visible controls of the same kind that follow directly; a hidden one
      // of the same kind does not end the run.
      for (std::size_t j = i; j < controls.size() && controls[j]->kind == kind; ++j) {
        if (controls[j]->visible) run.push_back(controls[j]);
      }
      // Buttons and long check box runs are drawn as a whole, and the index then skips past the
      // run. Every other kind draws just one control, and `continue` moves on to the next index.
      if (kind == Kind::Button) {
        y += ButtonRow(run, x, y, w, false);
      } else if (kind == Kind::CheckBox && run.size() >= kLongRun && w >= 300) {
        y += CheckColumns(run, x, y, w);
      } else {
        y += One(*controls[i], x, y, w);
        continue;
      }
      while (i + 1 < controls.size() && controls[i + 1]->kind == kind) ++i;
    }
    return y - start;
  }

  // Check boxes in two columns, down the first, then the second; each caption on one line.
  int CheckColumns(const std::vector<const Control*>& boxes, int x, int y, int w) {
    // Rows are rounded up: 17 boxes give 9 rows, with boxes 0 to 8 in the left column and 9 to 16
    // in the right.
    const int rows = static_cast<int>((boxes.size() + 1) / 2);
    const int colW = w / 2;
    const int rowH = kBox + 5;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
      const int cx = x + (i / rows) * colW, cy = y + (i % rows) * rowH;
      p_->Clip(cx, cy, colW - 4, rowH);
      // The very large width keeps each caption on one line; the clip cuts it at the column's
      // edge.
      CheckBox(*boxes[static_cast<std::size_t>(i)], cx, cy, 100000);
      p_->Unclip();
    }
    return rows * rowH;
  }

  int One(const Control& c, int x, int y, int w) {
    switch (c.kind) {
      case Kind::Label:
      case Kind::LinkLabel: {
        const bool link = c.kind == Kind::LinkLabel;
        const Rgb ink = !Enabled(c) ? kGreyInk : link ? kLink : kInk;
        // An empty caption still takes one line's height.
        return std::max(kFontPixels + 2, p_->Text(x, y, Utf8(c.caption), ink, w, false, link).h);
      }
      case Kind::CheckBox: return CheckBox(c, x, y, w);
      case Kind::RadioGroup: return Framed(c, x, y, w, [&](int ix, int iy, int iw) { return RadioItems(c, ix, iy, iw); });
      case Kind::Group:
        return Framed(c, x, y, w, [&](int ix, int iy, int iw) { return Flow(Children(c), ix, iy, iw); });
      case Kind::ComboList:
      case Kind::Edit: return Field(c, x, y, w);
      case Kind::Button: return ButtonRow({&c}, x, y, w, false);
      case Kind::StringGrid: return Grid(c, x, y, w);
      case Kind::ProgressBar: return Progress(c, x, y, w);
      case Kind::StatusBar: return StatusPanels(c, x, y, w);
      case Kind::Browser: return BrowserArea(c, x, y, w);
      case Kind::PageControl: return Pages(c, x, y, w);
      case Kind::Page:
      // A page or the form itself just stacks its children.
      case Kind::Form: return Flow(Children(c), x, y, w);
    }
    return 0;
  }

  int CheckBox(const Control& c, int x, int y, int w) {
    const bool enabled = Enabled(c);
    // The box sits 2 pixels below the line's top so it lines up with the caption text.
    const int by = y + 2;
    p_->Fill(x, by, kBox, kBox, enabled ? kWhite : kFace);
    p_->Outline(x, by, kBox, kBox, enabled ? kBorder : kGreyInk);
    if (c.checked) {
      const Rgb tick = enabled ? kTick : kGreyInk;
      // Two 2-pixel lines form the tick.
      p_->Line(x + 3, by + 6.5, x + 5.5, by + 9.5, tick, 2);
      p_->Line(x + 5.5, by + 9.5, x + 10, by + 3.5, tick, 2);
    }
    const int th = p_->Text(x + kBox + 5, y, Utf8(c.caption), InkOf(c), std::max(1, w - kBox - 5)).h;
    // The row is as tall as the box plus 4, or as the caption's wrapped height if that is taller.
    return std::max(kBox + 4, th);
  }

  int RadioItems(const Control& c, int x, int y, int w) {
    const bool enabled = Enabled(c);
    const int count = static_cast<int>(c.items.size());
    // More than 8 items go into two columns, filled down the first column: 9 items give 5 per
    // column.
    const int columns = count > 8 ? 2 : 1;
    const int perColumn = (count + columns - 1) / columns;
    const int colW = w / columns;
    const int rowH = kBox + 5;
    for (int i = 0; i < count; ++i) {
      const int ix = x + (i / perColumn) * colW;
      const int iy = y + (i % perColumn) * rowH;
      const Rgb edge = enabled ? kBorder : kGreyInk;
      p_->Circle(ix + kBox / 2.0, iy + 2 + kBox / 2.0, kBox / 2.0 - 0.5, enabled ? kWhite : kFace, &edge);
      if (i == c.itemIndex) p_->Circle(ix + kBox / 2.0, iy + 2 + kBox / 2.0, 3, enabled ? kTick : kGreyInk, nullptr);
      p_->Clip(ix, iy, colW, rowH);
      p_->Text(ix + kBox + 5, iy, Utf8(c.items[static_cast<std::size_t>(i)]), enabled ? kInk : kGreyInk);
      p_->Unclip();
    }
    return perColumn * rowH;
  }

  // A framed box with its caption on the top line and `content` inside.
  int Framed(const Control& c, int x, int y, int w, const std::function<int(int, int, int)>& content) {
    const std::string caption = Utf8(c.caption);
    const int captionH = caption.empty() ? 0 : p_->Measure(caption).h;
    // The content starts below the caption (at least 4 pixels of it) plus 4 more pixels.
    const int inner = content(x + kMargin, y + std::max(captionH, 4) + 4, w - 2 * kMargin);
    const int h = std::max(captionH, 4) + 4 + inner + kMargin;
    // The frame's top line runs through the middle of the caption, with a gap left for the caption
    // text.
    const double lineY = y + (caption.empty() ? 2 : captionH / 2) + 0.5;
    const Rgb frame = kFrame;
    p_->Line(x + 0.5, lineY, x + 0.5, y + h - 0.5, frame);
    p_->Line(x + 0.5, y + h - 0.5, x + w - 0.5, y + h - 0.5, frame);
    p_->Line(x + w - 0.5, y + h - 0.5, x + w - 0.5, lineY, frame);
    if (caption.empty()) {
      p_->Line(x + 0.5, lineY, x + w - 0.5, lineY, frame);
    } else {
      // The caption's width is capped so the gap and the caption stay inside the frame.
      const int cw = std::min(p_->Measure(caption).w, w - 2 * kMargin - 4);
      p_->Line(x + 0.5, lineY, x + kMargin - 2, lineY, frame);
      p_->Line(x + kMargin + cw + 4, lineY, x + w - 0.5, lineY, frame);
      p_->Clip(x + kMargin, y, cw + 4, captionH);
      p_->Text(x + kMargin + 2, y, caption, InkOf(c));
      p_->Unclip();
    }
    return h;
  }

  // An edit or a drop-down list: its caption (if any) before the box, or over it when the line is short.
  int Field(const Control& c, int x, int y, int w) {
    const bool enabled = Enabled(c);
    const std::string caption = Utf8(c.caption);
    int bx = x, by = y, captionH = 0;
    if (!caption.empty()) {
      const Size size = p_->Measure(caption);
      captionH = size.h;
      // The caption goes to the left of the box when the box still gets 120 pixels. Otherwise it
      // is wrapped over the box, and the box moves down below it.
      if (size.w + 6 + 120 <= w) {
        p_->Text(x, y + (kField - size.h) / 2, caption, InkOf(c));
        bx = x + size.w + 6;
      } else {
        captionH = p_->Text(x, y, caption, InkOf(c), w).h;
        by = y + captionH + 2;
      }
    }
    std::string value;
    if (c.kind == Kind::ComboList) {
      value = Utf8(c.ChosenItem());
    } else if (c.masked) {
      // One dot per code point, so the length of a password shows but not its characters.
      for (std::size_t i = 0, n = Utf8Length(Utf8(c.text)); i < n; ++i) {
        value += "\u25CF";
      }
    } else {
      value = Utf8(c.text);
    }
    const int room = x + w - bx;
    // An edit box is at most 240 pixels wide. A list fits its widest item (at least 60) plus 30
    // for the arrow, within the room left.
    int bw = std::min(room, 240);
    if (c.kind == Kind::ComboList) {
      int widest = 60;
      for (const auto& item : c.items) widest = std::max(widest, p_->Measure(Utf8(item)).w);
      bw = std::min(room, widest + 30);
    }
    const bool writable = enabled && !c.readOnly;
    p_->Fill(bx, by, bw, kField, writable ? kWhite : kFace);
    p_->Outline(bx, by, bw, kField, enabled ? kBorder : kGreyInk);
    // 4 pixels of padding each side; a list also gives up 17 pixels to the arrow box.
    int textRoom = bw - 8;
    if (c.kind == Kind::ComboList) {
      const int ax = bx + bw - 17;
      p_->Fill(ax, by + 2, 15, kField - 4, enabled ? Hex(0xC1D3FB) : kFace);
      p_->Polygon({{ax + 4, by + 8}, {ax + 11, by + 8}, {ax + 7.5, by + 12}},
                  enabled ? Rgb{0.3, 0.38, 0.55} : Rgb{0.63, 0.63, 0.63});
      textRoom -= 17;
    }
    p_->Clip(bx + 3, by, std::max(0, textRoom + 2), kField);
    p_->Text(bx + 4, by + (kField - kFontPixels) / 2 - 2, value, enabled ? kInk : kGreyInk);
    p_->Unclip();
    // The height is the box plus any caption above it, or the caption's height when the caption
    // beside the box is taller.
    return std::max(by - y + kField, captionH);
  }

  // At least 75 pixels wide, otherwise the caption plus 10 pixels each side.
  int ButtonWidth(const Control& c) { return std::max(75, p_->Measure(Utf8(c.caption)).w + 20); }

  // Rows of buttons, left aligned, or right aligned for the form's own.
  std::vector<std::vector<const Control*>> ButtonRows(const std::vector<const Control*>& buttons, int w) {
    // Rows are filled greedily: a button starts a new row only when the current row already has
    // one and it would overrun. For example, with w = 200 and three 75-pixel buttons, 75 + 5 + 75
    // fits but the third button wraps. There is always at least one row.
    std::vector<std::vector<const Control*>> rows(1);
    int used = 0;
    for (const Control* b : buttons) {
      const int bw = std::min(ButtonWidth(*b), w);
      if (!rows.back().empty() && used + kGap + bw > w) {
        rows.emplace_back();
        used = 0;
      }
      used += (rows.back().empty() ? 0 : kGap) + bw;
      rows.back().push_back(b);
    }
    return rows;
  }
  int ButtonRowHeight(const std::vector<const Control*>& buttons, int w) {
    const int rows = static_cast<int>(ButtonRows(buttons, w).size());
    // For example, 2 rows give 2 * 22 + 5 = 49 pixels.
    return rows * (kField + 2) + (rows - 1) * kGap;
  }
  int ButtonRow(const std::vector<const Control*>& buttons, int x, int y, int w, bool right) {
    int rowY = y;
    for (const auto& row : ButtonRows(buttons, w)) {
      int total = 0;
      // The widths repeat ButtonRows' capping so that the rows drawn are the rows measured.
      // `total` counts one gap too many, which the right alignment takes off.
      for (const Control* b : row) total += std::min(ButtonWidth(*b), w) + kGap;
      int bx = right ? x + w - (total - kGap) : x;
      for (const Control* b : row) {
        const int bw = std::min(ButtonWidth(*b), w);
        const bool enabled = Enabled(*b);
        p_->Fill(bx, rowY, bw, kField + 2, enabled ? kButton : kFace);
        p_->Outline(bx, rowY, bw, kField + 2, enabled ? kButtonEdge : kGreyInk);
        const std::string caption = Utf8(b->caption);
        const Size size = p_->Measure(caption);
        p_->Clip(bx + 2, rowY, bw - 4, kField + 2);
        p_->Text(bx + std::max(2, (bw - size.w) / 2), rowY + (kField + 2 - size.h) / 2, caption,
                enabled ? kInk : kGreyInk);
        p_->Unclip();
        bx += bw + kGap;
      }
      rowY += kField + 2 + kGap;
    }
    // The trailing gap after the last row is not part of the height.
    return rowY - kGap - y;
  }

  int Grid(const Control& c, int x, int y, int w) {
    const GridCells& g = c.grid;
    int top = y;
    if (!c.caption.empty()) top += p_->Text(x, y, Utf8(c.caption), InkOf(c), w).h + 2;
    const int cols = g.Cols();
    if (cols == 0) {
      p_->Fill(x, top, w, kGridRow, kWhite);
      p_->Outline(x, top, w, kGridRow, kBorder);
      return top + kGridRow - y;
    }
    // Each column starts at 24 pixels and grows to its widest cell plus 8, up to 200. If the sum
    // is too wide, every column is scaled down in proportion, to no less than 16: 200 and 200 in w
    // = 300 become 150 each.
    std::vector<int> widths(static_cast<std::size_t>(cols), 24);
    for (const auto& row : g.rows) {
      for (int col = 0; col < cols && col < static_cast<int>(row.size()); ++col) {
        auto& cw = widths[static_cast<std::size_t>(col)];
        cw = std::min(200, std::max(cw, p_->Measure(Utf8(row[static_cast<std::size_t>(col)])).w + 8));
      }
    }
    int total = 0;
    for (int cw : widths) total += cw;
    if (total > w) {
      for (int& cw : widths) cw = std::max(16, cw * w / total);
    }
    // At most 12 rows are drawn; a grey line below gives the full count.
    const int shown = std::min(g.Rows(), kGridRowsShown);
    const bool enabled = Enabled(c);
    for (int r = 0; r < shown; ++r) {
      int cx = x;
      const auto& row = g.rows[static_cast<std::size_t>(r)];
      for (int col = 0; col < cols; ++col) {
        const int cw = widths[static_cast<std::size_t>(col)];
        // A column that still overruns the width is left off, together with every column after it.
        if (cx + cw > x + w) break;
        const bool fixed = r < g.fixedRows || col < g.fixedCols;
        const bool selected = r == g.row && col == g.col;
        const int cy = top + r * kGridRow;
        // A fixed cell keeps its fixed colour even when it is the selected cell.
        p_->Fill(cx, cy, cw, kGridRow, fixed ? kFixed : selected ? kSelected : kWhite);
        // Each outline is 1 pixel larger than its cell, so neighbouring cells share their border
        // lines.
        p_->Outline(cx, cy, cw + 1, kGridRow + 1, Hex(0xC0C0C0));
        if (col < static_cast<int>(row.size())) {
          p_->Clip(cx + 1, cy, cw - 2, kGridRow);
          p_->Text(cx + 3, cy + 2, Utf8(row[static_cast<std::size_t>(col)]),
                  !enabled ? kGreyInk : selected ? kWhite : kInk);
          p_->Unclip();
        }
        cx += cw;
      }
    }
    // The extra 1 pixel is for the bottom row's border.
    int h = top + shown * kGridRow + 1 - y;
    if (g.Rows() > shown) {
      h += p_->Text(x + 4, y + h + 1, "\u2026 (" + std::to_string(g.Rows()) + " rows)", kGreyInk).h + 2;
    }
    return h;
  }

  int Progress(const Control& c, int x, int y, int w) {
    int top = y;
    if (!c.caption.empty()) top += p_->Text(x, y, Utf8(c.caption), InkOf(c), w).h + 2;
    const int bw = std::min(w, 300);
    p_->Fill(x, top, bw, 16, kWhite);
    p_->Outline(x, top, bw, 16, kBorder);
    // The filled share is capped at 1. For example, position 30 of maximum 120 in a 300-pixel bar
    // fills 296 * 0.25 = 74 pixels.
    if (c.maximum > 0 && c.position > 0) {
      const double share = std::min(1.0, static_cast<double>(c.position) / c.maximum);
      p_->Fill(x + 2, top + 2, (bw - 4) * share, 12, Enabled(c) ? kSelected : kGreyInk);
    }
    return top + 16 - y;
  }

  // Sunken panels side by side, each with its text; the last takes the rest of the row.
  int StatusPanels(const Control& c, int x, int y, int w) {
    const int n = static_cast<int>(c.items.size());
    int px = x;
    for (int i = 0; i < n; ++i) {
      // Every panel but the last gets min(200, w / n); the last takes what is left of the row.
      // Each panel's outline is 2 pixels narrower than the panel, to leave a gap between panels.
      const int pw = i + 1 == n ? x + w - px : std::min(kStatusPanel, w / n);
      p_->Outline(px, y, pw - 2, kField, kFrame);
      p_->Clip(px + 1, y, std::max(0, pw - 4), kField);
      p_->Text(px + 4, y + (kField - kFontPixels) / 2 - 2, Utf8(c.items[static_cast<std::size_t>(i)]), InkOf(c));
      p_->Unclip();
      px += pw;
    }
    return kField;
  }

  // The page as text lines on white, cut at the area's edges.
  int BrowserArea(const Control& c, int x, int y, int w) {
    // The area's height depends only on the form: half its height, but at least 120. Lines below
    // the area are clipped, and the loop stops once it passes the bottom.
    const int h = std::max(kBrowserMinHeight, form_.height / 2);
    p_->Fill(x, y, w, h, kWhite);
    p_->Outline(x, y, w, h, kBorder);
    if (!c.browser) return h;
    const std::string text = Utf8(c.browser->Text());
    p_->Clip(x + 1, y + 1, w - 2, h - 2);
    int ly = y + 4;
    for (std::size_t at = 0; at < text.size() && ly < y + h;) {
      auto end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      // A CRLF line ending loses its CR as well.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ly += std::max(kFontPixels + 2, p_->Text(x + 6, ly, line, InkOf(c)).h);
      at = end + 1;
    }
    p_->Unclip();
    return h;
  }

  // Tab rows over a framed page: every page whose tab shows, the active one
  // raised in the page's colour.
  int Pages(const Control& c, int x, int y, int w) {
    // Tabs go left to right, each its caption plus 14 pixels wide. A tab that would overrun w - 4
    // starts a new row of tabs.
    const Control* active = Active(c);
    struct Tab {
      const Control* page;
      int x, w, row;
    };
    std::vector<Tab> tabs;
    int row = 0, used = 0;
    for (const auto& page : c.children()) {
      if (page->kind != Kind::Page || !page->visible) continue;
      const int tw = std::min(p_->Measure(Utf8(page->caption)).w + 14, w - 4);
      if (used > 0 && used + tw > w - 4) {
        ++row;
        used = 0;
      }
      tabs.push_back({page.get(), x + 2 + used, tw, row});
      used += tw;
    }
    const int rows = tabs.empty() ? 0 : row + 1;
    const int tabsTop = y + 2;
    const int frameY = tabsTop + rows * kTabHeight;
    const bool enabled = Enabled(c);

    // The page's content laid out first, to learn the frame's height.
    const bool shown = active && active->visible;
    PictureCanvas* const canvas = p_;
    MeasuringCanvas measuring(*canvas);
    p_ = &measuring;
    const int content = shown ? Flow(Children(*active), x + kMargin, frameY + kMargin, w - 2 * kMargin) : 0;
    p_ = canvas;
    // Only the stretch target's frame gets the spare height from the first pass.
    const int frameH = content + 2 * kMargin + (&c == stretchTarget_ ? stretch_ : 0);

    const auto drawTab = [&](const Tab& t, bool isActive) {
      const int ty = tabsTop + t.row * kTabHeight - (isActive ? 2 : 0);
      const int th = kTabHeight + (isActive ? 3 : 0);
      p_->Fill(t.x, ty, t.w, th, isActive ? kPage : kTab);
      p_->Line(t.x + 0.5, ty + th, t.x + 0.5, ty + 0.5, kFrame);
      p_->Line(t.x + 0.5, ty + 0.5, t.x + t.w - 0.5, ty + 0.5, kFrame);
      p_->Line(t.x + t.w - 0.5, ty + 0.5, t.x + t.w - 0.5, ty + th, kFrame);
      const std::string caption = Utf8(t.page->caption);
      p_->Clip(t.x + 2, ty, t.w - 4, th);
      p_->Text(t.x + 7, ty + (kTabHeight - kFontPixels) / 2 - 1, caption,
              enabled && t.page->enabled ? kInk : kGreyInk, -1, isActive);
      p_->Unclip();
    };
    // Inactive tabs are drawn first, then the frame, then the active tab. The active tab is raised
    // 2 pixels and is 3 pixels taller, so it covers the frame's top line and looks joined to its
    // page.
    for (const Tab& t : tabs) {
      if (t.page != active) drawTab(t, false);
    }
    p_->Fill(x, frameY, w, frameH, kPage);
    p_->Outline(x, frameY, w, frameH, kFrame);
    for (const Tab& t : tabs) {
      if (t.page == active) drawTab(t, true);
    }
    // Second pass over the same content, this time drawn on the frame.
    if (shown) Flow(Children(*active), x + kMargin, frameY + kMargin, w - 2 * kMargin);
    return frameY + frameH - y;
  }

  const Form& form_;
  // p_ is swapped for a measuring canvas only inside Pages.
  PictureCanvas* p_;  // a measuring one while a page's content is laid out
  const int stretch_;
  // Filled once in the constructor; Active reads it.
  std::vector<const Control*> chain_;  // the page and every control around it
  // Set while Window walks the root's children, before any page control is laid out.
  const Control* stretchTarget_ = nullptr;
};

// True when `root` is `c` itself or one of its ancestors.
bool IsInside(const Control& c, const Control& root) {
  for (const Control* at = &c; at; at = at->parent()) {
    if (at == &root) return true;
  }
  return false;
}

}  // namespace

std::string DrawPagePicture(const Form& form, const Control& page, const std::string& pngPath) {
  if (!IsInside(page, form.root())) return "the page is not part of the form " + form.name();
  if (page.kind != Kind::Page && &page != &form.root()) return page.name + " is not a page";
  // The limits keep the surfaces within 10000 by 10000 pixels before any surface is made.
  if (form.width <= 0 || form.height <= 0 || form.width > 10000 || form.height > 10000) {
    return "the form's size cannot be drawn";
  }

  // First the room the controls take, on a scratch picture.
  std::string error;
  int needed = 0;
  {
    const auto scratch = NewPictureSurface(1, 1, error);
    if (!scratch) return "cannot make the picture: " + error;
    // The scratch pass uses stretch 0 and answers the client height the controls need.
    needed = Drawing(form, page, scratch->Canvas(), 0).Window();
  }
  // The picture grows taller than the form when the controls need more room, but never past 30000
  // pixels in all.
  const int client = std::max(form.height, needed);
  const int height = std::min(kPictureCaptionHeight + client, 30000);
  const auto surface = NewPictureSurface(form.width, height, error);
  if (!surface) return "cannot make the picture: " + error;
  // The window's background is filled first, because Drawing paints only the caption bar and the
  // controls.
  surface->Canvas().Fill(0, 0, form.width, height, kFace);
  // The spare height is form.height - needed, and it goes to the stretch target. It is 0 when the
  // controls already fill or overflow the form.
  Drawing(form, page, surface->Canvas(), std::max(0, form.height - needed)).Window();
  const auto png = surface->Png(error);
  if (!png) return "cannot encode the picture: " + error;
  // The PNG is written in one piece through WriteFileAtomic.
  if (!WriteFileAtomic(pngPath, *png)) return "cannot write " + pngPath;
  return {};
}

}  // namespace platform::forms
