// The pure parts: reading descriptions, file names, path rules, the
// installer's decisions, texts.
#include <gtest/gtest.h>

#include "installer/controls.hpp"
#include "installer/host_client.hpp"
#include "installer/install_plan.hpp"
#include "installer/package.hpp"
#include "installer/path_rules.hpp"
#include "installer/texts.hpp"
#include "platform/files.hpp"
#include "platform/system_text.hpp"
#include "platform/text_codec.hpp"

namespace nestwing {
namespace {

// The plug-in library's file name as the build makes it (the package's main
// file is the one with the system's library extension).
const std::string kLibrary = SPARREL_LIBRARY_NAME;

// A relative path with the separator this system spells paths with.
std::string Native(std::string path) {
  // Swaps each '/' for the platform separator, so an expected path written as "sub/x.dat" becomes
  // "sub\x.dat" where the separator is a backslash and stays as it is elsewhere.
  for (char& c : path)
    if (c == '/') c = platform::kSeparator;
  return path;
}

// A Japanese text as a program of this system shows it (its narrow text).
std::string Shown(const std::string& utf8) { return platform::SystemTextFromCp932(platform::Utf8ToCp932(utf8)); }

// Parses the text as a profile first and then reads it for one language, English ("ENU") unless a
// test names another.
PackageDescription Read(const std::string& text, const std::string& language = "ENU") {
  return ReadDescription(platform::Profile::Parse(text), language);
}

TEST(PackageDescription, LanguageReadmeWinsAndIsAlwaysInstalled) {
  const std::string inf =
      "[General]\nName=Sparrel\nreadmeJPN=Sparrel.txt\nReadme=Sparrel_en.txt\n"
      "[Files]\na=" + kLibrary + "\nb=SPARREL.TXT\n[Delete]\nx=Sparrel.ini\n[DelFiles]\n0=ignored\n";
  const auto ja = Read(inf, "JPN");
  EXPECT_EQ(ja.readme, "Sparrel.txt");
  // "SPARREL.TXT" already matches the Japanese readme without regard to case, so nothing is
  // appended and the list keeps the package's own order.
  EXPECT_EQ(ja.files, (std::vector<std::string>{kLibrary, "SPARREL.TXT"}));  // listed already, any case
  // The English readme is not among [Files], so it is appended after them, giving three entries.
  const auto en = Read(inf, "ENU");
  EXPECT_EQ(en.readme, "Sparrel_en.txt");
  EXPECT_EQ(en.files, (std::vector<std::string>{kLibrary, "SPARREL.TXT", "Sparrel_en.txt"}));
  EXPECT_EQ(en.deletes, std::vector<std::string>{"Sparrel.ini"});
  // A [DelFiles] section in the description is read as it stands, apart from [Delete].
  EXPECT_EQ(en.delFiles, std::vector<std::string>{"ignored"});
  EXPECT_EQ(MainFileOf(en.files), kLibrary);
  // An empty language key falls back to "Readme".
  EXPECT_EQ(Read("[General]\nreadmeJPN=\nReadme=r.txt\n", "JPN").readme, "r.txt");
}

// A 600-character name and 3000 keys overrun the profile buffers: the name is cut to
// kMaxNameLength and the key list stops early.
TEST(PackageDescription, CutsWhatTheProfileBuffersCannotHold) {
  std::string inf = "[General]\nName=" + std::string(600, 'n') + "\n[Files]\n";
  for (int i = 0; i < 3000; ++i) inf += "key" + std::to_string(i) + "=f" + std::to_string(i) + "\n";
  const auto d = Read(inf);
  EXPECT_EQ(d.name.size(), kMaxNameLength);
  ASSERT_FALSE(d.files.empty());
  EXPECT_LT(d.files.size(), 3000u);  // the key list stops at its 16384 bytes
  // The last file read still matches its index, so the cut keeps an unbroken prefix in order and
  // drops only the tail.
  EXPECT_EQ(d.files.back(), "f" + std::to_string(d.files.size() - 1));
}

TEST(PackageFileNames, ArgumentAndRecordNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sparrel", "Sparrel.inf"},        {"  Sparrel.inf", "Sparrel.inf"}, {"my plugin", "my plugin.inf"},
      {"sub.d/Pkg", "sub.d/Pkg.inf"},    {"Pkg.INF", "Pkg.INF"},           {"   ", ""},
  };
  // ".inf" is added unless the name already ends in it in any case ("Pkg.INF"). A dot in a folder
  // ("sub.d/Pkg") is not an extension, leading spaces are trimmed, and blank input gives an empty
  // name.
  for (const auto& [argument, name] : cases) EXPECT_EQ(PackageFileName(argument), name) << argument;
  EXPECT_EQ(RecordFileName("Sparrel.inf"), "Sparrel.pul");
  // The folder part is dropped even when it is written with a backslash, and ".inf" becomes
  // ".pul".
  EXPECT_EQ(RecordFileName("sub\\Pkg.inf"), "Pkg.pul");
}

TEST(HostFolders, FolderOfTheUninstallCommand) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"/opt/k2/kestrix-sim\" --help", "/opt/k2/"},
      {"\"C:\\Program Files\\K2\\uninst.exe\" /S", "C:\\Program Files\\K2\\"},
      {"/opt/k2/kestrix-sim", "/opt/k2/"},
      {"kestrix-sim", ""},
      {"", ""},
  };
  // A quoted command yields the folder of its quoted path, with the trailing separator, for either
  // separator style. A bare program name or an empty command gives an empty folder.
  for (const auto& [command, folder] : cases) EXPECT_EQ(FolderOfCommand(command), folder) << command;
}

