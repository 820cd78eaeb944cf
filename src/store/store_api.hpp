#pragma once
// The document and picture store: uploads, file answers and removals.
#include "app/services.hpp"
#include "http/context.hpp"

namespace store {

// POST /authdata/upload/:id/:name, /data/upload: one document into FileSavePath/:name, recorded
// by the statement named in the header "optname".
void UploadFile(http::Context& c, const app::Services& services);
// POST /authdata/uploaderimage, /data/uploaderimage: one picture and its thumbnail into the
// subfolder named by "optname", recorded by the statement of that name; the thumbnail's decoding
// takes its memory from the services' thumbnails.
void UploaderImage(http::Context& c, const app::Services& services);
// POST /authdata/uploads, /data/uploads: every file of the field "upload" under its base name in
// the working directory.
void UploadFiles(http::Context& c, const app::Services& services);

// GET /authdata/getfileraw/:filename: a document of the document root by its name.
void GetFileRaw(http::Context& c, const app::Services& services);
// GET .../downloadfile/:filename: the document of the eq_doc row of that id.
void DownloadFile(http::Context& c, const app::Services& services);
// .../getoriginimage/:filename: the picture of the eq_pic row of that id.
void GetOriginImage(http::Context& c, const app::Services& services);
// GET .../getthumbnailimage/:filename: the thumbnail of the eq_pic row of that id, else its picture.
void GetThumbnailImage(http::Context& c, const app::Services& services);

// POST .../removeimage: runs the named statement, then removes the picture and its thumbnail.
void RemovePicByName(http::Context& c, const app::Services& services);
// POST /authdata/removefile/:id, /data/removefile: removes an eq_doc row and its document.
void RemoveFileByName(http::Context& c, const app::Services& services);

}  // namespace store
