/*
 * Copies the values of one parsed INI section into a settings record. Each record type has a table
 * that pairs key names with pointers to members; mapTo picks the table by the record's type, and
 * MapFields walks it, looks up each key and lets Assign convert the text by the field's type. The
 * walk goes over the table and not over the file, which is why unknown keys pass unnoticed. Each
 * table is built on the first call that needs it and is shared, unchanged, by later calls.
 */
#include "setting/map.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "setting/values.hpp"

namespace setting {
namespace {

// A pointer to a member of R with one of six field types. The alternative held selects the Assign
// overload, so a new field type needs both an alternative here and an Assign of its own.
template <class R>
using Member = std::variant<std::string R::*, std::int64_t R::*, std::uint64_t R::*, bool R::*,
                            std::chrono::seconds R::*, std::vector<std::string> R::*>;

// The keys are views of string literals, which last as long as the program, so the table need not
// own them.
template <class R>
using Fields = std::vector<std::pair<std::string_view, Member<R>>>;

void Assign(std::string& field, const std::string& v) { field = v; }
// value_or(field) writes the old value back when the text is no number: with a preset of 512,
// "600" gives 600 and "600MB" keeps 512.
void Assign(std::int64_t& field, const std::string& v) { field = ParseInt(v).value_or(field); }
// A minus sign is refused, so "-1" keeps the old value instead of wrapping round to a huge one.
void Assign(std::uint64_t& field, const std::string& v) { field = ParseUint(v).value_or(field); }
void Assign(bool& field, const std::string& v) { field = ParseBool(v).value_or(field); }
// The number is a bare count of seconds: "30" is 30 seconds, while "30s" is no number and changes
// nothing.
void Assign(std::chrono::seconds& field, const std::string& v) {
  if (auto n = ParseInt(v)) field = std::chrono::seconds(*n);
}
// The new list replaces the old one as a whole; ParseList has no failure that could keep the old
// one.
void Assign(std::vector<std::string>& field, const std::string& v) { field = ParseList(v); }

// Each path returns std::nullopt, which means success: a missing section, a missing key or an
// unreadable value only leaves fields as they were.
template <class R>
e::Status MapFields(const IniFile& file, std::string_view section, R& record, const Fields<R>& fields) {
  const IniSection* keys = file.section(section);
  if (keys == nullptr) return std::nullopt;
  for (const auto& [key, member] : fields) {
    auto it = keys->find(key);
    // Empty values must stop here, because the string overload would otherwise clear a preset such
    // as WXminiUrl.
    if (it == keys->end() || it->second.empty()) continue;
    // std::visit passes the member pointer with its real type, so record.*m is the field itself
    // and overload resolution finds the matching Assign.
    std::visit([&](auto m) { Assign(record.*m, it->second); }, member);
  }
  return std::nullopt;
}

// A field is filled from the file only if it has a row here; adding a member to the record alone
// has no effect. The static table is initialised once, even when several threads make the first
// call together.
const Fields<App>& AppFields() {
  static const Fields<App> f = {
      {"JwtSecret", &App::JwtSecret},
      {"PageSize", &App::PageSize},
      {"PrefixUrl", &App::PrefixUrl},
      {"RuntimeRootPath", &App::RuntimeRootPath},
      {"FileSavePath", &App::FileSavePath},
      {"FileMaxSize", &App::FileMaxSize},
      {"FileAllowType", &App::FileAllowType},
      {"ImageSavePath", &App::ImageSavePath},
      {"ImageMaxSize", &App::ImageMaxSize},
      {"ImageAllowExts", &App::ImageAllowExts},
      {"ThumbnailSavePath", &App::ThumbnailSavePath},
      {"ThumbnailMaxWidth", &App::ThumbnailMaxWidth},
      {"ThumbnailMaxHeight", &App::ThumbnailMaxHeight},
      {"ExportSavePath", &App::ExportSavePath},
      {"QrCodeSavePath", &App::QrCodeSavePath},
      {"FontSavePath", &App::FontSavePath},
      {"LogSavePath", &App::LogSavePath},
      {"LogSaveName", &App::LogSaveName},
      {"LogFileExt", &App::LogFileExt},
      {"TimeFormat", &App::TimeFormat},
      {"JwtIssuer", &App::JwtIssuer},
  };
  return f;
}

// NoAuth and Https are integers, so they take "1" but not "true", which would leave them
// unchanged. The memory limits are copied in the file's own unit, without conversion.
const Fields<Server>& ServerFields() {
  static const Fields<Server> f = {
      {"RunMode", &Server::RunMode},
      {"HttpPort", &Server::HttpPort},
      {"ReadTimeout", &Server::ReadTimeout},
      {"WriteTimeout", &Server::WriteTimeout},
      {"NoAuth", &Server::NoAuth},
      {"Mdns_servicename", &Server::Mdns_servicename},
      {"Mdns_serviceport", &Server::Mdns_serviceport},
      {"HttpsPort", &Server::HttpsPort},
      {"Https", &Server::Https},
      {"CrtPath", &Server::CrtPath},
      {"KeyPath", &Server::KeyPath},
      {"RelationTables", &Server::RelationTables},
      {"MailStart", &Server::MailStart},
      {"CronFormula", &Server::CronFormula},
      {"WXworkStart", &Server::WXworkStart},
      {"WXworkAgentid", &Server::WXworkAgentid},
      {"WXworkSecret", &Server::WXworkSecret},
      {"WXworkCorpid", &Server::WXworkCorpid},
      {"ServerName", &Server::ServerName},
      {"DisplayName", &Server::DisplayName},
      {"Description", &Server::Description},
      {"EasName", &Server::EasName},
      {"EasPassword", &Server::EasPassword},
      {"EasUrl", &Server::EasUrl},
      {"EasUrlTem", &Server::EasUrlTem},
      {"WXminiAppid", &Server::WXminiAppid},
      {"WXminiSecret", &Server::WXminiSecret},
      {"MailHost", &Server::MailHost},
      {"EasNsLogin", &Server::EasNsLogin},
      {"EasNsMaterial", &Server::EasNsMaterial},
      {"EasNsBill", &Server::EasNsBill},
      {"WXminiUrl", &Server::WXminiUrl},
      {"WXworkUrl", &Server::WXworkUrl},
      {"BodyMemoryLimit", &Server::BodyMemoryLimit},
      {"ThumbnailMemoryLimit", &Server::ThumbnailMemoryLimit},
      {"ImportTextLimit", &Server::ImportTextLimit},
      {"DocumentMemoryLimit", &Server::DocumentMemoryLimit},
      {"ResultMemoryLimit", &Server::ResultMemoryLimit},
      {"QueueLimit", &Server::QueueLimit},
  };
  return f;
}

// The three switches are bools and accept words such as "on". The time-outs keep their presets
// when the key is absent, for example 10 seconds for ConnectTimeout.
const Fields<Database>& DatabaseFields() {
  static const Fields<Database> f = {
      {"Type", &Database::Type},
      {"User", &Database::User},
      {"Password", &Database::Password},
      {"Host", &Database::Host},
      {"Name", &Database::Name},
      {"ShowSqllog", &Database::ShowSqllog},
      {"ShowGetSqllog", &Database::ShowGetSqllog},
      {"CacheApiSql", &Database::CacheApiSql},
      {"TablePrefix", &Database::TablePrefix},
      {"ConnectTimeout", &Database::ConnectTimeout},
      {"ReadTimeout", &Database::ReadTimeout},
      {"WriteTimeout", &Database::WriteTimeout},
      {"RequestTimeout", &Database::RequestTimeout},
  };
  return f;
}

// BaudRate, DataBits, StopBits, InterCharacterTimeout and MinimumReadSize are unsigned and refuse
// a minus sign; ParityMode and the two delays are signed and accept one.
const Fields<SerialOptions>& SerialFields() {
  static const Fields<SerialOptions> f = {
      {"PortName", &SerialOptions::PortName},
      {"BaudRate", &SerialOptions::BaudRate},
      {"DataBits", &SerialOptions::DataBits},
      {"StopBits", &SerialOptions::StopBits},
      {"ParityMode", &SerialOptions::ParityMode},
      {"RTSCTSFlowControl", &SerialOptions::RTSCTSFlowControl},
      {"InterCharacterTimeout", &SerialOptions::InterCharacterTimeout},
      {"MinimumReadSize", &SerialOptions::MinimumReadSize},
      {"Rs485Enable", &SerialOptions::Rs485Enable},
      {"Rs485RtsHighDuringSend", &SerialOptions::Rs485RtsHighDuringSend},
      {"Rs485RtsHighAfterSend", &SerialOptions::Rs485RtsHighAfterSend},
      {"Rs485RxDuringTx", &SerialOptions::Rs485RxDuringTx},
      {"Rs485DelayRtsBeforeSend", &SerialOptions::Rs485DelayRtsBeforeSend},
      {"Rs485DelayRtsAfterSend", &SerialOptions::Rs485DelayRtsAfterSend},
  };
  return f;
}

}  // namespace

// The record's type alone decides which keys are looked for; the section name is the caller's
// choice and is not checked against it.
e::Status mapTo(const IniFile& file, std::string_view section, App& record) {
  return MapFields(file, section, record, AppFields());
}
e::Status mapTo(const IniFile& file, std::string_view section, Server& record) {
  return MapFields(file, section, record, ServerFields());
}
e::Status mapTo(const IniFile& file, std::string_view section, Database& record) {
  return MapFields(file, section, record, DatabaseFields());
}
e::Status mapTo(const IniFile& file, std::string_view section, SerialOptions& record) {
  return MapFields(file, section, record, SerialFields());
}

}  // namespace setting
