/*
 * Asks a release service whether a newer version exists and turns whatever comes back into a
 * CheckOutcome, which is either a ReleaseCheckResponse or an UpdateError. check_for_update builds
 * the request, posts it through the transport it is given and passes the reply to read_reply. The
 * error kind records where it failed: no usable connection, a status outside 200 to 299, or a
 * reply that cannot be read. No state is kept between checks.
 */
#include "app/model/updates/release_api.hpp"

#include "core_types/ascii_case.hpp"
#include "core_types/json/record.hpp"

namespace app::updates::api {
namespace {
namespace json = core_types::json;
}  // namespace
}  // namespace app::updates::api

// A specialization has to be declared before the first use that would instantiate it, so it stands
// ahead of read_reply. The surrounding namespace is closed for it because it belongs to
// core_types::json.
template <>
struct core_types::json::Record<app::updates::api::ReleaseCheckResponse> {
  using T = app::updates::api::ReleaseCheckResponse;
  static constexpr std::string_view name = "ReleaseCheckResponse";
  static auto fields() {
    using core_types::json::field;
    return std::make_tuple(field("product", &T::product), field("platform", &T::platform),
                           field("current_version", &T::current_version),
                           field("latest_version", &T::latest_version),
                           field("update_available", &T::update_available).or_default(),
                           field("download_url", &T::download_url), field("message", &T::message).or_default());
  }
};

namespace app::updates::api {

namespace {

using release_transport::kMaxReplyBytes;

// The last member is the reply's status; 0 marks an error that does not come from one.
UpdateError network(std::string detail) { return {UpdateError::Kind::Network, std::move(detail), 0}; }
UpdateError invalid(std::string detail) { return {UpdateError::Kind::InvalidResponse, std::move(detail), 0}; }

// Spelled out because std::isspace depends on the locale and is undefined for negative char
// values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string UpdateError::user_message() const {
  // Network errors show a fixed sentence and leave the detail out, while a server's own message is
  // shown unchanged.
  switch (kind) {
    case Kind::Network:
      return "Unable to check for updates. Check your internet connection and try again.";
    case Kind::InvalidResponse:
      return "Unexpected response from update server: " + detail;
    case Kind::Server:
      return detail;
  }
  return detail;
}

// Blanks go first so that a leading "v" is exposed: " v1.2 " becomes "1.2". Only the lower-case
// letter is removed, and blank text gives an empty string.
std::string trimmed_version(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return std::string(text);
}

std::string request_body(const ReleaseCheckRequest& request) {
  return "{\"app_version\":" + json::quote(request.app_version) + ",\"platform\":" + json::quote(request.platform) +
         "}";
}

release_transport::Request release_request(std::string_view version_text, const ReleaseService& service) {
  const std::string version = trimmed_version(version_text);
  release_transport::Request request;
  // The path begins with a slash, so the base address is expected to end without one.
  request.url = service.base_address + "/api/v1/products/" + std::string(kProductId) + "/release";
  request.headers = {{"User-Agent", std::string(kProductId) + "/" + version},
                     {"Accept", "application/json"},
                     {"Content-Type", "application/json"}};
  request.body = request_body({version, service.platform});
  return request;
}

CheckOutcome read_reply(const release_transport::Reply& reply) {
  // Comes before any parsing, so an oversized body is never interpreted. A body of exactly the
  // limit is accepted.
  if (reply.too_large || reply.body.size() > kMaxReplyBytes) {
    return invalid("the reply is longer than " + std::to_string(kMaxReplyBytes) + " bytes");
  }
  if (reply.status < 200 || reply.status > 299) {
    // The raw body is the fallback text. A JSON object with a string "message" replaces it, so
    // {"message":"Unknown product"} shows just Unknown product.
    std::string message = reply.body;
    if (core_types::Result<json::Value> parsed = json::parse(reply.body); parsed && parsed->is_object()) {
      if (const json::Value* text = parsed->find("message"); text && text->is_string()) message = text->as_string();
    }
    return UpdateError{UpdateError::Kind::Server, std::move(message), reply.status};
  }
  core_types::Result<ReleaseCheckResponse> read = json::from_text<ReleaseCheckResponse>(reply.body);
  if (!read) return invalid(read.message());
  return std::move(read).value();
}

CheckOutcome check_for_update(std::string_view version_text, const ReleaseService& service,
                              release_transport::ReleaseTransport& transport,
                              release_transport::Cancellation& cancellation) {
  // Returns before the transport is touched when there is no address to post to.
  if (service.base_address.empty()) return network("No release service is configured for this build.");
  core_types::Result<release_transport::Reply> reply = transport.post(release_request(version_text, service), cancellation);
  if (!reply) return network(reply.message());
  return read_reply(*reply);
}

bool is_download_address(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  // Requiring more than the bare scheme makes the character read on the next line exist.
  if (address.size() <= kScheme.size() || !core_types::ascii_case::starts_with(address, kScheme)) return false;
  const char first = address[kScheme.size()];
  // One of these directly after the scheme would mean that the host name is empty.
  if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return false;
  for (const char c : address) {
    // Read as unsigned so that bytes of non-ASCII characters do not turn negative and count as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace app::updates::api
