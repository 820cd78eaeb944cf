/*
 * Pins the message GetMsg gives for each result code and its fallback for codes it does not know.
 */
#include "e/msg.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ResultCodes, GetMsgGivesTheMessageOfEachCode) {
  const std::pair<int, const char*> table[] = {
      {e::SUCCESS, "ok"},
      {e::ERROR, "fail"},
      {e::INVALID_PARAMS, "请求参数错误"},
      {e::ERROR_EXIST, "已存在该对象名称"},
      {e::ERROR_EXIST_FAIL, "获取已存在对象失败"},
      {e::ERROR_NOT_EXIST, "该对象不存在"},
      {e::ERROR_GET_S_FAIL, "获取所有对象失败"},
      {e::ERROR_COUNT_FAIL, "统计对象失败"},
      {e::ERROR_ADD_FAIL, "新增对象失败"},
      {e::ERROR_EDIT_FAIL, "修改对象失败"},
      {e::ERROR_DELETE_FAIL, "删除对象失败"},
      {e::ERROR_EXPORT_FAIL, "导出对象失败"},
      {e::ERROR_IMPORT_FAIL, "导入对象失败"},
      {e::ERROR_AUTH_CHECK_TOKEN_FAIL, "Token鉴权失败"},
      {e::ERROR_AUTH_CHECK_TOKEN_TIMEOUT, "Token已超时"},
      {e::ERROR_AUTH_TOKEN, "Token生成失败"},
      {e::ERROR_AUTH, "Token错误"},
  };
  // A code added to MsgFlags without a row here fails on the count.
  EXPECT_EQ(e::MsgFlags.size(), std::size(table));
  for (const auto& [code, msg] : table) EXPECT_EQ(e::GetMsg(code), msg) << code;
  // The table uses the constants and would follow a renumbering, so two values are pinned as
  // numbers.
  EXPECT_EQ(e::SUCCESS, 200);
  EXPECT_EQ(e::ERROR_AUTH, 20004);
}

TEST(ResultCodes, AnUnknownCodeGivesFail) {
  // 201 lies next to SUCCESS, 200, so the lookup must be exact.
  for (int code : {0, -1, 12345, 201, 10011}) EXPECT_EQ(e::GetMsg(code), "fail") << code;
}

}  // namespace
