// The plug-in's start-up and shutdown.
#pragma once
#include <string>

namespace sparrel {

int OnStart();
int OnExit();
// The folder holding the plug-in library itself (ends in the separator).
std::string LibraryFolder();
// Makes LibraryFolder answer `folder` (empty: the real one again), for
// programs and tests that link the plug-in's code directly.
void OverrideLibraryFolder(const std::string& folder);
// Where the plug-in keeps its files: the host's PlugIns folder, or the
// library's folder while that has no settings file.
std::string ResolvePluginFolder(const std::string& hostDataFolder, const std::string& registryDataDir,
                                const std::string& libraryFolder);

}  // namespace sparrel
