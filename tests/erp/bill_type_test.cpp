// The choice of a statement-tree request's bill sync, and the value texts it and the rows read.
#include "erp/bill_type.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "erp/bill_rows.hpp"

namespace {

// Each body goes through BillTypeCall, and only the first entry of data counts: addHead in front
// of a matching insertBigPartlaid gives no sync. laidType 2 chooses kind 6 and anything else kind
// 1; useType 4 chooses 7 instead of 2. The type is compared as text, so the number 2.5 is cut to
// "2" and gives 6, while the text "2.0" stays as it is and gives 1.
TEST(BillTypeCall, TheFirstNodeDecidesKindAndCode) {
  struct Case {
    const char* body;
    std::int64_t kind;  // 0: no sync
    // Compared with dump(), which keeps the JSON type: id 12 must come back as 12 and id "12" with
    // its quotes. A laidCode that is absent gives null, and the sync is still chosen.
    const char* code;   // the code's JSON text
  };
  const Case cases[] = {
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":{"laidType":"2","laidCode":"RK-1"}}]})", 6, R"("RK-1")"},
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":{"laidType":2,"laidCode":"RK-1"}}]})", 6, R"("RK-1")"},
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":{"laidType":2.5,"laidCode":7}}]})", 6, "7"},
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":{"laidType":"2.0","laidCode":"RK-1"}}]})", 1, R"("RK-1")"},
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":{}}]})", 1, "null"},
      {R"({"data":[{"name":"insertBigPartUse","parammaps":{"useType":4,"useForm":"DB-1"}}]})", 7, R"("DB-1")"},
      {R"({"data":[{"name":"insertBigPartUse","parammaps":{"useType":"3","useForm":"LY-1"}}]})", 2, R"("LY-1")"},
      {R"({"data":[{"name":"insertBigPartquit","parammaps":{"useForm":"LY-1","statue":5,"id":3}},{"name":"x"}]})", 3,
       R"("LY-1")"},
      {R"({"data":[{"name":"partrefundCharge1","parammaps":{"statue":5,"id":12}}]})", 4, "12"},
      {R"({"data":[{"name":"partrefundCharge1","parammaps":{"statue":"5","id":"12"}}]})", 4, R"("12")"},
      {R"({"data":[{"name":"partrefundCharge1","parammaps":{"statue":4,"id":12}}]})", 0, ""},
      {R"({"data":[{"name":"addHead","parammaps":{"laidCode":"RK-1"}},)"
       R"({"name":"insertBigPartlaid","parammaps":{"laidCode":"RK-1"}}]})",
       0, ""},
      {R"({"data":[{"name":"insertBigPartlaid","parammaps":[1]}]})", 0, ""},
      {R"({"data":[{"name":["insertBigPartlaid"],"parammaps":{}}]})", 0, ""},
      {R"({"data":["insertBigPartlaid"]})", 0, ""},
      {R"({"data":[]})", 0, ""},
      {R"({"data":{"name":"insertBigPartlaid","parammaps":{}}})", 0, ""},
      {R"([1])", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto call = erp::BillTypeCall(nlohmann::json::parse(c.body));
    if (c.kind == 0) {
      EXPECT_FALSE(call.has_value());
      continue;
    }
    // ASSERT ends the test here, since reading kind or code from an empty optional is undefined.
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->kind, c.kind);
    EXPECT_EQ(call->code.dump(), c.code);
  }
}

TEST(BillTypeCall, ValueTexts) {
  // Numbers with a fraction are cut toward zero, so -2.9 gives "-2" and -0.5 gives "0" without a
  // sign. 1e20 lies beyond the range of 64-bit integers, so its digits can't come from a cast to
  // one. Values that are neither text nor number give an empty text.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {"2.0", "2.0"},
      {7, "7"},
      {-7, "-7"},
      {nlohmann::json(18446744073709551615u), "18446744073709551615"},
      {2.9, "2"},
      {-2.9, "-2"},
      {-0.5, "0"},
      {1e20, "100000000000000000000"},
      {true, ""},
      {nullptr, ""},
      {nlohmann::json::object(), ""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(erp::interfacetostringv2(value), text) << value.dump();
}

TEST(BillRows, CellTexts) {
  // Doubles are written in plain decimals, without an exponent: 2.5e-7 becomes "0.00000025".
  const std::pair<db_driver::Cell, std::string> cases[] = {
      {std::monostate{}, ""},
      {std::int64_t{-12}, "-12"},
      {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {2.5e-7, "0.00000025"},
      {std::string("12.50"), "12.50"},
      {db_driver::LocalDateTime{2021, 3, 5, 8, 30, 0, 0}, "2021-03-05T08:30:00+08:00"},
  };
  // The date cell carries no zone, and its expected text ends in +08:00, so the process zone is
  // set first; tzset makes the C library read the changed TZ.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  for (const auto& [cell, text] : cases) EXPECT_EQ(erp::CellText(cell), text);
}

}  // namespace
