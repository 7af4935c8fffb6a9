// The work of the token database maintenance as functions over a TD2WordList
// and bytes: the compaction's date span and its kept entries, the rescaled
// mail counter, and the exchange file (one bzip2 stream of a database file)
// read, written and merged into a database. The dialog's operations
// (maintenance.hpp) put them together with the files, settings and messages.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/bayes/token_db.hpp"

namespace sparrel {

// Called with the number of entries handled so far, every few thousand
// entries and once at the end: the caller moves its progress bar and lets
// the mail client process its messages.
using MaintenanceProgress = std::function<void(int handled)>;

// A last-learned value as a point in time that orders by year: the MS-DOS
// form puts the year in the top bits, so the 32-bit value read unsigned
// orders correctly, where the signed reading puts every date from 2044 on
// before 1980.
inline std::uint32_t DosTimeOrder(std::int32_t lastLearned) { return static_cast<std::uint32_t>(lastLearned); }

// The oldest and newest last-learned values of the entries, and the middle
// between them; all 0 for an empty list.
struct DateSpan {
  std::uint32_t oldest = 0, middle = 0, newest = 0;
};
DateSpan DateSpanOf(const TD2WordList& db);

// The entries learned at `middle` or later, in list order, as the contents
// of a database file.
std::string EntriesFrom(const TD2WordList& db, std::uint32_t middle, const MaintenanceProgress& progress = {});

// The mail counter after `after` of `before` entries stayed: scaled by the
// share kept, rounded down, but at least 1 while two or more entries remain
// of a database that had counted mails. A counter of 0 (or below) stays 0.
long long ScaledMailCount(long long counter, int before, int after);

// ---- the exchange file ----------------------------------------------------------------------------

// The largest decompressed exchange file: a full database.
inline constexpr std::size_t kMaxExchangeBytes = static_cast<std::size_t>(kTokenDbFull) * kEntryBytes;

struct ExchangeFileRead {
  enum class Status {
    Ok,            // `entries` holds the database file's contents
    Damaged,       // no database: its size is no multiple of 27, or more than a full database
    NotReadable,   // the file cannot be read, or the compression library refused it (`error` says why)
  };
  Status status = Status::Ok;
  std::string entries;
  std::string error;
};
// Decompresses in memory, never more than a full database (a bzip2 stream
// that inflates further is a damaged file, whatever its size on disk).
ExchangeFileRead ReadExchangeFile(const std::string& path);
// The exchange file of a database file's contents (bzip2, 900 kB blocks);
// nothing when the library fails.
std::optional<std::string> ExchangeFileOf(std::string_view databaseFile);

// What merging an exchange file changed in the database, enough to take it back.
struct ImportChanges {
  int added = 0;    // new words, appended at the end of the list
  int raised = 0;   // known words whose count rose to the imported one
  int leftOut = 0;  // new words that did not fit: the database is full
  std::vector<std::pair<int, TWordEntry>> replaced;  // each raised entry as it was, in order
};
// Each imported entry in order: a word the database holds gets the imported
// word, date and count when its count is below the imported one; a new word
// is added with its count and date while the database is below its limit.
// Found by the database's own index, so a word imported twice is added once.
ImportChanges MergeExchangeEntries(TD2WordList& db, std::string_view entries, const MaintenanceProgress& progress = {});
// Puts the database back as it was before the merge (nothing else may have
// changed it in between).
void UndoImport(TD2WordList& db, const ImportChanges& changes);

}  // namespace sparrel
