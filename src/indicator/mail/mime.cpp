/*
 * Turns a Message into the text of a multipart mail. Compose writes the headers, then the body and
 * each attachment as Base64 parts between boundary lines. Text that is not printable ASCII is
 * encoded on the way: encoded words for the subject and the name parameter, percent escapes for
 * the filename parameter. The functions share no state, so each result depends on the arguments
 * alone, apart from the local time zone used for the date.
 */
#include "indicator/mail/mime.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "clocks/local_time.hpp"

namespace indicator::mail {

namespace {

// A multiple of three, so each full line encodes without padding and "=" can only end the last
// line: 57 / 3 * 4 = 76.
constexpr std::size_t kLineBytes = 57;  // 76 Base64 characters

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  // The size above rounds up to whole groups, so 4 bytes give 8 characters. EVP_EncodeBlock also
  // writes a closing NUL, which falls on the string's own terminator.
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool PlainAscii(std::string_view text) {
  // Bytes of multi-byte UTF-8 characters fail whether char is signed or not: they are negative or
  // above 0x7f. Control characters fail too, so a subject with a line break is encoded and cannot
  // split the header.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// RFC 2231 extended value: UTF-8'' with every byte outside the attribute characters escaped.
std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "UTF-8''";
  // The unsigned type matters: isalnum and the shift below need values from 0 to 255. The bytes C3
  // A9 become %C3%A9.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

std::string QuotedParameter(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote or backslash inside the value would otherwise end or alter the quoted string; a"b
    // becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string DateHeader(std::chrono::system_clock::time_point when) {
  return clocks::LocalText(when, "%a, %d %b %Y %H:%M:%S %z");
}

std::string Domain(std::string_view address) {
  const auto at = address.rfind('@');
  return at == std::string_view::npos ? "localhost" : std::string(address.substr(at + 1));
}

std::string Recipients(const std::vector<std::string>& to) {
  std::string out;
  // The blank after CRLF marks a continuation line, so one To header holds all recipients, one to
  // a line.
  for (const auto& addr : to) out += (out.empty() ? "" : ",\r\n ") + addr;
  return out;
}

std::string AttachmentPart(const Attachment& file, std::string_view boundary) {
  const std::string type = ContentTypeOf(file.file_name);
  std::string name;
  std::string disposition;
  // A plain name goes into both parameters as a quoted string. Any other name is sent as encoded
  // words in name and as an extended value in filename*.
  if (PlainAscii(file.file_name)) {
    name = QuotedParameter(file.file_name);
    disposition = "filename=" + name;
  } else {
    name = QuotedParameter(EncodeHeaderText(file.file_name));
    disposition = "filename*=" + PercentEncoded(file.file_name);
  }
  return "--" + std::string(boundary) + "\r\nContent-Type: " + type + "; name=" + name +
         "\r\nContent-Disposition: attachment; " + disposition + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64Lines(file.bytes);
}

}  // namespace

std::string Base64Lines(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += kLineBytes) out += Base64(bytes.substr(at, kLineBytes)) + "\r\n";
  return out;
}

std::string EncodeHeaderText(std::string_view text) {
  if (PlainAscii(text)) return std::string(text);
  // Encoded words of at most 45 bytes each (60 Base64 characters), cut between UTF-8 characters.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to a character's
    // first byte. With one ASCII letter followed by three-byte characters, 45 falls inside a
    // character and the cut moves to 43. Stopping at at + 1 keeps the loop advancing on malformed
    // text. With its 12 characters of framing a word has at most 72, within the limit of 75.
    std::size_t end = std::min(text.size(), at + 45);
    while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    out += (out.empty() ? "" : "\r\n ") + std::string("=?UTF-8?B?") + Base64(text.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

std::string ContentTypeOf(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(file_name.substr(dot));
  // Lower-casing lets ".XLSX" match. A name without a dot has an empty extension and gets the
  // general binary type.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  if (ext == ".xls") return "application/vnd.ms-excel";
  if (ext == ".pdf") return "application/pdf";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

std::string Compose(const Message& message, std::chrono::system_clock::time_point when, std::string_view unique) {
  // Base64 has no underscore, and every part is Base64, so no content line can be mistaken for
  // this boundary.
  const std::string boundary = "=_part_" + std::string(unique);
  std::string out = "From: " + message.from + "\r\nTo: " + Recipients(message.to) +
                    "\r\nSubject: " + EncodeHeaderText(message.subject) + "\r\nDate: " + DateHeader(when) +
                    "\r\nMessage-Id: <" + std::string(unique) + "@" + Domain(message.from) +
                    ">\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64Lines(message.body);
  for (const auto& file : message.attachments) out += AttachmentPart(file, boundary);
  // The trailing "--" marks the end of the last part.
  return out + "--" + boundary + "--\r\n";
}

}  // namespace indicator::mail
