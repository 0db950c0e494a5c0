// The curl transport against a loopback HTTPS server of the test's own,
// whose self-signed certificate for 127.0.0.1 is made when the test starts.

#include "app/platform/curl_transport.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <thread>

namespace app::release_transport {
namespace curl_transport_tests {

// --- test certificate ------------------------------------------------------

struct TestCertificate {
  std::string pem;  // the certificate, to be trusted by the client
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  // An empty `cert` is how `make_certificate` reports that it failed.
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};

bool add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is passed as both subject and issuer because it signs itself. The context also
  // gives the "hash" value access to the public key.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

// A self-signed P-256 certificate for the address 127.0.0.1, valid from a
// day ago for a day.
TestCertificate make_certificate() {
  TestCertificate made;
  made.key.reset(EVP_EC_gen("P-256"));
  made.cert.reset(X509_new());
  X509* cert = made.cert.get();
  if (!made.key || !cert) return made;
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Both offsets are seconds from now, so the certificate is valid from 86400 seconds back to
  // 86400 seconds ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  // The key has to be in place before the extensions, since the subject key identifier is computed
  // from it.
  X509_set_pubkey(cert, made.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(cert, name);
  // CA:TRUE marks the certificate as an authority that can vouch for itself, and the IP entry is
  // what the client's host check compares with 127.0.0.1. Signing stands last in the chain because
  // the signature covers everything set before it.
  if (!add_extension(cert, NID_basic_constraints, "critical,CA:TRUE") ||
      !add_extension(cert, NID_subject_key_identifier, "hash") ||
      !add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1") || X509_sign(cert, made.key.get(), EVP_sha256()) == 0) {
    made.cert.reset();
    return made;
  }
  BIO* memory = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(memory, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(memory, &data);
  // The bytes at `data` belong to the BIO, so they are copied out before it is freed.
  made.pem.assign(data, static_cast<std::size_t>(size));
  BIO_free(memory);
  return made;
}

// --- loopback server ---------------------------------------------------------

// Serves the scripted answers one connection each, in order, on 127.0.0.1.
// An answer of std::nullopt reads the request and then never answers.
class LoopbackServer {
 public:
  explicit LoopbackServer(const TestCertificate& certificate) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, certificate.cert.get());
    SSL_CTX_use_PrivateKey(context_, certificate.key.get());
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, so bind lets the system choose a free one and getsockname
    // writes it back for `port_`. The chain stops at the first failure and leaves `ready_` false.
    ready_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener_, 4) == 0 &&
             ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::pipe(stop_) == 0;
    port_ = ntohs(address.sin_port);
  }

  ~LoopbackServer() {
    // The byte written to the stop pipe is never read back, so each later poll sees it as well.
    // The thread is joined before the descriptors and the context it uses are released.
    if (thread_.joinable()) {
      (void)!::write(stop_[1], "x", 1);
      thread_.join();
    }
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    SSL_CTX_free(context_);
  }

  bool ready() const { return ready_; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

  // To be called once per server: assigning to a thread that is still joinable ends the process.
  // The answers are stored before the thread starts, which is why `run` can read them without the
  // lock.
  void serve(std::vector<std::optional<std::string>> answers) {
    answers_ = std::move(answers);
    thread_ = std::thread([this] { run(); });
  }

  // Every request read so far, whole (head and body).
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Waits until `count` requests have been read.
  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so a request read earlier is not missed. The
    // time limit turns a request that never comes into a failed test instead of a hang.
    return read_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
  }

 private:
  // Waits for `fd` to be readable; false when the server is to stop.
  bool wait_readable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // A poll interrupted by a signal returns a negative value and is simply repeated.
    while (::poll(fds, 2, -1) < 0) {
    }
    // The stop pipe wins even when `fd` is readable at the same moment.
    return (fds[1].revents & POLLIN) == 0;
  }

