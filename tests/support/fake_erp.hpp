#pragma once
// The ERP's SOAP services on 127.0.0.1: log-in, synMaterial and importBill answer with a
// session and success until told otherwise; every request is recorded.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http.hpp"

namespace fakeerp {

inline const std::string kSessionId = "SESSION-0001";

// Reply bodies as the ERP writes them.
std::string LoginReply(const std::string& session_id);
std::string LoginReplyWithoutSession();
std::string MaterialReply(const std::string& ret);  // ret: the synMaterialReturn text
std::string BillReply(const std::string& ret);      // ret: the importBillReturn text
std::string SoapFault(const std::string& text);
inline const std::string kMalformed = "<soapenv:Envelope><soapenv:Body><multiRef>";

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Every later request gets this answer.
  void Answer(int status, std::string body);
  // Later requests get no answer until the server goes (or 20 s pass).
  void Hang();
  // Later requests get the usual session and successes again.
  void Restore();

  std::string base_url() const { return http_.base_url(); }
  std::vector<fakehttp::Request> requests() { return http_.requests(); }

 private:
  fakehttp::Reply Reply(const fakehttp::Request& request);

  std::mutex mu_;
  std::condition_variable released_;
  std::optional<fakehttp::Reply> canned_;
  bool hang_ = false;
  bool closing_ = false;
  fakehttp::Server http_;  // last: it stops before the state above goes
};

}  // namespace fakeerp
