/*
 * Stores routes in one tree of path segments per method and answers requests by walking it. Adding
 * a route joins the global middleware, the group's middleware and the handler into one finished
 * chain kept at the route's node. Admit matches the route once the header is read, runs its guards
 * and records a refusal in ctx.refused; Handle matches again and picks the full or the refused
 * chain by that flag. Contexts are given the address of a chain held here, so the router must stay
 * in place while requests run.
 */
#include "http/router.hpp"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace http {

namespace {

using Captures = boost::container::small_vector<std::pair<std::string_view, std::string_view>, 4>;

// An empty path yields the prefix untouched; otherwise "/api/" and "users" give "/api/users", as
// do "/api" and "/users". A trailing "/" of the path is kept, because "/a" and "/a/" are different
// routes.
std::string JoinPaths(std::string_view prefix, std::string_view path) {
  if (path.empty()) return std::string(prefix);
  std::string joined(prefix);
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  if (path.front() != '/') joined += '/';
  joined += path;
  return joined;
}

// Runs as the last handler of the not-found chain and again from Handle after that chain, so the
// written() test keeps an answer already given.
void WriteNotFound(Context& ctx) {
  if (!ctx.written()) ctx.write(404, "text/plain", "404 page not found");
}

// The end of the chain of a request that a guard refused, when no middleware answered it.
void WriteRefused(Context& ctx) { ctx.status_only(403); }

// "%", "?" and "#" are not in the kept set: left bare in a redirect they would start an escape, a
// query or a fragment. "/" is kept because whole paths are encoded.
bool Unreserved(unsigned char c) {
  static constexpr std::string_view kKept = "-._~/:@!$&'()*+,;=";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string EncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken unsigned so that the shift yields an index from 0 to 15: a space, 0x20,
  // becomes "%20" and 0xC3 becomes "%C3".
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The redirect target: the request's own path with the trailing "/" added or removed, and its
// query. Relative, so no request header decides where it points; leading slashes are folded so
// it can never name another host.
std::string RedirectLocation(std::string_view toggled_path, std::string_view raw_query) {
  std::string location = EncodePath(toggled_path);
  std::size_t slashes = location.find_first_not_of('/');
  if (slashes == std::string::npos) slashes = location.size();
  // Keeps one of the leading slashes: "//host/a" has two, one is erased and "/host/a" remains. For
  // a path of slashes alone the count is its whole length, so "///" becomes "/".
  if (slashes > 1) location.erase(0, slashes - 1);
  if (!raw_query.empty()) {
    location += '?';
    location += raw_query;
  }
  return location;
}

}  // namespace

struct Router::Endpoint {
  std::string pattern;
  HandlerChain chain;
  // Empty when the group has no guards; Handle then falls back to the full chain.
  HandlerChain refused_chain;  // the chain without its handler, for a request a guard refused
  std::vector<GuardCheck> guards;
  Blocking blocking = Blocking::kMay;
  Uploads uploads = Uploads::kNo;
};

// One position in the tree; each edge is a path segment. A trailing "/" is a child with an empty
// key, so "/a/" is "a" followed by "". A node has a single param child, which is why routes
// sharing that position must agree on its name.
struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> children;
  std::unique_ptr<Node> param;
  std::string param_name;
  std::optional<Endpoint> end;   // a route ending at this node
  std::optional<Endpoint> rest;  // a "*name" route taking the rest of the path from here
  std::string rest_name;

  // Matches the path from pos (just after a "/") below this node.
  const Endpoint* Match(std::string_view path, std::size_t pos, Captures& captures) const {
    std::size_t slash = path.find('/', pos);
    bool last = slash == std::string_view::npos;
    std::string_view segment = path.substr(pos, last ? std::string_view::npos : slash - pos);
    // A static child that leads nowhere does not end the search. With "/a/b" and "/:x/c"
    // registered, "/a/c" first enters "a", fails there, then matches through the parameter with x
    // = "a".
    if (auto it = children.find(segment); it != children.end())
      if (auto* found = it->second->Descend(path, slash, last, captures)) return found;
    if (param && !segment.empty()) {
      // Captures are views into the node's name and the caller's path, so both must outlive them.
      // The entry is taken back when the branch fails, or it would show up in the parameters of
      // another route.
      captures.emplace_back(param_name, segment);
      if (auto* found = param->Descend(path, slash, last, captures)) return found;
      captures.pop_back();
    }
    if (rest) {
      captures.emplace_back(rest_name, path.substr(pos));
      return &*rest;
    }
    return nullptr;
  }

