#pragma once
// The settings records, filled once from conf/app.ini at start-up (setting::Load) and handed on
// from the service body.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace setting {

struct App {
  std::string JwtSecret;
  std::int64_t PageSize = 0;
  std::string PrefixUrl;
  std::string RuntimeRootPath;
  std::string FileSavePath;
  std::int64_t FileMaxSize = 0;  // bytes
  std::vector<std::string> FileAllowType;
  std::string ImageSavePath;
  std::int64_t ImageMaxSize = 0;  // megabytes in the file, bytes once loaded
  std::vector<std::string> ImageAllowExts;
  std::string ThumbnailSavePath;
  std::int64_t ThumbnailMaxWidth = 0;
  std::int64_t ThumbnailMaxHeight = 0;
  std::string ExportSavePath;
  std::string QrCodeSavePath;
  std::string FontSavePath;
  std::string LogSavePath;
  std::string LogSaveName;
  std::string LogFileExt;
  std::string TimeFormat;
  std::string JwtIssuer;
};

struct Server {
  std::string RunMode;
  std::int64_t HttpPort = 0;
  std::chrono::seconds ReadTimeout{0};   // 0: none
  std::chrono::seconds WriteTimeout{0};  // 0: none
  std::int64_t NoAuth = 0;
  std::string Mdns_servicename;
  std::int64_t Mdns_serviceport = 0;
  std::int64_t HttpsPort = 0;
  std::int64_t Https = 0;
  std::string CrtPath;  // joined to the program directory once loaded
  std::string KeyPath;  // joined to the program directory once loaded
  // The tables UpdateDataRelation may rewrite; empty: any relation table.
  std::vector<std::string> RelationTables;
  std::string MailStart;
  std::string CronFormula;
  std::string WXworkStart;
  std::string WXworkAgentid;
  std::string WXworkSecret;
  std::string WXworkCorpid;
  std::string ServerName;
  std::string DisplayName;
  std::string Description;
  std::string EasName;
  std::string EasPassword;
  std::string EasUrl;
  std::string EasUrlTem;
  std::string WXminiAppid;
  std::string WXminiSecret;
  std::string MailHost;
  std::string EasNsLogin;
  std::string EasNsMaterial;
  std::string EasNsBill;
  std::string WXminiUrl = "https://api.weixin.qq.com";    // the mini-program sign-in service
  std::string WXworkUrl = "https://qyapi.weixin.qq.com";  // the WeChat Work server
  std::int64_t BodyMemoryLimit = 512;                     // megabytes of request bodies held in memory at once
  std::int64_t ThumbnailMemoryLimit = 512;                // megabytes that pictures being scaled hold at once
  std::int64_t ImportTextLimit = 64;                      // megabytes of cell text one Excel import reads
  std::int64_t DocumentMemoryLimit = 64;                  // megabytes of one request's parsed JSON body (estimated)
  std::int64_t ResultMemoryLimit = 512;                   // megabytes one request's database rows hold (estimated)
  std::int64_t QueueLimit = 1024;                         // requests waiting for a worker at most
};

struct Database {
  std::string Type;
  std::string User;
  std::string Password;
  std::string Host;  // host:port
  std::string Name;
  bool ShowSqllog = false;
  bool ShowGetSqllog = false;
  bool CacheApiSql = false;
  std::string TablePrefix;
  std::chrono::seconds ConnectTimeout{10};  // time-outs of every database connection
  std::chrono::seconds ReadTimeout{30};
  std::chrono::seconds WriteTimeout{30};
  std::chrono::seconds RequestTimeout{0};  // all database work of one request; 0 or less: ReadTimeout
};

struct SerialOptions {
  std::string PortName;
  std::uint64_t BaudRate = 0;
  std::uint64_t DataBits = 0;
  std::uint64_t StopBits = 0;
  std::int64_t ParityMode = 0;
  bool RTSCTSFlowControl = false;
  std::uint64_t InterCharacterTimeout = 0;  // milliseconds
  std::uint64_t MinimumReadSize = 0;
  bool Rs485Enable = false;
  bool Rs485RtsHighDuringSend = false;
  bool Rs485RtsHighAfterSend = false;
  bool Rs485RxDuringTx = false;
  std::int64_t Rs485DelayRtsBeforeSend = 0;
  std::int64_t Rs485DelayRtsAfterSend = 0;
};

}  // namespace setting
