#pragma once
// A small INI reader for conf/app.ini.
//
// Rules:
// - a UTF-8 byte-order mark at the start is skipped; a line ends at "\n", a "\r" before it is dropped;
// - blank lines and lines whose first non-blank character is ';' or '#' are comments;
// - "[name]" opens a section (name trimmed, letter case counts); a section may be opened again and
//   adds to it; keys before the first section belong to the section "";
// - "key = value": key and value trimmed of blanks; the value runs to the end of the line, except
//   that a ';' or '#' at its start or after a blank starts a comment ("HttpPort = 8080 ; web" is
//   "8080", "abc#1" stays "abc#1");
// - a value held in one pair of "..." or '...' (a comment may follow) is the text between them,
//   as written, comment characters included;
// - a key given again in a section replaces the earlier value (the last one wins);
// - no escapes, continuation lines or references between values; any other line is an error.
#include <map>
#include <string>
#include <string_view>

#include "e/result.hpp"

namespace setting {

using IniSection = std::map<std::string, std::string, std::less<>>;

struct IniFile {
  std::map<std::string, IniSection, std::less<>> sections;
  // The section, or nullptr when the file has none of that name.
  const IniSection* section(std::string_view name) const;
};

// Parses INI text; the error names the line that could not be read.
e::Result<IniFile> ParseIni(std::string_view text);
// Reads and parses a file; the error is "open <path>: <reason>" when it cannot be read.
e::Result<IniFile> LoadIni(const std::string& path);

}  // namespace setting
