#pragma once
// The segments of a "/"-separated path, read lexically (no file is looked at).
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The segments between the "/"s, in order, without the empty ones and "."; ".." stays as it is.
// Only "/" separates: a "\" is part of a segment.
std::vector<std::string_view> PathSegments(std::string_view path);

// What a ".." does that has no segment before it to take back.
enum class Climb {
  kStop,  // dropped: the path never climbs above its start
  kKeep,  // kept, so that "a/../../b" gives "../b"
};

// PathSegments with each ".." taking back the segment before it.
std::vector<std::string_view> ResolvedSegments(std::string_view path, Climb above_start);

// The segments joined by "/" ("" for none).
std::string JoinSegments(const std::vector<std::string_view>& segments);

}  // namespace text
