// Work a request hands to another thread: the task pool keeps the request's deadline, after-commit
// tasks run outside it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "db/after_commit.hpp"
#include "db/task_pool.hpp"
#include "db/test_schema.hpp"
#include "db_driver/deadline.hpp"
#include "support/testdb.hpp"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class RequestLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_request_limits");
    testdb::FreshSchema(schema_);
    auto options = testdb::Options(schema_);
    options.request_timeout = std::chrono::seconds(1);
    auto made = db_driver::Engine::Create(options);
    if (!made) throw std::runtime_error(made.error().message);
    engine_ = *made;
  }

  // A task that runs `sql` in a transaction and reports whether it succeeded.
  db::Task Statement(const std::string& sql, std::promise<bool>& outcome) {
    return [this, sql, &outcome] {
      auto session = engine_->Open();
      outcome.set_value(session && !session->Begin() && session->Query(sql).ok() && !session->Commit());
    };
  }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
};

TEST_F(RequestLimitsTest, AStatementOnThePoolMeetsThePostingRequestsDeadline) {
  db::TaskPool pool(1, 4);
  std::promise<bool> slept;
  const auto arrived = Clock::now();
  {
    db_driver::RequestDeadline request(arrived);
    ASSERT_TRUE(pool.Post(Statement("SELECT SLEEP(5)", slept)));
  }
  EXPECT_FALSE(slept.get_future().get());
  EXPECT_LT(Clock::now() - arrived, milliseconds(1000 + 700));  // ended by the deadline, not after 5 s

  std::promise<bool> late;  // posted after the deadline: refused at once
  {
    db_driver::RequestDeadline request(Clock::now() - milliseconds(2000));
    ASSERT_TRUE(pool.Post(Statement("SELECT 1", late)));
  }
  EXPECT_FALSE(late.get_future().get());

  std::promise<bool> outside;  // posted outside a request: no deadline
  ASSERT_TRUE(pool.Post(Statement("SELECT SLEEP(1)", outside)));
  EXPECT_TRUE(outside.get_future().get());
}

// Posted, or run on the caller when the pool's queue is full, an after-commit task is not cut
// short by the deadline of the request that committed.
TEST_F(RequestLimitsTest, AfterCommitTasksRunOutsideTheRequest) {
  for (std::size_t queue : {4u, 0u}) {
    SCOPED_TRACE(queue == 0 ? "run on the caller" : "run on the pool");
    db::TaskPool pool(1, queue);
    std::promise<bool> ran;
    {
      db_driver::RequestDeadline request(Clock::now() - milliseconds(2000));
      db::CommitTasks tasks;
      tasks.Add(pool, Statement("SELECT 1", ran));
      tasks.Run();
    }
    EXPECT_TRUE(ran.get_future().get());
  }
}

}  // namespace
