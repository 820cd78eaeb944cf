#include "http/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "console/console.hpp"

namespace http {

namespace {

PoolSize Checked(PoolSize size) {
  size.warm = std::max<std::size_t>(1, size.warm);
  size.max = std::max(size.warm, size.max);
  return size;
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads) : WorkerPool(PoolSize{threads, threads, 0}) {}

WorkerPool::WorkerPool(PoolSize size) : size_(Checked(size)) {
  workers_.reserve(size_.max);  // never reallocated: a started thread is always kept
  idle_.reserve(size_.max);
  std::lock_guard lock(mu_);
  for (std::size_t i = 0; i < size_.warm; ++i)
    if (!Start(nullptr)) throw std::runtime_error("http: no worker thread could be started");
  if (size_.max > size_.warm) grower_ = std::thread([this] { Grow(); });
}

WorkerPool::~WorkerPool() { Join(); }

WorkerPool::Posted WorkerPool::Post(std::shared_ptr<Work> work) {
  std::unique_lock lock(mu_);
  if (joining_) return Posted::kClosed;
  if (idle_.empty()) {
    if (size_.max_queued > 0 && queue_.size() >= size_.max_queued) return Posted::kFull;
    queue_.push_back(Waiting{std::move(work), Clock::now()});  // the grower looks on its own
    return Posted::kQueued;
  }
  Worker* worker = idle_.back();
  idle_.pop_back();
  lock.unlock();
  worker->work = std::move(work);  // the worker reads it only after the wake
  worker->straight = true;
  worker->wake.release();
  return Posted::kRunning;
}

bool WorkerPool::Withdraw(const Work& work) {
  std::lock_guard lock(mu_);
  auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const auto& w) { return w.work.get() == &work; });
  if (queued == queue_.end()) return false;
  queue_.erase(queued);
  return true;
}

void WorkerPool::Join() {
  std::vector<Worker*> idle;
  {
    std::lock_guard lock(mu_);
    if (joining_) return;
    joining_ = true;  // from now on no worker starts or retires: workers_ stays as it is
    idle.swap(idle_);
    queued_.notify_all();
  }
  if (grower_.joinable()) grower_.join();
  for (Worker* worker : idle) worker->wake.release();  // with no work: it ends
  for (auto& worker : workers_) worker->thread.join();
  std::unique_ptr<Worker> retired;
  {
    std::lock_guard lock(mu_);
    retired = std::move(retired_);
  }
  if (retired) retired->thread.join();
}

std::size_t WorkerPool::threads() const {
  std::lock_guard lock(mu_);
  return workers_.size();
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

// With mu_ held: a new worker, given its first work or else idle; false when no thread started.
bool WorkerPool::Start(const std::shared_ptr<Work>& first) {
  auto worker = std::make_unique<Worker>();
  Worker& self = *worker;
  try {
    self.thread = std::thread([this, &self] { Serve(self); });
  } catch (const std::system_error& ex) {
    console::WriteStderr(std::string("http: worker thread: ") + ex.what());
    return false;
  }
  if (first) {
    self.work = first;
    self.wake.release();
  } else {
    idle_.push_back(&self);
  }
  workers_.push_back(std::move(worker));
  return true;
}

void WorkerPool::Serve(Worker& self) {
  for (auto work = Given(self, false); work; work = Next(self)) {
    work->handed_straight_ = std::exchange(self.straight, false);
    try {
      work->Run();
    } catch (const std::exception& ex) {
      console::WriteStderr(std::string("http: worker: ") + ex.what());
    }
    work.reset();  // before the wait for more: what it holds (a connection, an answer's file) goes now
  }
}

// The first waiting work, else what the worker is given once idle; none when the pool ends or the
// worker retires.
std::shared_ptr<Work> WorkerPool::Next(Worker& self) {
  bool may_retire = false;
  {
    std::lock_guard lock(mu_);
    if (!queue_.empty()) {
      auto next = std::move(queue_.front().work);
      queue_.pop_front();
      return next;
    }
    if (joining_) return nullptr;
    idle_.push_back(&self);
    may_retire = workers_.size() > size_.warm;
  }
  return Given(self, may_retire);
}

// Waits for the wake; a worker that may retire (there are more than the warm ones) looks again
// each time it stayed idle long enough.
std::shared_ptr<Work> WorkerPool::Given(Worker& self, bool may_retire) {
  if (!may_retire) {
    self.wake.acquire();
    return std::move(self.work);
  }
  while (!self.wake.try_acquire_for(size_.retire_after))
    if (Retire(self)) return nullptr;
  return std::move(self.work);
}

// True when the idle worker leaves the pool: it is beyond the warm ones and no work is on its way
// to it. It joins the worker that retired before it and leaves itself to the next one (or Join).
bool WorkerPool::Retire(Worker& self) {
  std::unique_ptr<Worker> previous;
  {
    std::lock_guard lock(mu_);
    if (joining_ || workers_.size() <= size_.warm) return false;
    auto idle = std::find(idle_.begin(), idle_.end(), &self);
    if (idle == idle_.end()) return false;  // handed work already: the wake comes
    idle_.erase(idle);
    auto mine = std::find_if(workers_.begin(), workers_.end(), [&](const auto& w) { return w.get() == &self; });
    previous = std::exchange(retired_, std::move(*mine));
    workers_.erase(mine);
  }
  if (previous) previous->thread.join();
  return true;
}

// The grower: work at the head of the queue that waited grow_after gets a worker of its own, while
// there is room for one. It looks every grow_after, so that handing work over never wakes it.
void WorkerPool::Grow() {
  std::unique_lock lock(mu_);
  while (!joining_) {
    if (queue_.empty()) {
      queued_.wait_for(lock, size_.grow_after);
      continue;
    }
    const auto due = queue_.front().since + size_.grow_after;
    if (Clock::now() < due) {
      queued_.wait_until(lock, due);
      continue;
    }
    if (workers_.size() < size_.max && Start(queue_.front().work)) {
      queue_.pop_front();
      continue;
    }
    queued_.wait_for(lock, size_.grow_after);  // no room: a worker may retire or finish meanwhile
  }
}

}  // namespace http
