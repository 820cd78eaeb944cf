/*
 * Passes a database error text through a few checks, a shortening and a table lookup, in that
 * order, on the caller's thread. A text the table does not hold goes to the pool, where Record
 * inserts it in a session of its own. Database errors are not reported to the caller: a failed
 * lookup yields the shortened text, and a failed insert is logged.
 */
#include "db/errmsg.hpp"

#include <string_view>

#include "db/query.hpp"
#include "db/value_text.hpp"
#include "logging/log.hpp"

namespace db {
namespace {

const char* const kLookupSql = "SELECT msg FROM err_msg where err = ? ";
// On a duplicate key err is assigned to itself, so a msg already stored for that text is kept.
const char* const kRecordSql = "insert into err_msg(err,msg) VALUES(?,?) ON DUPLICATE KEY UPDATE err=err";

// The first character of a UTF-8 text (U+FFFD for a byte that does not decode).
char32_t FirstChar(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c < 0x80) return c;
  if (c >= 0xC2 && c < 0xE0 && cont(1)) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    const char32_t v = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // Three bytes can also spell values below 0x800, which have a shorter form, and surrogates;
    // UTF-8 permits neither.
    return (v < 0x800 || (v >= 0xD800 && v < 0xE000)) ? 0xFFFD : v;
  }
  if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
    const char32_t v = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return (v < 0x10000 || v > 0x10FFFF) ? 0xFFFD : v;
  }
  return 0xFFFD;
}

// "Duplicate entry :" and the last piece after " key '", when that piece is longer than a byte.
std::string Shortened(const std::string& text) {
  if (text.find("Duplicate entry") == std::string::npos) return text;
  const std::string_view sep = " key '";
  // "Duplicate entry 'A1' for key 'uk_code'" gives the piece "uk_code'", closing quote included,
  // and so "Duplicate entry :uk_code'".
  const auto last = text.rfind(sep);
  if (last == std::string::npos) return text;
  const auto piece = std::string_view(text).substr(last + sep.size());
  if (piece.size() <= 1) return text;
  return "Duplicate entry :" + std::string(piece);
}

void Record(db_driver::Engine& engine, const std::string& text) {
  auto session = engine.Open();
  if (!session.ok()) {
    logging::Error("insert into err_msg(err,msg) err", session.error().message);
    logging::Error("tx.Begin 事务启动失败__error:", session.error().message);
    return;
  }
  (void)session->Begin();
  auto done = ExecQueryT(*session, kRecordSql, {text, text});
  if (!done.ok()) {
    logging::Error("insert into err_msg(err,msg) err", done.error().message);
    logging::Error("tx.Begin 事务启动失败__error:", done.error().message);
    (void)session->Rollback();
    return;
  }
  if (auto err = session->Commit()) logging::Error("insert into err_msg(err,msg) err", err->message);
}

}  // namespace

ErrorTexts::ErrorTexts(std::shared_ptr<db_driver::Engine> engine) : engine_(std::move(engine)) {}

std::string ErrorTexts::geterrmsg(const std::string& text) {
  if (text.empty()) return text;
  // FirstChar reads byte 0 unconditionally, so the empty text has to be gone by now.
  const char32_t first = FirstChar(text);
  if (first >= 0x4E00 && first <= 0x9FA5) return text;
  std::string err = Shortened(text);
  auto found = engine_->Query(kLookupSql, {err});
  if (!found.ok()) return err;
  if (!found->rows.empty()) return found->rows.front().empty() ? std::string() : CellText(found->rows.front()[0]);
  // The task holds its own reference to the engine and its own copy of the text, as it runs after
  // this call has returned.
  recorders_.Post([engine = engine_, err] { Record(*engine, err); });
  return err;
}

void ErrorTexts::WaitRecordings() { recorders_.Drain(); }

}  // namespace db
