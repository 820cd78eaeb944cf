#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "docs/docs.hpp"
#include "http/file_answer.hpp"

namespace docs {

namespace {

// Our own page and start-up script: the viewer reads the description from "doc.json" beside the
// page, and validatorUrl null keeps it from calling out to an online validator.
constexpr std::string_view kIndex = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<title>Equipment service API</title>
<link rel="stylesheet" type="text/css" href="./swagger-ui.css">
<link rel="stylesheet" type="text/css" href="./index.css">
<link rel="icon" type="image/png" href="./favicon-32x32.png" sizes="32x32">
<link rel="icon" type="image/png" href="./favicon-16x16.png" sizes="16x16">
</head>
<body>
<div id="swagger-ui"></div>
<script src="./swagger-ui-bundle.js" charset="UTF-8"></script>
<script src="./swagger-ui-standalone-preset.js" charset="UTF-8"></script>
<script src="./swagger-initializer.js" charset="UTF-8"></script>
</body>
</html>
)html";

constexpr std::string_view kInitializer = R"js(window.onload = function () {
  window.ui = SwaggerUIBundle({
    url: "doc.json",
    dom_id: "#swagger-ui",
    deepLinking: true,
    validatorUrl: null,
    presets: [SwaggerUIBundle.presets.apis, SwaggerUIStandalonePreset],
    plugins: [SwaggerUIBundle.plugins.DownloadUrl],
    layout: "StandaloneLayout"
  });
};
)js";

// The package's files that the page uses: style sheets, scripts, icons, the OAuth 2.0 redirect
// page and the source maps.
constexpr std::array<std::string_view, 13> kAssets{
    "favicon-16x16.png",
    "favicon-32x32.png",
    "index.css",
    "oauth2-redirect.html",
    "oauth2-redirect.js",
    "swagger-ui-bundle.js",
    "swagger-ui-bundle.js.map",
    "swagger-ui-standalone-preset.js",
    "swagger-ui-standalone-preset.js.map",
    "swagger-ui.css",
    "swagger-ui.css.map",
    "swagger-ui.js",
    "swagger-ui.js.map",
};

bool IsAsset(std::string_view name) { return std::find(kAssets.begin(), kAssets.end(), name) != kAssets.end(); }

}  // namespace

http::Handler Viewer(std::filesystem::path assets) {
  return [assets = std::move(assets)](http::Context& ctx) {
    std::string name = ctx.param("any");
    if (name == "index.html") return ctx.write(200, "text/html; charset=utf-8", kIndex);
    if (name == "doc.json") return ctx.write(200, "application/json", ReadDoc());
    if (name == "swagger-initializer.js") return ctx.write(200, "text/javascript; charset=utf-8", kInitializer);
    if (IsAsset(name) && http::SendFile(ctx, assets / name)) return;
    ctx.write(404, "text/plain", "404 page not found");
  };
}

}  // namespace docs
