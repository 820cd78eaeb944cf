// The standards grids through the service's router (no-auth mode) against the real database.
#include <gtest/gtest.h>

#include "data_api/data_api_fixture.hpp"

namespace {

// Run in order, so tables come before their rows. The one department row that is enabled, not
// deleted and not flagged isPasture is pasture 1's; pastures 2 and 3 each miss one condition. The
// first procedure signals an error for the value 'bad', which lets a test fail in the middle of a
// series of calls.
const std::vector<std::string> kTables = {
    "CREATE TABLE pasture (id INT PRIMARY KEY, name VARCHAR(50))",
    "CREATE TABLE eqclass (id INT PRIMARY KEY, typeName VARCHAR(50))",
    "CREATE TABLE equipment_standard (id INT AUTO_INCREMENT PRIMARY KEY, deapartmentName VARCHAR(50), "
    "`use` VARCHAR(50), eqClassId INT, pastureId INT, equipmentNumber INT)",
    "CREATE TABLE part_class (id INT PRIMARY KEY, partName VARCHAR(50))",
    "CREATE TABLE part_standard (id INT AUTO_INCREMENT PRIMARY KEY, partClassId2 INT, pastureId INT, "
    "standardMoney DECIMAL(12,2))",
    "CREATE TABLE department (id INT AUTO_INCREMENT PRIMARY KEY, pastureId INT, name VARCHAR(50), enable INT, "
    "isDel INT, isPasture INT)",
    "INSERT INTO pasture VALUES (1, 'east'), (2, 'west')",
    "INSERT INTO eqclass VALUES (1, '挤奶机'), (2, 'TMR')",
    // The last standard belongs to no pasture.
    "INSERT INTO equipment_standard (deapartmentName, `use`, eqClassId, pastureId, equipmentNumber) VALUES "
    "('挤奶厅', '挤奶', 1, 1, 3), ('挤奶厅', '挤奶', 1, 2, 5), ('饲喂班', '饲喂', 2, 1, 2), ('饲喂班', '饲喂', 2, 9, "
    "7)",
    "INSERT INTO part_class VALUES (1, '轴承')",
    "CREATE PROCEDURE add_equipment_standard(IN d VARCHAR(50), IN u VARCHAR(50), IN cls INT, IN p INT, "
    "IN v VARCHAR(20), IN code VARCHAR(50)) BEGIN IF v = 'bad' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
    "'refused value'; END IF; INSERT INTO equipment_standard (deapartmentName, `use`, eqClassId, pastureId, "
    "equipmentNumber) VALUES (d, u, cls, p, v); END",
    "CREATE PROCEDURE add_part_standard(IN cls INT, IN p INT, IN v VARCHAR(20)) BEGIN INSERT INTO part_standard "
    "(partClassId2, pastureId, standardMoney) VALUES (cls, p, v); END",
    "INSERT INTO department (pastureId, name, enable, isDel, isPasture) VALUES (1, '挤奶厅', 1, 0, 0), "
    "(2, '挤奶厅', 0, 0, 0), (3, '挤奶厅', 1, 0, 1)",
};

class StandardsTest : public data_api_test::DataApiTest {
 protected:
  // NoAuth is set before any request is sent, because the tests below call Answer with false, that
  // is, without a log-in.
  void SetUp() override {
    DataApiTest::SetUp();
    settings().server.NoAuth = 1;
    testdb::Run(schema_, kTables);
  }
  // Posts the body, expects success and returns the data member. Tests that expect a refusal call
  // Answer themselves, since a "fail" message would count as an error here.
  nlohmann::json Data(const std::string& path, const std::string& body) {
    auto answer = nlohmann::json::parse(Answer(path, body, false));
    EXPECT_EQ(answer["code"], 200);
    EXPECT_EQ(answer["msg"], "ok") << answer.dump();
    return answer["data"];
  }
};

// One column per pasture in id order. The property m1 or m2 names the member of each row that
// holds this pasture's value.
const nlohmann::json kColumns =
    nlohmann::json::parse(R"([{"id":1,"label":"east","property":"m1"},{"id":2,"label":"west","property":"m2"}])");
// West has no TMR standard, so m2 is an empty text and not null or absent. The standard for
// pasture 9 with the number 7 appears nowhere, as no such pasture exists.
const nlohmann::json kFeeding = nlohmann::json::parse(
    R"({"deptName":"饲喂班","eqClassId":2,"m1":2,"m2":"","pastureId1":1,"pastureId2":2,"typeName":"TMR","use":"饲喂"})");
// Two stored standards, 3 for east and 5 for west, pivoted into one row because department, use
// and class agree.
const nlohmann::json kMilking = nlohmann::json::parse(
    R"({"deptName":"挤奶厅","eqClassId":1,"m1":3,"m2":5,"pastureId1":1,"pastureId2":2,"typeName":"挤奶机","use":"挤奶"})");

// The list member is a two-element array, columns first and rows second. Paging is merged in at
// the top level because its members vary: pages and pageNum are absent when the page size is zero
// or negative.
nlohmann::json Grid(nlohmann::json rows, nlohmann::json paging) {
  nlohmann::json grid = {{"code", 0}, {"message", "ok"}, {"list", {kColumns, std::move(rows)}}};
  grid.update(paging);
  return grid;
}

// Offset is a page number, not a row number: with one row per page, offset 2 gives the second row,
// kMilking. Offset 0 answers the same rows as page 1 but is echoed as pageNum 0, and numbers sent
// as text are accepted. A body that is no object reads as page size 0.
TEST_F(StandardsTest, EquipmentPivotsPagesAndFilters) {
  struct Case {
    const char* body;
    nlohmann::json rows;
    nlohmann::json paging;
  };
  const Case cases[] = {
      {R"({"offset":1,"pagecount":10})",
       {kFeeding, kMilking},
       {{"total", 2}, {"pageSize", 10}, {"pages", 1}, {"pageNum", 1}}},
      // Page size 1: no count, the total is the page's rows.
      {R"({"offset":2,"pagecount":1})", {kMilking}, {{"total", 1}, {"pageSize", 1}, {"pages", 1}, {"pageNum", 2}}},
      {R"({"offset":"0","pagecount":"10"})",
       {kFeeding, kMilking},
       {{"total", 2}, {"pageSize", 10}, {"pages", 1}, {"pageNum", 0}}},
      {R"({"offset":1,"pagecount":0})", nlohmann::json::array(), {{"total", 0}, {"pageSize", 0}}},
      {R"({"offset":1,"pagecount":-1})", nlohmann::json::array(), {{"total", 0}, {"pageSize", -1}}},
      {R"({"deptName":"挤奶厅","offset":1,"pagecount":10})",
       {kMilking},
       {{"total", 1}, {"pageSize", 10}, {"pages", 1}, {"pageNum", 1}}},
      {R"({"eqClassId":2,"offset":1,"pagecount":10})",
       {kFeeding},
       {{"total", 1}, {"pageSize", 10}, {"pages", 1}, {"pageNum", 1}}},
      {R"([1])", nlohmann::json::array(), {{"total", 0}, {"pageSize", 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Data("/data/Equipment", c.body), Grid(c.rows, c.paging)) << c.body;
}

TEST_F(StandardsTest, StandardPartKeepsMoneyAsTextAndMergesSameNamedPastures) {
  // Without any part standard the rows are empty and pages is 0, yet the two pasture columns are
  // still answered.
  EXPECT_EQ(Data("/data/StandardPart", R"({"offset":1,"pagecount":10})"),
            Grid(nlohmann::json::array(), {{"total", 0}, {"pageSize", 10}, {"pages", 0}, {"pageNum", 1}}));

  // Adds a second pasture called west, with id 3, so that two standards of one part compete for
  // the same column.
  testdb::Run(schema_, {"INSERT INTO pasture VALUES (3, 'west')",
                        "INSERT INTO part_standard (partClassId2, pastureId, standardMoney) VALUES (1, 1, 1200.50), "
                        "(1, 2, 80), (1, 3, 99.99)"});
  auto data = Data("/data/StandardPart", R"({"partClassId":"1","offset":1,"pagecount":10})");
  // Three pastures but two names, so there are two columns: the pivot goes by name, not by id.
  ASSERT_EQ(data["list"][0].size(), 2u) << data.dump();
  auto west = data["list"][0][1];
  EXPECT_EQ(west["label"], "west");
  // Either id of the two west pastures is accepted, but the row must carry the same one as its
  // column, which is checked below.
  EXPECT_TRUE(west["id"] == 2 || west["id"] == 3) << west.dump();
  ASSERT_EQ(data["list"][1].size(), 1u);
  auto row = data["list"][1][0];
  EXPECT_EQ(row["partClassId"], 1);
  EXPECT_EQ(row["partName"], "轴承");
  // The amount stays text with both decimals; as a JSON number 1200.50 would lose its last zero.
  EXPECT_EQ(row["m1"], "1200.50");
  EXPECT_EQ(row["m2"], "99.99");  // the later of the two west standards
  EXPECT_EQ(row["pastureId2"], west["id"]);
  EXPECT_EQ(data["total"], 1);
}

TEST_F(StandardsTest, AFailingDetailStatementIsAnsweredAsAFailure) {
  // Renaming the column breaks the statement that reads the numbers while the table itself stays.
  // The database's message, which names the missing column, must reach the caller.
  testdb::Run(schema_, {"ALTER TABLE equipment_standard CHANGE equipmentNumber amount INT"});
  auto answer = nlohmann::json::parse(Answer("/data/Equipment", R"({"offset":1,"pagecount":10})", false));
  EXPECT_EQ(answer["msg"], "fail");
  EXPECT_NE(answer["data"].get<std::string>().find("equipmentNumber"), std::string::npos) << answer.dump();
}

// The ids text is cut at commas, and each piece is answered in its order exactly as sent. Piece 1
// is enabled; x is no id, pasture 2's department is disabled, " 1" with its blank does not match,
// and pasture 3's is flagged isPasture.
TEST_F(StandardsTest, PastureDepartmentTestsEachPiece) {
  EXPECT_EQ(Data("/data/PastureDepartment", R"({"param":{"ids":"1,x,2, 1,3","deptName":"挤奶厅"}})"),
            nlohmann::json::parse(R"([{"enable":1,"id":"1"},{"enable":0,"id":"x"},{"enable":0,"id":"2"},)"
                                  R"({"enable":0,"id":" 1"},{"enable":0,"id":"3"}])"));
  // An unreadable body counts as an empty ids text, which is still one piece, so one entry with an
  // empty id comes back.
  EXPECT_EQ(Data("/data/PastureDepartment", "not json"), nlohmann::json::parse(R"([{"enable":0,"id":""}])"));
  // 2000 commas make 2001 empty pieces, too many to be answered: the whole request fails instead
  // of being cut short.
  std::string many(2000, ',');
  auto refused = nlohmann::json::parse(
      Answer("/data/PastureDepartment", R"({"param":{"ids":")" + many + R"(","deptName":"a"}})", false));
  EXPECT_EQ(refused["msg"], "fail");
}

// The inner msg tells how the write went, the outer one that the request was handled. Invalid
// parameters therefore give an outer "ok" with an inner "error".
const std::string kOk = R"({"code":200,"data":{"msg":"ok"},"msg":"ok"})";

class UpdateAndInsertTest : public StandardsTest {
 protected:
  // The param text goes into the body unquoted, so it must be complete JSON itself, while check
  // and name are put in quotes. An empty name addresses the equipment standards, "partStandard"
  // the part standards.
  std::string Post(const std::string& check, const std::string& param, const std::string& name = "") {
    return Answer("/data/updateAndInster",
                  R"({"check":")" + check + R"(","name":")" + name + R"(","param":)" + param + "}", false);
  }
  // pasture:number of the department's standards of class 1 or 2.
  std::vector<std::string> Standards(const std::string& dept) {
    // Filters by department alone and sorts by pasture, so the result can be compared with a fixed
    // list such as 1:3, 2:5.
    return Column("SELECT CONCAT(pastureId, ':', equipmentNumber) FROM equipment_standard WHERE deapartmentName = '" +
                  dept + "' ORDER BY pastureId");
  }
};

// The pairs are bare members such as "pastureId1":1,"m1":"4" without braces. The comma before them
// is added just when there are some, as a trailing comma would make the JSON invalid.
std::string Equip(const std::string& dept, int cls, const std::string& pairs) {
  return R"({"deptName":")" + dept + R"(","eqClassId":)" + std::to_string(cls) + R"(,"use":"u","eqCode":"C")" +
         (pairs.empty() ? "" : "," + pairs) + "}";
}

TEST_F(UpdateAndInsertTest, InsertsOnceThenRefusesTheDuplicate) {
  EXPECT_EQ(Post("insert", Equip("修理间", 1, R"("pastureId1":1,"m1":"4","pastureId2":2,"m2":"")")), kOk);
  EXPECT_EQ(Standards("修理间"), std::vector<std::string>{"1:4"});  // the empty value is skipped
  // Only pasture 1 is recorded so far and this request names pastures 2 and 3, yet it is refused.
  // The duplicate is thus not judged by pasture; same department, class and use are enough.
  EXPECT_EQ(Post("insert", Equip("修理间", 1, R"("pastureId1":2,"m1":"8","pastureId2":3,"m2":"1")")),
            R"({"code":200,"data":"请不输入重复数据","msg":"fail"})");
  EXPECT_EQ(Standards("修理间"), std::vector<std::string>{"1:4"});
}

TEST_F(UpdateAndInsertTest, UpdateReplacesAndDeleteRemovesThePairsPastures) {
  // The department starts with 1:3 and 2:5. Both are removed before the new values are written,
  // and as m2 is empty, pasture 2 ends up without a standard.
  EXPECT_EQ(Post("update", Equip("挤奶厅", 1, R"("pastureId1":1,"m1":"6","pastureId2":2,"m2":"")")), kOk);
  EXPECT_EQ(Standards("挤奶厅"), std::vector<std::string>{"1:6"});
  EXPECT_EQ(Post("update", Equip("饲喂班", 2, "")), kOk);  // no pairs: all removed, none recorded
  EXPECT_EQ(Standards("饲喂班"), std::vector<std::string>{});

  testdb::Run(schema_, {"INSERT INTO equipment_standard (deapartmentName, eqClassId, pastureId, equipmentNumber) "
                        "VALUES ('挤奶厅', 1, 2, 5), ('挤奶厅', 1, 3, 1)"});
  // Delete goes by the pasture ids and does not look at the values, so an empty text and "x" do no
  // harm. Pasture 1 is not named and keeps its 6.
  EXPECT_EQ(Post("delete", Equip("挤奶厅", 1, R"("pastureId1":2,"m1":"","pastureId2":3,"m2":"x")")), kOk);
  EXPECT_EQ(Standards("挤奶厅"), std::vector<std::string>{"1:6"});
}

// The first pair is valid and its procedure call succeeds; the second signals an error. Nothing of
// the new department may remain, so all calls of a request must share one transaction.
TEST_F(UpdateAndInsertTest, AFailingProcedureRollsEverythingBackAndIsAnswered) {
  auto refused =
      nlohmann::json::parse(Post("insert", Equip("新部门", 1, R"("pastureId1":1,"m1":"1","pastureId2":2,"m2":"bad")")));
  EXPECT_EQ(refused["msg"], "fail");
  EXPECT_NE(refused["data"].get<std::string>().find("refused value"), std::string::npos) << refused.dump();
  EXPECT_EQ(Standards("新部门"), std::vector<std::string>{});

  refused =
      nlohmann::json::parse(Post("update", Equip("挤奶厅", 1, R"("pastureId1":1,"m1":"9","pastureId2":2,"m2":"bad")")));
  EXPECT_EQ(refused["msg"], "fail");
  EXPECT_EQ(Standards("挤奶厅"), (std::vector<std::string>{"1:3", "2:5"}));  // the clear is rolled back too
}

TEST_F(UpdateAndInsertTest, InvalidRequestsWriteNothing) {
  auto answer = nlohmann::json::parse(Post("update", R"({"partClassId":"x","pastureId1":1,"m1":"5"})", "partStandard"));
  EXPECT_EQ(answer["msg"], "ok");
  EXPECT_EQ(answer["data"]["msg"], "error");
  EXPECT_NE(answer["data"]["error"].get<std::string>().find("partClassId"), std::string::npos) << answer.dump();
  // Looks for class 0 because that is what "x" would become if it were converted to a number
  // without a check.
  EXPECT_EQ(Column("SELECT CAST(COUNT(*) AS CHAR) FROM part_standard WHERE partClassId2 = 0"),
            std::vector<std::string>{"0"});

  answer = nlohmann::json::parse(Post("update", R"("not an object")"));
  EXPECT_EQ(answer["data"]["msg"], "error");
  EXPECT_EQ(Standards("挤奶厅"), (std::vector<std::string>{"1:3", "2:5"}));

  // Operations are matched by exact case. An unknown one is answered like a success, so the
  // unchanged rows are what shows that nothing ran.
  EXPECT_EQ(Post("Delete", Equip("挤奶厅", 1, R"("pastureId1":1,"m1":"")")), kOk);  // not an operation
  EXPECT_EQ(Standards("挤奶厅"), (std::vector<std::string>{"1:3", "2:5"}));
}

// A part request has two members besides its pairs, partClassId and partName, where an equipment
// request has four. With six members in all, two pairs remain, and both must be recorded.
TEST_F(UpdateAndInsertTest, PartStandardsCountTwoFixedMembers) {
  const std::string param =
      R"({"partClassId":"1","partName":"轴承","pastureId1":1,"m1":"12.5","pastureId2":2,"m2":"7"})";
  EXPECT_EQ(Post("insert", param, "partStandard"), kOk);
  // The column has two decimals, so 12.5 reads back as 12.50 and 7 as 7.00.
  EXPECT_EQ(Column("SELECT CONCAT(pastureId, ':', standardMoney) FROM part_standard ORDER BY pastureId"),
            (std::vector<std::string>{"1:12.50", "2:7.00"}));
  EXPECT_EQ(Post("delete", param, "partStandard"), kOk);
  EXPECT_EQ(Column("SELECT CAST(COUNT(*) AS CHAR) FROM part_standard"), std::vector<std::string>{"0"});
}

}  // namespace
