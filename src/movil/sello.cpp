#include "movil/sello.hpp"

#include "nucleo/aleatorio.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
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

// An HMAC key worked out once into its keyed inner and outer digest states; each mark then starts
// from copies of them. The key stream makes one mark per 32 bytes, so a mark must cost its two
// block compressions and nothing more: a fresh keyed context each time cost several times that.
// The plain SHA256_CTX is the one digest state this OpenSSL copies without an allocation (EVP's
// copies allocate and go through the provider), and it keeps the processor's SHA instructions,
// which libsodium's portable digest does not use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class Marcador {
public:
    explicit Marcador(std::string_view llave) {
        unsigned char bloque[64] = {};
        if (llave.size() > sizeof bloque) {
            SHA256(reinterpret_cast<const unsigned char*>(llave.data()), llave.size(), bloque);
        } else {
            std::copy(llave.begin(), llave.end(), reinterpret_cast<char*>(bloque));
        }
        unsigned char relleno[64];
        for (std::size_t i = 0; i < 64; ++i) relleno[i] = bloque[i] ^ 0x36;
        SHA256_Init(&dentro_);
        SHA256_Update(&dentro_, relleno, sizeof relleno);
        for (std::size_t i = 0; i < 64; ++i) relleno[i] = bloque[i] ^ 0x5c;
        SHA256_Init(&fuera_);
        SHA256_Update(&fuera_, relleno, sizeof relleno);
        OPENSSL_cleanse(bloque, sizeof bloque);
        OPENSSL_cleanse(relleno, sizeof relleno);
    }
    ~Marcador() {
        OPENSSL_cleanse(&dentro_, sizeof dentro_);
        OPENSSL_cleanse(&fuera_, sizeof fuera_);
    }
    Marcador(const Marcador&) = delete;
    Marcador& operator=(const Marcador&) = delete;

    Digesto sobre(std::initializer_list<std::string_view> partes) const {
        SHA256_CTX c = dentro_;
        for (auto p : partes) SHA256_Update(&c, p.data(), p.size());
        Digesto interior{};
        SHA256_Final(interior.data(), &c);
        c = fuera_;
        SHA256_Update(&c, interior.data(), interior.size());
        Digesto d{};
        SHA256_Final(d.data(), &c);
        return d;
    }

private:
    SHA256_CTX dentro_{};
    SHA256_CTX fuera_{};
};
#pragma GCC diagnostic pop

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
