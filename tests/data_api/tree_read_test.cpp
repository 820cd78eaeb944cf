// The recursive tree read through the service's router against the real database.
#include <gtest/gtest.h>

#include "data_api/tree_fixture.hpp"

namespace {

using tree_test::TreeTest;

const std::string kTree = "/authdata/GetRecuDataByName";

TEST_F(TreeTest, NestsChildrenAndLeavesLeavesAlone) {
  const std::string body = R"({"name":"getMenus","idname":"id","parammaps":{"id":0}})";
  const std::string want =
      R"({"code":200,"data":[{"children":[{"children":[{"haschildren":0,"id":4,"title":"明细"}],)"
      R"("haschildren":1,"id":2,"title":"台账"},{"haschildren":0,"id":3,"title":"保养"}],"haschildren":2,"id":1,)"
      R"("title":"设备"},{"haschildren":0,"id":5,"title":"备件"}],"msg":"ok"})";
  EXPECT_EQ(Answer(kTree, body), want);
  EXPECT_EQ(Answer("/authdata/rolemenus", body), want);
  EXPECT_NE(Log().find(R"([sqlname parammaps map[jwt_username:alice] 192.0.2.7 getMenus {"id":2}])"), std::string::npos)
      << Log();
}

// Without "haschildren" every row is descended; a level without rows is [].
TEST_F(TreeTest, RowsWithoutTheFlagAreAllDescended) {
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenusPlain","idname":"id","parammaps":{"id":2}})"),
            R"({"code":200,"data":[{"children":[],"id":4,"title":"明细"}],"msg":"ok"})");
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenusPlain","idname":"id","parammaps":{"id":99}})"),
            R"({"code":200,"data":[],"msg":"ok"})");
}

// 6 and 7 are each other's parent: the descent stops where an id comes round again.
TEST_F(TreeTest, ACycleInTheDataEnds) {
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenusPlain","idname":"id","parammaps":{"id":6}})"),
            R"({"code":200,"data":[{"children":[{"children":[{"id":7,"title":"乙"}],"id":6,"title":"甲"}],)"
            R"("id":7,"title":"乙"}],"msg":"ok"})");
}

// An idname that names no parameter, or list mode without an element to replace, would read the
// same level again: no descent.
TEST_F(TreeTest, AnIdNameOutsideTheParametersDoesNotDescend) {
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenusPlain","idname":"title","parammaps":{"id":2}})"),
            R"({"code":200,"data":[{"id":4,"title":"明细"}],"msg":"ok"})");
  EXPECT_EQ(Answer(kTree, R"({"name":"getHeads","idname":"code","params":[]})"),
            R"({"code":200,"data":[{"code":"HD-0"}],"msg":"ok"})");
}

// List mode: the last element takes the parent's id; the position of jwt_username the login name.
TEST_F(TreeTest, ListModeBindsTheLoginNameAndReplacesTheLastElement) {
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenusAs","idname":"id","params":["eve",2]})"),
            R"({"code":200,"data":[{"children":[],"id":4,"who":"alice"}],"msg":"ok"})");
  EXPECT_EQ(Answer("/authdata/rolemenus",
                   R"({"name":"getMenusAs","idname":"id","parammaps":{"parent":2,"JWT_username":"eve"}})"),
            R"({"code":200,"data":[{"id":4,"who":"alice"}],"msg":"ok"})");
}

TEST_F(TreeTest, FailuresAnswerOneEnvelope) {
  EXPECT_EQ(
      Answer(kTree, R"({"name":"badColumn","idname":"id"})"),
      R"({"code":200,"data":")" + engine_->Query("SELECT nosuch FROM item").error().message + R"(","msg":"fail"})");
  EXPECT_EQ(Answer(kTree, R"({"name":"twoStatements","idname":"id"})"),
            R"({"code":200,"data":"can not have ;","msg":"fail"})");
  EXPECT_EQ(Answer(kTree, R"({"name":"nosuch","idname":"id"})", true).rfind(R"({"code":200,"data":"Error 1065)", 0),
            0u);
  EXPECT_EQ(Answer(kTree, R"({"name":"getMenus"})", false), R"({"code":400,"data":null,"msg":"登录超时"})");
}

}  // namespace
