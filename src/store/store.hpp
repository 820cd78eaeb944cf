#pragma once
// Writing uploaded content into a folder of the store: to a temporary name first, renamed into
// place once whole, so that no reader ever sees half a file.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "e/result.hpp"
#include "store/folder.hpp"

namespace store {

// Uploaded content: bytes in memory, or the file it was spooled to.
struct Content {
  std::string_view bytes;
  std::filesystem::path spool;  // when not empty, the content is this file's
};

// Hands the content to `take` piece by piece; the error of a spool file that cannot be read.
e::Status ReadContent(const Content& content, const std::function<e::Status(std::string_view)>& take);

struct Stored {
  std::string digest;  // lower-case hexadecimal MD5 of the content
  std::string name;    // digest + extension
};

// Stores the content under its content name, taking the digest as it is copied.
e::Result<Stored> StoreByDigest(const Folder& folder, const Content& content, std::string_view extension);
// Stores the content under `name` (mode rw-r--r--), replacing the file of that name.
e::Status StoreAs(const Folder& folder, const Content& content, std::string_view name);

}  // namespace store
