// The Internet connection state and the request to dial a connection.
#pragma once

namespace platform {

class Network {
 public:
  virtual ~Network() = default;
  virtual bool Connected() = 0;
  virtual bool Dial() = 0;
};

// Connected when a non-loopback interface is up; KESTRIX_OFFLINE=1 says no,
// KESTRIX_OFFLINE=0 says yes.
class SystemNetwork final : public Network {
 public:
  bool Connected() override;
  bool Dial() override { return Connected(); }
};

}  // namespace platform
