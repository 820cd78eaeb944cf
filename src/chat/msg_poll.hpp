#pragma once
// GetMsg: the pending messages through the installation's statements getWXworkMsg (the rows)
// and updateWXworkMsg (marks them taken), read from apisql at every run, handed to the sender.
#include <memory>

#include "chat/msg_chan.hpp"
#include "models/engine.hpp"

namespace wxwork {

// The selected rows go into the queue as one batch once the marking is committed; when the
// queue is full, a task of its own waits for room.
void PollMessages(models::Engine& engine, const std::shared_ptr<MsgChan>& queue);

}  // namespace wxwork
