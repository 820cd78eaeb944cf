/*
 * Joins fixed keys and punctuation with the four fields, each value passing through AppendQuoted,
 * so no field reaches the JSON text directly.
 */
#include "chat/user_msg.hpp"

#include "json/string.hpp"

namespace chat {

std::string Encode(const UserMsg& msg) {
  std::string out = "{\"touser\":";
  ::json::AppendQuoted(out, msg.Touser);
  out += ",\"msgtype\":";
  ::json::AppendQuoted(out, msg.Msgtype);
  out += ",\"agentid\":";
  ::json::AppendQuoted(out, msg.Agentid);
  out += ",\"text\":{\"content\":";
  ::json::AppendQuoted(out, msg.Content);
  out += "}}";
  return out;
}

}  // namespace chat
