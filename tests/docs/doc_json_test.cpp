// The description compiled in is src/docs/doc.json byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "docs/docs.hpp"

namespace {

TEST(ReadDoc, IsTheSourceFileByteForByte) {
  std::ifstream in(SOURCE_ROOT "src/docs/doc.json", std::ios::binary);
  ASSERT_TRUE(in) << "src/docs/doc.json";
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(docs::ReadDoc(), file);
}

}  // namespace
