/*
 * Submits one composed mail through libcurl. Send checks host and addresses before it creates a
 * handle, then sets the transfer's options and runs it in one blocking call. During that call curl
 * pulls the message through ReadMessage and passes each server reply to WatchReply, where
 * AuthOfferWatch can stop the dialogue. Upload position and watch state are local to each Send, so
 * calls on one client share only its settings.
 */
#include "indicator/mail/smtp_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "curl/transfer.hpp"
#include "indicator/mail/auth_offer.hpp"

namespace indicator::mail {

namespace {

struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Holds a reference, so the message text must outlive the transfer; at counts the bytes already
// handed over.
struct Upload {
  const std::string& text;
  std::size_t at = 0;
};

std::size_t ReadMessage(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // Copies no more than the buffer takes or the text has left. A 10-byte text with room for 4 goes
  // out as 4, 4 and 2; after that the result is 0, which tells curl the upload has ended.
  const std::size_t n = std::min(size * count, upload->text.size() - upload->at);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): curl's buffer holds bytes, not a string
  std::memcpy(buffer, upload->text.data() + upload->at, n);
  upload->at += n;
  return n;
}

// Every server reply line passes here; a greeting without a login offer stops the dialogue.
std::size_t WatchReply(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* watch = static_cast<AuthOfferWatch*>(user);
  // curl takes any count other than the one it passed as a failure and aborts the transfer, so 0
  // stops the dialogue.
  return watch->Line(std::string_view(buffer, size * count)) ? size * count : 0;
}

std::string Address(const std::string& host, unsigned port) {
  const bool v6 = host.find(':') != std::string::npos;
  // The path names the client in its greeting.
  return "smtp://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/localhost";
}

}  // namespace

// Compares the exact text, so another spelling such as "LOCALHOST" counts as remote and encryption
// is required.
bool IsLocalHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

bool IsMailAddress(const std::string& address) {
  if (address.empty() || address.size() > 254) return false;
  const auto at = address.find('@');
  // Requires exactly one "@" with at least one character on each side.
  if (at == 0 || at == std::string::npos || at + 1 == address.size() || address.find('@', at + 1) != std::string::npos)
    return false;
  return std::all_of(address.begin(), address.end(), [](char c) {
    // Angle brackets are excluded because Send wraps each address in them. Blanks and line breaks
    // fail as well, so an address cannot end its SMTP command early. Bytes above 0x7e fail with
    // signed and unsigned char alike.
    return c > 0x20 && c < 0x7f && c != '<' && c != '>' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"' &&
           c != '\\' && c != '[' && c != ']';
  });
}

SmtpClient::SmtpClient(std::string host, unsigned port, std::chrono::seconds connect_timeout,
                       std::chrono::seconds total_timeout)
    : host_(std::move(host)), port_(port), connect_timeout_(connect_timeout), total_timeout_(total_timeout) {}

e::Status SmtpClient::Send(const Credentials& login, const Envelope& envelope, const std::string& message) const {
  if (host_.empty()) return e::Error{"no mail host configured"};
  if (!IsMailAddress(envelope.from)) return e::Error{"malformed sender address: " + envelope.from};
  if (envelope.to.empty()) return e::Error{"no recipient"};
  for (const auto& to : envelope.to)
    if (!IsMailAddress(to)) return e::Error{"malformed recipient address: " + to};

  curl::Handle curl;
  if (!curl.ok()) return e::Error{"cannot create the SMTP client"};
  std::unique_ptr<curl_slist, ListFree> recipients;
  for (const auto& to : envelope.to) {
    // Appending to a list that has entries returns the same head. The old pointer is therefore
    // released before reset, which would otherwise free the list just extended. On failure the
    // list is still owned and gets freed.
    curl_slist* grown = curl_slist_append(recipients.get(), ("<" + to + ">").c_str());
    if (!grown) return e::Error{"out of memory"};
    (void)recipients.release();
    recipients.reset(grown);
  }
  const std::string url = Address(host_, port_);
  const std::string from = "<" + envelope.from + ">";
  // curl keeps pointers to the upload, the watch, the error buffer and the recipient list, not
  // copies, so they must stay in scope until the transfer returns.
  Upload upload{message};
  AuthOfferWatch watch;
  char detail[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  // Keeps curl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect_timeout_.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(total_timeout_.count()));
  // TRY goes on in plain text when the server has no STARTTLS; ALL makes the transfer fail in that
  // case.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   IsLocalHost(host_) ? static_cast<long>(CURLUSESSL_TRY) : static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
  curl_easy_setopt(c, CURLOPT_USERNAME, login.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, login.password.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  // Upload mode makes curl send a mail; without it curl would issue a different SMTP command.
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, WatchReply);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &watch);
  const CURLcode rc = curl_easy_perform(c);
  // Tested before the curl code, since the stopped dialogue also ends in a curl error that would
  // hide the real reason.
  if (watch.refused()) return e::Error{"the mail server offers no authentication"};
  if (rc != CURLE_OK)
    return e::Error{std::string(curl_easy_strerror(rc)) + (*detail ? std::string(": ") + detail : "")};
  return std::nullopt;
}

}  // namespace indicator::mail
