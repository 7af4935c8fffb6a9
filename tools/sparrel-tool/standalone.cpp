/*
 * Runs the classifier against kestrix-sim's host double instead of a mail client. The constructor
 * binds the host functions into Api() and takes the double's temp folder. The destructor clears
 * that binding.
 */
#include "tools/sparrel-tool/standalone.hpp"

#include "kestrix-sim/mail_import.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel::offline {

Standalone::Standalone(const std::string& scratchFolder) : host_(scratchFolder) {
  // Routes every KXA_ call through the simulator's dispatcher.
  Api().Bind(kestrix::HostFunction);
  State().hostTempFolder = host_.host().TempFolder();
  State().settings.logging = "False";
  Classifier().stopWords.LoadFromText(msg::kSTO);
}

// Resets the whole binding, so any Api() call after destruction finds no host.
Standalone::~Standalone() { Api() = TKestrixAPI{}; }

std::optional<std::vector<std::string>> Standalone::Import(const std::string& path, std::vector<std::string>* notMail) {
  std::vector<kestrix::ImportedMessage> messages;
  std::string error;
  // The read error text is dropped, and the caller only sees nullopt.
  if (!kestrix::ReadMessages(path, messages, error)) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& m : messages) {
    // Without `notMail`, every message is stored whether or not it starts with a header line.
    if (notMail && !kestrix::StartsWithHeaderField(m.text))
      notMail->push_back(m.origin);
    else
      ids.push_back(host_.AddMail(m.text));
  }
  return ids;
}

std::string Standalone::CurrentSource(const std::string& mailId) {
  host_.SetCurrentMail(mailId);
  // Returns an empty source when the host gives none.
  return Api().Source(Api().CurrentMail()).value_or("");
}

}  // namespace sparrel::offline
