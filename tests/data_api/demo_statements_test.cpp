// The demo installation's equipment ledger and its named statements (db/03_equipment_demo.sql), as
// scripts/test.sh loaded them, run through the service's router. The table and the statements are
// copied into the test's own schema, so the write leaves the loaded installation as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_api/data_api_fixture.hpp"

namespace {

using data_api_test::DataApiTest;

// Where the loaded data decides a value, the tests compare the answer with plain SQL run through
// Column instead of a fixed expectation.
const std::string kRead = "/authdata/GetDataByName";
const std::string kWrite = "/authdata/PostDataByName";

class DemoStatements : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // The backticks keep the database name one identifier, even with a dash in it. LIKE copies the
    // columns with their defaults and indexes, which the write test needs for the default status
    // and the refused duplicate code, and SELECT * keeps the ids. Of the named statements, just
    // those in kNames are copied.
    const std::string demo = "`" + testdb::Options().database + "`";
    testdb::Run(schema_, {"CREATE TABLE equipment_demo LIKE " + demo + ".equipment_demo",
                          "INSERT INTO equipment_demo SELECT * FROM " + demo + ".equipment_demo",
                          "INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params, enable"
                          " FROM " +
                              demo + ".apisql WHERE sqlname IN " + kNames});
  }

  nlohmann::json Call(const std::string& path, const std::string& body) {
    // Parsing with exceptions off turns an answer that is not JSON into a discarded value, so the
    // test reports the request body behind it instead of stopping on a parse exception.
    auto answer = nlohmann::json::parse(Answer(path, body), nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << body;
    return answer;
  }

  std::vector<std::string> Ids(const nlohmann::json& list) {
    std::vector<std::string> ids;
    // Column gives text, so the numeric ids become text too and can be compared in order.
    for (const auto& row : list) ids.push_back(std::to_string(row["id"].get<std::int64_t>()));
    return ids;
  }

  // A ready-made list for SQL's IN, used for the copy in SetUp and for the check that the
  // statements are there and enabled; a further name also changes the count of 3 in that check.
  static constexpr const char* kNames = "('getEquipmentDemoList', 'getEquipmentDemoById', 'addEquipmentDemo')";
};

TEST_F(DemoStatements, ReadAFilteredPageAndOneRowById) {
  ASSERT_EQ(Column("SELECT COUNT(*) FROM apisql WHERE enable = 1 AND sqlname IN " + std::string(kNames)),
            std::vector<std::string>{"3"});
  const auto all = Column("SELECT COUNT(*) FROM equipment_demo").at(0);
  const auto pastures = Column("SELECT COUNT(DISTINCT pasture) FROM equipment_demo").at(0);
  ASSERT_GE(std::stoi(all), 24);
  // With a single pasture the filtered total would equal the full one, and a filter that did
  // nothing would pass.
  ASSERT_GE(std::stoi(pastures), 2);

  // the second page of four of one pasture
  const std::string pasture = "南山牧场";
  // offset is the page number, not a row count: page 2 of 4 rows skips (2 - 1) * 4 = 4 rows, hence
  // LIMIT 4 OFFSET 4 below. total counts the pasture's rows over all pages.
  auto page = Call(kRead, R"({"name":"getEquipmentDemoList","offset":2,"pagecount":4,"parammaps":{"pasture":")" +
                              pasture + R"("}})");
  ASSERT_EQ(page["msg"], "ok") << page;
  EXPECT_EQ(page["data"]["total"],
            std::stoi(Column("SELECT COUNT(*) FROM equipment_demo WHERE pasture = '" + pasture + "'").at(0)));
  EXPECT_EQ(page["data"]["pageNum"], 2);
  EXPECT_EQ(Ids(page["data"]["list"]),
            Column("SELECT id FROM equipment_demo WHERE pasture = '" + pasture + "' ORDER BY id LIMIT 4 OFFSET 4"));
  for (const auto& row : page["data"]["list"]) EXPECT_EQ(row["pasture"], pasture) << row;

  // no pasture: every row
  auto first = Call(kRead, R"({"name":"getEquipmentDemoList","offset":1,"pagecount":5,"parammaps":{}})");
  ASSERT_EQ(first["msg"], "ok") << first;
  EXPECT_EQ(first["data"]["total"], std::stoi(all));
  EXPECT_EQ(Ids(first["data"]["list"]), Column("SELECT id FROM equipment_demo ORDER BY id LIMIT 5"));

  auto one = Call(kRead, R"({"name":"getEquipmentDemoById","parammaps":{"id":5}})");
  ASSERT_EQ(one["msg"], "ok") << one;
  ASSERT_EQ(one["data"]["list"].size(), 1u) << one;
  const auto& row = one["data"]["list"][0];
  EXPECT_EQ(row["id"], 5);
  EXPECT_EQ(row["code"], Column("SELECT code FROM equipment_demo WHERE id = 5").at(0));
  for (const char* key : {"name", "pasture", "department", "model", "status", "purchase_date", "price"})
    EXPECT_TRUE(row.contains(key)) << key << " " << row;
}

TEST_F(DemoStatements, AddARowUnderTheSignedInUser) {
  const auto before = Column("SELECT COUNT(*) FROM equipment_demo").at(0);
  auto added =
      Call(kWrite, R"({"name":"addEquipmentDemo","parammaps":{"code":"T-TMR-900","name":"TMR搅拌车",)"
                   R"("pasture":"南山牧场","department":"饲喂班","model":"TMR-30","purchase_date":"2024-05-06",)"
                   R"("price":1290000,"jwt_username":"mallory"}})");
  ASSERT_EQ(added["msg"], "ok") << added;
  EXPECT_EQ(added["data"]["RowsAffected"], 1);
  const auto id = added["data"]["LastInsertId"].get<std::int64_t>();

  auto read = Call(kRead, R"({"name":"getEquipmentDemoById","parammaps":{"id":)" + std::to_string(id) + "}}");
  ASSERT_EQ(read["data"]["list"].size(), 1u) << read;
  const auto& row = read["data"]["list"][0];
  EXPECT_EQ(row["code"], "T-TMR-900");
  EXPECT_EQ(row["name"], "TMR搅拌车");
  EXPECT_EQ(row["created_by"], "alice");  // the token's user, not the one sent
  EXPECT_EQ(row["status"], "在用");       // left out: the default
  EXPECT_EQ(row["price"], "1290000.00");
  // Only the start is compared; whatever follows the seconds is left open.
  EXPECT_EQ(row["purchase_date"].get<std::string>().rfind("2024-05-06T00:00:00", 0), 0u) << row;

  // refused writes answer a failure and leave no row
  for (const std::string parammaps :
       {R"({"code":"T-TMR-900","name":"TMR搅拌车","pasture":"南山牧场"})",  // the code is taken
        R"({"code":"T-TMR-901","pasture":"南山牧场"})",                     // no name
        R"({"code":"T-TMR-902","name":"TMR搅拌车","pasture":"南山牧场","price":"很贵"})"}) {
    // The first case depends on the insert above having taken T-TMR-900. The other two use new
    // codes, so that a duplicate is not what gets them refused.
    auto refused = Call(kWrite, R"({"name":"addEquipmentDemo","parammaps":)" + parammaps + "}");
    EXPECT_EQ(refused["msg"], "fail") << parammaps << " " << refused;
  }
  // One more than before, for the accepted row: from 24 rows this must come to 25, and 26 would
  // mean that a refused write was kept.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM equipment_demo").at(0), std::to_string(std::stoi(before) + 1));
}

}  // namespace
