/*
 * Tests of the update check's request, its reading of replies and its rule for download addresses.
 * The request tests run the whole blocking check against a transport that records what it is given
 * and returns a canned answer, so no network is touched. The reply tests skip the transport and
 * hand a status and body straight to the reader, then compare the response or the error's kind,
 * status and user text. The address tests are a plain table of accepted and refused texts.
 */
#include "app/model/updates/release_api.hpp"

#include <gtest/gtest.h>

namespace app::updates::api {
namespace release_api_tests {

using release_transport::Cancellation;
using release_transport::kMaxReplyBytes;
using release_transport::Reply;
using release_transport::Request;

// The origin has no trailing slash, so the path can be appended with its own leading slash and the
// expected URL holds just one there.
const ReleaseService kService{"https://releases.example", "linux-x86_64"};

// Stands in for the network: keeps a copy of each request, since the reference given to `post`
// need not outlive the call, and ignores the cancellation. The default answer is an empty JSON
// object, which reads as a valid response, so a test sets `answer` only when the reply matters to
// it.
class RecordingTransport final : public release_transport::ReleaseTransport {
 public:
  std::vector<Request> requests;
  core_types::Result<Reply> answer = Reply{200, "{}"};
  core_types::Result<Reply> post(const Request& request, Cancellation&) override {
    requests.push_back(request);
    return answer;
  }
};

TEST(ReleaseRequest, SendsTheBareVersionToTheProductsReleaseAddress) {
  // Each spelling must reduce to 1.8.2: blanks, tab and newline go from both ends, and "vv1.8.2"
  // loses both letters, not just the first.
  for (const char* version : {" v1.8.2 ", "vv1.8.2", "1.8.2", "\tv1.8.2\n"}) {
    SCOPED_TRACE(version);
    RecordingTransport transport;
    Cancellation cancellation;
    (void)check_for_update(version, kService, transport, cancellation);
    // Stops the test here when nothing was sent, since the next line indexes the first request.
    ASSERT_EQ(transport.requests.size(), 1u);
    const Request& sent = transport.requests[0];
    EXPECT_EQ(sent.url, "https://releases.example/api/v1/products/quarn-cnc/release");
    EXPECT_EQ(sent.body, R"({"app_version":"1.8.2","platform":"linux-x86_64"})");
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Comparing the whole list pins the order of the headers and rules out extra ones. The agent
    // text must carry the trimmed version too, not the text as given.
    EXPECT_EQ(sent.headers, (Headers{{"User-Agent", "quarn-cnc/1.8.2"},
                                     {"Accept", "application/json"},
                                     {"Content-Type", "application/json"}}));
  }
}

TEST(ReleaseRequest, QuotesTheVersionItIsGiven) {
  EXPECT_EQ(request_body({"1.8\"2\\", "linux-x86_64"}), R"({"app_version":"1.8\"2\\","platform":"linux-x86_64"})");
}

// The transport would answer 200 here, so a Network failure together with an empty request list
// shows that the check gave up before posting.
TEST(ReleaseRequest, WithoutAServiceNothingIsSent) {
  RecordingTransport transport;
  Cancellation cancellation;
  const CheckOutcome outcome = check_for_update("1.8.2", ReleaseService{"", "linux-x86_64"}, transport, cancellation);
  EXPECT_TRUE(transport.requests.empty());
  ASSERT_TRUE(std::holds_alternative<UpdateError>(outcome));
  EXPECT_EQ(std::get<UpdateError>(outcome).kind, UpdateError::Kind::Network);
}

TEST(ReleaseRequest, AnUnreachableServerIsANetworkFailure) {
  RecordingTransport transport;
  // The transport's own wording travels as an error, not as a reply. The user must see the fixed
  // advice below instead of this text.
  transport.answer = core_types::Error("Couldn't connect to server");
  Cancellation cancellation;
  const CheckOutcome outcome = check_for_update("1.8.2", kService, transport, cancellation);
  ASSERT_TRUE(std::holds_alternative<UpdateError>(outcome));
  const UpdateError& error = std::get<UpdateError>(outcome);
  EXPECT_EQ(error.kind, UpdateError::Kind::Network);
  EXPECT_EQ(error.user_message(), "Unable to check for updates. Check your internet connection and try again.");
}

TEST(ReleaseReply, ASuccessBodyReadsAsTheResponse) {
  ReleaseCheckResponse full;
  full.product = "quarn-cnc";
  full.platform = "linux-x86_64";
  full.current_version = "1.8.2";
  full.latest_version = "2.0.0";
  full.update_available = true;
  full.download_url = "https://releases.example/2.0.0";
  full.message = "New toolpaths.";
  // A null for an optional text must read the same as a missing key, so this expected value
  // differs from a default response in `update_available` alone.
  ReleaseCheckResponse nulls;
  nulls.update_available = true;
  struct Case {
    const char* name;
    std::uint16_t status;
    const char* body;
    ReleaseCheckResponse expected;
  };
  // The 201 row shows that success is not limited to status 200. Its body also has blanks around
  // the object and a nested unknown key, neither of which may spoil the reading.
  const Case cases[] = {
      {"every field", 200,
       R"({"product":"quarn-cnc","platform":"linux-x86_64","current_version":"1.8.2","latest_version":"2.0.0",)"
       R"("update_available":true,"download_url":"https://releases.example/2.0.0","message":"New toolpaths."})",
       full},
      {"empty object", 200, "{}", ReleaseCheckResponse{}},
      {"nulls for the optional texts, unknown keys", 201,
       R"( {"latest_version":null,"download_url":null,"extra":[1,{"a":2}],"update_available":true} )", nulls},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome outcome = read_reply(Reply{c.status, c.body});
    // The streamed text is evaluated only when the assertion fails, that is when the variant does
    // hold an error, so the `std::get` in it matches.
    ASSERT_TRUE(std::holds_alternative<ReleaseCheckResponse>(outcome)) << std::get<UpdateError>(outcome).user_message();
    EXPECT_EQ(std::get<ReleaseCheckResponse>(outcome), c.expected);
  }
}

// Two families of failure. A non-2xx reply keeps its HTTP status and shows the server's text; a
// body that cannot be accepted gives status 0 and a text that starts with the fixed "Unexpected
// response" words.
TEST(ReleaseReply, FailuresCarryTheTextShownToTheUser) {
  struct Case {
    const char* name;
    Reply reply;
    UpdateError::Kind kind;
    std::string shown;  // whole text, or its beginning when `prefix`
    bool prefix;
    std::uint16_t status;
  };
  const std::string html = "<html><body><h1>500 Internal Server Error</h1></body></html>";
  const std::string unexpected = "Unexpected response from update server: ";
  // Some rows differ by one detail. A missing "message" is fine in a 200 reply, but a null one is
  // refused. A 503 whose message is a number shows the whole body instead. The "{}" marked as cut
  // off would parse, so its failure comes from the mark alone. The two oversized bodies are
  // 1048577 bytes, one past the limit, and the length outranks the status: the 500 becomes
  // InvalidResponse with status 0.
  const Case cases[] = {
      {"404 with a message", {404, R"({"message":"Gone"})"}, UpdateError::Kind::Server, "Gone", false, 404},
      {"500 with an HTML body", {500, html}, UpdateError::Kind::Server, html, false, 500},
      {"error whose message is not a text", {503, R"({"message":7})"}, UpdateError::Kind::Server,
       R"({"message":7})", false, 503},
      {"redirect left unfollowed", {301, ""}, UpdateError::Kind::Server, "", false, 301},
      {"not JSON", {200, "not json"}, UpdateError::Kind::InvalidResponse, unexpected, true, 0},
      {"null message", {200, R"({"message":null})"}, UpdateError::Kind::InvalidResponse, unexpected, true, 0},
      {"null update_available", {200, R"({"update_available":null})"}, UpdateError::Kind::InvalidResponse,
       unexpected, true, 0},
      {"repeated key", {200, R"({"message":"a","message":"b"})"}, UpdateError::Kind::InvalidResponse,
       unexpected, true, 0},
      {"text after the object", {200, R"({"message":"a"} x)"}, UpdateError::Kind::InvalidResponse, unexpected,
       true, 0},
      {"wrong type", {200, R"({"update_available":"yes"})"}, UpdateError::Kind::InvalidResponse, unexpected,
       true, 0},
      {"cut off at the limit", {200, "{}", true}, UpdateError::Kind::InvalidResponse,
       unexpected + "the reply is longer than 1048576 bytes", false, 0},
      {"longer than the limit", {200, std::string(kMaxReplyBytes + 1, ' ')}, UpdateError::Kind::InvalidResponse,
       unexpected + "the reply is longer than 1048576 bytes", false, 0},
      {"error reply longer than the limit", {500, std::string(kMaxReplyBytes + 1, 'x')},
       UpdateError::Kind::InvalidResponse, unexpected, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome outcome = read_reply(c.reply);
    ASSERT_TRUE(std::holds_alternative<UpdateError>(outcome));
    const UpdateError& error = std::get<UpdateError>(outcome);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.status, c.status);
    if (c.prefix) {
      // `rfind` with position 0 can match only at the start, so this is a "starts with" test. The
      // size check after it demands that some description follows the prefix.
      EXPECT_EQ(error.user_message().rfind(c.shown, 0), 0u) << error.user_message();
      EXPECT_GT(error.user_message().size(), c.shown.size()) << "the reader's description is missing";
    } else {
      EXPECT_EQ(error.user_message(), c.shown);
    }
  }
}

// The table above checks only the prefix for this body; here the description itself must tell the
// user what was wrong.
TEST(ReleaseReply, ARepeatedKeyIsNamed) {
  const CheckOutcome outcome = read_reply(Reply{200, R"({"message":"a","message":"b"})"});
  ASSERT_TRUE(std::holds_alternative<UpdateError>(outcome));
  EXPECT_NE(std::get<UpdateError>(outcome).user_message().find("duplicate field"), std::string::npos)
      << std::get<UpdateError>(outcome).user_message();
}

TEST(DownloadAddress, OnlyAbsoluteHttpsAddressesAreOffered) {
  struct Case {
    const char* address;
    bool offered;
  };
  const Case cases[] = {
      {"https://releases.example/quarn-cnc-2.0.0.deb", true},
      {"HTTPS://releases.example/", true},
      {"https://x", true},
      {"http://x", false},
      {"file:///etc/passwd", false},
      {"javascript:x", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https:x", false},
      {"//releases.example/", false},
      {"/releases", false},
      {"", false},
      {" https://x", false},
      {"https://x y", false},
      {"https://x\n--help", false},
      {"ftp://x", false},
      {"mailto:a@b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_download_address(c.address), c.offered) << '"' << c.address << '"';
  }
}

}  // namespace release_api_tests
}  // namespace app::updates::api
