#include "chat/user_import.hpp"

#include <nlohmann/json.hpp>

#include "chat/job_tx.hpp"
#include "console/console.hpp"
#include "json/parse.hpp"
#include "logging/log.hpp"

namespace chat {
namespace {

using nlohmann::json;

constexpr const char* kUpsert =
    "insert into wxworkuser(userid,name,department,empcode)values(?,?,?,?)ON DUPLICATE KEY UPDATE empcode "
    "=?,department=?";

// A decoded value as a statement argument: null as NULL, texts and numbers as they are.
db_driver::Arg ArgOf(const json* v) {
  if (!v || v->is_null()) return std::monostate{};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return std::int64_t{v->get<bool>() ? 1 : 0};
  return v->dump();
}

const json* Member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json* FirstDepartment(const json& user) {
  const json* departments = Member(user, "department");
  if (!departments || !departments->is_array() || departments->empty()) return nullptr;
  return &(*departments)[0];
}

// The employee number among the extended attributes: the only one whatever its name, else the
// first named exactly "工号".
const json* EmployeeNumber(const json& user) {
  const json* extattr = Member(user, "extattr");
  const json* attrs = extattr ? Member(*extattr, "attrs") : nullptr;
  if (!attrs || !attrs->is_array() || attrs->empty()) return nullptr;
  if (attrs->size() == 1) return Member((*attrs)[0], "value");
  for (const json& attr : *attrs) {
    const json* name = Member(attr, "name");
    if (name && name->is_string() && name->get<std::string>() == "工号") return Member(attr, "value");
  }
  return nullptr;
}

// The reply as an object, or the reason it is none (written to standard error).
std::optional<json> DecodeReply(const std::string& body) {
  json reply = ::json::Parse(body);
  const char* why = reply.is_discarded() ? "reply is not JSON" : !reply.is_object() ? "reply is not a JSON object" : "";
  if (*why == '\0') return reply;
  console::WriteStderr(std::string("json.Unmarshal err ") + why);
  return std::nullopt;
}

// Writes the users in order; false when an insert failed. A list that cannot be walked is a
// fault, which ends the writing at that point.
e::Result<bool> WriteUsers(JobTx& tx, const json& users) {
  if (!users.is_array()) return e::Error{"userlist is not an array"};
  bool all_written = true;
  for (const json& user : users) {
    if (!user.is_object()) return e::Error{"userlist element is not an object"};
    db_driver::Arg empcode = ArgOf(EmployeeNumber(user));
    db_driver::Arg department = ArgOf(FirstDepartment(user));
    auto done = tx.Exec(kUpsert, {ArgOf(Member(user, "userid")), ArgOf(Member(user, "name")), department, empcode,
                                  empcode, department});
    if (!done) {
      logging::Error("insert into wxworkuser err ", done.error().message);
      all_written = false;
    }
  }
  return all_written;
}

}  // namespace

void ImportUsers(Client& client, db_driver::Engine& engine) {
  Answer listed = client.UserList("1", "1");
  if (listed.error) console::WriteStderr("contact.UserList err " + listed.error->message);
  std::optional<json> reply = DecodeReply(listed.body);
  JobTx tx(engine, db::Notice::kLog);
  const json* users = reply ? Member(*reply, "userlist") : nullptr;
  if (!users) return;
  auto written = WriteUsers(tx, *users);
  auto commit_error = tx.End();
  if (!written) {
    logging::Error("Getuseinfor pnic err", written.error().message);
    return;
  }
  if (!listed.error && *written && !commit_error) logging::Info("update wxworkuser success ");
}

}  // namespace chat
