#pragma once
// One client connection: reads a request's header, admits it, reads its body (or not), runs the
// handler (on the worker pool, or on the I/O thread when the admission allows), writes answers.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "http/body_budget.hpp"
#include "http/context.hpp"
#include "http/server.hpp"
#include "http/worker_pool.hpp"

namespace http {

// What every connection of one server shares; it outlives the connections.
struct SessionEnv {
  const ServerOptions& options;
  const Handler& handler;
  const AdmissionTest& admit;  // may be empty: every request is read whole and goes to a worker
  BodyBudget& budget;
  WorkerPool& workers;
  WorkerPool* long_waits;  // the lane of Admission::Run::kLongWait; none: the workers
};

// `peer` is the client's end as the accept gave it.
void StartPlainSession(boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint& peer,
                       const SessionEnv& env);
void StartTlsSession(boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint& peer,
                     boost::asio::ssl::context& tls, const SessionEnv& env);

}  // namespace http
