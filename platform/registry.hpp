// The registry's current-user and machine hives. Keys are paths with '\\'
// between their parts; names and values are texts. On Windows these are the
// real HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE (a number value reads as its
// decimal text, a write stores a string value). When the environment variable
// KESTRIX_REGISTRY_KEY names a key of the current user, both hives are kept
// below it instead ("NAME\\HKEY_CURRENT_USER\\..." and
// "NAME\\HKEY_LOCAL_MACHINE\\..."), so that a test, and the programs it
// starts, read and write keys of their own and leave the machine's alone.
//
// On POSIX a file-backed substitute stands in. Its folder comes from the
// environment variable KESTRIX_REGISTRY (so a test or the substitute mail
// client can point it at a temporary folder), else
// ~/.config/kestrix-registry/ (none when the user's own folder is unknown:
// then nothing is read and writes fail). Each hive is a profile file whose
// sections are key paths and whose keys are value names.
#pragma once
#include <optional>
#include <string>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

// The folder of the substitute desktop's own state: on POSIX the hives live
// there; on both systems the window markers (main_window.hpp) do. Empty when
// unknown.
std::string RegistryFolder();
std::optional<std::string> RegistryRead(Hive hive, const std::string& key, const std::string& name);
bool RegistryWrite(Hive hive, const std::string& key, const std::string& name, const std::string& value);
bool RegistryKeyExists(Hive hive, const std::string& key);
// Removes the key with its values and every key below it; true when it is
// gone (also when it was never there).
bool RegistryDeleteKey(Hive hive, const std::string& key);

}  // namespace platform
