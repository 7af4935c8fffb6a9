/*
 * Supplies answers to whatever asks. Next pops trimmed lines from the scripted queue, and Ask
 * prompts the terminal when there is one. ReadAnswers builds the queue from an answers file's
 * text.
 */
#include "kestrix-sim/answer_queue.hpp"

#include "kestrix-sim/text.hpp"

namespace kestrix {

std::optional<std::string> AnswerQueue::Next() {
  if (lines_.empty()) return std::nullopt;
  std::string line = TrimBlanks(lines_.front());
  lines_.pop_front();
  return line;
}

std::optional<std::string> AnswerQueue::Ask(std::ostream& screen, const std::string& prompt) {
  if (!terminal_) return std::nullopt;
  screen << prompt << std::flush;
  std::string line;
  if (!std::getline(*terminal_, line)) {
    // At end of input the newline closes the prompt's line, so later output starts on a fresh
    // line.
    screen << "\n";
    return std::nullopt;
  }
  return TrimBlanks(line);
}

std::deque<std::string> ReadAnswers(const std::string& text) {
  std::deque<std::string> answers;
  std::size_t pos = 0;
  // Using <= lets the text after the last newline be read as a final line, and an empty text as
  // one blank line.
  while (pos <= text.size()) {
    const auto end = text.find('\n', pos);
    const std::string line = TrimBlanks(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (!line.empty() && line[0] != '#') answers.push_back(line);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return answers;
}

}  // namespace kestrix