  const Endpoint* Descend(std::string_view path, std::size_t slash, bool last, Captures& captures) const {
    if (last) return end ? &*end : nullptr;
    return Match(path, slash + 1, captures);
  }
};

namespace {

// Splits the way Match does and expects a leading "/", which it skips. "/" gives one empty segment
// and "/a/" gives "a" and "", so the result is never empty.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t pos = 1;
  while (true) {
    std::size_t slash = path.find('/', pos);
    segments.push_back(path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos));
    if (slash == std::string_view::npos) return segments;
    pos = slash + 1;
  }
}

}  // namespace

RouterGroup& RouterGroup::Use(Handler middleware) {
  if (has_routes_) throw std::logic_error("middleware added to group " + prefix_ + " after its routes");
  middleware_.push_back(std::move(middleware));
  return *this;
}

// The new group gets copies, so middleware or guards added to this group later do not reach it.
RouterGroup RouterGroup::Group(std::string_view prefix) const {
  return RouterGroup(router_, JoinPaths(prefix_, prefix), middleware_, guards_);
}

RouterGroup& RouterGroup::Guard(GuardCheck check) {
  if (has_routes_) throw std::logic_error("guard added to group " + prefix_ + " after its routes");
  guards_.push_back(std::move(check));
  return *this;
}

void RouterGroup::Add(std::string_view method, std::string_view path, Handler handler, Blocking blocking,
                      Uploads uploads) {
  has_routes_ = true;
  router_->add_route(method, JoinPaths(prefix_, path), *this, std::move(handler), blocking, uploads);
}

Router::Router() { not_found_chain_.push_back(WriteNotFound); }
Router::~Router() = default;
// A RouterGroup holds a plain pointer to its router, so groups made before a move still point to
// the old object.
Router::Router(Router&&) noexcept = default;
Router& Router::operator=(Router&&) noexcept = default;

void Router::Use(Handler middleware) {
  if (!trees_.empty()) throw std::logic_error("global middleware added after routes");
  global_.push_back(middleware);
  // Inserting before the last element keeps WriteNotFound at the end and the middleware in order
  // of addition: A, then B, then WriteNotFound.
  not_found_chain_.insert(not_found_chain_.end() - 1, std::move(middleware));
}

RouterGroup Router::Group(std::string_view prefix) { return RouterGroup(this, std::string(prefix), {}, {}); }

void Router::add_route(std::string_view method, const std::string& path, const RouterGroup& group, Handler handler,
                       Blocking blocking, Uploads uploads) {
  if (path.empty() || path.front() != '/') throw std::logic_error("route path must begin with '/': " + path);
  auto& root = trees_[std::string(method)];
  if (!root) root = std::make_unique<Node>();
  Node* node = root.get();
  std::optional<Endpoint>* slot = nullptr;
  auto segments = Segments(path);
  std::vector<std::string_view> names;  // of the path's parameters, each once
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::string_view seg = segments[i];
    if (!seg.empty() && (seg.front() == ':' || seg.front() == '*')) {
      // Handle stores captures by name, so a second value under the same name would replace the
      // first.
      if (std::find(names.begin(), names.end(), seg.substr(1)) != names.end())
        throw std::logic_error("parameter named twice: " + path);
      names.push_back(seg.substr(1));
    }
    bool last = i + 1 == segments.size();
    if (!seg.empty() && seg.front() == '*') {
      if (!last) throw std::logic_error("'*' must be the last segment: " + path);
      if (node->rest && node->rest_name != seg.substr(1)) throw std::logic_error("conflicting route: " + path);
      node->rest_name = std::string(seg.substr(1));
      slot = &node->rest;
      break;
    }
    if (!seg.empty() && seg.front() == ':') {
      if (seg.size() == 1) throw std::logic_error("unnamed parameter: " + path);
      if (!node->param) {
        node->param = std::make_unique<Node>();
        node->param_name = std::string(seg.substr(1));
      } else if (node->param_name != seg.substr(1)) {
        // After "/users/:id", adding "/users/:name/posts" throws here, since the shared node can
        // report just one name.
        throw std::logic_error("conflicting parameter names: " + path);
      }
      node = node->param.get();
    } else {
      auto& child = node->children[std::string(seg)];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    }
    if (last) slot = &node->end;
  }
  // The slot is set by now: there is at least one segment, and the loop ends either at a "*" or at
  // the last one.
  if (slot->has_value()) throw std::logic_error("route added twice: " + std::string(method) + " " + path);
  HandlerChain chain = global_;
  chain.insert(chain.end(), group.middleware_.begin(), group.middleware_.end());
  HandlerChain refused_chain;
  if (!group.guards_.empty()) {
    // Copied before the handler is appended, so a refused request passes the same middleware but
    // cannot reach the handler.
    refused_chain = chain;
    refused_chain.push_back(WriteRefused);
  }
  chain.push_back(std::move(handler));
  *slot = Endpoint{path, std::move(chain), std::move(refused_chain), group.guards_, blocking, uploads};
  if (on_route_) on_route_(std::string(method), path, (*slot)->chain.size());
}

