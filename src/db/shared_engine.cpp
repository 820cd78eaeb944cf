#include "db/shared_engine.hpp"

namespace restful {

std::shared_ptr<models::Engine> Engine;

}  // namespace restful
