/*
 * Feeds an archive entry to expat chunk by chunk and passes its events on to an XmlHandler. The
 * expat callbacks reach the handler through State, and after an element or text event the
 * handler's Done is asked, so that it can end the parse early. Such an end and a refused document
 * type both show up as an aborted parse; ParseEntry tells them apart by Done.
 */
#include "data_api/xlsxread/xml_stream.hpp"

#include <expat.h>

#include <memory>

namespace data_api::xlsxread {
namespace {

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

struct State {
  XML_Parser parser;
  XmlHandler* handler;
};

void StopWhenDone(const State& s) {
  // XML_FALSE makes the stop final, and XML_Parse then fails with XML_ERROR_ABORTED.
  if (s.handler->Done()) XML_StopParser(s.parser, XML_FALSE);
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* s = static_cast<State*>(data);
  s->handler->Start(LocalName(name), attrs);
  StopWhenDone(*s);
}

void OnEnd(void* data, const XML_Char* name) {
  auto* s = static_cast<State*>(data);
  s->handler->End(LocalName(name));
  StopWhenDone(*s);
}

void OnText(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<State*>(data);
  // Expat may split one run of text over several calls, so handlers have to append.
  s->handler->Text(std::string_view(text, static_cast<std::size_t>(len)));
  StopWhenDone(*s);
}

// Documents of a workbook declare no entities; a document type is refused outright.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<State*>(data)->parser, XML_FALSE);
}

}  // namespace

const char* Attr(const char** attrs, std::string_view name) {
  // Names and values alternate up to the null, hence the steps of two.
  for (int i = 0; attrs[i] != nullptr; i += 2)
    if (LocalName(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

e::Status ParseEntry(Archive& archive, const std::string& entry, XmlHandler& handler) {
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
  if (!parser) return e::Error{"out of memory for the XML parser"};
  State state{parser.get(), &handler};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  bool refused = false;
  bool stopped = false;
  auto fed = archive.Read(entry, [&](std::string_view bytes) {
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_FALSE) == XML_STATUS_OK) return true;
    // An abort while Done is false comes from OnDoctype; like a syntax error it refuses the
    // document.
    stopped = XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED && handler.Done();
    refused = !stopped;
    return false;
  });
  if (fed) return fed;
  // The closing empty call lets expat report a document that ends too early. After an early stop
  // the rest was never parsed, so the call is skipped.
  if (!refused && !stopped && XML_Parse(parser.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK)
    refused = !(XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED && handler.Done());
  if (refused)
    return e::Error{"not a workbook: " + entry + ": " + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser.get()))};
  return std::nullopt;
}

}  // namespace data_api::xlsxread
