/*
 * Builds a key and a certificate signed with that same key through OpenSSL, and can write them out
 * as PEM files in a new temporary folder. CertificateFiles makes a SelfSigned in memory, writes
 * its two parts and a second, unrelated key, and deletes the folder when destroyed. Failed key
 * creation, signing and PEM writes surface as exceptions.
 */
#include "support/self_signed.hpp"

#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

EVP_PKEY* NewKey(KeyKind kind) { return kind == KeyKind::kRsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"); }

template <class WriteFn>
void WritePem(const fs::path& path, WriteFn write) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  int ok = write(f);
  // Closed before the result is looked at, so the handle is not leaked when the write failed.
  std::fclose(f);
  if (!ok) throw std::runtime_error("openssl: cannot write " + path.string());
}

void WriteKey(const fs::path& path, EVP_PKEY* key) {
  // No cipher and no passphrase are given, so the key is stored unencrypted and a server can load
  // it without a prompt.
  WritePem(path, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr); });
}

fs::path FreshDir() {
  static std::atomic<int> made{0};
  // The process id keeps parallel test processes apart, the counter keeps folders within one
  // process apart.
  auto dir = fs::temp_directory_path() /
             ("self-signed-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1)));
  fs::create_directories(dir);
  return dir;
}

}  // namespace

SelfSigned::SelfSigned(KeyKind kind) : key(NewKey(kind), EVP_PKEY_free), cert(X509_new(), X509_free) {
  if (!key || !cert) throw std::runtime_error("openssl: no key");
  // The field counts from zero: 2 means X.509 version 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Starts a minute in the past, so a peer whose clock is slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject is what makes it self-signed. Signing comes last because the signature
  // covers the fields set above.
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("openssl: not signed");
}

CertificateFiles::CertificateFiles(KeyKind kind)
    : dir(FreshDir()), cert(dir / "server.crt"), key(dir / "server.key"), other_key(dir / "other.key") {
  SelfSigned made(kind);
  // Same kind as the real key but not matching the certificate, for tests of a mismatched pair.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> other(NewKey(kind), EVP_PKEY_free);
  if (!other) throw std::runtime_error("openssl: no key");
  WritePem(cert, [&](FILE* f) { return PEM_write_X509(f, made.cert.get()); });
  WriteKey(key, made.key.get());
  WriteKey(other_key, other.get());
  std::ifstream in(cert);
  cert_pem.assign(std::istreambuf_iterator<char>(in), {});
}

CertificateFiles::~CertificateFiles() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace testsupport
