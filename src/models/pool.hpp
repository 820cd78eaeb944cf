#pragma once
// The connections of the engine: at most max_open open, at most max_idle of them kept unused.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "e/result.hpp"
#include "models/connection.hpp"
#include "models/engine.hpp"

namespace models {

class Pool {
 public:
  explicit Pool(EngineOptions options) : options_(std::move(options)) {}

  // An unused connection, or a new one; waits while max_open connections are in use.
  e::Result<std::unique_ptr<Connection>> Acquire();
  // Takes a connection back: kept when it is reusable and there is room, closed otherwise.
  void Release(std::unique_ptr<Connection> conn);

  const EngineOptions& options() const { return options_; }
  int open() const;
  int idle() const;
  int waiting() const;

 private:
  bool Full() const { return options_.max_open > 0 && open_ >= options_.max_open; }

  const EngineOptions options_;
  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  int waiting_ = 0;
};

}  // namespace models
