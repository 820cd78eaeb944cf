#include "erp/eas_client.hpp"

#include <memory>

#include "erp/soap_post.hpp"
#include "setting/setting.hpp"

namespace erp {

EasClient::EasClient(Peer peer, const util::Clock& clock)
    : peer_(std::move(peer)), keeper_(peer_.login, clock, [this](const EASLoginInfo& record) {
        return EASWebServiceLogin(Peer{record, peer_.ns, peer_.limits}, "");
      }) {}

EASLoginInfo LoginRecord(const std::string& use, const std::string& pass, const std::string& url) {
  return {use, pass, "eas", "LRVN", "L2", "1", url};
}

void InitWebS(const std::string& use, const std::string& pass, const std::string& url) {
  const auto& server = setting::ServerSetting;
  Peer peer{LoginRecord(use, pass, url), {server.EasNsLogin, server.EasNsMaterial, server.EasNsBill}, DefaultLimits()};
  SetWebS(std::make_shared<EasClient>(std::move(peer), util::SystemClock()));
}

}  // namespace erp
