// sparrel-html-bench [GROUP...]: the two readings of HTML on the public
// SpamAssassin corpus (default: every group). Each mail's body after its
// header, and each piece of it from an "<html" on, is read by the full
// parser and as mail is read (the short reading, or the full parser where
// it gives up); the answers must be equal (the program fails otherwise,
// saying where they part, and writes the input to $SPARREL_HTML_DUMP when
// set). Prints how many inputs the short reading took, and the times.
// sparrel-html-bench --file PATH: both answers for one input, in full.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.hpp"
#include "platform/files.hpp"
#include "plugin/bayes/html_text.hpp"
#include "plugin/bayes/simple_html.hpp"

using namespace sparrel;
using namespace sparrel::bench;

namespace {

bool Same(const ParsedHtml& a, const ParsedHtml& b) {
  return a.title == b.title && a.bodyText == b.bodyText && a.hyperlinks == b.hyperlinks && a.images == b.images &&
         a.emails == b.emails;
}

// The inputs a mail gives: its body, and its text from each "<html" on.
std::vector<std::string> Inputs(const std::string& mail) {
  std::vector<std::string> inputs;
  std::size_t body = mail.find("\n\n");
  inputs.push_back(body == std::string::npos ? mail : mail.substr(body + 2));
  for (std::size_t p = mail.find("<html"); p != std::string::npos; p = mail.find("<html", p + 1))
    inputs.push_back(mail.substr(p));
  for (std::size_t p = mail.find("<HTML"); p != std::string::npos; p = mail.find("<HTML", p + 1))
    inputs.push_back(mail.substr(p));
  return inputs;
}

// Where the two answers part.
void Explain(const ParsedHtml& tree, const ParsedHtml& simple) {
  if (tree.title != simple.title) std::printf("title: [%s] / [%s]\n", tree.title.c_str(), simple.title.c_str());
  auto lists = [](const char* what, const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
      const std::string x = k < a.size() ? a[k] : "(none)", y = k < b.size() ? b[k] : "(none)";
      if (x != y) {
        std::printf("%s %zu of %zu / %zu:\n  full:  [%s]\n  short: [%s]\n", what, k, a.size(), b.size(), x.c_str(),
                    y.c_str());
        return;
      }
    }
  };
  lists("line", tree.bodyText, simple.bodyText);
  lists("link", tree.hyperlinks, simple.hyperlinks);
  lists("image", tree.images, simple.images);
  lists("address", tree.emails, simple.emails);
}

}  // namespace

int main(int argc, char** argv) {
  const auto corpus = CorpusFolder();
  if (!corpus) {
    std::printf("SpamAssassin corpus not available (no npm or no registry): benchmark skipped\n");
    return 0;
  }
  std::vector<std::string> groups;
  for (int a = 1; a < argc; ++a) groups.push_back(argv[a]);
  if (groups.size() == 2 && groups[0] == "--file") {  // one input, both answers in full
    const std::string in = ReadWhole(groups[1]);
    const ParsedHtml tree = ParseHtmlTree(in);
    const auto simple = ParseSimpleHtml(in);
    for (const ParsedHtml* p : {&tree, simple ? &*simple : nullptr}) {
      if (!p) {
        std::printf("== short reading: given up\n");
        continue;
      }
      std::printf("== %s\ntitle [%s]\n", p == &tree ? "full parser" : "short reading", p->title.c_str());
      for (const auto& l : p->bodyText) std::printf("line [%s]\n", l.c_str());
      for (const auto& l : p->hyperlinks) std::printf("link [%s]\n", l.c_str());
      for (const auto& l : p->images) std::printf("image [%s]\n", l.c_str());
      for (const auto& l : p->emails) std::printf("address [%s]\n", l.c_str());
    }
    return 0;
  }
  if (groups.empty()) groups = {"easy-ham-1", "easy-ham-2", "hard-ham-1", "spam-1", "spam-2"};
  std::vector<std::string> inputs;
  for (const auto& group : groups)
    for (const auto& m : LoadGroup(*corpus, group))
      for (auto& in : Inputs(ReadWhole(m.path))) inputs.push_back(std::move(in));

  std::size_t taken = 0, takenBytes = 0, bytes = 0;
  double treeSeconds = 0, shortSeconds = 0, takenTreeSeconds = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& in = inputs[i];
    bytes += in.size();
    auto t0 = Clock::now();
    const ParsedHtml tree = ParseHtmlTree(in);
    const double tree1 = Seconds(t0);
    treeSeconds += tree1;
    t0 = Clock::now();
    const ParsedHtml quickest = ParseHtmlUtf8(in);
    shortSeconds += Seconds(t0);
    const bool tookShort = ParseSimpleHtml(in).has_value();
    if (tookShort) {
      ++taken;
      takenBytes += in.size();
      takenTreeSeconds += tree1;
    }
    if (!Same(tree, quickest)) {
      std::printf("input %zu: the short reading differs from the full parser\n", i);
      Explain(tree, quickest);
      if (std::getenv("SPARREL_HTML_DUMP")) platform::WriteFileAtomic(std::getenv("SPARREL_HTML_DUMP"), in);
      return 1;
    }
  }
  std::printf("%zu inputs, %zu bytes: the short reading took %zu (%zu bytes), all equal to the full parser's\n",
              inputs.size(), bytes, taken, takenBytes);
  std::printf("full parser: %.3f s in all (%.3f s of it on the inputs the short reading took); as mail is read: "
              "%.3f s in all\n",
              treeSeconds, takenTreeSeconds, shortSeconds);
  return 0;
}
