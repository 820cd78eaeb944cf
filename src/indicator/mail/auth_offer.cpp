#include "indicator/mail/auth_offer.hpp"

#include "text/ascii.hpp"

namespace indicator::mail {

namespace {

// The extension keyword of a greeting line's text ("AUTH PLAIN LOGIN" gives "AUTH"; the old
// "AUTH=PLAIN" form too).
bool IsKeyword(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size() || !text::IEquals(text.substr(0, keyword.size()), keyword)) return false;
  return text.size() == keyword.size() || text[keyword.size()] == ' ' || text[keyword.size()] == '=';
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool AuthOfferWatch::Refuse() {
  refused_ = true;
  return false;
}

bool AuthOfferWatch::HelloLine(std::string_view code, std::string_view text, bool last) {
  const bool ok = code.front() == '2';
  if (ok && IsKeyword(text, "AUTH")) auth_offered_ = true;
  if (ok && IsKeyword(text, "STARTTLS")) tls_offered_ = true;
  if (!last) return true;
  const bool auth = auth_offered_, tls = tls_offered_;
  auth_offered_ = tls_offered_ = false;
  if (!ok) return true;  // extended greeting refused: the plain one follows
  if (auth) {
    await_ = Await::kNothing;
    return true;
  }
  if (tls && !tls_started_) {  // the login may be offered once the connection is encrypted
    await_ = Await::kTlsReady;
    return true;
  }
  return Refuse();
}

bool AuthOfferWatch::Line(std::string_view line) {
  if (refused_) return false;
  line = WithoutLineEnd(line);
  if (await_ == Await::kNothing || line.size() < 3) return true;
  const std::string_view code = line.substr(0, 3);
  const bool last = line.size() == 3 || line[3] != '-';
  const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
  switch (await_) {
    case Await::kGreeting:
      if (last && code == "220") await_ = Await::kHello;
      return true;
    case Await::kHello:
      return HelloLine(code, text, last);
    case Await::kTlsReady:
      if (!last) return true;
      if (code != "220") return Refuse();  // encryption refused: nothing to log in over
      tls_started_ = true;
      await_ = Await::kHello;
      return true;
    case Await::kNothing:
      break;
  }
  return true;
}

}  // namespace indicator::mail
