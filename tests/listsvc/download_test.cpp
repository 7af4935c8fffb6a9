// DownloadBlockList against a real sparrel-list-server and against hostile
// servers: the tables and files it leaves behind, and what it says.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/recording_ui.hpp"
#include "platform/services.hpp"
#include "plugin/core/value_forms.hpp"
#include "plugin/listsvc/block_list_download.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/text_in_order.hpp"
#include "tests/support/test_server.hpp"
#include "tests/filter/test_support.hpp"
#include "tools/sparrel-list-server/list_files.hpp"
#include "tools/sparrel-list-server/list_service.hpp"

namespace sparrel {
namespace {

using Addresses = std::vector<std::uint32_t>;

Addresses Sorted(Addresses a) {
  std::sort(a.begin(), a.end());
  return a;
}

Addresses Parse(const std::string& list) { return listserver::ParseAddressList(list).addresses; }

using test::InOrder;

// Each test gets a fresh plug-in folder, a lock whose random name keeps parallel runs apart, and a
// store over them with a 1 MiB list limit whose count callback lands in shownCount_; the recording
// UI takes message boxes and is removed again in the destructor.
class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest()
      : lock_("SparrelTest" + std::to_string(std::random_device{}())),
        store_{folder_.Dir(), lock_, base_, [this](std::size_t n) { shownCount_ = n; }, ListScrambleKey(), 1 << 20},
        http_(platform::NewHttpClient()) {
    platform::SetUi(&ui_);
  }
  ~DownloadTest() override { platform::SetUi(nullptr); }

  int Download() {
    // The service reads and writes the shared State() settings and flags, which the tests set up
    // and inspect between calls; the two hooks record the last-download text and how often the
    // download page was opened.
    BlockListService service{State().settings, State().flags, http_, store_, service_, random_, 0, {}, {}, {}, {}};
    service.showLastDownload = [this](const std::string& text) { lastDownload_ = text; };
    service.openDownloadPage = [this] { ++downloadPageOpened_; };
    // The code returned is 0 on success and in several failures below, 5 when the service is
    // unusable, and 2 when a first start's data file is refused.
    return DownloadBlockList(service);
  }
  Addresses Master() const { return Sorted(lock_.Entries()); }
  // The log is written in CP932, so it is converted to be matched against UTF-8 literals.
  std::string Log() const { return platform::Cp932ToUtf8(folder_.Log()); }

