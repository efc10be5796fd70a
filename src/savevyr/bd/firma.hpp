#pragma once
// Minisign signatures (Ed25519 over the BLAKE2b-512 hash of the message, and a global signature
// over the signature and its trusted comment), checked against the database's public key.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace savevyr::bd_vornelle {

struct ClavePublica {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 32> clave{};
};

struct Firma {
    bool prehash = true;  // false: the legacy kind, made over the message itself
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 64> firma{};
    std::string comentario;  // the trusted comment, without its "trusted comment: " prefix
    std::array<unsigned char, 64> global{};
};

// The text of a minisign public-key file (comment line, key line).
std::optional<ClavePublica> leer_clave_publica(std::string_view texto);
// The text of a minisign signature file (four lines).
std::optional<Firma> leer_firma(std::string_view texto);

// Checks `mensaje` against a signature by `clave`. The legacy kind is refused.
bool verificar(const ClavePublica& clave, std::string_view mensaje, const Firma& firma);

// The verifying key: base64 of a public-key file. A build setting, overridden at run time by
// KESTRUN_BD_CLAVE.
std::string clave_integrada();

// True when `firma` is a valid minisign signature of `mensaje` by the verifying key.
bool firma_valida(std::string_view mensaje, std::string_view firma);

}  // namespace savevyr::bd_vornelle
