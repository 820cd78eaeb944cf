#pragma once
// Translation of a database error text into the text shown to users (table err_msg).
#include <string>

namespace db {

// Empty texts and texts that begin with a Chinese character pass unchanged; a duplicate-key
// message is shortened to "Duplicate entry :<key>'"; the result is looked up in err_msg and,
// when unknown there, returned as it is and recorded by a background task.
std::string geterrmsg(const std::string& text);

// Waits until every recording started so far has ended.
void WaitErrmsgRecordings();

}  // namespace db
