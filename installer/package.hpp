// The package description (".inf") and the install record (".pul"): profile
// files read by one reader. A description lists the files to install
// ("Files"), the files the plug-in makes itself ("Delete") and its readme; a
// record lists, in "DelFiles", the absolute paths an uninstall removes.
#pragma once
#include <string>
#include <vector>

#include "platform/profile.hpp"

namespace nestwing {

// Buffer sizes of the system's profile functions, which cut what they read.
inline constexpr std::size_t kMaxValueLength = 1023;
inline constexpr std::size_t kMaxNameLength = 511;
inline constexpr std::size_t kMaxKeyListBytes = 16384;
inline constexpr std::size_t kMaxArgumentLength = 259;

struct PackageDescription {
  std::string name;
  std::string readme;
  std::vector<std::string> files;     // "Files", the readme appended
  std::vector<std::string> deletes;   // "Delete"
  std::vector<std::string> delFiles;  // "DelFiles"
  // A record written before its files were put in place, by an installation
  // that has not ended yet or was killed: its main file may be missing.
  bool unfinished = false;
};

// Reads a description or a record. `language` picks "readme" + language
// (for example "readmeJPN") over "Readme".
PackageDescription ReadDescription(const platform::Profile& profile, const std::string& language);

// The plug-in's main file: the first entry that names a library.
std::string MainFileOf(const std::vector<std::string>& entries);

// The description's file name from the command line: leading blanks dropped,
// ".inf" added when the name has no extension; empty for an empty argument.
std::string PackageFileName(const std::string& argument);
// The record's file name for a description: its name with ".pul".
std::string RecordFileName(const std::string& packageFileName);

// The text of a record, written whole; `unfinished` adds the mark of an
// installation still putting its files in place.
std::string RecordText(const std::string& name, const std::string& readme, const std::vector<std::string>& paths,
                       bool unfinished = false);

}  // namespace nestwing
