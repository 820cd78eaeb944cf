#pragma once
// The console streams captured over a scope. GoogleTest writes a failure's message to standard
// output as it happens, so a failure inside the scope lands in the capture with the rest: when the
// test failed while the capture ran, what it got is printed once it ends, the message among it.
#include <string>
#include <utility>

namespace testsupport {

// What the streams got.
struct ConsoleText {
  std::string out, err;
};

class ConsoleCapture {
 public:
  // Captures standard output, and standard error when `err_too`.
  explicit ConsoleCapture(bool err_too = true);
  // As Take, when it was not called.
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Ends the capture (later calls get nothing); what the streams got meanwhile.
  ConsoleText Take();

 private:
  bool err_too_;
  bool running_ = true;
  int failures_before_;
};

// Runs f with both streams captured; what they got.
template <class F>
ConsoleText CaptureConsole(F&& f) {
  ConsoleCapture capture;
  std::forward<F>(f)();
  return capture.Take();
}

}  // namespace testsupport
