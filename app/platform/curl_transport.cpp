/*
 * Sends one POST over HTTPS and returns the status and body, or an error text. Each call of `post`
 * builds its own libcurl handles and drives them in a loop on the calling thread, looking for a
 * cancellation on each round. During the transfer libcurl calls `receive` and `progress`, which
 * share one Transfer on the stack of `post`. Afterwards the result is judged in a fixed order:
 * cancelled, too large, unfinished, failed, and last a normal reply.
 */
#include "app/platform/curl_transport.hpp"

#include <curl/curl.h>

#include <limits>
#include <memory>
#include <mutex>

namespace app::release_transport {
namespace {

constexpr long kMaxRedirects = 5;

// What a transfer says when libcurl refuses any step of setting it up.
constexpr const char* kClientNotSetUp = "The HTTPS client could not be set up.";

// `body` never grows past `limit`, and the subtraction in `receive` relies on that. `cancellation`
// must be set before the transfer starts, since `progress` uses it without a null check.
struct Transfer {
  std::string body;
  std::size_t limit = 0;
  bool too_large = false;
  const Cancellation* cancellation = nullptr;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Compares with the room left: with a limit of 10 and 8 bytes held, 2 more fit and 3 do not. A
  // piece that does not fit is dropped whole, so the body may end short of the limit.
  if (bytes > transfer.limit - transfer.body.size()) {
    transfer.too_large = true;
    return 0;  // anything short of `bytes` ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// Any non-zero answer ends the transfer.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancellation->cancelled() ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

core_types::Error network(std::string text) { return core_types::Error(std::move(text)); }

}  // namespace

CurlTransport::CurlTransport(CurlOptions options) : options_(std::move(options)) {
  // libcurl's global setup is done once per process, by whichever transport is made first.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

core_types::Result<Reply> CurlTransport::post(const Request& request, Cancellation& cancellation) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return network(kClientNotSetUp);

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    // The append returns the head of the list, usually the one already held. It is released before
    // the reset so that the live list is not freed; on failure `headers` still owns the old list.
    curl_slist* longer = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (!longer) return network(kClientNotSetUp);
    (void)headers.release();
    headers.reset(longer);
  }

  Transfer transfer;
  transfer.limit = options_.max_reply_bytes;
  transfer.cancellation = &cancellation;
  char error_text[CURL_ERROR_SIZE] = {};

  CURL* h = easy.get();
  bool set = true;
  // One refused option leaves `set` false for good, so a single check after the last option covers
  // them all.
  auto option = [&](CURLcode code) { set = set && code == CURLE_OK; };
  option(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
  option(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  option(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  option(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  option(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects));
  option(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  option(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  option(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count())));
  option(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  option(curl_easy_setopt(h, CURLOPT_POST, 1L));
  // libcurl keeps this pointer without copying the body, so `request` must stay alive until the
  // transfer ends. The explicit size lets the body hold zero bytes.
  option(curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
  option(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
  option(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
  option(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &receive));
  option(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
  // libcurl calls the progress callback only while NOPROGRESS is off.
  option(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  option(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress));
  option(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer));
  option(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text));
  if (!options_.trusted_pem.empty()) {
    curl_blob blob{const_cast<char*>(options_.trusted_pem.data()), options_.trusted_pem.size(), CURL_BLOB_COPY};
    option(curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob));
  }
  if (!set) return network(kClientNotSetUp);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) return network(kClientNotSetUp);
  CURLM* m = multi.get();
  // A cancellation wakes the wait below at once; the progress callback ends
  // the transfer when libcurl itself is busy.
  cancellation.set_waker([m] { curl_multi_wakeup(m); });
  CURLcode outcome = CURLE_OK;
  bool finished = false;
  // A request cancelled beforehand never enters the loop, so nothing is sent.
  while (!cancellation.cancelled()) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        outcome = message->data.result;
        finished = true;
      }
    }
    if (finished || running == 0) break;
    if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  // The waker holds `m`, so it must go before the multi handle is freed on return.
  cancellation.clear_waker();
  curl_multi_remove_handle(m, h);

  if (cancellation.cancelled()) return network("The request was cancelled.");
  // This comes before the check of `outcome`, because the short count from `receive` makes libcurl
  // report a write error.
  if (transfer.too_large) {
    Reply reply;
    reply.body = std::move(transfer.body);
    reply.too_large = true;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<std::uint16_t>(status);
    return reply;
  }
  if (!finished) return network("The HTTPS client stopped unexpectedly.");
  if (outcome != CURLE_OK) {
    std::string text = curl_easy_strerror(outcome);
    if (error_text[0] != '\0') text += std::string(": ") + error_text;
    return network(std::move(text));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Checked before narrowing: 65536 would otherwise become status 0.
  if (status < 0 || status > std::numeric_limits<std::uint16_t>::max()) {
    return network("The reply has no valid status.");
  }
  Reply reply;
  reply.status = static_cast<std::uint16_t>(status);
  reply.body = std::move(transfer.body);
  return reply;
}

}  // namespace app::release_transport
