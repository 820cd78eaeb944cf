#pragma once
// Submission of a composed message to an SMTP server: STARTTLS (required unless the server is
// on the local host), PLAIN authentication (a server that offers none is not used), certificate
// checks, bounded connect and total times.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e/result.hpp"

namespace indicator::mail {

struct Credentials {
  std::string user;
  std::string password;  // never logged or shown
};

struct Envelope {
  std::string from;
  std::vector<std::string> to;
};

// True for 127.0.0.1, localhost and ::1, where the dialogue may stay unencrypted.
bool IsLocalHost(const std::string& host);
// A plain address local@domain of printable ASCII without blanks, brackets or control bytes.
bool IsMailAddress(const std::string& address);

class SmtpClient {
 public:
  static constexpr unsigned kSubmissionPort = 587;

  explicit SmtpClient(std::string host, unsigned port = kSubmissionPort,
                      std::chrono::seconds connect_timeout = std::chrono::seconds(10),
                      std::chrono::seconds total_timeout = std::chrono::seconds(120));

  // Trusts the certificate authorities of the PEM file `ca_file` in place of the system's
  // (for a server with a certificate of its own); the checks themselves stay on.
  void TrustAuthorities(std::filesystem::path ca_file) { ca_file_ = std::move(ca_file); }

  // Submits `message` (CRLF lines) for the envelope; any refusal or transport failure is an
  // error, whose text never holds the password.
  e::Status Send(const Credentials& login, const Envelope& envelope, const std::string& message) const;

 private:
  std::string host_;
  unsigned port_;
  std::chrono::seconds connect_timeout_;
  std::chrono::seconds total_timeout_;
  std::filesystem::path ca_file_;
};

}  // namespace indicator::mail
