/*
 * Keeps a white list as rows of address and note, with one empty placeholder row standing for an
 * empty list, so the dialog table always has a data row. Converts the rows to and from comma text,
 * one numbered line per row. The matching functions read the rows: mail entries are found as
 * case-insensitive substrings of header lines, and IP entries by exact equality or by containment.
 */
#include "plugin/filter/white_list.hpp"

#include <algorithm>

#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

std::array<std::string, 3> WhiteList::Cells(std::size_t row) const {
  if (row == 0) {
    // Row 0 is the header: an empty number cell, then the column titles for the list's kind.
    return {"", std::string(kind_ == WhiteListKind::Mail ? msg::kWlMailColumn : msg::kWlIpColumn),
            std::string(msg::kWlSubjectColumn)};
  }
  // A row past the data yields three empty cells.
  if (row > rows_.size()) return {};
  const auto& r = rows_[row - 1];
  return {std::to_string(row), r.address, r.note};
}

void WhiteList::Append(std::string address, std::string note) {
  rows_.push_back({std::move(address), std::move(note)});
}

void WhiteList::FillOrAppend(std::string address, std::string note) {
  // An empty list's placeholder row is dropped, so the new entry becomes row 1.
  if (IsEmpty()) rows_.clear();
  Append(std::move(address), std::move(note));
}

void WhiteList::RemoveRow(std::size_t dataIndex) {
  if (dataIndex >= rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(dataIndex));
  // Removing the last row puts the empty placeholder back, so the list never has zero rows.
  if (rows_.empty()) rows_.emplace_back();
}

void WhiteList::Clear() { rows_.assign(1, WhiteListRow{}); }

void WhiteList::SortByAddress() {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(rows_.size());
  // Each key pairs the lower-cased address with its old index, so each row is moved only once
  // after sorting; "A" sorts before "b".
  for (std::size_t i = 0; i < rows_.size(); ++i) keys.emplace_back(ToLowerAscii(rows_[i].address), i);
  std::stable_sort(keys.begin(), keys.end(), [this](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    // Notes compare case-sensitively; rows equal in both keys keep their order under the stable
    // sort.
    return rows_[a.second].note < rows_[b.second].note;
  });
  std::vector<WhiteListRow> sorted;
  sorted.reserve(rows_.size());
  for (const auto& k : keys) sorted.push_back(std::move(rows_[k.second]));
  rows_ = std::move(sorted);
}

bool WhiteList::HasAddress(std::string_view address, bool caseSensitive) const {
  return std::any_of(rows_.begin(), rows_.end(), [&](const WhiteListRow& r) {
    return caseSensitive ? r.address == address : EqualsNoCase(r.address, address);
  });
}

namespace {

bool NeedsQuotes(std::string_view cell) {
  return std::any_of(cell.begin(), cell.end(), [](char c) {
    // Every byte up to 0x20 counts, space and control characters alike, because an unquoted blank
    // splits a cell when the line is parsed back.
    return static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ',';
  });
}

// A line break or NUL inside a cell would split the row when the file is
// read back, so they are stored as blanks.
std::string FileCell(std::string cell) {
  std::replace_if(cell.begin(), cell.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return cell;
}

bool IsBlankOrControl(char c) { return c != '\0' && static_cast<unsigned char>(c) <= 0x20; }

// A quoted cell from the opening quote at `p`; `p` ends after the closing
// quote (or at the end when the quote is never closed).
std::string QuotedCell(std::string_view line, std::size_t& p) {
  std::string cell;
  for (++p; p < line.size(); ++p) {
    if (line[p] != '"') {
      cell += line[p];
    } else if (p + 1 < line.size() && line[p + 1] == '"') {
      cell += '"';
      ++p;
    } else {
      ++p;
      break;
    }
  }
  return cell;
}

}  // namespace

std::string FormatCommaText(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    if (!NeedsQuotes(cells[i])) {
      out += cells[i];
      continue;
    }
    out += '"';
    // Inner quotes are doubled, so the cell say "hi" is written "say ""hi""". An empty cell is
    // written as nothing, so {"1", "", ""} becomes "1,,".
    out += ReplaceAll(cells[i], "\"", "\"\"");
    out += '"';
  }
  return out;
}

