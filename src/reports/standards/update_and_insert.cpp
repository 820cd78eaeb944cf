/*
 * Serves one handler that inserts, updates or deletes the standards of pastures, for equipment or
 * for parts. ReadStandard turns the body into a Standard that also carries the matching statement
 * table, so the later steps differ only in statement text and argument order. Requests that can be
 * refused from the body alone are answered before a transaction opens. The statements then run on
 * the session of one TxGuard, and the ok answer to a write follows its commit.
 */
#include <charconv>

#include "app/db_failure.hpp"
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_grid.hpp"

namespace reports::standards {
namespace {

// Pairs of pasture and value one request may carry: each costs a statement.
constexpr std::size_t kMaxPairs = 1000;

// The placeholder order of each text is fixed by the function that binds it: IsDuplicate,
// RecordArgs, Clear and DeletePairs. Change a text and its argument list together.
struct Statements {
  const char* duplicate;
  const char* record;
  const char* clear;
  const char* remove;
  std::size_t fixed_members;  // members of "param" besides the pairs
};

// The duplicate query takes the class before the department, while clear takes the department
// first.
const Statements kEquipment{
    " select * from equipment_standard where eqClassId =? and deapartmentName = ?",
    "call add_equipment_standard(?,?,?,?,?,?)",
    "delete from equipment_standard   where deapartmentName=? and eqClassId=?",
    "delete from equipment_standard   where deapartmentName=? and pastureId=? and eqClassId=?",
    4,
};
const Statements kPart{
    " select * from part_standard where partClassId2 =? ",
    "call add_part_standard(?,?,?)",
    "delete from part_standard where partClassId2 =?",
    "delete from part_standard   where  pastureId=? and partClassId2=?",
    2,
};

// The request, read once.
struct Standard {
  bool part = false;
  const Statements* sql = &kEquipment;
  std::string dept, use, eq_code;
  std::int64_t eq_class = 0, part_class = 0;
  std::vector<std::pair<std::int64_t, std::string>> pairs;  // pasture, value
  e::Status step_error;  // an update answers it: "param" not an object, a part class not an integer
  e::Status too_large;
};

// Returns nullopt when the whole text parses as a 64-bit integer. Empty text, trailing characters
// such as "12a", a leading "+" and overflow all give an error that quotes the text.
e::Status IntegerError(const nlohmann::json& param, const char* key) {
  std::string text = app::Text(param, key);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return std::nullopt;
  return e::Error{std::string(key) + " \"" + text + "\" is not an integer"};
}

// Collects errors in the result instead of answering, because whether step_error matters depends
// on the action, which is not known here. An early return leaves pairs empty.
Standard ReadStandard(const nlohmann::json& body) {
  Standard s;
  s.part = app::Text(body, "name") == "partStandard";
  s.sql = s.part ? &kPart : &kEquipment;
  nlohmann::json param = body.is_object() && body.contains("param") ? body["param"] : nlohmann::json();
  s.dept = app::Text(param, "deptName");
  s.use = app::Text(param, "use");
  s.eq_code = app::Text(param, "eqCode");
  s.eq_class = app::Integer(param, "eqClassId");
  s.part_class = app::Integer(param, "partClassId");
  if (!param.is_object()) {
    s.step_error = e::Error{"param is not a JSON object"};
    return s;
  }
  // The part class alone gets this strict check; the equipment class goes through app::Integer
  // without one.
  if (s.part) s.step_error = IntegerError(param, "partClassId");
  std::size_t members = param.size();
  // The number of pairs comes from the size of "param", not from its key names: an equipment
  // request with 10 members gives (10 - 4) / 2 = 3 pairs, and an odd member left over is dropped.
  // The comparison keeps the unsigned subtraction from wrapping when there are few members.
  std::size_t count = members > s.sql->fixed_members ? (members - s.sql->fixed_members) / 2 : 0;
  if (count > kMaxPairs) {
    s.too_large = e::Error{"more than " + std::to_string(kMaxPairs) + " pasture pairs"};
    return s;
  }
  // Keys are numbered from 1, so pair i joins "pastureId<i>" with "m<i>".
  for (std::size_t i = 1; i <= count; ++i) {
    s.pairs.emplace_back(app::Integer(param, Numbered("pastureId", i)), app::Text(param, Numbered("m", i)));
  }
  return s;
}

// Three values for the part procedure, six for the equipment one, in the order of their
// placeholders.
db_driver::Args RecordArgs(const Standard& s, std::int64_t pasture, const std::string& value) {
  if (s.part) return {s.part_class, pasture, value};
  return {s.dept, s.use, s.eq_class, pasture, value, s.eq_code};
}

// Records every pair with a value; the first failure ends the work.
e::Status RecordPairs(db_driver::Session& session, const Standard& s) {
  for (const auto& [pasture, value] : s.pairs) {
    // On an update Clear has already run, so a pasture with an empty value is not put back.
    if (value.empty()) continue;
    if (auto run = session.Exec(s.sql->record, RecordArgs(s, pasture, value)); !run) return run.error();
  }
  return std::nullopt;
}

// Deletes by class, and by department for equipment, without looking at pairs; pastures the
// request does not mention lose their rows too.
e::Status Clear(db_driver::Session& session, const Standard& s) {
  db_driver::Args args = s.part ? db_driver::Args{s.part_class} : db_driver::Args{s.dept, s.eq_class};
  if (auto run = session.Exec(s.sql->clear, args); !run) return run.error();
  return std::nullopt;
}

// Removes one pasture per statement and ignores the values, so a pair with an empty value is
// deleted as well.
e::Status DeletePairs(db_driver::Session& session, const Standard& s) {
  for (const auto& pair : s.pairs) {
    db_driver::Args args =
        s.part ? db_driver::Args{pair.first, s.part_class} : db_driver::Args{s.dept, pair.first, s.eq_class};
    if (auto run = session.Exec(s.sql->remove, args); !run) return run.error();
  }
  return std::nullopt;
}

// True when at least one row exists for the class, whatever its pasture; one existing row is
// therefore enough to refuse a whole insert.
e::Result<bool> IsDuplicate(db_driver::Session& session, const Standard& s) {
  db_driver::Args args = s.part ? db_driver::Args{s.part_class} : db_driver::Args{s.eq_class, s.dept};
  auto rows = session.Query(s.sql->duplicate, args);
  if (!rows) return rows.error();
  return !rows->rows.empty();
}

// Failed opens, statements and commits all end here, which gives them the same log prefix and the
// same way of ending the transaction.
void AnswerFailure(const app::Reply& reply, db::ErrorTexts& errors, db::TxGuard& tx, const e::Error& error) {
  app::AnswerTxError(reply, errors, tx, error, app::TxEnd::kNow, "UpdateAndInsert err:");
}

}  // namespace

void UpdateAndInsert(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string check = app::Text(body, "check");
  // Any other action is answered with ok and touches no table.
  if (check != "insert" && check != "update" && check != "delete") {
    reply.Response(200, e::SUCCESS, nlohmann::json{{"msg", "ok"}});
    return;
  }
  Standard s = ReadStandard(body);
  if (s.too_large) {
    reply.Response(200, e::ERROR, s.too_large->message);
    return;
  }
  // Sent with the SUCCESS code, so a client has to look at "msg" to notice the error. Insert and
  // delete do not consult step_error.
  if (check == "update" && s.step_error) {
    reply.Response(200, e::SUCCESS, nlohmann::json{{"msg", "error"}, {"error", s.step_error->message}});
    return;
  }
  auto& errors = services.statements->errors();
  db::TxGuard tx(services.engine(), db::Notice::kLog);
  if (!tx.session() || tx.watched())
    return AnswerFailure(reply, errors, tx, tx.watched().value_or(e::Error{"no session"}));
  auto& session = *tx.session();
  e::Status failed;
  if (check == "insert") {
    auto duplicate = IsDuplicate(session, s);
    if (!duplicate) return AnswerFailure(reply, errors, tx, duplicate.error());
    if (*duplicate) {
      (void)tx.Commit();  // nothing written; a failed commit is logged
      return app::AnswerDbError(reply, errors, "请不输入重复数据");
    }
    failed = RecordPairs(session, s);
  } else if (check == "update") {
    // The old rows go first and the new ones follow in the same transaction, with a single commit
    // after both. Recording is skipped when clearing failed.
    failed = Clear(session, s);
    if (!failed) failed = RecordPairs(session, s);
  } else {
    failed = DeletePairs(session, s);
  }
  if (failed) return AnswerFailure(reply, errors, tx, *failed);
  // The commit can fail too, so ok is sent only after it has succeeded.
  if (auto err = tx.Commit()) return AnswerFailure(reply, errors, tx, *err);
  reply.Response(200, e::SUCCESS, nlohmann::json{{"msg", "ok"}});
}

}  // namespace reports::standards
