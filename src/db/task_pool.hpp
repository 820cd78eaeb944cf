#pragma once
// A small fixed pool of worker threads with a bounded queue, for fire-and-forget tasks.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "db_driver/deadline.hpp"

namespace db {

class TaskPool {
 public:
  TaskPool(std::size_t threads, std::size_t max_queued);
  // Drops the tasks still queued and waits for the running ones.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the task; false (task dropped) when the queue is full. It runs under `limits`: by
  // default the deadline of the request that posts it, so that a request's work keeps its
  // deadline on whichever thread it runs. The request's result memory is not carried: the meter
  // lives on the request's thread, and what a task reads goes into no answer of the request.
  bool Post(std::function<void()> task, db_driver::RequestLimits limits = db_driver::RequestLimits::OfThisThread());
  // Waits until no task is queued or running.
  void Drain();

 private:
  void Work(std::stop_token stop);

  const std::size_t max_queued_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  struct Queued {
    std::function<void()> task;
    db_driver::RequestLimits limits;
  };
  std::deque<Queued> queue_;
  std::size_t running_ = 0;
  std::vector<std::jthread> workers_;
};

}  // namespace db
