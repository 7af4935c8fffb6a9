#include "plugin/bayes/token_maintenance.hpp"

#include <algorithm>
#include <cstring>

#include "platform/files.hpp"
#include "plugin/core/bzip2.hpp"

namespace sparrel {
namespace {

// How many entries pass between two progress reports: often enough for a
// smooth bar and a responsive mail client, rare enough to cost nothing.
constexpr int kProgressStep = 4096;

void Report(const MaintenanceProgress& progress, int handled, int total) {
  if (progress && (handled % kProgressStep == 0 || handled == total)) progress(handled);
}

// bzip2's own bound on its output: 1% more than the input plus 600 bytes. A
// larger file cannot be the one stream of a database that fits the limit.
constexpr std::uint64_t kMaxExchangeFileSize = kMaxExchangeBytes + kMaxExchangeBytes / 100 + 600;

TWordEntry EntryAt(std::string_view entries, std::size_t index) {
  TWordEntry e;
  std::memcpy(static_cast<void*>(&e), entries.data() + index * kEntryBytes, kEntryBytes);
  e.length = static_cast<std::uint8_t>(std::min<std::size_t>(e.length, kWordBytes));
  return e;
}

ExchangeFileRead NotReadable(std::string error) {
  ExchangeFileRead r;
  r.status = ExchangeFileRead::Status::NotReadable;
  r.error = std::move(error);
  return r;
}

}  // namespace

DateSpan DateSpanOf(const TD2WordList& db) {
  DateSpan span;
  const int n = db.GetCount();
  if (n == 0) return span;
  span.oldest = span.newest = DosTimeOrder(db.Data()[0].lastLearned);
  for (int i = 1; i < n; ++i) {
    const std::uint32_t t = DosTimeOrder(db.Data()[i].lastLearned);
    span.oldest = std::min(span.oldest, t);
    span.newest = std::max(span.newest, t);
  }
  span.middle = span.oldest + (span.newest - span.oldest) / 2;
  return span;
}

std::string EntriesFrom(const TD2WordList& db, std::uint32_t middle, const MaintenanceProgress& progress) {
  const int n = db.GetCount();
  std::string kept;
  kept.reserve(static_cast<std::size_t>(n) * kEntryBytes);
  const auto* records = reinterpret_cast<const char*>(db.Data());
  for (int i = 0; i < n; ++i) {
    if (DosTimeOrder(db.Data()[i].lastLearned) >= middle)
      kept.append(records + static_cast<std::size_t>(i) * kEntryBytes, kEntryBytes);
    Report(progress, i + 1, n);
  }
  return kept;
}

long long ScaledMailCount(long long counter, int before, int after) {
  if (counter <= 0 || before <= 0) return 0;
  const long long scaled = counter * std::max(after, 0) / before;
  return scaled < 1 && after >= 2 ? 1 : scaled;
}

ExchangeFileRead ReadExchangeFile(const std::string& path) {
  ExchangeFileRead r;
  const auto size = platform::FileSize(path);
  if (size && *size > kMaxExchangeFileSize) {
    r.status = ExchangeFileRead::Status::Damaged;
    return r;
  }
  const auto compressed = platform::ReadFile(path);
  if (!compressed) return NotReadable("Cannot open file \"" + path + "\"");
  Bunzip2Result plain = Bunzip2(*compressed, kMaxExchangeBytes);
  switch (plain.status) {
    case Bunzip2Result::Status::Ok: break;
    case Bunzip2Result::Status::TooLarge: r.status = ExchangeFileRead::Status::Damaged; return r;
    case Bunzip2Result::Status::DataError:
    case Bunzip2Result::Status::Truncated: return NotReadable(Bunzip2ErrorText(plain));
  }
  if (plain.data.size() % kEntryBytes != 0) {
    r.status = ExchangeFileRead::Status::Damaged;
    return r;
  }
  r.entries = std::move(plain.data);
  return r;
}

std::optional<std::string> ExchangeFileOf(std::string_view databaseFile) { return Bzip2(databaseFile, 9); }

ImportChanges MergeExchangeEntries(TD2WordList& db, std::string_view entries, const MaintenanceProgress& progress) {
  ImportChanges changes;
  const int n = static_cast<int>(entries.size() / kEntryBytes);
  db.BeginUpdate();
  try {
    // Room for every new word at once, instead of copying the array at each
    // step of the growth rule.
    db.SetCapacity(std::max(db.GetCapacity(), std::min(db.GetCount() + n, kTokenDbFull)));
    for (int i = 0; i < n; ++i) {
      const TWordEntry e = EntryAt(entries, static_cast<std::size_t>(i));
      int at = 0;
      if (db.Find(e.Word(), at)) {
        const TWordEntry held = db.Data()[at];
        if (held.count < e.count) {
          changes.replaced.emplace_back(at, held);
          db.Update(at, e.Word(), e.lastLearned, e.count);
          ++changes.raised;
        }
      } else if (db.GetCount() < kTokenDbFull) {
        db.Add(e.Word(), e.count, e.lastLearned);
        ++changes.added;
      } else {
        ++changes.leftOut;
      }
      Report(progress, i + 1, n);
    }
  } catch (...) {
    UndoImport(db, changes);
    db.EndUpdate();
    throw;
  }
  // Known words need no room: what was not used goes back, as far as the
  // growth rule would have left it.
  if (db.GetCapacity() - db.GetCount() > db.GetCount() / 4) db.SetCapacity(db.GetCount() + db.GetCount() / 4);
  db.EndUpdate();
  return changes;
}

void UndoImport(TD2WordList& db, const ImportChanges& changes) {
  db.BeginUpdate();
  // Raised entries first, newest change first: some of them may be words
  // the merge added, which go after.
  for (auto it = changes.replaced.rbegin(); it != changes.replaced.rend(); ++it)
    db.Update(it->first, it->second.Word(), it->second.lastLearned, it->second.count);
  for (int i = 0; i < changes.added; ++i) db.Delete(db.GetCount() - 1);
  db.EndUpdate();
}

}  // namespace sparrel