TEST(PathRules, EntriesStayInsideTheirFolder) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"x.dat", "x.dat"},           {"sub\\x.dat", "sub/x.dat"}, {"./sub//x.dat", "sub/x.dat"},
      {"../x.dat", std::nullopt},   {"sub\\..\\..\\x", std::nullopt}, {"/etc/passwd", std::nullopt},
      {"\\x.dat", std::nullopt},    {"C:\\x.dat", std::nullopt}, {"C:x.dat", std::nullopt},
      {"x.dat:stream", std::nullopt}, {"", std::nullopt},         {"./", std::nullopt},
  };
  // Entries are normalised (backslashes, "." and doubled separators dropped). Any that climb above
  // the folder, are absolute or drive-qualified, hold a colon, or end up empty are refused.
  for (const auto& [entry, relative] : cases)
    EXPECT_EQ(RelativeEntry(entry), relative ? std::optional<std::string>(Native(*relative)) : std::nullopt) << entry;
}

TEST(PathRules, RecordPathsMustLieBelowThePluginFolder) {
  const std::string folder = "/k2/PlugIns/";
  EXPECT_TRUE(PathBelow("/k2/PlugIns/x.so", folder));
  // The folder must be matched together with its trailing separator, so the folder itself and
  // "PlugInsX" fail; a ".." part fails even after a matching prefix.
  EXPECT_TRUE(PathBelow("/K2/plugins/sub/x.dat", folder));  // the mail client's file system ignores case
  EXPECT_FALSE(PathBelow("/k2/PlugIns", folder));
  EXPECT_FALSE(PathBelow("/k2/PlugIns/../Sparrel.pul", folder));
  EXPECT_FALSE(PathBelow("/k2/PlugInsX/x.so", folder));
  EXPECT_FALSE(PathBelow("/home/other/x.so", folder));
  EXPECT_FALSE(PathBelow("PlugIns/x.so", folder));
  // Of the record's paths, the one outside the folder ("/k2/b") is returned.
  EXPECT_EQ(RefusedRecordPath({"/k2/PlugIns/a", "/k2/b"}, folder), "/k2/b");
}

