#pragma once
// The session keeper: one thread that owns the ERP session and hands it to every bill sync,
// logging in again once the last log-in has ended more than 300 seconds ago.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "clocks/clock.hpp"
#include "erp/calls.hpp"

namespace erp {

class Runsessionid {
 public:
  // The keeper's log-in, at the record's address.
  using LoginCall = std::function<Login(const EASLoginInfo&)>;

  Runsessionid(EASLoginInfo login, const clocks::Clock& clock, LoginCall call, std::size_t capacity = 100);
  // Answers every request still waiting with "error: ..." and ends the thread (after the turn
  // in progress, whose requester gets its reply).
  ~Runsessionid();
  Runsessionid(const Runsessionid&) = delete;
  Runsessionid& operator=(const Runsessionid&) = delete;

  // Queues a request (waiting while the queue is full) and gives its own reply slot: a session
  // id, or a text beginning with "error: ".
  std::future<std::string> Ask();
  // Ask and wait for the reply.
  std::string RequestSession() { return Ask().get(); }

 private:
  void Loop();
  std::string Turn();

  const EASLoginInfo login_;
  const clocks::Clock& clock_;
  const LoginCall call_;
  const std::size_t capacity_;

  std::mutex mu_;
  std::condition_variable has_request_;
  std::condition_variable has_room_;
  std::deque<std::promise<std::string>> queue_;
  bool stop_ = false;

  // The keeper thread's own.
  std::string session_id_;
  clocks::Clock::TimePoint lasttime_;

  std::thread thread_;
};

}  // namespace erp
