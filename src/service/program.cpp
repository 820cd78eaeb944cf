#include "service/program.hpp"

#include <iostream>
#include <thread>

namespace service {

e::Status program::Start() {
  std::thread([this] { run(); }).detach();
  return std::nullopt;
}

e::Status program::Stop() {
  std::cout << "程序被关闭" << std::endl;
  return std::nullopt;
}

void program::run() {}

}  // namespace service
