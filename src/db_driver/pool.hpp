#pragma once
// The connections of the engine: at most max_open open, at most max_idle of them kept unused.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db_driver/connection.hpp"
#include "db_driver/engine.hpp"
#include "db_driver/kill_queue.hpp"
#include "db_driver/statement_killer.hpp"
#include "e/result.hpp"

namespace db_driver {

class Pool {
 public:
  explicit Pool(EngineOptions options);
  ~Pool();

  // An unused connection, or a new one; waits while max_open connections are in use. The wait
  // and the connect end by the deadline. Of the unused ones, the most recently used in the given
  // auto-commit mode is preferred, so that the mode rarely has to be switched.
  e::Result<std::unique_ptr<Connection>> Acquire(const Deadline& deadline = {}, bool autocommit = false);
  // Takes a connection back: kept when it is reusable and there is room, closed otherwise. One
  // whose statement was left running at its deadline is closed once that statement was ended
  // (or its kill failed), and keeps its place among max_open until then: such connections count
  // against max_open like any other.
  void Release(std::unique_ptr<Connection> conn);

  const EngineOptions& options() const { return options_; }
  int open() const;
  int idle() const;
  int waiting() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::unique_ptr<Connection> conn;
    Clock::time_point since;
  };

  bool Full() const { return options_.max_open > 0 && open_ >= options_.max_open; }
  std::unique_ptr<Connection> TakeIdleLocked(bool autocommit);
  // Takes out the idle connections beyond max_idle whose grace has run out (oldest first).
  std::vector<std::unique_ptr<Connection>> TakeExpiredLocked(Clock::time_point now);
  void TrimLoop();
  // Closes a connection and gives its place to a caller waiting for one.
  void Discard(std::unique_ptr<Connection> conn);

  const EngineOptions options_;
  StatementKiller killer_{options_};  // ends the statements whose answer is awaited at their deadline
  mutable std::mutex mu_;
  std::condition_variable freed_;
  KillQueue ending_{options_, [this](std::unique_ptr<Connection> conn) { Discard(std::move(conn)); }};
  std::condition_variable stopping_;
  bool stop_ = false;
  std::vector<Idle> idle_;  // most recently used last
  std::thread trimmer_;
  int open_ = 0;
  int waiting_ = 0;
};

}  // namespace db_driver
