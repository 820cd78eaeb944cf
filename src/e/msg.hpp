#pragma once
// Result codes and their messages. The code chooses the message of an envelope, not its status.
#include <map>
#include <string>

namespace e {

inline constexpr int SUCCESS = 200;
inline constexpr int ERROR = 500;
inline constexpr int INVALID_PARAMS = 400;

inline constexpr int ERROR_EXIST = 10001;
inline constexpr int ERROR_EXIST_FAIL = 10002;
inline constexpr int ERROR_NOT_EXIST = 10003;
inline constexpr int ERROR_GET_S_FAIL = 10004;
inline constexpr int ERROR_COUNT_FAIL = 10005;
inline constexpr int ERROR_ADD_FAIL = 10006;
inline constexpr int ERROR_EDIT_FAIL = 10007;
inline constexpr int ERROR_DELETE_FAIL = 10008;
inline constexpr int ERROR_EXPORT_FAIL = 10009;
inline constexpr int ERROR_IMPORT_FAIL = 10010;

inline constexpr int ERROR_AUTH_CHECK_TOKEN_FAIL = 20001;
inline constexpr int ERROR_AUTH_CHECK_TOKEN_TIMEOUT = 20002;
inline constexpr int ERROR_AUTH_TOKEN = 20003;
inline constexpr int ERROR_AUTH = 20004;

// Code -> message; fixed, only read.
extern const std::map<int, std::string> MsgFlags;

// The message of a code; a code not in MsgFlags gives the message of ERROR, "fail".
const std::string& GetMsg(int code);

}  // namespace e
