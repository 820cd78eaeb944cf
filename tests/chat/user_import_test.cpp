// Getuseinfor: the user list of the fake chat server into wxworkuser.
#include <gtest/gtest.h>

#include "chat/jobs_fixture.hpp"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using wxwork_test::JobsTest;

class WXworkImport : public JobsTest {
 protected:
  // Status 200 is fixed here, so the cases differ only in the body.
  void Import(const std::string& reply_body) {
    chat_.set_user_list({200, reply_body});
    Captured([&] { cron_->Getuseinfor(); });
  }
  // Sorting by userid makes the rows comparable whatever the order of writing; an SQL NULL shows
  // as the text NULL.
  Rows Users() { return Select("SELECT userid, name, department, empcode FROM wxworkuser ORDER BY userid"); }
};

TEST_F(WXworkImport, WritesNewUsersAndUpdatesKnownOnes) {
  // Name, department and code all differ from the reply, so the check shows what an update
  // touches: the name stays, the other two change.
  Admin({"INSERT INTO wxworkuser (userid, name, department, empcode) VALUES ('lisi', '李四旧名', 9, 'OLD')"});
  // With a single attribute its value is taken whatever its name, so lisi gets E1. With several,
  // the first one named 工号 counts: zhao gets E3, not E4, and the malformed entries before it are
  // passed over. Neither of wang's two matches, which leaves NULL. Of the departments the first is
  // stored: [3,5] gives 3, [] gives NULL.
  Import(R"({"errcode":0,"errmsg":"ok","userlist":[
    {"userid":"lisi","name":"李四","department":[3,5],"extattr":{"attrs":[{"name":"职务","value":"E1"}]}},
    {"userid":"wang","name":"王五","department":[],"extattr":{"attrs":[{"name":"a","value":"x"},{"name":"b","value":"y"}]}},
    {"userid":"zhao","name":"赵六","department":[7],"extattr":{"attrs":[{"name":"a","value":"x"},"odd",{"name":5},
      {"name":"工号","value":"E3"},{"name":"工号","value":"E4"}]}},
    {"userid":"qian","name":"钱七","department":[2]},
    {"userid":"sun","department":[4],"extattr":{"attrs":[]}},
    {"userid":"zhou","department":[1],"extattr":{"attrs":["not an object"]}}]})");
  EXPECT_EQ(Users(), (Rows{{"lisi", "李四旧名", "3", "E1"},
                           {"qian", "钱七", "2", "NULL"},
                           {"sun", "NULL", "4", "NULL"},
                           {"wang", "王五", "NULL", "NULL"},
                           {"zhao", "赵六", "7", "E3"},
                           {"zhou", "NULL", "1", "NULL"}}));
  // One line for six users: only lisi's row existed before, and successful inserts log nothing.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"INFO [update wxworkuser success ]"});
  EXPECT_EQ(out_ + err_, "");

  Import(R"({"errcode":0,"userlist":[{"userid":"lisi","name":"新名","department":[8],
    "extattr":{"attrs":[{"name":"工号","value":"E9"}]}}]})");
  EXPECT_EQ(Users().front(), (std::vector<std::string>{"lisi", "李四旧名", "8", "E9"}));
  ExpectNothingSecret();
}

struct FailureCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string reply;
  Rows users;
  std::vector<std::string> log;
  std::string err;  // standard error
};

// WithParamInterface adds just the parameter; TestWithParam would bring a second ::testing::Test
// base beside the fixture's.
class WXworkImportFailure : public WXworkImport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WXworkImportFailure, ReportsAndKeepsWhatWasWritten) {
  const auto& c = GetParam();
  Import(c.reply);
  EXPECT_EQ(Users(), c.users);
  EXPECT_EQ(LogLines(), c.log);
  EXPECT_EQ(err_, c.err);
  EXPECT_EQ(out_, "");
  ExpectNothingSecret();
}

// A refused or unparsable reply is told on standard error, a malformed list in the log. A
// malformed element ends the import: a, written before it, stays and b is not reached. A failed
// insert does not: b is still written after the user without a userid.
INSTANTIATE_TEST_SUITE_P(
    Replies, WXworkImportFailure,
    ::testing::Values(FailureCase{"refused",
                                  R"({"errcode":60011,"errmsg":"no privilege"})",
                                  {},
                                  {},
                                  "contact.UserList err errcode 60011: no privilege\n"},
                      FailureCase{"not_json",
                                  "<html>",
                                  {},
                                  {},
                                  "contact.UserList err reply is not JSON\njson.Unmarshal err reply is not JSON\n"},
                      FailureCase{"no_userlist", R"({"errcode":0,"errmsg":"ok"})", {}, {}, ""},
                      FailureCase{"userlist_not_array",
                                  R"({"errcode":0,"userlist":{"userid":"a"}})",
                                  {},
                                  {"ERROR [Getuseinfor pnic err userlist is not an array]"},
                                  ""},
                      FailureCase{"element_not_object",
                                  R"({"errcode":0,"userlist":[{"userid":"a","department":[1]},7,{"userid":"b"}]})",
                                  {{"a", "NULL", "1", "NULL"}},
                                  {"ERROR [Getuseinfor pnic err userlist element is not an object]"},
                                  ""},
                      FailureCase{"insert_fails",
                                  R"({"errcode":0,"userlist":[{"name":"无账号"},{"userid":"b","name":"乙"}]})",
                                  {{"b", "乙", "NULL", "NULL"}},
                                  {"ERROR [insert into wxworkuser err  Error 1048: Column 'userid' cannot be null]"},
                                  ""}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
