// The command that gathers the link hosts of the selected mails into "Sparrel.ult".
#pragma once
#include <functional>
#include <string>

namespace sparrel {

// Turns a mail's raw source into the text the tokenizer sees (the command
// table passes the classifier's AnalyseMessageText).
using MailDecoder = std::function<std::string(const std::string& source)>;

// 0 when hosts were found and saved; 1 when the block list is being
// updated, nothing was found, or the file could not be written. Without a
// decoder the raw sources are searched.
int ExtractUrlsCommand(const MailDecoder& decode);

}  // namespace sparrel
