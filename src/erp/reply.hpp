#pragma once
// The ERP's SOAP replies, read by local element names (prefixes and the root's name are not
// compared).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace erp {

// A longer reply is not read.
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

struct rqRecord {
  std::string SessionId;
};
struct SMReturn {
  std::string SynMaterialReturn;
};
struct ImportBillResponse {
  std::string ImportBillReturn;
};
struct rspBody {
  std::vector<rqRecord> Record;  // every multiRef of Body, in order
  SMReturn SynMaterialResponse;
  erp::ImportBillResponse ImportBillResponse;
};
struct Response {
  rspBody Body;
};

struct Decoded {
  Response response;                 // what could be read; absent elements are empty
  std::optional<std::string> error;  // why the text could not be read as XML
};

Decoded DecodeResponse(std::string_view body);

}  // namespace erp
