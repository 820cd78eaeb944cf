#pragma once
// The connections whose statement was given up at its deadline while the server still runs it:
// the statement is ended there (KILL QUERY) on a thread of the queue's own and over a killer of
// its own, one connection after the other, and only then is the connection handed on to be
// closed. The request that gave it up is answered at once; when that thread cannot start, the
// kill is done on the caller's thread instead (at most the killer's second).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "db_driver/engine.hpp"
#include "db_driver/statement_killer.hpp"

namespace db_driver {

class Connection;

class KillQueue {
 public:
  // `closed` receives each connection once its statement was ended (or the kill failed).
  KillQueue(const EngineOptions& options, std::function<void(std::unique_ptr<Connection>)> closed);
  ~KillQueue();
  KillQueue(const KillQueue&) = delete;
  KillQueue& operator=(const KillQueue&) = delete;

  // Takes a connection whose statement is still running (Connection::LeftRunning).
  void Add(std::unique_ptr<Connection> conn);
  // Ends the queue's thread; the connections not yet reached are closed without a kill (their
  // statements end when the server finds them gone). Called before `closed` becomes unusable.
  void Stop();

 private:
  bool StartedLocked();
  void End(std::unique_ptr<Connection> conn);
  void Run();

  StatementKiller killer_;
  std::function<void(std::unique_ptr<Connection>)> closed_;
  std::mutex mu_;
  std::condition_variable added_;
  std::deque<std::unique_ptr<Connection>> waiting_;
  bool stop_ = false;
  std::thread worker_;  // started at the first connection; at the next one again when it could not
};

}  // namespace db_driver
