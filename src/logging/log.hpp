#pragma once
// Info and Error: one line each in the process-wide log file,
//   [INFO][file.cpp:123]2021/03/05 14:07:09 [arg1 arg2]
// with the base name of the caller's source file and the line of the call. Lines are written
// whole, each thread's in its order, by the caller or, after HandOverLines, by a writer thread in
// batches; before Setup (or Open) there is no file and lines are dropped. Neither call ever fails
// towards its caller: the lines of a failed write are counted, and the next write that gets
// through starts with a line that says how many were lost.
#include <chrono>
#include <source_location>
#include <string>
#include <string_view>

#include "logging/level.hpp"
#include "logging/text.hpp"

namespace logging {

namespace detail {

// Takes the first argument's text and the location of the call that passed it.
struct FirstArg {
  template <class T>
  FirstArg(const T& value, std::source_location where = std::source_location::current())
      : text(Text(value)), loc(where) {}
  std::string text;
  std::source_location loc;
};

void WriteLine(Level level, const std::source_location& loc, std::string_view args);

template <class... Ts>
std::string ArgList(const FirstArg& first, const Ts&... rest) {
  if constexpr (sizeof...(rest) == 0)
    return first.text;
  else
    return first.text + " " + TextList(rest...);
}

}  // namespace detail

// logging::Info("GetDataByName", 42) writes [INFO][caller.cpp:N]<date time> [GetDataByName 42].
template <class... Ts>
void Info(detail::FirstArg first, const Ts&... rest) {
  detail::WriteLine(INFO, first.loc, detail::ArgList(first, rest...));
}
inline void Info(std::source_location loc = std::source_location::current()) { detail::WriteLine(INFO, loc, ""); }

template <class... Ts>
void Error(detail::FirstArg first, const Ts&... rest) {
  detail::WriteLine(ERROR, first.loc, detail::ArgList(first, rest...));
}
inline void Error(std::source_location loc = std::source_location::current()) { detail::WriteLine(ERROR, loc, ""); }

// From now on the log file's, standard output's and standard error's lines are written by writer
// threads (see HandOverConsole); whatever waits is written when the process ends normally.
void HandOverLines();
// Returns once the lines of both written before are out; false when the limit passed first.
bool FlushLines(std::chrono::milliseconds limit);
// Writes what waits, then lines are written by their callers again: for the end of the process.
bool TakeBackLines(std::chrono::milliseconds limit);

// The line prefix: "[INFO][file.cpp:123]", or "[INFO]" when the caller is unknown.
std::string Prefix(Level level, const std::source_location& loc);

}  // namespace logging
