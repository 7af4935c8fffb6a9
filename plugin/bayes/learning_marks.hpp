// The marks a learned mail carries, read back: which token database a mail
// has given its words to. Unlearning takes a mail's words back only from a
// database the marks name, so a mail that never taught it cannot lower
// counts that other mails built up.
#pragma once
#include <string>

namespace sparrel {

// Trimmed values of the mail's header fields (empty when missing).
struct LearningMarks {
  std::string learn;    // "X-Sparrel-Learn"
  std::string result;   // "X-Sparrel-Result"
  std::string comment;  // "X-Sparrel-Comment"
};

struct LearnedDatabases {
  bool spam = false, clean = false;
};

// "X-Sparrel-Learn: spam" (the filter's automatic learning, the learning
// command, spam registration) or the batch marks "X-Sparrel-Comment: Learn"
// with "X-Sparrel-Result: spam" name the spam database; "X-Sparrel-Learn:
// clean" (the learning command, the verdict correction), "X-Sparrel-Learn:
// white" (the filter's automatic learning) or the batch marks with
// "X-Sparrel-Result: white" name the clean one. A mail learned by one
// command and then by the other can name both.
LearnedDatabases LearnedDatabasesOf(const LearningMarks& marks);

// The marks after the mail's words left one database: the marks naming that
// database are emptied (the host can only set a field, not remove it; an
// empty field reads as a missing one everywhere), the others are kept.
LearningMarks MarksAfterUnlearning(const LearningMarks& marks, bool fromSpam);

}  // namespace sparrel
