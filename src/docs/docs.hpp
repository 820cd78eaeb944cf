#pragma once
// The API description (OpenAPI 2.0) and its viewer.
#include <filesystem>
#include <string_view>

#include "http/context.hpp"

namespace docs {

// The API description document, JSON text: src/docs/doc.json, compiled in at build time.
std::string_view ReadDoc();

// The handler of GET /swagger/*any: "index.html", "doc.json" and the viewer's asset files,
// read from `assets`; anything else 404 "404 page not found".
http::Handler Viewer(std::filesystem::path assets);

}  // namespace docs
