#pragma once
// The outgoing application text message.
#include <string>

namespace chat {

struct UserMsg {
  std::string Touser;
  std::string Msgtype = "text";
  std::string Agentid;
  std::string Content;  // the text's content
};

// {"touser":…,"msgtype":…,"agentid":…,"text":{"content":…}}, keys in this order.
std::string Encode(const UserMsg& msg);

}  // namespace chat