  // store_ takes folder_, lock_ and base_, so they must stay declared before it: members are built
  // in declaration order.
  filter_test::TempPluginFolder folder_;
  platform::RecordingUi ui_;
  BlockListLock lock_;
  Addresses base_;
  BlockListStore store_;
  PluginHttpClient http_;
  ServiceSettings service_;
  std::mt19937 random_{1};
  std::size_t shownCount_ = 0;
  std::string lastDownload_;
  int downloadPageOpened_ = 0;
};

const std::string kList = "192.0.2.1\n198.51.100.7\n203.0.113.9\n";

TEST_F(DownloadTest, FirstStartReadsTheDirectoryFetchesBothFilesAndBuilds) {
  test::ListServerProcess server(kList);
  service_.versionPageUrl = server.VersionPageUrl();
  // Nothing is stored yet, so this is a first start: the version page, then the diff and the data
  // file, then the list is built and merged.
  ASSERT_EQ(Download(), 0);
  EXPECT_FALSE(State().flags.serviceUnavailable);
  EXPECT_EQ(Master(), Sorted(Parse(kList)));
  EXPECT_EQ(shownCount_, 3u);
  const auto epoch = DiffEpochOf(folder_.Read("Sparrel.dif"), ListScrambleKey());
  ASSERT_TRUE(epoch.has_value());
  // The stored DiffTime is the epoch read back from the diff saved on disk.
  EXPECT_EQ(State().settings.diffTime, *epoch);
  EXPECT_TRUE(lastDownload_.rfind(platform::Utf8ToCp932("最終IPBL取得時刻:"), 0) == 0);
  const auto& d = State().settings.directory;
  EXPECT_EQ(d.spip, server.HostAndPort());
  EXPECT_EQ(d.spip1, server.BaseUrl() + "/kxlist/Sparrel.dat");
  EXPECT_EQ(d.spamRegistUrl, server.BaseUrl() + "/regist.cgi?IP=");
  const auto ini = platform::Profile::Load(folder_.File("Sparrel.ini"));
  // SPIP2 and VerCheck are kept encoded in the ini, so they are compared after DecodeSb64 with the
  // build's shift.
  EXPECT_EQ(DecodeSb64(ini.Get("Set", "SPIP2", ""), SPARREL_DIRECTORY_SHIFT), d.spip2);
  EXPECT_NE(DecodeSb64(ini.Get("Set", "VerCheck", ""), SPARREL_DIRECTORY_SHIFT).find("SpamCheckHost="), std::string::npos);
  EXPECT_FALSE(ini.Get("Set", "SerialVerLimit", "").empty());
  EXPECT_EQ(DataFileEpoch(folder_.Dir()), epoch);  // the data file's stamp
  // The order matters: the diff is fetched first, yet the data file is saved before the diff.
  EXPECT_TRUE(InOrder(Log(), {" [ListGet]ListGet Start", " [ListGet]ProxySet Start", " [ListGet]Get",
                              " [ListGet]FirstGet:True", " [ListGet]VersionCheck:False", " [ListGet]Set Host",
                              " [ListGet]hdpar URL Select ", " [ListGet]System Ver.K2 Plug-in AntiSpam V11 OK",
                              " [HTTPReq]Get and File", " [ListGet]Diff Get OK", " [DiffEpoch]Epoch to ",
                              " [ListGet]Data Get Start", " [HTTPReq]SaveToFile " + folder_.File("Sparrel.dat"),
                              " [HTTPReq]SaveToFile " + folder_.File("Sparrel.dif"),
                              " [ListGet]Get All OK", " [ListGet]ListCreate Start",
                              " [ListCreate]List OK is 3", " [ListGet]Create OK", " [ListGet]ListMerge Start",
                              " [ListDiff]New List is 3", " [ListGet]Merge OK"}));
  EXPECT_TRUE(ui_.boxes.empty());
}

// The files a kill -9 can leave between the download's saves (stamp, data
// file, diff), built as a start without the server builds them: never a diff
// merged into a data file of another epoch.
TEST_F(DownloadTest, AKillBetweenTheListFilesNeverMergesADiffIntoAnotherDataFile) {
  const auto& key = ListScrambleKey();
  const Addresses oldBase = Parse(kList), newBase = Parse(kList + "10.0.0.2\n");
  const std::string oldData = listserver::BuildDataFile(oldBase, key), newData = listserver::BuildDataFile(newBase, key);
  const std::string oldDiff = listserver::BuildDiffFile(1, oldBase, Parse("192.0.2.1\n203.0.113.9\n"), key);
  const std::string newDiff = listserver::BuildDiffFile(2, newBase, Parse(kList + "10.0.0.2\n10.0.0.3\n"), key);
  struct Case {
    const char* moment;
    std::uint32_t stampEpoch;
    const std::string *stampedData, *data, *diff;
    std::string expected;
  };
  // The stamp records an epoch together with the data it was made for. A diff whose epoch is not
  // the stamped data's is skipped (first and third cases); in the second case the stamped data is
  // not on disk, and the old diff still merges into the old data file.
  for (const Case& c : {
           // An older download saved the diff before the data file.
           Case{"new diff beside the old data", 1, &oldData, &oldData, &newDiff, kList},
           Case{"stamped, data file not yet saved", 2, &newData, &oldData, &oldDiff, "192.0.2.1\n203.0.113.9\n"},
           Case{"data file saved, diff not yet", 2, &newData, &newData, &oldDiff, kList + "10.0.0.2\n"},
           Case{"both saved", 2, &newData, &newData, &newDiff, kList + "10.0.0.2\n10.0.0.3\n"}}) {
    SCOPED_TRACE(c.moment);
    ASSERT_TRUE(WriteDataStamp(folder_.Dir(), c.stampEpoch, *c.stampedData));
    folder_.Write("Sparrel.dat", *c.data);
    folder_.Write("Sparrel.dif", *c.diff);
    // Both steps return 0 even when the diff is skipped.
    ASSERT_EQ(BuildBaseList(store_), 0);
    ASSERT_EQ(MergeDiff(store_), 0);
    EXPECT_EQ(Master(), Sorted(Parse(c.expected)));
  }
  EXPECT_NE(Log().find(" [ListDiff]Diff Epoch 2 is not Data Epoch 1 Skip..."), std::string::npos);
}

TEST_F(DownloadTest, RefreshFetchesTheDiffAndTheDataOnlyForANewEpoch) {
  test::ListServerProcess server(kList);
  service_.versionPageUrl = server.VersionPageUrl();
  ASSERT_EQ(Download(), 0);
  // From here on a build exists, so Download runs as a refresh.
  State().flags.listBuildDone = true;
  const std::string data = folder_.Read("Sparrel.dat");
  const long long epoch = State().settings.diffTime;

  // Additions, a removal and a doubled address go out in the diff.
  const std::string changed = "192.0.2.1\n203.0.113.9\n10.1.2.3\n10.1.2.3\n";
  server.WriteList(changed);
  // A rebuild without full changes only the diff, so the data file stays as it was, DiffTime keeps
  // its epoch and no Modified! is logged; a full rebuild brings a new epoch, and with it a new
  // data file and Modified!.
  server.Get("/admin/rebuild");
  ASSERT_EQ(Download(), 0);
  EXPECT_EQ(Master(), Sorted(Parse(changed)));
  EXPECT_EQ(folder_.Read("Sparrel.dat"), data);
  EXPECT_EQ(State().settings.diffTime, epoch);
  EXPECT_EQ(Log().find(" [ListGet]Modified!"), std::string::npos);

  server.Get("/admin/rebuild?full=1");
  ASSERT_EQ(Download(), 0);
  EXPECT_EQ(Master(), Sorted(Parse(changed)));
  EXPECT_GT(State().settings.diffTime, epoch);
  EXPECT_NE(Log().find(" [ListGet]Modified!"), std::string::npos);
}

TEST_F(DownloadTest, AnUnusableServiceStopsEveryFurtherDownload) {
  struct Case {
    const char* reply;
    const char* log;
    const char* text;
  };
  for (const Case& c : {Case{"bye", " [ListGet]Service Down...", "Sparrelサービス終了のお知らせ"},
                        Case{"stop", " [ListGet]Service Maintenance...", "Sparrelサーバメンテナンス"},
                        Case{"unsupported", " [ListGet]System UPDATE!", "システムが変更されました。\r\nご使用のVer.2.068 "}}) {
    SCOPED_TRACE(c.reply);
    test::ListServerProcess server(kList, {"--reply", c.reply});
    service_.versionPageUrl = server.VersionPageUrl();
    // The flags are reset so that each case starts with a service not yet marked unusable.
    State().flags = ProcessFlags{};
    ui_.boxes.clear();
    // The first download reports 5, shows one box, saves no diff and marks the service unusable;
    // the second returns 0 and logs only that the version is unknown.
    EXPECT_EQ(Download(), 5);
    EXPECT_TRUE(State().flags.serviceUnavailable);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(platform::Cp932ToUtf8(ui_.boxes[0].text).find(c.text), 0u);
    EXPECT_NE(Log().find(c.log), std::string::npos);
    EXPECT_FALSE(platform::FileExists(folder_.File("Sparrel.dif")));
    EXPECT_EQ(Download(), 0);
    EXPECT_NE(Log().find(" [ListGet]Ver Unknown"), std::string::npos);
  }
  // Counted over all three cases; only the unsupported reply asks about the download page.
  EXPECT_EQ(downloadPageOpened_, 1);  // the unsupported version's question was answered Yes
}

TEST_F(DownloadTest, AnUnreachableVersionPageMakesTheServiceUnusable) {
  // A version page that cannot be reached counts as a failed version check: code 5 and a box with
  // the check-failure caption.
  service_.versionPageUrl = test::ClosedPortUrl() + "version.html";
  EXPECT_EQ(Download(), 5);
  EXPECT_TRUE(State().flags.serviceUnavailable);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(ui_.boxes[0].caption), "SparrelシステムVerチェックの失敗");
  EXPECT_NE(Log().find(" [ListGet]System Ver Unknown is NG"), std::string::npos);
}

