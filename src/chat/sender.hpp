#pragma once
// SendRun: takes the batches of MsgChan one by one and sends each row as a text message from
// the application, one attempt per row.
#include "chat/client.hpp"
#include "chat/msg_chan.hpp"
#include "setting/setting.hpp"

namespace chat {

class Sender {
 public:
  // The agent id is read from the settings again for every message.
  Sender(Client& client, MsgChan& queue, const setting::Server& settings)
      : client_(client), queue_(queue), settings_(settings) {}

  // Until the queue is closed and empty.
  void SendRun();
  // One batch: its row count on standard error, then every row in order.
  void SendBatch(const Batch& batch);

 private:
  void SendRow(const MsgRow& row);
  Client& client_;
  MsgChan& queue_;
  const setting::Server& settings_;
};

}  // namespace chat
