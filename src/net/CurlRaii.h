#pragma once

#include <QByteArray>
#include <curl/curl.h>
#include <memory>
#include <openssl/ssl.h>
#include <openssl/x509.h>

// Owners of the C handles of libcurl and OpenSSL that the HTTP client uses.

struct LiberaCurl {
    void operator()(CURL* h) const noexcept { curl_easy_cleanup(h); }
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};
using TCurl = std::unique_ptr<CURL, LiberaCurl>;

// A header list for CURLOPT_HTTPHEADER.
class TListaCurl {
public:
    // False when libcurl could not take the line (out of memory).
    bool Acrescenta(const QByteArray& Linha) {
        curl_slist* nova = curl_slist_append(FLista.get(), Linha.constData());
        if (!nova)
            return false;
        FLista.release();
        FLista.reset(nova);
        return true;
    }
    curl_slist* get() const noexcept { return FLista.get(); }

private:
    std::unique_ptr<curl_slist, LiberaCurl> FLista;
};

struct LiberaOpenSsl {
    void operator()(X509* c) const noexcept { X509_free(c); }
};
using TX509 = std::unique_ptr<X509, LiberaOpenSsl>;
