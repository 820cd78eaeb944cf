#pragma once
// What a server does with a request once its header is read, before any byte of its body.
#include <functional>

#include "http/context.hpp"

namespace http {

struct Admission {
  enum class Run {
    kNow,       // the handler answers it at once on the I/O thread, and its body is never read
    kInline,    // its body is read, then the handler runs on the I/O thread (bodies over 64 KiB: a worker)
    kWorker,    // its body is read, then the handler runs on the worker pool
    kLongWait,  // as kWorker, but on the server's lane for long waits outside the database, when it has one
  };
  Run run = Run::kWorker;
  bool upload = false;  // its multipart body may grow to the server's upload limit, not just the body limit
};

// Given the request's method, target, headers and decoded path (no query, form or body yet); it
// runs on an I/O thread, so it must never block, and may leave values in the context for the
// handler.
using AdmissionTest = std::function<Admission(Context&)>;

}  // namespace http
