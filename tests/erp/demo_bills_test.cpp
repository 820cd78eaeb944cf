// The demo installation's bills and their statements (db/17_erp_demo.sql), as scripts/test.sh loaded
// them, pushed with a recording ERP client. Tables and statements are copied into the test's schema.
#include <gtest/gtest.h>

#include "data_api/data_api_fixture.hpp"
#include "erp/bill_sync.hpp"
#include "erp/erp_fixture.hpp"

namespace {

using Strings = std::vector<std::string>;

// Copies the demo tables and their sync statements into the test's own schema, so the marks that
// the syncs write never reach the demo data.
class DemoBills : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    const std::string demo = "`" + testdb::Options().database + "`.";
    std::vector<std::string> copy;
    for (const char* t : {"bigpartlaid", "bigpartuse", "bigpartquit", "bigpartrefund", "bigparttransfer", "parts",
                          "erp_bill_line_demo"}) {
      // LIKE copies columns and indexes but no rows; the INSERT after it brings those.
      copy.push_back(std::string("CREATE TABLE ") + t + " LIKE " + demo + t);
      copy.push_back(std::string("INSERT INTO ") + t + " SELECT * FROM " + demo + t);
    }
    // Only statements named syncEAS... are added to the apisql table that the base fixture set up.
    copy.push_back("INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params, enable FROM " +
                   demo + "apisql WHERE sqlname LIKE 'syncEAS%'");
    testdb::Run(schema_, copy);
  }
};

TEST_F(DemoBills, EveryDemoBillIsPushedAndMarked) {
  struct Case {
    std::int64_t kind;
    nlohmann::json code;
    // The bill types in the order they must be sent.
    Strings types;
    std::string marked;  // the query of the marked row's issync
    std::string first;   // a text the first bill sent holds
  };
  // Kind 5 is tested after the loop, as it pushes a part record and not a bill. Kinds 2 and 3
  // share the code LY-2026-001 but mark different tables, bigpartuse and bigpartquit.
  const std::vector<Case> cases = {
      {1,
       "RK-2026-001",
       {"006"},
       "SELECT issync FROM bigpartlaid WHERE laidCode = 'RK-2026-001'",
       R"("number":"RK-2026-001")"},
      {2,
       "LY-2026-001",
       {"006", "100"},
       "SELECT issync FROM bigpartuse WHERE useForm = 'LY-2026-001'",
       R"("number":"LY-2026-001-RK")"},
      {3,
       "LY-2026-001",
       {"100"},
       "SELECT issync FROM bigpartquit WHERE quitCode = 'TK-2026-001'",
       R"("billNumber":"TK-2026-001")"},
      {4, 101, {"006"}, "SELECT issync FROM bigpartrefund WHERE id = 101", R"("number":"TH-2026-001")"},
      {6,
       "DBRK-2026-001",
       {"008", "009"},
       "SELECT issync FROM bigparttransfer WHERE id = 101",
       R"("number":"DBRK-2026-001")"},
      {7,
       "DBCK-2026-001",
       {"009"},
       "SELECT issync FROM bigpartuse WHERE useForm = 'DBCK-2026-001'",
       R"("storeType":{"number":"G"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A fresh recorder for each case, so types() and bills() hold this case's bills alone.
    auto erp = std::make_shared<erp_test::RecordingErp>();
    EXPECT_EQ(erp::EASBillSync(erp::SyncEnv{.engine = *engine_, .erp = *erp, .eas_url_tem = ""}, c.kind, c.code, ""),
              std::nullopt);
    EXPECT_EQ(erp->types(), c.types);
    const auto bills = erp->bills();
    // ASSERT, because bills[0] is read next.
    ASSERT_FALSE(bills.empty());
    EXPECT_NE(bills[0].json.find(c.first), std::string::npos) << bills[0].json;
    // One row marked "1" shows that the sync wrote its success back to the database, not just that
    // it sent something.
    EXPECT_EQ(Column(c.marked), Strings{"1"});
  }
  auto erp = std::make_shared<erp_test::RecordingErp>();
  // For kind 5 the code is the part's id, and the last argument, "1", is the statue with which the
  // record is sent. The recorder notes the session first, then the part's fields joined by commas.
  EXPECT_EQ(erp::EASBillSync(erp::SyncEnv{.engine = *engine_, .erp = *erp, .eas_url_tem = ""}, 5, "1", "1"),
            std::nullopt);
  EXPECT_EQ(erp->parts(), Strings{"session-0001  PJ-0001,挤奶杯内衬,0101,ZP-80,个,1"});
  EXPECT_EQ(Column("SELECT issync FROM parts WHERE id = 1"), Strings{"1"});
}

}  // namespace
