#pragma once
// The TLS context of a listener: its certificate chain and key, and the protocol profile it
// offers (TLS 1.2 and 1.3 only; for TLS 1.2 only ephemeral elliptic-curve key exchange with AEAD
// ciphers, in the server's order; no compression, renegotiation or stateless session tickets).
#include <boost/asio/ssl/context.hpp>
#include <string>

#include "e/result.hpp"

namespace http {

// The context for the PEM files; an error names the file that cannot be read or does not match.
e::Result<boost::asio::ssl::context> LoadTls(const std::string& cert_path, const std::string& key_path);

}  // namespace http
