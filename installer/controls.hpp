// A control of a dialog as the models keep it: its id, caption and state.
#pragma once
#include <string>
#include <utility>

namespace nestwing {

struct Control {
  explicit Control(int controlId = 0, std::string text = {}, bool isEnabled = true)
      : id(controlId), caption(std::move(text)), enabled(isEnabled) {}
  int id;
  std::string caption;  // with its '&' accelerator mark
  bool enabled;
  bool checked = false;
};

// The accelerator letter of a caption ("&Run K2" and "K2を起動する(&R)" give
// 'r'), 0 when it has none.
char AcceleratorOf(const std::string& caption);
// The caption without its '&' marks ("&&" stays one '&').
std::string PlainCaption(const std::string& caption);

}  // namespace nestwing