  void run() {
    // Each accepted connection uses up one answer, even when its handshake fails.
    for (const std::optional<std::string>& answer : answers_) {
      if (!wait_readable(listener_)) return;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, client);
      if (SSL_accept(ssl) == 1) {
        std::string request = read_request(ssl);
        {
          // The request is recorded before the answer goes out, so a test that holds its reply can
          // count on finding the request in `requests()`.
          std::lock_guard lock(mutex_);
          requests_.push_back(std::move(request));
        }
        read_.notify_all();
        if (answer) {
          write_all(ssl, *answer);
          SSL_shutdown(ssl);
        } else {
          // Holds the connection open until the client leaves or the test ends.
          (void)wait_readable(client);
        }
      }
      SSL_free(ssl);
      ::close(client);
      // OpenSSL keeps its error queue per thread; emptying it keeps a failed handshake from
      // affecting the next connection.
      ERR_clear_error();
    }
  }

  static std::string read_request(SSL* ssl) {
    std::string text;
    char buffer[4096];
    // npos means that the end of the head has not been seen yet, so the total length is unknown.
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || text.size() < wanted) {
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      const std::size_t head_end = text.find("\r\n\r\n");
      if (wanted == std::string::npos && head_end != std::string::npos) {
        std::size_t body = 0;
        const std::size_t at = text.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) body = std::stoul(text.substr(at + 16));
        // The 4 is the blank line's "\r\n\r\n". With `head_end` at 100 and a Content-Length of 20,
        // reading goes on until 124 bytes are held; without that header the body counts as empty.
        wanted = head_end + 4 + body;
      }
    }
    return text;
  }

  static void write_all(SSL* ssl, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      // Pieces of at most 65536 bytes keep the length within the int that SSL_write takes.
      const int wrote = SSL_write(ssl, text.data() + sent, static_cast<int>(std::min<std::size_t>(text.size() - sent, 1 << 16)));
      // The client may leave early, as it does when a reply is too large; the rest is then
      // dropped.
      if (wrote <= 0) return;
      sent += static_cast<std::size_t>(wrote);
    }
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  // The read end is polled next to the sockets, and the destructor writes to the other end.
  int stop_[2] = {-1, -1};
  bool ready_ = false;
  std::uint16_t port_ = 0;
  std::vector<std::optional<std::string>> answers_;
  std::thread thread_;
  // Guards `requests_`, which the server thread fills while the test thread reads it.
  std::mutex mutex_;
  std::condition_variable read_;
  std::vector<std::string> requests_;
};

// Each line in `extra_headers` must bring its own "\r\n", because the blank line that ends the
// head follows directly. "Connection: close" makes the client open a new connection for its next
// request, matching the server's one answer per connection.
std::string http_reply(std::string_view status, std::string_view body, std::string_view extra_headers = "") {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + std::string(extra_headers) + "\r\n" +
         std::string(body);
}

Request release_request(const std::string& origin) {
  return {origin + "/api/v1/products/quarn-cnc/release",
          {{"User-Agent", "quarn-cnc/1.8.2"}, {"Accept", "application/json"}, {"Content-Type", "application/json"}},
          R"({"app_version":"1.8.2","platform":"linux-x86_64"})"};
}

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificate.cert) << "the test certificate could not be made";
    ASSERT_TRUE(server.ready());
  }
  CurlTransport trusting() { return CurlTransport(CurlOptions{.trusted_pem = certificate.pem}); }

  // Declared before `server`, whose constructor uses it; members are built in this order.
  TestCertificate certificate = make_certificate();
  LoopbackServer server{certificate};
  Cancellation cancellation;
};

// --- tests -----------------------------------------------------------------------

TEST_F(CurlTransportTest, PostsTheRequestAndReadsTheReply) {
  server.serve({http_reply("200 OK", R"({"update_available":false})")});
  CurlTransport transport = trusting();
  core_types::Result<Reply> reply = transport.post(release_request(server.origin()), cancellation);
  ASSERT_TRUE(reply) << reply.message();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"update_available":false})");
  EXPECT_FALSE(reply->too_large);

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& sent = requests[0];
  // Searching backwards from position 0 can only match at the start, so 0 means that the text
  // begins with this request line.
  EXPECT_EQ(sent.rfind("POST /api/v1/products/quarn-cnc/release HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("\r\nUser-Agent: quarn-cnc/1.8.2\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\r\nAccept: application/json\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << sent;
  // The body must follow the blank line at once and be the last thing sent.
  EXPECT_TRUE(sent.ends_with("\r\n\r\n{\"app_version\":\"1.8.2\",\"platform\":\"linux-x86_64\"}")) << sent;
}

TEST_F(CurlTransportTest, AnErrorStatusIsAReply) {
  // A status such as 500 is still a completed exchange, so it arrives as a reply and not as an
  // error.
  server.serve({http_reply("500 Internal Server Error", "<html>down</html>")});
  CurlTransport transport = trusting();
  core_types::Result<Reply> reply = transport.post(release_request(server.origin()), cancellation);
  ASSERT_TRUE(reply) << reply.message();
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "<html>down</html>");
}

