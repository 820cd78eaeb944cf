/*
 * Sends GLib's structured log messages to the program's console. RouteGlibLog installs
 * WriteToConsole as the writer for the process; the writer lets GLib decide whether a message
 * would be dropped, has GLib format the rest and passes the text on to standard error.
 */
#include "store/glib_log.hpp"

#include <glib.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "console/console.hpp"

namespace store {
namespace {

// Gives nullptr for a message without a domain, which GLib's drop test accepts.
const char* DomainOf(const GLogField* fields, gsize count) {
  for (gsize i = 0; i < count; ++i)
    if (std::string_view(fields[i].key) == "GLIB_DOMAIN") return static_cast<const char*>(fields[i].value);
  return nullptr;
}

// GLib allocates the formatted line, so g_free must release it, not delete.
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

GLogWriterOutput WriteToConsole(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (g_log_writer_default_would_drop(level, DomainOf(fields, count))) return G_LOG_WRITER_HANDLED;
  std::unique_ptr<gchar, GFree> line(g_log_writer_format_fields(level, fields, count, FALSE));
  if (!line) return G_LOG_WRITER_HANDLED;
  // The view points into line, which must outlive it.
  std::string_view text(line.get());
  while (text.starts_with('\n')) text.remove_prefix(1);  // warnings come after an empty line
  while (text.ends_with('\n')) text.remove_suffix(1);
  console::WriteStderr(text);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void RouteGlibLog() {
  static std::once_flag once;  // the library takes its writer only once in a process
  std::call_once(once, [] { g_log_set_writer_func(WriteToConsole, nullptr, nullptr); });
}

}  // namespace store
