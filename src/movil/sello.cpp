#include "movil/sello.hpp"

#include "nucleo/aleatorio.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace movil {
namespace {

constexpr std::string_view kFlujo = "flujo";
constexpr std::string_view kRespuesta = "respuesta";
constexpr std::string_view kPagina = "pagina";

// The key is used as the phone holds it: its 64 ASCII characters, not the bytes they stand for.
Digesto subllave(std::string_view llave, std::string_view proposito) { return hmac_sha256(llave, {kPrefijo, proposito}); }

std::string_view como_texto(const Digesto& d) { return {reinterpret_cast<const char*>(d.data()), d.size()}; }

std::string derivar(std::string_view palabra, std::string_view codigo) {
    std::string etiqueta;
    etiqueta.reserve(kPrefijo.size() + palabra.size() + 1 + codigo.size());
    etiqueta.append(kPrefijo).append(palabra).append(":").append(codigo);
    return sha256_hex(etiqueta);
}

// One HMAC key set up once and reused per message: the key stream computes one mark per 32 bytes.
class Marcador {
public:
    explicit Marcador(std::string_view llave) {
        mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac_) throw std::runtime_error("HMAC unavailable");
        base_ = EVP_MAC_CTX_new(mac_);
        char digesto[] = "SHA256";
        OSSL_PARAM p[] = {OSSL_PARAM_construct_utf8_string("digest", digesto, 0), OSSL_PARAM_construct_end()};
        if (!base_ || EVP_MAC_init(base_, reinterpret_cast<const unsigned char*>(llave.data()), llave.size(), p) != 1)
            throw std::runtime_error("HMAC unavailable");
    }
    ~Marcador() {
        EVP_MAC_CTX_free(base_);
        EVP_MAC_free(mac_);
    }
    Marcador(const Marcador&) = delete;
    Marcador& operator=(const Marcador&) = delete;

    Digesto sobre(std::initializer_list<std::string_view> partes) const {
        EVP_MAC_CTX* c = EVP_MAC_CTX_dup(base_);
        if (!c) throw std::runtime_error("HMAC unavailable");
        for (auto p : partes) EVP_MAC_update(c, reinterpret_cast<const unsigned char*>(p.data()), p.size());
        Digesto d{};
        std::size_t n = 0;
        EVP_MAC_final(c, d.data(), &n, d.size());
        EVP_MAC_CTX_free(c);
        return d;
    }

private:
    EVP_MAC* mac_ = nullptr;
    EVP_MAC_CTX* base_ = nullptr;
};

}  // namespace

std::string a_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigitos[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        s.push_back(kDigitos[b >> 4]);
        s.push_back(kDigitos[b & 15]);
    }
    return s;
}

std::string sha256_hex(std::string_view texto) {
    Digesto d{};
    SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d.data());
    return a_hex(d);
}

Digesto hmac_sha256(std::string_view llave, std::initializer_list<std::string_view> partes) {
    return Marcador(llave).sobre(partes);
}

void flujo(std::string_view llave, char direccion, std::string_view nonce, std::span<std::uint8_t> datos) {
    if (datos.empty()) return;
    Digesto k = subllave(llave, kFlujo);
    Marcador m(como_texto(k));
    const char dir[2] = {direccion, '\n'};
    std::string numero;
    for (std::size_t i = 0, pos = 0; pos < datos.size(); ++i, pos += 32) {
        numero = std::to_string(i);
        Digesto pad = m.sobre({std::string_view(dir, 2), nonce, "\n", numero});
        std::size_t n = std::min<std::size_t>(32, datos.size() - pos);
        for (std::size_t j = 0; j < n; ++j) datos[pos + j] ^= pad[j];
    }
}

std::string marca_respuesta(std::string_view llave, std::string_view nonce, std::string_view estado,
                            std::string_view sellado) {
    std::string_view codigo = estado.substr(0, estado.find(' '));
    Digesto k = subllave(llave, kRespuesta);
    return a_hex(hmac_sha256(como_texto(k), {nonce, "\n", codigo, "\n", sellado}));
}

std::string marca_pagina(std::string_view llave, std::string_view nonce, std::string_view pagina) {
    Digesto k = subllave(llave, kPagina);
    return a_hex(hmac_sha256(como_texto(k), {nonce, "\n", pagina}));
}

std::string prueba_de(std::string_view codigo) { return derivar("prueba", codigo); }
std::string llave_de(std::string_view codigo) { return derivar("llave", codigo); }
std::string id_de(std::string_view codigo) { return derivar("id", codigo).substr(0, 16); }

std::string marca_peticion(std::string_view llave, std::string_view metodo, std::string_view objetivo,
                           std::string_view ts, std::string_view nonce, std::string_view cuerpo) {
    return a_hex(hmac_sha256(llave, {metodo, "\n", objetivo, "\n", ts, "\n", nonce, "\n", cuerpo}));
}

bool iguales(std::string_view a, std::string_view b) {
    return a.size() == b.size() && nucleo::iguales_en_tiempo_constante(a, b);
}

}  // namespace movil
