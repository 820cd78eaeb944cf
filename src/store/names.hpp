#pragma once
// The names of the document and picture store: extensions, picture types, content names and the
// limits on every path part that comes from a request or a database row.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

// The picture extensions accepted by the picture upload, in their order.
inline constexpr std::array<std::string_view, 7> kImageExtensions{".jpg", ".jpeg", ".png", ".ico",
                                                                  ".svg", ".bmp",  ".gif"};

// The part of a file name from its last "." after its last "/" or "\", the dot included; "" when none.
std::string Extension(std::string_view name);
// Whether the lower-cased extension is one of kImageExtensions.
bool IsImage(std::string_view extension);
// The part of a client's file name after its last "/" or "\"; the whole name when it has neither.
std::string_view LastSegment(std::string_view name);
// The lower-case hexadecimal digest followed by the extension.
std::string ContentName(std::string_view digest, std::string_view extension);

// One plain name: no "/" or "\", no NUL or other control character, not starting with "."
// (so neither "." nor ".."); the empty text only when `empty_allowed`.
bool IsPlainSegment(std::string_view name, bool empty_allowed);
// A relative path of plain segments ("/" between them; empty and "." segments dropped), its
// segments in order; nothing when a segment is not plain or no segment is left.
std::optional<std::vector<std::string>> PlainSegments(std::string_view path);

// The headers every stored file is served with, so that an uploaded page or drawing cannot run
// script in the site's origin.
const std::vector<std::pair<std::string, std::string>>& StoredFileHeaders();

}  // namespace store
