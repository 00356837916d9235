#pragma once

// A self-signed certificate and its key for 127.0.0.1, made here with OpenSSL for a test's relay to serve wss://
// and https:// with, and for the test's clients to trust alone.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

namespace relaytest {

// Writes the certificate to `certFile` and the key to `keyFile` (PEM); false when OpenSSL could not.
inline bool makeTestCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool made = key && cert;
    if (made) {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        made = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (made) {
        FILE* out = std::fopen(certFile.c_str(), "w");
        made = out && PEM_write_X509(out, cert) == 1;
        if (out) std::fclose(out);
    }
    if (made) {
        FILE* out = std::fopen(keyFile.c_str(), "w");
        made = out && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (out) std::fclose(out);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return made;
}

}  // namespace relaytest