void Router::Handle(Context& ctx) const {
  ctx.response.head_only = ctx.method == "HEAD";
  std::string_view path = ctx.path.empty() ? std::string_view("/") : std::string_view(ctx.path);
  auto tree = trees_.find(ctx.method);
  if (tree != trees_.end() && path.front() == '/') {
    Captures captures;
    if (const auto* endpoint = tree->second->Match(path, 1, captures)) {
      // Captured views are copied into strings here, as the context may outlast them.
      ctx.params.clear();
      for (const auto& [name, value] : captures) ctx.params[std::string(name)] = std::string(value);
      ctx.full_path = endpoint->pattern;
      ctx.set_chain(ctx.refused && !endpoint->refused_chain.empty() ? &endpoint->refused_chain : &endpoint->chain);
      ctx.next();
      return;
    }
    // "/" is left out, since removing its slash would leave an empty path.
    if (path.size() > 1) {
      std::string toggled(path);
      if (toggled.back() == '/')
        toggled.pop_back();
      else
        toggled += '/';
      captures.clear();
      if (tree->second->Match(toggled, 1, captures)) {
        // 307 makes the client repeat the method and body, while a 301 may turn a POST into a GET.
        ctx.status_only(ctx.method == "GET" ? 301 : 307);
        ctx.set_header("Location", RedirectLocation(toggled, ctx.raw_query));
        return;
      }
    }
  }
  ctx.full_path.clear();
  ctx.set_chain(&not_found_chain_);
  ctx.next();
  // Covers middleware that ended the chain without answering, in which case the chain's own last
  // handler never ran.
  WriteNotFound(ctx);
}

// Does not try the toggled slash, so a path that Handle would redirect counts as having no route
// here.
const Router::Endpoint* Router::Find(const Context& ctx) const {
  std::string_view path = ctx.path.empty() ? std::string_view("/") : std::string_view(ctx.path);
  auto tree = trees_.find(ctx.method);
  if (tree == trees_.end() || path.front() != '/') return nullptr;
  Captures captures;
  return tree->second->Match(path, 1, captures);
}

namespace {

Admission::Run RunOf(Blocking blocking) {
  switch (blocking) {
    case Blocking::kNever:
      return Admission::Run::kInline;
    case Blocking::kLongWait:
      return Admission::Run::kLongWait;
    case Blocking::kMay:
      break;
  }
  // Routes marked kMay end up here, so a route that declares nothing goes to the worker pool.
  return Admission::Run::kWorker;
}

}  // namespace

Admission Router::Admit(Context& ctx) const {
  const Endpoint* endpoint = Find(ctx);
  if (!endpoint) return Admission{Admission::Run::kNow};
  // Guards run in the order added, those inherited from an outer group first; the first refusal
  // stops the rest.
  for (const auto& guard : endpoint->guards) {
    if (!guard(ctx)) {
      ctx.refused = true;
      return Admission{Admission::Run::kNow};
    }
  }
  return Admission{RunOf(endpoint->blocking), endpoint->uploads == Uploads::kYes};
}

bool Router::RunsInline(const Context& ctx) const {
  const Endpoint* endpoint = Find(ctx);
  return !endpoint || endpoint->blocking == Blocking::kNever;
}

}  // namespace http
