#include "erp/erp.hpp"

#include <mutex>
#include <utility>

namespace erp {
namespace {
std::mutex& WebSMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Erp>& WebSSlot() {
  static std::shared_ptr<Erp> erp;
  return erp;
}
}  // namespace

void SetWebS(std::shared_ptr<Erp> erp) {
  std::shared_ptr<Erp> replaced;  // let go after the lock: its keeper may take a while to stop
  {
    std::lock_guard lock(WebSMutex());
    replaced = std::exchange(WebSSlot(), std::move(erp));
  }
}

std::shared_ptr<Erp> WebS() {
  std::lock_guard lock(WebSMutex());
  return WebSSlot();
}

}  // namespace erp
