#pragma once
// A schema of its own for each test (CTest runs the tests of one suite side by side).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace restful_test {

inline std::string TestSchema(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "_" + info->name();
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
  return name.substr(0, 64);
}

}  // namespace restful_test
