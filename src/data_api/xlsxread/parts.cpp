/*
 * Reads the parts around the sheets, each through a handler that ParseEntry drives and that
 * collects what it needs. Relationships turn ids and types into archive entries, the sheet list
 * gives names with ids still to be looked up there, and styles and shared strings become tables
 * that cells index by position. The order and count of those table entries therefore matter: a
 * dropped entry would shift the later ones.
 */
#include "data_api/xlsxread/parts.hpp"

#include <cstdlib>

#include "data_api/xlsxread/cell_text.hpp"
#include "data_api/xlsxread/xml_stream.hpp"
#include "text/path_segments.hpp"

namespace data_api::xlsxread {
namespace {

std::string FolderOf(const std::string& part) {
  auto slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// "a/b/" + "../c.xml" gives "a/c.xml"; a target from "/" starts at the archive's root.
std::string Resolve(const std::string& folder, const std::string& target) {
  std::string path = target.starts_with('/') ? target.substr(1) : folder + target;
  return text::JoinSegments(text::ResolvedSegments(path, text::Climb::kStop));
}

int IntAttr(const char** attrs, std::string_view name, int fallback) {
  const char* v = Attr(attrs, name);
  return v != nullptr ? std::atoi(v) : fallback;
}

struct RelationsHandler : XmlHandler {
  std::string folder;
  Relations out;
  void Start(std::string_view name, const char** attrs) override {
    if (name != "Relationship") return;
    const char* id = Attr(attrs, "Id");
    const char* type = Attr(attrs, "Type");
    const char* target = Attr(attrs, "Target");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    std::string t(type);
    std::string resolved = Resolve(folder, target);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole type is the key. Of
    // several relationships of one type the last one stays here, while ids still tells them apart.
    out.by_type[t.substr(t.rfind('/') + 1)] = resolved;
    out.ids[id] = resolved;
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

struct SheetListHandler : XmlHandler {
  SheetList out;
  void Start(std::string_view name, const char** attrs) override {
    if (name == "sheet") {
      const char* sheet_name = Attr(attrs, "name");
      // Attr ignores prefixes, so this finds r:id; sheetId is a different name and does not match.
      const char* rid = Attr(attrs, "id");
      if (sheet_name != nullptr && rid != nullptr) out.sheets.emplace_back(sheet_name, rid);
    } else if (name == "workbookPr") {
      const char* v = Attr(attrs, "date1904");
      out.date1904 = v != nullptr && (std::string_view(v) == "1" || std::string_view(v) == "true");
    }
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

struct StylesHandler : XmlHandler {
  std::map<int, bool> custom_dates;  // numFmtId -> shows a date
  std::vector<int> xf_formats;
  bool in_cell_xfs = false;
  void Start(std::string_view name, const char** attrs) override {
    if (name == "numFmt") {
      const char* code = Attr(attrs, "formatCode");
      custom_dates[IntAttr(attrs, "numFmtId", -1)] = code != nullptr && IsDateFormatCode(code);
    } else if (name == "cellXfs") {
      // A cell's style index counts the xf elements of cellXfs only; counting those of
      // cellStyleXfs too would shift it.
      in_cell_xfs = true;
    } else if (name == "xf" && in_cell_xfs) {
      xf_formats.push_back(IntAttr(attrs, "numFmtId", 0));
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") in_cell_xfs = false;
  }
  void Text(std::string_view) override {}
};

// <si> holds <t> directly or inside runs <r>; phonetic runs <rPh> are not part of the text. A
// text past the cell limit stops growing and is added as too long.
struct SharedStringsHandler : XmlHandler {
  SharedStrings out;
  std::string current;
  std::size_t units = 0;
  bool in_t = false;
  int phonetic = 0;
  bool full = false;  // the table outgrew its offsets
  void Start(std::string_view name, const char**) override {
    if (name == "si") {
      current.clear();
      units = 0;
    }
    if (name == "rPh") ++phonetic;
    if (name == "t") in_t = phonetic == 0;
  }
  void End(std::string_view name) override {
    if (name == "t") in_t = false;
    if (name == "rPh") --phonetic;
    // An entry is added even for an empty or overlong <si>, as cells refer to entries by position.
    if (name == "si") full = !(units > kMaxCellChars ? out.AddTooLong() : out.Add(current));
  }
  void Text(std::string_view text) override {
    // The text of one string can arrive in several calls, so units adds up; once past the limit it
    // stays there until the next <si>.
    if (!in_t || units > kMaxCellChars) return;
    units += Utf16Units(text);
    if (units <= kMaxCellChars) current.append(text);
  }
  bool Done() const override { return full; }
};

}  // namespace

e::Result<Relations> ReadRelations(Archive& archive, const std::string& part) {
  std::string folder = FolderOf(part);
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part, standing for the
  // package itself, gives "_rels/.rels".
  std::string rels = folder + "_rels/" + part.substr(folder.size()) + ".rels";
  RelationsHandler handler;
  handler.folder = folder;
  if (auto err = ParseEntry(archive, rels, handler)) return *err;
  return std::move(handler.out);
}

e::Result<SheetList> ReadSheetList(Archive& archive, const std::string& workbook_part) {
  SheetListHandler handler;
  if (auto err = ParseEntry(archive, workbook_part, handler)) return *err;
  return std::move(handler.out);
}

e::Result<std::vector<bool>> ReadDateStyles(Archive& archive, const std::string& styles_part) {
  StylesHandler handler;
  if (auto err = ParseEntry(archive, styles_part, handler)) return *err;
  std::vector<bool> out;
  out.reserve(handler.xf_formats.size());
  // Resolved only after the parse, so the order of numFmt and xf in the part does not matter. A
  // format the workbook declares itself goes before the built-in ids.
  for (int id : handler.xf_formats) {
    auto custom = handler.custom_dates.find(id);
    out.push_back(custom != handler.custom_dates.end() ? custom->second : IsDateFormatId(id));
  }
  return out;
}

e::Result<SharedStrings> ReadSharedStrings(Archive& archive, const std::string& part) {
  SharedStringsHandler handler;
  if (auto err = ParseEntry(archive, part, handler)) return *err;
  // A full table ends the parse through Done, which ParseEntry reports as success, so the flag has
  // to be checked here.
  if (handler.full) return e::Error{"not a workbook: too many shared strings"};
  return std::move(handler.out);
}

}  // namespace data_api::xlsxread
