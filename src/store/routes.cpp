#include "store/routes.hpp"

#include "store/store_api.hpp"
#include "store/upload_record.hpp"

namespace store {

namespace {

// An upload route whose requests declaring a body above the upload limit are refused, before
// the body is read, with the upload's own size refusal.
void AddUpload(const http::RouterGroup& group, const std::string& path, http::Handler handler, const setting::App& app,
               std::string (*too_large)(const setting::App&)) {
  auto upload = group.Group("");
  upload.Guard([&app](http::Context& c) { return !DeclaresOversizedUpload(c, app); });
  upload.Use([&app, too_large](http::Context& c) {
    if (!c.refused || !DeclaresOversizedUpload(c, app)) return c.next();
    RefuseUpload(c, too_large(app));
    c.abort();
  });
  upload.POST(path, std::move(handler), http::Blocking::kMay, http::Uploads::kYes);
}

}  // namespace

void AddStoreRoutes(http::RouterGroup& group, const app::Services& services, StoreRoutes which) {
  const bool authdata = which == StoreRoutes::kAuthdata;
  AddUpload(group, authdata ? "/upload/:id/:name" : "/upload", app::Bind(services, UploadFile), services.app,
            DocumentTooLarge);
  group.POST("/uploads", app::Bind(services, UploadFiles), http::Blocking::kMay, http::Uploads::kYes);
  AddUpload(group, "/uploaderimage", app::Bind(services, UploaderImage), services.app, PictureTooLarge);
  group.POST("/removeimage", app::Bind(services, RemovePicByName));
  group.GET("/getthumbnailimage/:filename", app::Bind(services, GetThumbnailImage));
  group.GET("/getfileraw/:filename", app::Bind(services, GetFileRaw));
  group.GET("/downloadfile/:filename", app::Bind(services, DownloadFile));
  // POST under /authdata, GET under /data: an image tag can send no token header.
  if (authdata)
    group.POST("/getoriginimage/:filename", app::Bind(services, GetOriginImage));
  else
    group.GET("/getoriginimage/:filename", app::Bind(services, GetOriginImage));
  group.POST(authdata ? "/removefile/:id" : "/removefile", app::Bind(services, RemoveFileByName));
}

}  // namespace store
