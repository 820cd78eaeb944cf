#include "erp/eas_sync.hpp"

#include <mutex>
#include <utility>

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "db/shared_engine.hpp"
#include "e/msg.hpp"
#include "erp/bill_sync.hpp"
#include "logging/log.hpp"
#include "setting/setting.hpp"

namespace erp {
namespace {

// The client of the loan alive, with the loan that lent it.
struct Lent {
  std::mutex mu;
  const EasSyncLoan* loan = nullptr;
  std::shared_ptr<Erp> client;
};

Lent& lent() {
  static Lent l;
  return l;
}

std::shared_ptr<Erp> LentClient() {
  std::lock_guard lock(lent().mu);
  return lent().client;
}

}  // namespace

EasSyncLoan::EasSyncLoan(std::shared_ptr<Erp> client) {
  std::shared_ptr<Erp> replaced;  // let go after the lock: the last holder stops the keeper
  std::lock_guard lock(lent().mu);
  lent().loan = this;
  replaced = std::exchange(lent().client, std::move(client));
}

EasSyncLoan::~EasSyncLoan() {
  std::shared_ptr<Erp> withdrawn;  // let go after the lock: the last holder stops the keeper
  std::lock_guard lock(lent().mu);
  if (lent().loan != this) return;
  lent().loan = nullptr;
  withdrawn = std::move(lent().client);
}

}  // namespace erp

namespace api {

void EasSync(http::Context& c) {
  app::Reply reply{c};
  auto read = restful::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  const auto& body = read.value;
  const std::int64_t kind = restful::Integer(body, "typeIn");
  const std::string code = restful::Text(body, "billCode");
  logging::Error("EasSync  date: ", kind, code);
  const erp::SyncDeps deps{restful::Engine, erp::LentClient(), setting::ServerSetting.EasUrlTem};
  if (auto err = erp::EASBillSync(deps, kind, code, "1")) {
    logging::Error("EasSync  err: ", err->message);
    return reply.Response(200, e::ERROR, err->message);
  }
  reply.Response(200, e::SUCCESS, "成功");
}

}  // namespace api
