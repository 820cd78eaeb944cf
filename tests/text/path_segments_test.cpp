/*
 * Checks how a path is split into segments, how ".." is resolved, and how segments are joined
 * again. One table runs each path through PathSegments and both modes of ResolvedSegments.
 */
#include "text/path_segments.hpp"

#include <gtest/gtest.h>

namespace {

using Segments = std::vector<std::string_view>;

// In "a/../../b" the first ".." takes back "a" and the second finds nothing to take back: kStop
// drops it, giving "b", and kKeep leaves it in front, giving "../b". The views compared here point
// into string literals, so they stay valid.
struct Case {
  const char* path;
  Segments segments;  // PathSegments
  Segments stopped;   // ResolvedSegments, Climb::kStop
  Segments kept;      // ResolvedSegments, Climb::kKeep
};

TEST(PathSegments, DropEmptyAndDotAndResolveDotDot) {
  const Case cases[] = {
      {"", {}, {}, {}},
      {"/", {}, {}, {}},
      {"a//b/./c", {"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
      {"/a/b/", {"a", "b"}, {"a", "b"}, {"a", "b"}},
      {"a/../b", {"a", "..", "b"}, {"b"}, {"b"}},
      {"../a", {"..", "a"}, {"a"}, {"..", "a"}},
      {"a/../../b", {"a", "..", "..", "b"}, {"b"}, {"..", "b"}},
      {"a/b/../../..", {"a", "b", "..", "..", ".."}, {}, {".."}},
      {"../../a/..", {"..", "..", "a", ".."}, {}, {"..", ".."}},
      {"a\\b/c", {"a\\b", "c"}, {"a\\b", "c"}, {"a\\b", "c"}},
      {".../.hidden/.", {"...", ".hidden"}, {"...", ".hidden"}, {"...", ".hidden"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::PathSegments(c.path), c.segments) << c.path;
    EXPECT_EQ(text::ResolvedSegments(c.path, text::Climb::kStop), c.stopped) << c.path;
    EXPECT_EQ(text::ResolvedSegments(c.path, text::Climb::kKeep), c.kept) << c.path;
  }
}

TEST(PathSegments, JoinPutsOneSlashBetween) {
  EXPECT_EQ(text::JoinSegments({}), "");
  EXPECT_EQ(text::JoinSegments({"a"}), "a");
  EXPECT_EQ(text::JoinSegments({"..", "a", "b"}), "../a/b");
}

}  // namespace
