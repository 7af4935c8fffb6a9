// The Internet connection state and the request to dial a connection.
#pragma once

namespace platform {

class Network {
 public:
  virtual ~Network() = default;
  virtual bool Connected() = 0;
  virtual bool Dial() = 0;
};

// The one offline switch: KESTRIX_OFFLINE=1 in the environment (the
// substitute mail client's --offline sets the same state for its plug-ins).
bool OfflineRequested();

// Connected when a non-loopback interface is up, unless offline is requested;
// KESTRIX_OFFLINE=0 says connected whatever the interfaces say (runs against a
// server on the loopback interface).
class SystemNetwork final : public Network {
 public:
  bool Connected() override;
  bool Dial() override { return Connected(); }
};

// No connection, and dialling makes none.
class OfflineNetwork final : public Network {
 public:
  bool Connected() override { return false; }
  bool Dial() override { return false; }
};

}  // namespace platform
