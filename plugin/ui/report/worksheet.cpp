/*
 * Writes a grid of text cells as a BIFF2 worksheet byte string: BOF, DIMENSIONS, four FONT
 * records, one record per non-blank cell, then EOF. Each record is an id and a body length, both
 * little-endian 16-bit, followed by the body. ClassifyWorksheetCell decides whether a cell becomes
 * an INTEGER, NUMBER or LABEL record or is skipped. Rows wider than the format's 256 columns are
 * split into blocks stacked down the sheet.
 */
#include "plugin/ui/report/worksheet.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sparrel {
namespace {

constexpr std::uint16_t kBof = 0x0009, kDimensions = 0x0000, kFont = 0x0031, kInteger = 0x0002, kNumber = 0x0003,
                        kLabel = 0x0004, kEof = 0x000A;
constexpr std::uint16_t kWorksheetStream = 0x0010;
constexpr std::uint16_t kElevenPointTwips = 220;
// "ＭＳ Ｐゴシック" in CP932.
constexpr char kFontFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr std::size_t kMaxLabel = 255;
constexpr std::size_t kDaysPerBlock = 255;  // columns 1..255 of a block

void Put16(std::string& out, std::uint16_t v) {
  // Little-endian: the low byte comes first.
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

void Record(std::string& out, std::uint16_t id, const std::string& body) {
  Put16(out, id);
  // The body length is stored in 16 bits.
  Put16(out, static_cast<std::uint16_t>(body.size()));
  out += body;
}

// Row, column and the three attribute bytes every BIFF2 cell starts with.
std::string CellHead(std::size_t row, std::size_t col) {
  std::string head;
  Put16(head, static_cast<std::uint16_t>(row));
  Put16(head, static_cast<std::uint16_t>(col));
  head.append(3, '\0');
  return head;
}

// A CP932 lead byte takes the next byte with it as one character.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// At most kMaxLabel bytes, ending on a character boundary.
std::string CutLabel(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size()) {
    // With 254 one-byte characters followed by a lead byte, the step of 2 would reach 256, so the
    // label is cut at 254 rather than splitting the character; a lead byte in the last position
    // counts alone.
    const std::size_t step = IsCp932Lead(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > kMaxLabel) break;
    end += step;
  }
  return text.substr(0, end);
}

void WriteCell(std::string& out, std::size_t row, std::size_t col, const std::string& text) {
  std::string body = CellHead(row, col);
  switch (ClassifyWorksheetCell(text)) {
    case WorksheetCell::Skip:
      return;
    case WorksheetCell::Integer:
      // The classifier admits only 0..32767 here, which fits the 16-bit field.
      Put16(body, static_cast<std::uint16_t>(std::atoi(text.c_str())));
      Record(out, kInteger, body);
      return;
    case WorksheetCell::Number: {
      // The double's eight bytes are written lowest first.
      const auto bits = std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
      for (int b = 0; b < 8; ++b) body += static_cast<char>((bits >> (8 * b)) & 0xff);
      Record(out, kNumber, body);
      return;
    }
    case WorksheetCell::Label: {
      const std::string label = CutLabel(text);
      // CutLabel keeps the length within one byte.
      body += static_cast<char>(label.size());
      body += label;
      Record(out, kLabel, body);
      return;
    }
  }
}

}  // namespace

WorksheetCell ClassifyWorksheetCell(const std::string& text) {
  // Examples: "123" is Integer; "-5", "40000" and "1.5" are Number; "-", "." and "1.2.3" are
  // Label.
  if (text.empty() || text == " ") return WorksheetCell::Skip;
  std::size_t i = text[0] == '-' ? 1 : 0;
  int digits = 0, dots = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && dots == 0) {
      ++dots;
    } else {
      return WorksheetCell::Label;
    }
  }
  if (digits == 0) return WorksheetCell::Label;
  if (dots == 0 && text[0] != '-' && digits <= 5 && std::atoi(text.c_str()) <= 32767) return WorksheetCell::Integer;
  return WorksheetCell::Number;
}

std::string WorksheetBytes(const std::vector<std::vector<std::string>>& cells) {
  std::string out;
  std::string bof;
  Put16(bof, 0x0002);
  Put16(bof, kWorksheetStream);
  Record(out, kBof, bof);

  // A sheet of this format has 256 columns, and a year has up to 366 days:
  // the days past the 255th continue in blocks below, each after a blank row
  // and with the row names again in column 0, so that no day is lost and the
  // first block keeps every cell where the grid has it.
  std::size_t cols = 0;
  for (const auto& row : cells) cols = std::max(cols, row.size());
  // Column 0 plus up to 255 days fill one block: 256 columns give 1 block, 257 give 2, and 367 (a
  // leap year) give 2.
  const std::size_t blocks = cols <= 1 ? 1 : (cols - 2) / kDaysPerBlock + 1;
  // Each block is followed by one blank row.
  const std::size_t blockRows = cells.size() + 1;
  std::string dims;
  Put16(dims, 0);
  // The last row index: 3 grid rows in 2 blocks give blockRows 4 and a last row of 7.
  Put16(dims, static_cast<std::uint16_t>(cells.empty() ? 0 : blocks * blockRows - 1));
  Put16(dims, 0);
  // Never more than the 256 columns one block uses.
  Put16(dims, static_cast<std::uint16_t>(std::min(cols, kDaysPerBlock + 1)));
  Record(out, kDimensions, dims);

  std::string font;
  Put16(font, kElevenPointTwips);
  Put16(font, 0);
  font += static_cast<char>(sizeof kFontFace - 1);
  font.append(kFontFace, sizeof kFontFace - 1);
  for (int i = 0; i < 4; ++i) Record(out, kFont, font);

  for (std::size_t block = 0; block < blocks; ++block) {
    for (std::size_t r = 0; r < cells.size(); ++r) {
      const std::size_t first = block * kDaysPerBlock + 1;
      // Block 1 takes grid columns 256..510 and writes them to sheet columns 1..255.
      const std::size_t last = std::min(cells[r].size(), first + kDaysPerBlock);
      // An empty row writes nothing, not even its name.
      if (!cells[r].empty()) WriteCell(out, block * blockRows + r, 0, cells[r][0]);
      for (std::size_t c = first; c < last; ++c) WriteCell(out, block * blockRows + r, c - first + 1, cells[r][c]);
    }
  }
  Record(out, kEof, {});
  return out;
}

}  // namespace sparrel