std::vector<std::string> ParseCommaText(std::string_view line) {
  // Everything from the first NUL on is ignored.
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> cells;
  std::size_t p = 0;
  while (p < line.size() && IsBlankOrControl(line[p])) ++p;
  while (p < line.size()) {
    if (line[p] == '"') {
      cells.push_back(QuotedCell(line, p));
    } else {
      const std::size_t start = p;
      while (p < line.size() && !IsBlankOrControl(line[p]) && line[p] != ',') ++p;
      cells.emplace_back(line.substr(start, p - start));
    }
    while (p < line.size() && IsBlankOrControl(line[p])) ++p;
    if (p < line.size() && line[p] == ',') {
      // Traced on "1,,": the cells are "1", then "" before the last comma, then this empty one,
      // three in all, matching what FormatCommaText wrote.
      if (p + 1 == line.size()) cells.emplace_back();  // a trailing comma ends in an empty cell
      ++p;
      while (p < line.size() && IsBlankOrControl(line[p])) ++p;
    }
  }
  return cells;
}

std::string WhiteList::ToFileText() const {
  std::string out;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Rows are numbered from 1; an empty list gives its placeholder line, "1,,".
    out += FormatCommaText({std::to_string(i + 1), FileCell(rows_[i].address), FileCell(rows_[i].note)});
    out += "\r\n";
  }
  return out;
}

// Column 0 of the file only numbers the rows; they are numbered again here.
// A line of a single cell (written by hand, without the number) is the
// address itself, so its text is not lost on the next save.
void WhiteList::LoadFileText(std::string_view text) {
  rows_.clear();
  for (const auto& line : SplitLines(text)) {
    const auto cells = ParseCommaText(line);
    if (cells.empty()) continue;
    if (cells.size() == 1) {
      rows_.push_back({cells[0], ""});
      continue;
    }
    // Column 0 is dropped; a missing note cell reads as an empty note.
    rows_.push_back({cells[1], cells.size() > 2 ? cells[2] : ""});
  }
  // A file with no cells still leaves the one empty placeholder row.
  if (rows_.empty()) rows_.emplace_back();
}

std::optional<MailWhiteHit> MatchMailWhiteList(const WhiteList& list, const std::vector<AddressLine>& lines) {
  std::vector<std::string> lowered;
  lowered.reserve(lines.size());
  for (const auto& l : lines) lowered.push_back(ToLowerAscii(l.line));
  const auto& rows = list.Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].address.empty()) continue;  // an empty entry matches nothing
    const std::string entry = ToLowerAscii(rows[i].address);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (!lowered[k].empty() && lowered[k].find(entry) != std::string::npos)
        return MailWhiteHit{i + 1, rows[i].address, lines[k].field};
    }
  }
  return std::nullopt;
}

std::optional<MailWhiteHit> MatchIncomingMail(const WhiteList& list, std::string_view fromLine,
                                              std::string_view toLine, std::string_view ccLine, bool whiteToAdd) {
  // A line is blanked, and so not tested, when its switch is off or it has 3 characters or fewer;
  // the From line's switch is always on.
  const auto tested = [](std::string_view line, bool on) { return on && line.size() > 3 ? line : std::string_view(); };
  return MatchMailWhiteList(list, {{"From:", tested(fromLine, true)},
                                   {"To:", tested(toLine, whiteToAdd)},
                                   {"Cc:", tested(ccLine, whiteToAdd)}});
}

std::optional<MailWhiteHit> MatchJudgedMail(const WhiteList& list, std::string_view fromLine,
                                            std::string_view toLine) {
  return MatchMailWhiteList(list, {{"From:", fromLine}, {"To:", toLine}});
}

bool IsIpWhiteListed(const WhiteList& list, std::string_view ip) {
  if (ip.empty()) return false;
  // Exact, case-sensitive equality with a whole entry. The empty address is refused first, since
  // the placeholder row's empty address would equal it.
  return list.HasAddress(ip, true);
}

std::optional<std::string> IpWhiteEntryContaining(const WhiteList& list, std::string_view ip) {
  if (ip.empty()) return std::nullopt;
  for (const auto& r : list.Rows()) {
    if (r.address.find(ip) != std::string::npos) return r.address;
  }
  return std::nullopt;
}

}  // namespace sparrel
