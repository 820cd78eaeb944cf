/*
 * Counts the bytes of database answers against two bounds, the request's own limit and, when the
 * context has one, the shared body budget; a refusal by either leaves the count as it was.
 */
#include "app/result_budget.hpp"

#include <malloc.h>

#include <string>

#include "setting/megabytes.hpp"

namespace app {
namespace {

// After an answer this large, freed memory goes back to the system.
constexpr std::uint64_t kTrimAfter = 8ull << 20;

}  // namespace

std::string ResultLimitText(std::uint64_t limit) {
  return "查询结果超过单个请求的内存上限 ResultMemoryLimit（" +
         std::to_string((limit + setting::kMiB - 1) / setting::kMiB) + " MB）";
}

ResultBudget::ResultBudget(const http::Context& c) : limit_(c.result_limit) {
  if (c.body_budget) share_ = std::make_unique<http::BodyReservation>(*c.body_budget);
}

ResultBudget::~ResultBudget() {
  if (held_ > kTrimAfter) malloc_trim(0);
}

e::Status ResultBudget::Take(std::uint64_t bytes) {
  // Testing bytes first keeps limit_ - bytes from wrapping: with a limit of 100 and 70 held, 40
  // more is refused since 70 > 60.
  if (bytes > limit_ || held_ > limit_ - bytes) return e::Error{ResultLimitText(limit_)};
  if (share_ && !share_->Resize(held_ + bytes)) {
    budget_refused_ = true;
    return e::Error{"服务器内存不足，请稍后再试"};
  }
  held_ += bytes;
  return std::nullopt;
}

}  // namespace app
