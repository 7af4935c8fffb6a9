// A small in-memory mail client for the classifier's tests: mails by ID with
// a current mail, a selection and header fields, status texts, and the
// offline converters; bound into sparrel::Api(). One instance at a time.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/network.hpp"  // recording_ui.hpp uses Network without including it
#include "platform/fake/recording_ui.hpp"
#include "plugin/app/plugin_context.hpp"
#include "test_folder.hpp"

namespace sparrel::testing {

struct FakeMail {
  std::string source;
  std::map<std::string, std::string> fields;  // set through KXA_SetSpecifiedHeader
  bool noHeader = false;                      // KXA_GetHeader gives none
};

class FakeHost {
 public:
  FakeHost();  // binds Api(), installs RecordingUi and a FixedClock; fresh process objects
  ~FakeHost();

  void AddMail(const std::string& id, const std::string& source);
  void Select(std::vector<std::string> ids) { selection = std::move(ids); }

  PluginContext context;
  std::map<std::string, FakeMail> mails;
  std::vector<std::string> selection;
  std::string current;
  std::vector<std::string> statusTexts;
  platform::RecordingUi ui;
  platform::FixedClock clock{platform::DateTime{2024, 3, 15, 10, 20, 30}};
  TestFolder plugin, temp;

  std::string Field(const std::string& id, const std::string& name) const;
  static FakeHost* instance;
};

}  // namespace sparrel::testing
