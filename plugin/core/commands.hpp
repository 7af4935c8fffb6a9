// The plug-in's menu commands, the IDs the host gave their items, and the
// shape of the table of handlers the command dispatcher runs (the table
// itself is filled by the top layer, plugin/app/command_table.hpp).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace sparrel {

enum class Command {
  Statistics, RegisterSpam, SituationCheck, Rejudge, TestJudge, SpamLearn, CleanLearn, SpamUnlearn,
  CleanUnlearn, SpamLearnMany, CleanLearnMany, ExtractUrls, WhiteTo, WhiteFrom, WhiteIp, AutoLearn,
  HeaderCheck, Abuse, SendEtc, SpamCop, FolderWhite, WebCheck, CheckListAdd, Count
};

// Every command's handler. Results follow the command convention: 0 done,
// 1 stopped early; the unlearn handlers answer 100 for a Japanese mail that
// is excluded.
struct CommandHandlers {
  std::array<std::function<int()>, static_cast<std::size_t>(Command::Count)> run;
  // The test judgement with its mode (0 from the menu).
  std::function<int(int)> bayesCheck;
  // The block-list download the dispatcher runs first when the service's
  // directory was never read.
  std::function<int()> downloadBlockList;
  std::function<int()>& operator[](Command c) { return run[static_cast<std::size_t>(c)]; }
};

// Command IDs of each menu type (0 to 3), replaced whenever the host builds
// that menu again. They live from the library's load to its unload, like the
// host binding: the host may build its menus before it starts the plug-in.
class CommandIds {
 public:
  void ClearMenu(int menuType);
  void Add(int menuType, int id, Command command);
  std::optional<Command> Find(int id) const;  // 0 never matches

 private:
  std::array<std::map<int, Command>, 4> ids_;
};
CommandIds& RegisteredCommands();

}  // namespace sparrel
