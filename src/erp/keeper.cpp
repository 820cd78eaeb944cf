/*
 * Serves session ids from one thread, so that concurrent callers share a log-in. Ask queues a
 * promise and returns its future; Loop takes the promises in order and fulfils each with the
 * result of Turn, which reuses the held id or logs in again. The mutex guards the queue and the
 * stop flag, while the id and the log-in time belong to the running thread and need no lock.
 */
#include "erp/keeper.hpp"

#include <chrono>
#include <exception>

#include "console/console.hpp"
#include "logging/log.hpp"

namespace erp {
namespace {

constexpr auto kSessionLife = std::chrono::seconds(300);

std::future<std::string> Answered(std::string reply) {
  std::promise<std::string> p;
  p.set_value(std::move(reply));
  return p.get_future();
}

}  // namespace

// Starting 360 seconds back, beyond kSessionLife, makes the first Turn log in. The thread is the
// last member, so Loop finds the others ready.
Runsessionid::Runsessionid(EASLoginInfo login, const clocks::Clock& clock, LoginCall call, std::size_t capacity)
    : login_(std::move(login)),
      clock_(clock),
      call_(std::move(call)),
      capacity_(capacity == 0 ? 1 : capacity),
      lasttime_(clock.Now() - std::chrono::seconds(360)),
      thread_([this] { Loop(); }) {}

Runsessionid::~Runsessionid() {
  std::deque<std::promise<std::string>> waiting;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
    // Emptying the queue under the lock leaves each promise to one side only, this destructor or
    // Loop.
    waiting.swap(queue_);
  }
  has_request_.notify_all();
  has_room_.notify_all();
  for (auto& p : waiting) p.set_value("error: the ERP session keeper has stopped");
  thread_.join();
}

std::future<std::string> Runsessionid::Ask() {
  std::unique_lock lock(mu_);
  has_room_.wait(lock, [this] { return stop_ || queue_.size() < capacity_; });
  if (stop_) return Answered("error: the ERP session keeper has stopped");
  queue_.emplace_back();
  auto reply = queue_.back().get_future();
  lock.unlock();
  has_request_.notify_one();
  return reply;
}

void Runsessionid::Loop() {
  for (;;) {
    std::promise<std::string> request;
    {
      std::unique_lock lock(mu_);
      has_request_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    has_room_.notify_one();
    std::string reply;
    // An exception leaving the thread would end the program, so it becomes this request's reply.
    try {
      reply = Turn();
    } catch (const std::exception& fault) {
      logging::Error("Runsessionid recover err", fault.what());
      reply = std::string("error: ") + fault.what();
    } catch (...) {
      logging::Error("Runsessionid recover err", "unknown failure");
      reply = "error: unknown failure of the ERP session keeper";
    }
    request.set_value(std::move(reply));
  }
}

std::string Runsessionid::Turn() {
  // An id 300 seconds old is still handed out; at 301 seconds a log-in follows.
  if (clock_.Now() - lasttime_ <= kSessionLife) return session_id_;
  console::WriteStderr("重新登录");
  Login got = call_(login_);
  // A failed log-in leaves lasttime_ alone, so the next request tries again.
  if (got.error) return "error: " + *got.error;
  lasttime_ = clock_.Now();
  session_id_ = got.session_id;
  return session_id_;
}

}  // namespace erp
