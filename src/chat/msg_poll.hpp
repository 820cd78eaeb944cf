#pragma once
// GetMsg: the pending messages through the installation's statements getWXworkMsg (the rows)
// and updateWXworkMsg (marks them taken), read from apisql at every run, handed to the sender.
#include "chat/msg_chan.hpp"
#include "db_driver/engine.hpp"

namespace chat {

// The selected rows go into the queue as one batch once the marking is committed, without
// waiting: when the queue is full, the batch waits in it past its capacity.
void PollMessages(db_driver::Engine& engine, MsgChan& queue);

}  // namespace chat
