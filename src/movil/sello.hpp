#pragma once
// What the phone and the PC compute alike: digests, marks and the key stream that seals the
// bodies between them. The phone page's script does the same, byte for byte.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace movil {

// The common prefix of every label the phone and the PC derive values from.
inline constexpr std::string_view kPrefijo = "kestrun-remotevyr-1/";

using Digesto = std::array<std::uint8_t, 32>;

std::string sha256_hex(std::string_view texto);
// HMAC-SHA-256 over the concatenation of `partes`.
Digesto hmac_sha256(std::string_view llave, std::initializer_list<std::string_view> partes);
std::string a_hex(std::span<const std::uint8_t> bytes);

// Enciphers `datos` in place for `direccion` ('q' phone to PC, 'r' PC to phone); applied again
// with the same arguments it deciphers them.
void flujo(std::string_view llave, char direccion, std::string_view nonce, std::span<std::uint8_t> datos);
inline void flujo(std::string_view llave, char direccion, std::string_view nonce, std::string& datos) {
    flujo(llave, direccion, nonce, std::span(reinterpret_cast<std::uint8_t*>(datos.data()), datos.size()));
}

// The mark over a sealed answer; `estado` is the whole status text ("200 OK").
std::string marca_respuesta(std::string_view llave, std::string_view nonce, std::string_view estado,
                            std::string_view sellado);
std::string marca_pagina(std::string_view llave, std::string_view nonce, std::string_view pagina);

// The three values a pairing code gives both sides.
std::string prueba_de(std::string_view codigo);
std::string llave_de(std::string_view codigo);
std::string id_de(std::string_view codigo);

// The request mark of a credential: over method, target, timestamp, nonce and body.
std::string marca_peticion(std::string_view llave, std::string_view metodo, std::string_view objetivo,
                           std::string_view ts, std::string_view nonce, std::string_view cuerpo);

// Same length and bytes, every byte looked at whatever the first difference.
bool iguales(std::string_view a, std::string_view b);

}  // namespace movil
