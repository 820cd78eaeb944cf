/*
 * Parses a SOAP reply and copies out the texts that the callers need. DecodeResponse checks the
 * size, loads the XML and walks from the root to Body through Child and ChildText, which match
 * names without their prefix. In pugixml, reading from a null node gives null nodes and empty
 * text, so a missing element needs no check at each step and ends as an empty string.
 */
#include "erp/reply.hpp"

#include <pugixml.hpp>

namespace erp {
namespace {

std::string_view LocalName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  std::size_t colon = name.find(':');
  // "soapenv:Body" gives "Body"; a name without a colon is returned whole. The view points into
  // the document's memory and must not outlive it.
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == local) return c;
  return {};
}

std::string ChildText(const pugi::xml_node& parent, std::string_view local) {
  pugi::xml_node c = Child(parent, local);
  return c ? c.text().get() : "";
}

}  // namespace

Decoded DecodeResponse(std::string_view body) {
  Decoded out;
  // Checked before parsing, so an oversized reply costs no parse and leaves the response empty.
  if (body.size() > kMaxReplyBytes) {
    out.error = "reply longer than " + std::to_string(kMaxReplyBytes) + " bytes";
    return out;
  }
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    out.error = std::string("XML syntax error at byte ") + std::to_string(parsed.offset) + ": " + parsed.description();
    return out;
  }
  pugi::xml_node root = doc.document_element();
  pugi::xml_node soap_body = Child(root, "Body");
  rspBody& b = out.response.Body;
  // Collects each multiRef, even one without a sessionId, which adds a record with an empty id.
  for (pugi::xml_node c = soap_body.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == "multiRef") b.Record.push_back({ChildText(c, "sessionId")});
  b.SynMaterialResponse.SynMaterialReturn = ChildText(Child(soap_body, "synMaterialResponse"), "synMaterialReturn");
  b.ImportBillResponse.ImportBillReturn = ChildText(Child(soap_body, "importBillResponse"), "importBillReturn");
  return out;
}

}  // namespace erp