TEST(InstallPlan, DetectionAndPreselection) {
  // The program folder wins when the main file is under both roots.
  EXPECT_EQ(DetectState({true, true, true, true, true}), InstallState::InProgramFolder);
  EXPECT_EQ(DetectState({true, true, true, true, false}), InstallState::InDataFolder);
  EXPECT_EQ(DetectState({true, true, false, true, true}), InstallState::New);   // no main file
  EXPECT_EQ(DetectState({true, false, true, true, true}), InstallState::New);   // a root unknown
  struct Case {
    bool programFound, dataKnown;
    InstallState state;
    Choice choice;
    bool program, data, browse;
  };
  // Without the mail client's program only browsing is enabled and extraction is chosen. An
  // existing installation enables only its own root; a new one prefers the program folder and
  // enables the data folder only when that root is known.
  const Case cases[] = {
      {false, true, InstallState::New, Choice::ExtractOnly, false, false, true},
      {true, true, InstallState::InDataFolder, Choice::DataFolder, false, true, false},
      {true, true, InstallState::InProgramFolder, Choice::ProgramFolder, true, false, false},
      {true, true, InstallState::New, Choice::ProgramFolder, true, true, false},
      {true, false, InstallState::New, Choice::ProgramFolder, true, false, false},
  };
  for (const auto& c : cases) {
    const auto p = Preselect(c.programFound, c.dataKnown, c.state);
    EXPECT_EQ(p.choice, c.choice);
    EXPECT_EQ(p.programEnabled, c.program);
    EXPECT_EQ(p.dataEnabled, c.data);
    EXPECT_EQ(p.browseEnabled, c.browse);
  }
}

TEST(InstallPlan, CopiesWithBareNameFallbackAndRecordOrder) {
  PackageDescription p;
  p.files = {"lib.so", "sub\\x.dat"};
  p.deletes = {"lib.ini"};
  // Deletes give no copy step, so two files make two steps.
  const auto steps = PlanCopies(p, "/pkg/", "/k2/PlugIns/");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].source, "/pkg/" + Native("sub/x.dat"));
  // The fallback is the bare name at the package's top level, used when the file is not in its
  // subfolder.
  EXPECT_EQ(steps[1].fallback, "/pkg/x.dat");
  EXPECT_EQ(steps[1].destination, "/k2/PlugIns/" + Native("sub/x.dat"));
  // Copy destinations come first, in package order, then deletes under the same folder.
  EXPECT_EQ(RecordPaths(steps, p, "/k2/PlugIns/"),
            (std::vector<std::string>{"/k2/PlugIns/lib.so", "/k2/PlugIns/" + Native("sub/x.dat"), "/k2/PlugIns/lib.ini"}));
}

TEST(Texts, BothLanguagesAndFormatting) {
  EXPECT_EQ(Format(Text::InstallStarted, Language::English, {"Sparrel"}), "The installation of Sparrel is started.");
  EXPECT_EQ(Format(Text::UpdateStarted, Language::Japanese, {"Sparrel"}), Shown("Sparrel のアップデートを開始します。"));
  EXPECT_EQ(Format(Text::FileNotFound, Language::Japanese, {"x.inf"}), Shown("ファイル x.infが見つかりません"));
  // An argument holding "%s" is not formatted again.
  EXPECT_EQ(Format(Text::InstallStarted, Language::English, {"%s"}), "The installation of %s is started.");
  EXPECT_EQ(LanguageOf("JPN"), Language::Japanese);
  EXPECT_EQ(LanguageOf("ENG"), Language::English);
  EXPECT_EQ(AcceleratorOf(TextOf(Text::MakeShortcut, Language::Japanese)), 'c');
  // "&&" stands for a literal ampersand, so the accelerator comes from "&Quit" and is given in
  // lower case.
  EXPECT_EQ(AcceleratorOf("Save && &Quit"), 'q');
  EXPECT_EQ(PlainCaption("&Run K2"), "Run K2");
}

}  // namespace
}  // namespace nestwing
