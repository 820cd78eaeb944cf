#include "http/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "console/console.hpp"

namespace http {

WorkerPool::WorkerPool(std::size_t threads) {
  threads = std::max<std::size_t>(1, threads);
  workers_.reserve(threads);
  idle_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    auto& worker = *workers_.emplace_back(std::make_unique<Worker>());
    idle_.push_back(&worker);
    worker.thread = std::thread([this, &worker] { Serve(worker); });
  }
}

WorkerPool::~WorkerPool() { Join(); }

void WorkerPool::Post(std::shared_ptr<Work> work) {
  std::unique_lock lock(mu_);
  if (joining_) return;
  if (idle_.empty()) {
    queue_.push_back(std::move(work));
    return;
  }
  Worker* worker = idle_.back();
  idle_.pop_back();
  lock.unlock();
  worker->work = std::move(work);  // the worker reads it only after the wake
  worker->wake.release();
}

void WorkerPool::Join() {
  std::vector<Worker*> idle;
  {
    std::lock_guard lock(mu_);
    if (joining_) return;
    joining_ = true;
    idle.swap(idle_);
  }
  for (Worker* worker : idle) worker->wake.release();  // with no work: it ends
  for (auto& worker : workers_) worker->thread.join();
}

void WorkerPool::Serve(Worker& self) {
  self.wake.acquire();
  for (auto work = std::move(self.work); work; work = Next(self)) {
    try {
      work->Run();
    } catch (const std::exception& ex) {
      logging::WriteStderr(std::string("http: worker: ") + ex.what());
    }
  }
}

// The first waiting work, else what the worker is given once idle; none when the pool ends.
std::shared_ptr<Work> WorkerPool::Next(Worker& self) {
  {
    std::lock_guard lock(mu_);
    if (!queue_.empty()) {
      auto next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    if (joining_) return nullptr;
    idle_.push_back(&self);
  }
  self.wake.acquire();
  return std::move(self.work);
}

}  // namespace http
