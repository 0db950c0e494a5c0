#pragma once
// The release service's one question, "is there a newer version?": the
// request body, the reply, the failures of a check and the blocking call
// that asks it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/platform/release_transport.hpp"

namespace app::updates::api {

inline constexpr std::string_view kProductId = "quarn-cnc";
// The one reply message that titles the manual-check dialog "Up to date".
inline constexpr std::string_view kUpToDateMessage = "You are on the latest version.";

// The request body, written compact with the keys in this order.
struct ReleaseCheckRequest {
  std::string app_version;
  std::string platform;
};

struct ReleaseCheckResponse {
  std::optional<std::string> product;
  std::optional<std::string> platform;
  std::optional<std::string> current_version;
  std::optional<std::string> latest_version;
  bool update_available = false;
  std::optional<std::string> download_url;
  std::string message;

  bool operator==(const ReleaseCheckResponse&) const = default;
};

struct UpdateError {
  enum class Kind : std::uint8_t {
    Network,          // `detail`: the client's description (never shown)
    InvalidResponse,  // `detail`: why the reply body was not read
    Server,           // `detail`: the server's message; `status` its HTTP status
  };
  Kind kind = Kind::Network;
  std::string detail;
  std::uint16_t status = 0;

  // The text shown to the user for this failure.
  std::string user_message() const;
  bool operator==(const UpdateError&) const = default;
};

using CheckOutcome = std::variant<ReleaseCheckResponse, UpdateError>;

// Where the question goes: the service's https origin without a trailing
// slash (empty: no service, every check fails without a request), and the
// platform named in the request.
struct ReleaseService {
  std::string base_address;
  std::string platform;
};

// The version text without the white space around it and every "v" before
// it: " v1.8.2 " and "vv1.8.2" give "1.8.2".
std::string trimmed_version(std::string_view version_text);

std::string request_body(const ReleaseCheckRequest& request);

// The POST the check sends for the version text.
release_transport::Request release_request(std::string_view version_text, const ReleaseService& service);

// What a reply means: a 2xx body read as a ReleaseCheckResponse, anything
// else a Server failure with the body's "message" text (or the whole body).
CheckOutcome read_reply(const release_transport::Reply& reply);

// Asks the release service; blocking. Runs on the checker thread.
CheckOutcome check_for_update(std::string_view version_text, const ReleaseService& service,
                              release_transport::ReleaseTransport& transport,
                              release_transport::Cancellation& cancellation);

// Whether the address may be handed to the system to open: an absolute
// "https://" address with a host, without white space or control
// characters. Anything else (plain http, file:, custom schemes) is not
// offered for download.
bool is_download_address(std::string_view address);

}  // namespace app::updates::api
