#pragma once
// The threads that run blocking handlers. Work goes straight to the worker that went idle last, so
// that under a light load the same few threads (their stacks and malloc arenas warm) do it all.
// When every worker is busy work waits in one queue, in order, itself bounded; work that waited
// long (the workers are held up, by slow statements say) gets a worker of its own, up to a bound.
// Workers beyond the warm ones end once idle for a while (the coldest first, since the warmest are
// handed work first).
#include <chrono>
#include <condition_variable>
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

 protected:
  // While Run runs: Post gave the work to an idle worker at once (Posted::kRunning), so that its
  // poster does nothing more with it; false for work that waited in the queue.
  bool handed_straight() const { return handed_straight_; }

 private:
  friend class WorkerPool;
  bool handed_straight_ = false;
};

struct PoolSize {
  std::size_t warm = 1;                            // started at once and kept
  std::size_t max = 1;                             // running at most (at least `warm`)
  std::size_t max_queued = 0;                      // waiting for a worker at most; 0: no bound
  std::chrono::milliseconds retire_after{10'000};  // idle time after which a worker beyond `warm` ends
  std::chrono::milliseconds grow_after{20};        // the wait after which queued work gets a worker more
};

class WorkerPool {
 public:
  // `threads` workers, never more nor fewer, and no bound on the queue.
  explicit WorkerPool(std::size_t threads);
  explicit WorkerPool(PoolSize size);
  ~WorkerPool();  // Join
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  enum class Posted {
    kRunning,  // a worker has it
    kQueued,   // it waits for a worker
    kFull,     // the queue is full: dropped
    kClosed,   // after Join: dropped
  };
  Posted Post(std::shared_ptr<Work> work);
  // Takes back work that still waits for a worker; false when a worker has it already (or had).
  bool Withdraw(const Work& work);
  // Runs the work handed over so far to its end, then ends the workers.
  void Join();

  std::size_t threads() const;
  std::size_t queued() const;

 private:
  struct Worker {
    std::binary_semaphore wake{0};
    std::shared_ptr<Work> work;  // given with the wake; none: the pool ends
    bool straight = false;       // given with the wake, by Post
    std::thread thread;
  };
  using Clock = std::chrono::steady_clock;
  struct Waiting {
    std::shared_ptr<Work> work;
    Clock::time_point since;
  };
  bool Start(const std::shared_ptr<Work>& first);
  void Serve(Worker& self);
  std::shared_ptr<Work> Next(Worker& self);
  std::shared_ptr<Work> Given(Worker& self, bool may_retire);
  bool Retire(Worker& self);
  void Grow();

  const PoolSize size_;
  mutable std::mutex mu_;
  std::condition_variable queued_;  // the grower's wake: Join
  std::deque<Waiting> queue_;       // waiting for a worker
  std::vector<Worker*> idle_;       // the last one went idle last
  bool joining_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Worker> retired_;  // the last worker that ended while idle, joined by the next or by Join
  std::thread grower_;               // when the pool may grow
};

}  // namespace http
