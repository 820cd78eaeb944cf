#pragma once
// The directory of the running program.
#include <string>
#include <string_view>

#include "e/result.hpp"

namespace setting {

// The directory of the executable named by the first element of the command line, ending in "/".
e::Result<std::string> GetCurrentPath();

// The same for a program started as `name`: a name without "/" is looked up in the directories
// of `search_path` (a PATH value); the result is made absolute against `working_dir` and cleaned,
// symbolic links are not resolved. The file must be executable.
e::Result<std::string> ProgramDirectory(std::string_view name, std::string_view search_path,
                                        std::string_view working_dir);

// Lexical cleaning of a path: repeated "/", "." and "dir/.." removed.
std::string CleanPath(std::string_view path);

// The text with every path below the program directory `program_dir` written relative to it, the
// directory itself as ".": "open /srv/app/uploads/x: ..." becomes "open uploads/x: ...". A path
// counts where it starts the text or follows a blank or a quote.
std::string RelativeToProgram(std::string_view text, std::string_view program_dir);

}  // namespace setting
