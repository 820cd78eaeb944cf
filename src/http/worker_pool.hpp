#pragma once
// The threads that run blocking handlers. Work goes straight to the worker that went idle last, so
// that under a light load the same few threads (their stacks and malloc arenas warm) do it all;
// when every worker is busy it waits in one queue, in order.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace http {

// A piece of work handed to the pool; it may block.
class Work {
 public:
  virtual ~Work() = default;
  virtual void Run() = 0;
};

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // Join
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs the work on a worker; after Join it is dropped without running.
  void Post(std::shared_ptr<Work> work);
  // Runs the work handed over so far to its end, then ends the workers.
  void Join();

 private:
  struct Worker {
    std::binary_semaphore wake{0};
    std::shared_ptr<Work> work;  // given with the wake; none: the pool ends
    std::thread thread;
  };
  void Serve(Worker& self);
  std::shared_ptr<Work> Next(Worker& self);

  std::mutex mu_;
  std::deque<std::shared_ptr<Work>> queue_;  // waiting for a worker
  std::vector<Worker*> idle_;                // the last one went idle last
  bool joining_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace http
