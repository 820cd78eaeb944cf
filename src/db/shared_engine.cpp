#include "db/shared_engine.hpp"

namespace db {

std::shared_ptr<db_driver::Engine> Engine;

}  // namespace db
