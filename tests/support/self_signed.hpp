#pragma once
// Self-signed certificates for 127.0.0.1 made at test time: in memory, or as PEM files.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

enum class KeyKind { kEcP256, kRsa2048 };

// A fresh key and a certificate for 127.0.0.1 signed with it, valid for an hour.
struct SelfSigned {
  explicit SelfSigned(KeyKind kind = KeyKind::kEcP256);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
  std::unique_ptr<X509, decltype(&X509_free)> cert;
};

// A self-signed certificate and its key as PEM files in a folder of their own, removed with it,
// and the key of another certificate beside them.
struct CertificateFiles {
  explicit CertificateFiles(KeyKind kind = KeyKind::kEcP256);
  ~CertificateFiles();
  CertificateFiles(const CertificateFiles&) = delete;
  CertificateFiles& operator=(const CertificateFiles&) = delete;

  std::filesystem::path dir;
  std::filesystem::path cert;
  std::filesystem::path key;
  std::filesystem::path other_key;
  std::string cert_pem;
};

}  // namespace testsupport
