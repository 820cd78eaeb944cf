#pragma once
// Answering with a stored file: found below its root without following links, served with the
// store's safety headers, or the not-found answer.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "http/context.hpp"

namespace store {

// The error's text for an answer: paths below the program directory written relative to it.
std::string AnswerText(const e::Error& error, const std::string& program_dir);

// HTTP 404 "404 page not found" and a line feed.
void AnswerNotFound(http::Context& c);

// Serves the file `name` of the folder `sub` ("" for the root) below `root`; false, nothing
// written, when either part is not plain, or the file is missing, a link or no regular file.
bool ServeStored(http::Context& c, const std::filesystem::path& root, const std::string& sub, const std::string& name);

// The first row of "SELECT * FROM <table> where id = ? " as texts by column; nothing when
// there is none; the error of a failed lookup.
e::Result<std::optional<std::map<std::string, std::string>>> RowById(db_driver::Engine& engine, const std::string& sql,
                                                                     const std::string& id);

// A column of a row, "" when missing.
std::string Column(const std::map<std::string, std::string>& row, const std::string& name);

}  // namespace store
