// The mail-address and IP white lists: the rows the settings dialog shows,
// their comma-text files and the matching rules of the spam tests.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

enum class WhiteListKind { Mail, Ip };

struct WhiteListRow {
  std::string address;  // a mail address (or part of one) or a dotted IPv4 address
  std::string note;     // where the entry came from: a fixed note or a mail's subject
};

// A white list as the dialog's three-column table: row 0 is the header row,
// rows 1 to n the data rows, column 0 their number. An empty list is a table
// with one empty data row, which the first manual, send-time or address-book
// add fills; the other adds append after it.
class WhiteList {
 public:
  explicit WhiteList(WhiteListKind kind) : kind_(kind) {}

  WhiteListKind Kind() const { return kind_; }
  std::string_view FileName() const { return kind_ == WhiteListKind::Mail ? "Sparrel.whi" : "Sparrel.wh2"; }

  std::size_t RowCount() const { return rows_.size() + 1; }  // with the header row
  std::array<std::string, 3> Cells(std::size_t row) const;   // number, address, note
  const std::vector<WhiteListRow>& Rows() const { return rows_; }
  bool IsEmpty() const { return rows_.size() == 1 && rows_[0].address.empty() && rows_[0].note.empty(); }

  // Whether the dialog shows the table (hidden while no list file exists).
  bool visible = false;
  // Whether the rows stand for the list file. A list is saved only after its
  // file was read (or found missing): a list that was never read, or whose
  // file could not be read, would replace every stored entry.
  enum class FileState { NotRead, Read, Unreadable };
  FileState fileState = FileState::NotRead;

  void Append(std::string address, std::string note);
  void FillOrAppend(std::string address, std::string note);  // fills the empty row of an empty list
  void RemoveRow(std::size_t dataIndex);                      // 0-based; the last row leaves an empty list
  void Clear();
  // Rows ordered by address (ignoring ASCII case), the note breaking ties.
  void SortByAddress();

  // Column 1 of a data row equals `address`.
  bool HasAddress(std::string_view address, bool caseSensitive) const;

  // The list file: one line per data row, "number,address,note" as comma text.
  std::string ToFileText() const;
  void LoadFileText(std::string_view text);

 private:
  WhiteListKind kind_;
  std::vector<WhiteListRow> rows_{WhiteListRow{}};
};

// Comma text: cells separated by ","; a cell holding a blank, a control
// character, a comma or a double quote is quoted with inner quotes doubled.
std::string FormatCommaText(const std::vector<std::string>& cells);
// Splits at commas and at blanks outside quotes, skipping leading blanks.
std::vector<std::string> ParseCommaText(std::string_view line);

// --- Matching rules -------------------------------------------------------

struct MailWhiteHit {
  std::size_t row = 0;     // 1-based position in the list
  std::string entry;       // the entry as listed
  std::string_view field;  // "From:", "To:" or "Cc:"
};

struct AddressLine {
  std::string_view field;  // "From:", "To:", "Cc:"
  std::string_view line;   // empty: not tested
};

// The first entry (in list order) whose lower-cased text occurs in a
// lower-cased line; lines are tried in the order given for each entry.
std::optional<MailWhiteHit> MatchMailWhiteList(const WhiteList& list, const std::vector<AddressLine>& lines);
// Incoming filter: the From line, and with `whiteToAdd` the To and Cc lines;
// a line of 3 characters or fewer is not tested.
std::optional<MailWhiteHit> MatchIncomingMail(const WhiteList& list, std::string_view fromLine,
                                              std::string_view toLine, std::string_view ccLine, bool whiteToAdd);
// Judge command: always the From line and the To line.
std::optional<MailWhiteHit> MatchJudgedMail(const WhiteList& list, std::string_view fromLine,
                                            std::string_view toLine);

// Incoming filter: an address equal to an entry.
bool IsIpWhiteListed(const WhiteList& list, std::string_view ip);
// Registration and judge: the first entry that contains the address.
std::optional<std::string> IpWhiteEntryContaining(const WhiteList& list, std::string_view ip);

}  // namespace sparrel
