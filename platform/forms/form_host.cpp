/*
 * Keeps the installed host, and answers a static headless host while none is set.
 */
#include "platform/forms/form_host.hpp"

namespace platform::forms {
namespace {
HeadlessFormHost headless;
FormHost* current = nullptr;
}  // namespace

FormHost& formHost() { return current ? *current : headless; }
void SetFormHost(FormHost* host) { current = host; }

}  // namespace platform::forms
