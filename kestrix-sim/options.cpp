#include "kestrix-sim/options.hpp"

#include <filesystem>

#include "platform/files.hpp"
#include "platform/network.hpp"

namespace kestrix {

const char* HelpText() {
  return R"HELP(kestrix-sim: a substitute for the mail client Kestrix K2 that loads its plug-ins.

usage: kestrix-sim --data DIR [OPTIONS] COMMAND [ARGUMENTS]

Every command is one run of the mail client (a session): the plug-ins are
loaded (PlugInLoad), started (KXC_OnStart) and given the four menus
(KXC_OnMenuInit), the command runs, then KXC_OnExit, PlugInUnload and unload.
list, show, folders and addrbook only read the data folder and load no plug-in
(inside a script they run in the script's session); list, show, folders and
addrbook list need an existing data folder and mailbox and make none. An
unknown command is refused before anything is loaded or made.

Options (before the command):
  --data DIR           the mail client's data folder (created when missing,
                       except by the commands that only read it).
                       Plug-ins get it from KXA_GetDataFolder as an absolute
                       path ending in '/'; it is also written as "DataDir" under
                       HKCU "Software\Orvane\K2\Settings" of the registry
                       substitute. KXA_GetTempFolder is DIR/Temp/.
  --answer yes|no      answer every message box this way (yes = Yes/OK, no =
                       No/Cancel). Without it a box is asked on the terminal
                       when stdin is one, else its first button is taken.
  --answers FILE       the answer queue: one line a use, in the order things
                       are asked (# comments and blank lines skipped): a box
                       takes yes, no, ok or cancel, a shown form takes actions
                       (see Forms), a dialog its answer. When used up, boxes
                       take --answer and forms and dialogs the terminal.
  --address ADDR       the mailbox's own address ([Account] MailAddress of
                       Mailbox.ini; user@example.com for a new mailbox).
  --mailbox NAME       the current mailbox (default Main, folder DIR/Main.mb/).
  --host-version TEXT  what KXA_GetVersion answers (default 2.10.00).
  --shift, --ctrl      the key is held down while the mail client starts
                       (during KXC_OnStart only).
  --no-exe-plugins     do not load the PlugIns folder beside the executable.
  --plugin PATH        load this library too (repeatable).
  --offline            no Internet connection: KXA_Connect fails and the
                       plug-ins' connection test reports none (the same as
                       KESTRIX_OFFLINE=1 in the environment).
  --verbose            show every callback with its result on stderr.
  --quiet              leave out status-line, command, move and header lines.
  --no-view-path       put the message view under other windows than the main
                       window's usual path (frame, frame, dialog, view), so a
                       plug-in has to search the windows for it.
  --help               this text.

Environment: KESTRIX_REGISTRY names the registry substitute's folder; when it
is not set, kestrix-sim sets it to DIR/registry/ for itself and its plug-ins
(other programs, such as the installer nestwing, then look in
~/.config/kestrix-registry/: give them the same KESTRIX_REGISTRY).
KESTRIX_OFFLINE=1 is --offline.

Registry and main window: every run writes "DataDir" (the data folder) under
HKCU "Software\Orvane\K2\Settings" and "UninstallString" (this program's
path, quoted) under HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\
Uninstall\K2", as an installed mail client has them; an installer such as
nestwing takes the mail client's folder from the second. While a session runs
its main window (class "Kestrix2MainFrame") is open on the desktop of that
registry folder (REGISTRY/windows/), so an installer sees that the mail
client runs and can ask it to close.

Plug-ins: every *.so of DIR/PlugIns/ and of PlugIns/ beside the executable, in
file-name order; a file name found in both is loaded from DIR/PlugIns/. A
library without PlugInLoad, or whose PlugInLoad answers 0, is unloaded again.

Commands:
  retrieve PATH...     retrieve the messages of .eml files, folders of them
                       (file-name order) and mbox files ("From " lines), as a
                       POP3 retrieval delivers them (CR LF line ends). Each
                       message passes KXC_OnBeforeFilter of every plug-in:
                       action 8 inserts the returned header lines at the top,
                       0 moves the message to the folder named (relative to the
                       mailbox like "\!Trash\", or a full folder ID), 6 forwards
                       it ("*ADDR"); answer 3 calls the plug-in again for the
                       same message (at most 16 calls), 1 ends the filtering of
                       this message (later plug-ins are skipped), 0 goes on with
                       the next plug-in. The message is stored (the inbox unless
                       moved), KXC_OnRetrieve(message, mail ID) follows, and
                       after the last KXC_OnFinishRetrieve(count), where count
                       is the number of retrieved messages that stayed in the
                       inbox: the plug-ins count the ones their filters moved
                       themselves (as spam), so none is counted twice. One line
                       a message, tab-separated: mail ID, folder, source file
                       ("FILE#N" for the N-th message of an mbox file), the
                       header lines the plug-ins added, and "forwarded to ADDR"
                       when forwarded; then a summary line. An empty file (only
                       blanks and line ends) is no mail: it is left out, said
                       so on stderr, and the exit status is 2. Queued messages
                       are delivered between two messages.
  list [FOLDER]        the mails of a folder (default inbox): mail ID, sender,
                       subject, X-Sparrel-Result value, tab-separated.
  show MAIL [--text]   the stored message, converted to UTF-8 for printing
                       (JIS escapes and the body's declared character set are
                       honoured; Base64 and quoted-printable stay as stored);
                       with --text the readable text that KXA_GetText gives:
                       the first text part, decoded.
  open MAIL            make the mail current (KXC_OnOpenMail).
  folders              every folder: folder ID, display name, mail count.
  menu                 the four menus as the plug-ins left them: pop-ups end
                       in " >" with their items indented, separators "----",
                       grayed items "(grayed)", plug-in items [#ID], the mail
                       client's own items [host]. A command with a UI callback
                       (KXA_RegisterUICallback) is asked for its state: bit 1
                       grays the item, bit 2 shows it "(checked)".
  run ITEM [--select MAIL... | --select all] [--folder FOLDER] [--menu TYPE]
                       choose a menu item by its text (with or without its
                       "(&X)" accelerator and '&' marks); the selected mails
                       (the first one current) must share one folder. The
                       command is called at once; messages queued before it
                       arrive when it pumps messages (see queue).
  tick [N]             KXC_OnEveryMinute N times (default 1).
  setup [--pictures DIR]
                       KXC_OnPlugInSetup. With --pictures every form shown
                       during the call is first drawn to DIR (made when
                       missing) as PNG files, one a page whose tab shows:
                       FORM-PAGE.png (FORM.png for a form without pages),
                       each named on stdout as "picture<TAB>PATH"; then
                       "pictures<TAB>COUNT<TAB>DIR". A picture that cannot be
                       written fails the command.
  info                 KXC_OnPlugInInfo: name, author, version, description
                       (80-byte fields at offsets 0, 80 and 160; the
                       description from offset 240 to the end of the buffer).
  send FILE            KXC_OnSend with the message, then store it in the outbox.
  compose [mailto:ADDR] open a compose window (KXC_OnOpenCompose); prints the
                       draft file DIR/Drafts/NNNN.eml that follows the window.
                       After every command, each compose window it opened or
                       changed is shown: "compose: DRAFT", its header fields
                       but From, and the first six lines of its text.
  addrbook list | add [--book NAME] ADDR...
                       the address books: DIR/AddrBook/*.bab, where every line
                       "EMAIL;PREF:ADDR" names an address (add writes vCards).
  script FILE          run the commands of FILE, one a line, in one session
                       (blank lines and # comments skipped; quotes as in a
                       shell). Between two lines queued messages are delivered.
  queue COMMAND...     post the command to the message queue: it runs when a
                       plug-in (or the mail client) next pumps messages; with
                       it a script tests a plug-in's busy guards, e.g.
                         queue tick
                         run "ITEM"      (the tick arrives while ITEM pumps)
  pump                 deliver the queued messages now.
  drag X0 Y0 X1 Y1     a right-button drag in the message view: pressed at
                       (X0,Y0), released at (X1,Y1) (client coordinates, may
                       be negative outside the window); prints
                       "drag<TAB>menu opened" or "drag<TAB>no menu": whether
                       the view's context menu opened after the release.
  contextmenu          whether the context menu opened after the last release.
  hotkey KEY [--background]
                       press a hot key ("Alt+Q", "Shift+Ctrl+E") with the mail
                       client in the foreground, or with another program in
                       front; prints "hotkey<TAB>KEY<TAB>held" or "free".
  selecttext [TEXT]    select TEXT in the message view (none: no selection).
                       The main window's menu bar (menu 0) has the edit menu
                       second; its Copy (command 57634) is grayed without a
                       selection and puts the selection on the clipboard as
                       text ("run コピー" chooses it).
  clipboard [TEXT]     put TEXT on the clipboard as text (as another program
                       would); without TEXT print "clipboard<TAB>TEXT<TAB>N
                       formats" ("(no text)" when none). Fails while the
                       clipboard is held open.
  wait [SECONDS]       stay open as the mail client does between the user's
                       actions, delivering queued messages, until the main
                       window is asked to close (an installer's close
                       request) or SECONDS have passed. Then the session ends
                       as usual (KXC_OnExit, unload). A close request also
                       ends a script after its current line.
  register             only prepare the data folder and write the registry
                       values (no session, no plug-ins); installers then find
                       the mail client.

Names: FOLDER is a folder ID ("Main.mb\!Trash\"; '/' may replace '\'), a path
relative to the mailbox ("Spam", "inbox/sub"), or inbox, trash, outbox. MAIL is
a mail ID as list prints it ("Main.mb\!!!!Inbox\00000001.eml"), FOLDER/FILE or
a file name of the current folder. In bash, quote IDs with '...' ("!!" expands).
Texts given and printed are UTF-8; the plug-ins see CP932.

Data folder: NAME.mb/ per mailbox with Mailbox.ini and folders !!!!Inbox (受信箱),
!Trash (ごみ箱), !!!!Outbox (送信箱) and user folders; one file per mail
(NNNNNNNN.eml, CP932 or raw bytes as retrieved) and Folder.idx per folder (a
first line, then per mail 0x01-separated fields: file, status bits, date,
subject, from, to, size, message ID, stored time). PlugIns/, Temp/, Drafts/,
AddrBook/, registry/.

Forms: a form a plug-in shows (its settings dialog) is printed on stderr:
its caption, the tab row of each page control ([the active page], hidden
pages left out), then every control the user sees, one a line, with its name
(the name actions take) and state: "[x] NAME: caption" for check boxes, a
radio group's items as "(•) 0 item" and "( ) 1 item", "list NAME: caption =
item [index]", edits with their text in quotes (passwords as ●), grids row
by row, and "(disabled)" after what cannot be used. Then the form takes
actions, one a line, from the answer queue, else from the terminal when stdin
is one (prompt "FORM> "), else the form stays shown as it is and the command
goes on. After each action the lines it changed are printed with "* ", and
when the form is hidden the plug-in's call goes on. Actions (NAME is a
control's name, or a caption that only one control in sight has):
  page NAME            show that page (and the pages around it)
  click NAME           press a button or link (a check box toggles)
  check NAME, uncheck NAME
  choose NAME INDEX    choose an item (from 0) of a radio group or list
  type NAME TEXT...    the rest of the line becomes the edit's text, then the
                       focus leaves the field
  select NAME ROW COL, double NAME ROW COL   select, double-click a grid cell
  escape               press Esc;  close   the window's close box
  show                 print the form again;  help   list the actions
  show NAME            a list's items (a list of more than 12 items says
                       only how many it has)
  done                 leave the form as it is (it stays shown)
A refused action (no such control, hidden, disabled, no such item) prints
"refused: WHY" and the next action is taken.
Dialogs take the next answer too: the folder browser "folder PATH" (relative
to the folder it shows, or absolute under it; a folder the plug-in refuses
prints its status text, beeps and takes the next answer) or "cancel"; the open
and save dialogs "file PATH" (a relative path is in the dialog's folder; a
save adds the default extension and, when it should not overwrite unasked,
asks about an existing file with a yes/no box, answered from the queue too)
or "cancel". Without an answer a dialog is cancelled.

Output: results go to stdout; what the mail client shows (message boxes,
"[status]" line texts, "[command]"s, moves) goes to stderr.

Exit status: 0 done, 1 wrong usage, 2 a command failed. A command during which
a plug-in showed an error box (the stop icon: a command the plug-in refused,
for example "この機能は使用できません。", or an error it met) failed, even though
the mail client's menu callbacks answer nothing; so did a command during
which a queued line was refused or fit nothing (a box answered with an action,
a refused action, a dialog answer that names nothing): the queue and the
plug-in are out of step. What a person types is told, never counted. Within a
script, each line counts for itself.
)HELP";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, bool& help) {
  Options o;
  help = false;
  int i = 1;
  auto value = [&](const std::string& arg, const std::string& name, std::string& target) -> bool {
    if (arg == name) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      target = argv[++i];
      return true;
    }
    if (arg.rfind(name + "=", 0) == 0) {
      target = arg.substr(name.size() + 1);
      return true;
    }
    return false;
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) break;
    std::string v;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return o;
    }
    if (value(arg, "--data", o.dataFolder) || value(arg, "--answers", o.answersFile) ||
        value(arg, "--address", o.address) || value(arg, "--mailbox", o.mailbox) ||
        value(arg, "--host-version", o.hostVersion))
      continue;
    if (value(arg, "--answer", o.answer)) {
      if (o.answer != "yes" && o.answer != "no") {
        error = "--answer takes yes or no";
        return std::nullopt;
      }
      continue;
    }
    if (value(arg, "--plugin", v)) {
      o.extraPlugins.push_back(std::filesystem::absolute(v).lexically_normal().string());
      continue;
    }
    if (!error.empty()) return std::nullopt;
    if (arg == "--shift") o.shift = true;
    else if (arg == "--ctrl") o.ctrl = true;
    else if (arg == "--no-exe-plugins") o.exePlugins = false;
    else if (arg == "--offline") o.offline = true;
    else if (arg == "--verbose") o.verbose = true;
    else if (arg == "--quiet") o.quiet = true;
    else if (arg == "--no-view-path") o.viewPath = false;
    else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (!error.empty()) return std::nullopt;
  if (platform::OfflineRequested()) o.offline = true;
  for (; i < argc; ++i) o.command.emplace_back(argv[i]);
  if (o.dataFolder.empty()) {
    error = "--data DIR is required";
    return std::nullopt;
  }
  if (o.command.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  std::string folder = std::filesystem::absolute(o.dataFolder).lexically_normal().make_preferred().string();
  if (folder.empty() || folder.back() != platform::kSeparator) folder += platform::kSeparator;
  o.dataFolder = folder;
  return o;
}

}  // namespace kestrix
