#pragma once
// Request values that become part of a file name below a workbook folder.
#include <string>

namespace indicator {

// No "/" or "\" and no NUL or other control character: placed between other parts of a file
// name, such a name stays one segment.
bool IsPlainName(const std::string& name);

}  // namespace indicator