// A list server whose replies are broken in one way each.
class HostileServerTest : public DownloadTest {
 protected:
  void SetUp() override {
    auto& s = hostile_.server;
    // Serves versionPage_ when a test sets one; otherwise it serves a directory that names this
    // server for every server number 0 to 9, so whichever number is used leads back here.
    s.Get("/version.html", [this](const httplib::Request&, httplib::Response& res) {
      if (!versionPage_.empty()) return res.set_content(versionPage_, "text/html");
      std::string directory = "K2 Plug-in AntiSpam V11\r\nTeamMessage=\r\n";
      for (int n = 0; n < 10; ++n) {
        const std::string digit = std::to_string(n);
        directory += listserver::DirectoryLine("SpamBLHost" + digit, "127.0.0.1:" + std::to_string(hostile_.Port()));
        directory += listserver::DirectoryLine("GetList1URL" + digit, hostile_.Url("/kxlist/Sparrel.dat"));
        directory += listserver::DirectoryLine("GetList2URL" + digit, hostile_.Url("/kxlist/Sparrel.dif"));
      }
      res.set_content(listserver::VersionPageOf(directory, SPARREL_DIRECTORY_SHIFT), "text/html");
    });
    s.Get("/kxlist/Sparrel.dif", [this](const httplib::Request&, httplib::Response& res) {
      if (hugeDiff_) {
        // 10^8 words announced; the client refuses it from its length.
        res.set_content_provider(400000000, "application/octet-stream",
                                 [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                   // Each call writes at most 64 KiB of 0x01 bytes, as much of the
                                   // announced length as is asked for.
                                   const std::string chunk(std::min<std::size_t>(length, 1 << 16), '\x01');
                                   return sink.write(chunk.data(), chunk.size());
                                 });
        return;
      }
      // A normal diff with epoch diffEpoch_, going from an empty base to one address.
      res.set_content(listserver::BuildDiffFile(diffEpoch_, {}, {0x0A000001}, ListScrambleKey()), "application/octet-stream");
    });
    s.Get("/kxlist/Sparrel.dat", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(data_, "application/octet-stream");
    });
    hostile_.Start();
    service_.versionPageUrl = hostile_.Url("/version.html");

