#pragma once
// MsgChan: the queue of message batches between the poll and the sender.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db_driver/value.hpp"

namespace chat {

// One row of getWXworkMsg: column name to value.
using MsgRow = std::map<std::string, db_driver::Cell>;
// The whole row list of one poll, in the order the statement returned it.
using Batch = std::vector<MsgRow>;

class MsgChan {
 public:
  explicit MsgChan(std::size_t capacity) : capacity_(capacity) {}
  MsgChan(const MsgChan&) = delete;
  MsgChan& operator=(const MsgChan&) = delete;

  // Waits while the queue is full; false (the batch dropped) once it is closed.
  bool Push(Batch batch);
  // Puts the batch in at once, without waiting: past the capacity when the queue is full (Push
  // then waits until it is below its capacity again); false (the batch dropped) once it is closed.
  bool PushNow(Batch batch);
  // Waits while the queue is empty; none once it is closed and empty.
  std::optional<Batch> Pop();
  // Wakes every waiter: pushes are refused from now on, pops drain what is left.
  void Close();
  std::size_t size();

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<Batch> batches_;
  bool closed_ = false;
};

}  // namespace chat
