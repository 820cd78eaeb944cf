/*
 * Catches whatever the later handlers throw, logs it with its type and route, and turns it into a
 * response.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "middleware/middleware.hpp"

namespace middleware {

namespace {

std::string Demangled(const char* name) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so it must be released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? out.get() : name;
}

std::string CurrentFailure() {
  try {
    // Rethrows the failure being handled to find its type, so this may only be called inside a
    // catch block; elsewhere `throw;` ends the process.
    throw;
  } catch (const std::exception& e) {
    return Demangled(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? Demangled(type->name()) : std::string("unknown exception");
  }
}

}  // namespace

http::Handler Recovery(LineSink out) {
  return [out = std::move(out)](http::Context& ctx) {
    try {
      ctx.next();
    } catch (...) {
      out("[recovery] " + ctx.method + " " + ctx.path + " (route " + ctx.full_path + "): " + CurrentFailure() + "\n");
      ctx.abort();
      // An answer already written cannot be taken back, so its status stays.
      if (!ctx.written()) ctx.status_only(500);
    }
  };
}

}  // namespace middleware
