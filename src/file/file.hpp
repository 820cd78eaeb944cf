#pragma once
// Checking, creating and opening the folders and files the service writes (the log among them).
#include <string>

#include "e/result.hpp"
#include "file/handle.hpp"

namespace file {

// True when asking about the path fails because it does not exist.
bool CheckNotExist(const std::string& path);
// True when asking about the path fails because access is denied.
bool CheckPermission(const std::string& path);
// Creates the folder with all missing parents (rwxrwxrwx less the umask) when it does not exist.
e::Status IsNotExistMkDir(const std::string& path);
// Opens file_path + file_name for appending, created rw-r--r-- when missing, making the folder first.
// Errors: "file.CheckPermission Permission denied src: <file_path>",
// "file.IsNotExistMkDir src: <file_path>, err: <error>", "Fail to OpenFile :<error>".
e::Result<File> MustOpen(const std::string& file_name, const std::string& file_path);

}  // namespace file
