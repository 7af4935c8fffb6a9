// Nestwing's texts in English and Japanese. The catalogue (messages.txt) is
// built into CP932 constants, the strings of the ANSI program on Windows;
// TextOf gives them in the system's narrow text (CP932 there, UTF-8 here),
// the encoding of the file names that messages carry, so the two mix.
#pragma once
#include <initializer_list>
#include <string>

namespace nestwing {

// Japanese on Japanese systems, English elsewhere.
enum class Language { English, Japanese };
Language LanguageOf(const std::string& abbreviation);  // "JPN" and the like

enum class Text {
  InstallStarted,      // 1000 (name)
  HostRunning,         // 1001
  UpdateStarted,       // 1002 (name)
  AskUninstall,        // 1004 (name)
  UninstallHint,       // 1005 (program folder)
  SpecifyHostFolder,   // 1006
  FileNotFound,        // 2001 (package description)
  SpecifyFolder,       // 2003
  NotInProgramFolder,  // 2004
  FolderNotFound,      // 2005
  ShortcutFailed,      // 2006
  UninstallFailed,     // 2007
  InstallFailed,       // 2008
  RefusedPackage,      // (description, entry)
  RefusedRecord,       // (record, path, plug-in folder)
  RefusedLink,         // (path, folder)
  InstallerCaption,
  UninstallerCaption,
  SelectFolder,
  ToProgramFolder,
  ToDataFolder,
  ExtractOnly,
  Completed,
  RunHost,
  MakeShortcut,
  UninstallTitle,
  UninstallButton,
  CloseButton,
  NextButton,
  CancelButton,
  FinishButton,
};

std::string TextOf(Text text, Language language);
// The text with each "%s" replaced by the next argument.
std::string Format(Text text, Language language, std::initializer_list<std::string> arguments);

}  // namespace nestwing
