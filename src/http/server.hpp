#pragma once
// The HTTP/1.1 server: one listener, plain or TLS, with keep-alive. The I/O threads read requests
// and write answers; a request's handler runs on a pool of worker threads and may block, unless the
// server's admission (or inline) test says that the handler never blocks: then it runs on the I/O
// thread, without a hop. A worker that was handed a plain connection's request at once, while no
// I/O thread watches the connection, writes what the socket takes of the answer itself and starts
// the next read; the I/O thread writes the rest, and every other answer.
//
// A request that waits for a worker is watched on its I/O thread: one whose client closes or resets
// the connection is dropped without running (also when the client sent more requests behind it),
// one whose request_timeout passes is answered 503 with Retry-After; so is one that finds the
// queue full. Each such request gets a line on standard output that says why.
//
// The admission test sees each request once its header is read. A request it answers at once has
// its body dropped as it arrives, never stored: a small declared body (64 KiB at most, without
// "Expect: 100-continue") is read to its end and the connection kept; otherwise the answer says
// "Connection: close" and the connection closes after it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "e/result.hpp"
#include "http/admission.hpp"
#include "http/context.hpp"

namespace http {

struct ServerOptions {
  std::string address;                       // "" listens on every interface
  std::uint16_t port = 0;                    // 0: the system picks a free port (Listen tells which)
  std::chrono::seconds read_timeout{0};      // bounds reading a whole request; 0: none
  std::chrono::seconds write_timeout{0};     // bounds writing an answer; 0: none
  std::uint32_t header_limit = 1 << 20;      // larger request heads are answered 431
  std::uint64_t body_limit = 64ull << 20;    // larger bodies are answered 413
  std::uint64_t upload_limit = 64ull << 20;  // the same for the multipart bodies of upload routes
  // Request bodies held in memory at once across the connections (string bodies, the in-memory
  // part of multipart forms); a request that would pass it is answered 503.
  std::uint64_t body_memory_limit = 512ull << 20;
  // One request's parsed JSON document (estimated before it is built) at most; larger ones are
  // answered 413. The document's estimate is taken from the body memory as well.
  std::uint64_t document_limit = 64ull << 20;
  // What one request's answers built from database rows may hold at most; charged to the body
  // memory as well.
  std::uint64_t result_limit = 512ull << 20;
  std::string spool_dir;        // where large multipart file parts go; "": the system's temporary folder
  std::string cert_path;        // PEM certificate chain; with key_path the listener speaks TLS
  std::string key_path;         // PEM private key
  std::size_t workers = 32;     // threads that run the handlers that may block, kept
  std::size_t max_workers = 0;  // more started while every worker is busy, up to this (below workers: none)
  std::size_t queue_limit = 0;  // requests waiting for a worker at most, past it answered 503; 0: no bound
  // Threads of the lane of Admission::Run::kLongWait, started as needed; 0: such requests go to the workers.
  std::size_t long_wait_workers = 0;
  // A request's time from its header read: one still waiting for a worker by then is answered 503
  // without running; 0: none.
  std::chrono::milliseconds request_timeout{0};
  std::size_t io_threads = 0;  // threads that read and write; 0: a quarter of the processors, at least two
};

// Given a request with its method, target, headers and decoded path (not yet its query, form
// fields or body): whether the handler answers it without blocking. Requests with a body of more
// than 64 KiB go to the workers all the same, so that no large form is decoded on an I/O thread.
using InlineTest = std::function<bool(const Context&)>;

// On one of a server's I/O threads: `done` runs on that thread once the work already waiting there
// is through (the other connections ready now), or when the server goes first; true. Elsewhere
// false, and `done` never runs.
bool AfterReadyWork(std::function<void()> done);

class Server {
 public:
  // Without an inline test every request goes to the worker pool.
  Server(ServerOptions options, Handler handler, InlineTest runs_inline = nullptr);
  Server(ServerOptions options, Handler handler, AdmissionTest admit);
  // Stops and waits for the handlers still running; Run must have returned.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the listener and starts accepting; gives the port it listens on. Errors (a port in
  // use, a certificate or key that cannot be loaded) come back as values.
  e::Result<std::uint16_t> Listen();
  // Serves until Stop is called; returns at once when already stopped.
  void Run();
  // Makes Run return; may be called from any thread, a handler's included, and more than once.
  // The port is released when the server is destroyed.
  void Stop();

  // Bytes of request bodies held in memory now.
  std::uint64_t BodyMemoryHeld() const;
  // Requests waiting for a worker now (of the worker pool and of the lane for long waits).
  std::size_t WaitingForWorkers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
