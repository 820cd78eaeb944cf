/*
 * Takes batches off the queue and sends their rows one by one as text messages. It runs on the
 * calling thread until the queue is closed and drained. Failures are contained: a failed send
 * affects one row, an exception one batch.
 */
#include "chat/sender.hpp"

#include <exception>

#include "chat/user_msg.hpp"
#include "console/console.hpp"
#include "db/value_text.hpp"
#include "logging/log.hpp"

namespace chat {
namespace {

// Null when the column is missing, null or not text. The pointer refers into the row and is valid
// only while the row lives.
const std::string* TextColumn(const MsgRow& row, const std::string& name) {
  auto it = row.find(name);
  if (it == row.end()) return nullptr;
  return std::get_if<std::string>(&it->second);
}

// "id:N" of the row, so that a message that was not sent can be found; empty without an id.
std::string RowId(const MsgRow& row) {
  auto it = row.find("id");
  if (it == row.end() || db_driver::IsNull(it->second)) return "id:";
  return "id:" + db::CellText(it->second);
}

}  // namespace

void Sender::SendRun() {
  while (auto batch = queue_.Pop()) {
    // The try sits inside the loop, so a fault skips the rest of its batch but the next one is
    // still taken.
    try {
      SendBatch(*batch);
    } catch (const std::exception& fault) {
      logging::Error("SendRun pnic err", fault.what());
    }
  }
}

void Sender::SendBatch(const Batch& batch) {
  console::WriteStderr(std::to_string(batch.size()));
  for (const MsgRow& row : batch) SendRow(row);
}

void Sender::SendRow(const MsgRow& row) {
  const std::string* touser = TextColumn(row, "userid");
  const std::string* content = TextColumn(row, "msg");
  // When both columns are unusable, the log names userid.
  if (!touser || !content) {
    logging::Error("GetMsg pnic err", std::string(touser ? "msg" : "userid") + " is not a text", RowId(row));
    return;
  }
  UserMsg msg{*touser, "text", settings_.WXworkAgentid, *content};
  if (auto err = client_.SendMessage(Encode(msg))) {
    logging::Error("message1.Send err ", err->message, RowId(row));
    console::WriteStdout("message1.Send err " + err->message);
  }
}

}  // namespace chat