    // What the plug-in had before: files and tables of an older list.
    oldData_ = listserver::BuildDataFile(Parse(kList), ListScrambleKey());
    oldDiff_ = listserver::BuildDiffFile(1, Parse(kList), Parse(kList), ListScrambleKey());
    folder_.Write("Sparrel.dat", oldData_);
    folder_.Write("Sparrel.dif", oldDiff_);
    State().settings.diffTime = 1;
    lock_.Replace(Parse(kList));
  }

  // Checks that everything SetUp left is untouched: both files, the lock's kList entries and
  // DiffTime 1.
  void ExpectOldListAndFiles() {
    EXPECT_EQ(folder_.Read("Sparrel.dat"), oldData_);
    EXPECT_EQ(folder_.Read("Sparrel.dif"), oldDiff_);
    EXPECT_EQ(Master(), Sorted(Parse(kList)));
    EXPECT_EQ(State().settings.diffTime, 1);
  }

  test::TestServer hostile_;
  std::string versionPage_, data_, oldData_, oldDiff_;
  bool hugeDiff_ = false;
  std::uint32_t diffEpoch_ = 1000;
};

TEST_F(HostileServerTest, ABrokenDataFileIsRefusedAndTheOldListStays) {
  // Three kinds of bad data file: zeros that decompress to 4096 bytes past the store's limit, a
  // valid file cut in half, and random bytes.
  const std::string zeros(store_.maxListBytes + 4096, '\0');
  std::string bomb = listserver::Bzip2(zeros);
  listserver::Scramble(bomb, ListScrambleKey());
  std::string truncated = listserver::BuildDataFile(Parse(kList + "10.0.0.1\n10.0.0.2\n"), ListScrambleKey());
  truncated.resize(truncated.size() / 2);
  std::mt19937 random(5);
  std::string noise(3000, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  for (const std::string& data : {bomb, truncated, noise}) {
    data_ = data;
    // Clearing the directory makes each pass a first start again, where a refused data file gives
    // code 2.
    State().settings.directory = DirectoryCache{};  // each time a first start
    EXPECT_EQ(Download(), 2);
    ExpectOldListAndFiles();
  }
  EXPECT_TRUE(InOrder(Log(), {" [ListGet]Data Get Start", " [HTTPReq]Refused ", " [ListGet]Data Get NG Try it!",
                              " [ListGet]Data Get NG Unknown Truble!"}));
  EXPECT_NE(Log().find("decompresses to more than"), std::string::npos);

  // The same on a refresh: the download counts as failed, nothing is rebuilt.
  State().flags.listBuildDone = true;
  data_ = noise;
  EXPECT_EQ(Download(), 0);
  EXPECT_NE(Log().find(" [ListGet]Dat Get NG!"), std::string::npos);
  ExpectOldListAndFiles();
}

TEST_F(HostileServerTest, AnEndlessDiffIsRefusedAndTheListIsBuiltFromTheOldFiles) {
  hugeDiff_ = true;
  EXPECT_EQ(Download(), 0);
  EXPECT_NE(Log().find(" [ListGet]Diff Get NG! Unknown Truble!"), std::string::npos);
  ExpectOldListAndFiles();
}

// "DiffTime" is a 32-bit setting: an epoch it cannot hold would stop the
// next start with a conversion error.
TEST_F(HostileServerTest, ADiffEpochBeyondTheSettingsRangeIsRefused) {
  // 0x80000000 is 2147483648, one past the largest signed 32-bit value, and it is refused before
  // the data file is even requested.
  diffEpoch_ = 0x80000000u;
  EXPECT_EQ(Download(), 0);
  EXPECT_NE(Log().find("diff epoch larger than 2147483647"), std::string::npos) << Log();
  EXPECT_EQ(Log().find(" [ListGet]Data Get Start"), std::string::npos);
  ExpectOldListAndFiles();
}

TEST_F(HostileServerTest, AnOversizedVersionPageIsAFailedVersionCheck) {
  // A 50 MiB page is refused as too large, and the log reports that as a failed version check with
  // code 5.
  versionPage_ = std::string(50 << 20, 'A');
  EXPECT_EQ(Download(), 5);
  EXPECT_NE(Log().find(" [ListGet]System Ver Unknown is NGReply too large"), std::string::npos);
  ExpectOldListAndFiles();
}

TEST_F(HostileServerTest, ASilentServerEndsTheRefreshWithinItsTimeOut) {
  test::SilentPort silent;
  auto& s = State().settings;
  // With listBuildDone set and the directory preset, the refresh asks the silent port for its
  // files; an httpTimeOut of 200 bounds the wait, and the failed diff leaves everything as it was.
  s.httpTimeOut = 200;
  s.directory.spip = "127.0.0.1";
  s.directory.spip1 = silent.Url("/kxlist/Sparrel.dat");
  s.directory.spip2 = silent.Url("/kxlist/Sparrel.dif");
  State().flags.listBuildDone = true;
  EXPECT_EQ(Download(), 0);
  EXPECT_NE(Log().find(" [ListGet]Diff Get NG! Unknown Truble!"), std::string::npos);
  ExpectOldListAndFiles();
}

}  // namespace
}  // namespace sparrel
