#pragma once
// Follows the SMTP server's replies as the client reads them, to stop a dialogue whose last
// greeting before the mail commands offers no authentication (the client would otherwise go on
// and submit the mail without logging in).
#include <string_view>

namespace indicator::mail {

class AuthOfferWatch {
 public:
  // One reply line as read ("250-AUTH PLAIN\r\n"); false once the dialogue must stop.
  bool Line(std::string_view line);
  // True when a line was refused because no authentication was offered.
  bool refused() const { return refused_; }

 private:
  enum class Await { kGreeting, kHello, kTlsReady, kNothing };

  bool Refuse();
  bool HelloLine(std::string_view code, std::string_view text, bool last);

  Await await_ = Await::kGreeting;
  bool tls_started_ = false;
  bool auth_offered_ = false;
  bool tls_offered_ = false;
  bool refused_ = false;
};

}  // namespace indicator::mail
