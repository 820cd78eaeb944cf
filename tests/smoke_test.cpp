/*
 * Checks that the test database answers and takes a schema with one table.
 */
#include <gtest/gtest.h>

#include "support/testdb.hpp"

TEST(TestDatabase, IsReachable) { EXPECT_NO_THROW(testdb::FreshSchema("t_smoke", {"CREATE TABLE t (a INT)"})); }
