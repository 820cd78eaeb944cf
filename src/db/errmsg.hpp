#pragma once
// Translation of a database error text into the text shown to users (table err_msg).
#include <memory>
#include <string>

#include "db/task_pool.hpp"
#include "db_driver/engine.hpp"

namespace db {

class ErrorTexts {
 public:
  // engine is not null.
  explicit ErrorTexts(std::shared_ptr<db_driver::Engine> engine);

  // Empty texts and texts that begin with a Chinese character pass unchanged; a duplicate-key
  // message is shortened to "Duplicate entry :<key>'"; the result is looked up in err_msg and,
  // when unknown there, returned as it is and recorded by a background task.
  std::string geterrmsg(const std::string& text);

  // Waits until every recording started so far has ended.
  void WaitRecordings();

 private:
  const std::shared_ptr<db_driver::Engine> engine_;
  // Recordings run on two workers; past 256 waiting texts a text is not recorded this time (it
  // is tried again when it next occurs). Going, it drops what still waits. A recording keeps the
  // deadline of the request that posted it: one that the deadline ends is tried again likewise.
  TaskPool recorders_{2, 256};
};

}  // namespace db
