#pragma once
// GetMsg: the pending messages through the installation's statements getWXworkMsg (the rows)
// and updateWXworkMsg (marks them taken), read from apisql at every run, handed to the sender.
#include <memory>

#include "chat/msg_chan.hpp"
#include "db_driver/engine.hpp"

namespace chat {

// The selected rows go into the queue as one batch once the marking is committed; when the
// queue is full, a task of its own waits for room.
void PollMessages(db_driver::Engine& engine, const std::shared_ptr<MsgChan>& queue);

}  // namespace chat
