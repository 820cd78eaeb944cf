#include "setting/current_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "text/path_segments.hpp"

namespace setting {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::string Absolute(std::string_view path, std::string_view working_dir) {
  if (path.starts_with('/')) return std::string(path);
  return std::string(working_dir) + "/" + std::string(path);
}

// Looks a bare program name up in the search path as a shell does; an empty entry is ".".
// The result is absolute (relative entries are taken against the working directory).
e::Result<std::string> LookPath(std::string_view name, std::string_view search_path, std::string_view working_dir) {
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string_view dir = search_path.substr(start, end - start);
    std::string candidate = Absolute(std::string(dir.empty() ? "." : dir) + "/" + std::string(name), working_dir);
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return e::Error{"exec: \"" + std::string(name) + "\": executable file not found in $PATH"};
}

// The first element of this process's command line.
e::Result<std::string> ProgramName() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string name;
  if (!in || !std::getline(in, name, '\0') || name.empty()) return e::Error{"no program name"};
  return name;
}

std::string WorkingDirectory() {
  std::vector<char> buf(PATH_MAX);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
  return buf.data();
}

// Where a path may begin: the text's start, or after a blank or a quote.
bool StartsPath(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  char before = text[at - 1];
  return before == ' ' || before == '\t' || before == '"' || before == '\'';
}

// Where a bare mention of the directory ends: the text's end or a character no name goes on with.
bool EndsPath(std::string_view text, std::size_t at) {
  if (at == text.size()) return true;
  char after = text[at];
  return after == ':' || after == ' ' || after == '\t' || after == '"' || after == '\'' || after == ',';
}

}  // namespace

std::string RelativeToProgram(std::string_view text, std::string_view program_dir) {
  std::string dir = CleanPath(program_dir);
  if (!dir.starts_with('/')) return std::string(text);
  if (dir == "/") dir.clear();
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '/' || !StartsPath(text, i) || !text.substr(i).starts_with(dir)) {
      out += text[i++];
      continue;
    }
    std::size_t rest = i + dir.size();
    if (rest < text.size() && text[rest] != '/' && !EndsPath(text, rest)) {
      out += text[i++];  // another name that begins like the directory
      continue;
    }
    while (rest < text.size() && text[rest] == '/') ++rest;
    if (EndsPath(text, rest)) out += '.';
    i = rest;
  }
  return out;
}

std::string CleanPath(std::string_view path) {
  // Above the root there is nothing: "/.." is "/"; a relative path keeps its leading "..".
  bool absolute = path.starts_with('/');
  auto segments = text::ResolvedSegments(path, absolute ? text::Climb::kStop : text::Climb::kKeep);
  std::string out = absolute ? "/" : "";
  out += text::JoinSegments(segments);
  return out.empty() ? "." : out;
}

e::Result<std::string> ProgramDirectory(std::string_view name, std::string_view search_path,
                                        std::string_view working_dir) {
  std::string file;
  if (name.find('/') == std::string_view::npos) {
    auto found = LookPath(name, search_path, working_dir);
    if (!found) return found.error();
    file = std::move(found.value());
  } else {
    file = Absolute(name, working_dir);
    if (!IsExecutableFile(file)) return e::Error{"exec: \"" + std::string(name) + "\": not an executable file"};
  }
  file = CleanPath(file);
  return file.substr(0, file.rfind('/') + 1);
}

e::Result<std::string> GetCurrentPath() {
  auto name = ProgramName();
  if (!name) return name.error();
  const char* search_path = std::getenv("PATH");
  return ProgramDirectory(*name, search_path ? search_path : "", WorkingDirectory());
}

}  // namespace setting
