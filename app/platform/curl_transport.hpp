#pragma once
// The release request through libcurl: HTTPS only, for the request and for
// every redirect it follows, with the certificate and the host name checked
// and one time limit for the whole exchange.

#include <chrono>
#include <cstddef>
#include <string>

#include "app/platform/release_transport.hpp"

namespace app::release_transport {

struct CurlOptions {
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  std::size_t max_reply_bytes = kMaxReplyBytes;
  // PEM certificates trusted instead of the system's store; empty: the
  // system's store.
  std::string trusted_pem;
};

class CurlTransport final : public ReleaseTransport {
 public:
  explicit CurlTransport(CurlOptions options = {});
  core_types::Result<Reply> post(const Request& request, Cancellation& cancellation) override;

 private:
  CurlOptions options_;
};

}  // namespace app::release_transport