TEST_F(CurlTransportTest, AnUnknownCertificateIsRefused) {
  server.serve({http_reply("200 OK", "{}")});
  CurlTransport system_store;  // does not know the test certificate
  core_types::Result<Reply> reply = system_store.post(release_request(server.origin()), cancellation);
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.message().find("certificate"), std::string::npos) << reply.message();
}

TEST_F(CurlTransportTest, RedirectsAreFollowedOnlyToHttps) {
  // To https on the same server: followed; the second connection answers.
  server.serve({http_reply("307 Temporary Redirect", "", "Location: " + server.origin() + "/moved\r\n"),
                http_reply("200 OK", R"({"message":"moved"})")});
  CurlTransport transport = trusting();
  core_types::Result<Reply> followed = transport.post(release_request(server.origin()), cancellation);
  ASSERT_TRUE(followed) << followed.message();
  EXPECT_EQ(followed->body, R"({"message":"moved"})");
  ASSERT_EQ(server.requests().size(), 2u);
  // A 307 keeps the method, so the second request must be a POST again; after a 302 libcurl would
  // switch to GET.
  EXPECT_EQ(server.requests()[1].rfind("POST /moved ", 0), 0u);
}

TEST_F(CurlTransportTest, ARedirectToPlainHttpIsRefused) {
  const std::string plain = "http://127.0.0.1:" + server.origin().substr(server.origin().rfind(':') + 1);
  server.serve({http_reply("302 Found", "", "Location: " + plain + "/moved\r\n")});
  CurlTransport transport = trusting();
  core_types::Result<Reply> reply = transport.post(release_request(server.origin()), cancellation);
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.message().find("Unsupported protocol"), std::string::npos) << reply.message();
  // The single request is the one that was redirected; the plain address was not asked.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlTransportTest, PlainHttpIsNotAsked) {
  CurlTransport transport = trusting();
  // The message checked below shows that the scheme itself was refused, since a connection attempt
  // would have failed with another text.
  core_types::Result<Reply> reply = transport.post(release_request("http://127.0.0.1:1"), cancellation);
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.message().find("Unsupported protocol"), std::string::npos) << reply.message();
}

TEST_F(CurlTransportTest, TheBodyIsReadUpToTheLimit) {
  struct Case {
    const char* name;
    std::size_t size;
    bool too_large;
  };
  // The limit is inclusive: a body of exactly that size is accepted, and one more byte sets the
  // flag.
  const Case cases[] = {{"exactly the limit", kMaxReplyBytes, false}, {"one byte more", kMaxReplyBytes + 1, true}};
  std::vector<std::optional<std::string>> answers;
  for (const Case& c : cases) answers.push_back(http_reply("200 OK", std::string(c.size, 'x')));
  server.serve(answers);
  CurlTransport transport = trusting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_types::Result<Reply> reply = transport.post(release_request(server.origin()), cancellation);
    // A body over the limit still counts as a reply, with `too_large` set and only the part that
    // fitted.
    ASSERT_TRUE(reply) << reply.message();
    EXPECT_EQ(reply->too_large, c.too_large);
    EXPECT_LE(reply->body.size(), kMaxReplyBytes);
  }
}

TEST_F(CurlTransportTest, ACancellationEndsARequestTheServerNeverAnswers) {
  server.serve({std::nullopt});
  CurlTransport transport = trusting();
  // `post` blocks until it is done, so it runs on another thread while this one cancels it.
  std::future<core_types::Result<Reply>> pending = std::async(std::launch::async, [&] {
    return transport.post(release_request(server.origin()), cancellation);
  });
  // Once the request has been read, the client can only be waiting for an answer, so the
  // cancellation meets a transfer under way.
  ASSERT_TRUE(server.wait_for_requests(1));
  cancellation.cancel();
  core_types::Result<Reply> reply = pending.get();
  ASSERT_FALSE(reply);
  // Ended by the cancellation, not by the time limit.
  EXPECT_EQ(reply.message(), "The request was cancelled.");
}

TEST_F(CurlTransportTest, ACancellationBeforeTheStartSendsNothing) {
  server.serve({http_reply("200 OK", "{}")});
  cancellation.cancel();
  CurlTransport transport = trusting();
  core_types::Result<Reply> reply = transport.post(release_request(server.origin()), cancellation);
  ASSERT_FALSE(reply);
  // No client ever connects here, so the server thread is still waiting on its listener until the
  // destructor's stop byte wakes it.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace curl_transport_tests
}  // namespace app::release_transport
