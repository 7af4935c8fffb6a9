#include "plugin/bayes/learning_marks.hpp"

namespace sparrel {
namespace {

// "X-Sparrel-Learn" names the database the mail was learned into.
bool LearnFieldNames(const LearningMarks& m, bool spam) {
  return spam ? m.learn == "spam" : (m.learn == "clean" || m.learn == "white");
}

// Batch learning leaves "X-Sparrel-Comment: Learn" and the verdict it set.
bool BatchMarksName(const LearningMarks& m, bool spam) {
  return m.comment == "Learn" && m.result == (spam ? "spam" : "white");
}

}  // namespace

LearnedDatabases LearnedDatabasesOf(const LearningMarks& marks) {
  return {.spam = LearnFieldNames(marks, true) || BatchMarksName(marks, true),
          .clean = LearnFieldNames(marks, false) || BatchMarksName(marks, false)};
}

LearningMarks MarksAfterUnlearning(const LearningMarks& marks, bool fromSpam) {
  LearningMarks after = marks;
  if (LearnFieldNames(marks, fromSpam)) after.learn.clear();
  // The verdict stays what it was; only the note that it was learned goes.
  if (BatchMarksName(marks, fromSpam)) after.comment.clear();
  return after;
}

}  // namespace sparrel
