#pragma once
// The request router: routes by method and path, route groups with middleware of their own, and
// the global middleware that every request passes.
//
// Paths are matched as a whole and case-sensitively on the decoded path. A segment ":name" matches
// one non-empty segment, a last segment "*name" the rest of the path (possibly empty, without its
// leading "/"); static segments win over parameters, parameters over the rest.
//
// A request for a path that differs from a registered one only by a trailing "/" is redirected
// (301 for GET, 307 otherwise) without running any middleware. Any other request that matches no
// route runs the global middleware and is then answered 404 "404 page not found", unless the
// middleware answered it.
//
// Middleware must be added before the routes it applies to: the chain of a route is fixed when
// the route is added (adding it later throws std::logic_error).
//
// A route added with Blocking::kNever, whose whole chain answers from memory or local files, may
// run on the server's I/O thread (see RunsInline); so may every request that matches no route, so
// global middleware must never block.
//
// Admit is the server's look at a request once its header is read: requests that no route takes,
// that are redirected or that a guard of the route's group refuses are answered at once, on the
// I/O thread, and their body is never read.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/admission.hpp"
#include "http/context.hpp"

namespace http {

class Router;

// Whether a route's chain may block (the database, the network, a lock held long): such routes run
// on the server's worker pool. kNever: it only answers from memory or local files. kLongWait: it
// waits long for something other than the database (a device's reply), on the server's lane for
// such waits, so that they take no worker from the others.
enum class Blocking { kMay, kNever, kLongWait };

// Whether a route takes file uploads: its multipart bodies may then grow to the server's upload
// limit instead of its body limit.
enum class Uploads { kNo, kYes };

// A check of a request's header at admission, before its body is read, on an I/O thread: it must
// never block. False refuses the request: the route's chain then runs at once without its handler,
// and the group's middleware answers the refusal (403 when none does). What the middleware needs
// of the check's work goes into ctx.verdict, so that it is not done twice.
using GuardCheck = std::function<bool(Context&)>;

// A path prefix with middleware of its own, run after the global middleware.
class RouterGroup {
 public:
  RouterGroup& Use(Handler middleware);
  // Like middleware, guards apply to the routes added after them, in this group and below it.
  RouterGroup& Guard(GuardCheck check);
  // A group below this one; it starts with this group's middleware.
  RouterGroup Group(std::string_view prefix) const;

  void Add(std::string_view method, std::string_view path, Handler handler, Blocking blocking = Blocking::kMay,
           Uploads uploads = Uploads::kNo);
  void GET(std::string_view path, Handler h, Blocking b = Blocking::kMay) { Add("GET", path, std::move(h), b); }
  void POST(std::string_view path, Handler h, Blocking b = Blocking::kMay, Uploads u = Uploads::kNo) {
    Add("POST", path, std::move(h), b, u);
  }
  void HEAD(std::string_view path, Handler h, Blocking b = Blocking::kMay) { Add("HEAD", path, std::move(h), b); }

  const std::string& prefix() const { return prefix_; }

 private:
  friend class Router;
  RouterGroup(Router* router, std::string prefix, HandlerChain middleware, std::vector<GuardCheck> guards)
      : router_(router), prefix_(std::move(prefix)), middleware_(std::move(middleware)), guards_(std::move(guards)) {}

  Router* router_;
  std::string prefix_;
  HandlerChain middleware_;
  std::vector<GuardCheck> guards_;
  bool has_routes_ = false;
};

class Router {
 public:
  // Told of every route added: method, full path and the number of handlers in its chain.
  using RouteListener = std::function<void(const std::string& method, const std::string& path, std::size_t handlers)>;

  Router();
  ~Router();
  Router(Router&&) noexcept;
  Router& operator=(Router&&) noexcept;

  // Global middleware, run for every request but the trailing-slash redirects.
  void Use(Handler middleware);
  RouterGroup Group(std::string_view prefix);
  // The group without prefix and without middleware of its own.
  RouterGroup Root() { return Group(""); }
  void on_route(RouteListener listener) { on_route_ = std::move(listener); }

  // Once the header is read: matches the route and runs its group's guards. kNow for a request
  // that no route takes, that is redirected or that a guard refused; else kInline for a route
  // added with Blocking::kNever, kLongWait for Blocking::kLongWait, kWorker for the others.
  Admission Admit(Context& ctx) const;
  // Answers one request: runs the matching route's chain, or redirects, or answers 404.
  void Handle(Context& ctx) const;
  // Whether Handle would answer the request (method and decoded path set) without anything that
  // may block: a route added with Blocking::kNever, a redirect, or the global chain alone.
  bool RunsInline(const Context& ctx) const;

 private:
  friend class RouterGroup;
  struct Node;
  struct Endpoint;
  void add_route(std::string_view method, const std::string& path, const RouterGroup& group, Handler handler,
                 Blocking blocking, Uploads uploads);
  // The route of the request's method and decoded path, nullptr when none.
  const Endpoint* Find(const Context& ctx) const;

  HandlerChain global_;
  HandlerChain not_found_chain_;
  std::map<std::string, std::unique_ptr<Node>, std::less<>> trees_;  // by method
  RouteListener on_route_;
};

}  // namespace http
