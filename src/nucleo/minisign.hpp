#pragma once
// Minisign public keys and signatures (Ed25519): reading their text forms and checking data
// against them. Both the signature of the data and the signature of its trusted comment must
// verify, so a comment naming a version cannot be swapped onto another file's signature.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace nucleo::minisign {

struct ClavePublica {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> clave{};
};

struct Firma {
    bool prehash = true;  // "ED": the signed message is the BLAKE2b-512 of the data; "Ed": the data itself
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 64> firma{};
    std::string comentario_confiable;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> firma_global{};
};

// A public key from the key file's text ("untrusted comment: ..." and the key line), from the key
// line alone, or from the Base64 of the file's text (as the shell configuration carries it).
Resultado<ClavePublica> leer_clave(std::string_view texto);

// A signature from the .minisig file's text (four lines), or from the Base64 of that text.
Resultado<Firma> leer_firma(std::string_view texto);

// Checks the key id, the data's signature and the trusted comment's signature.
Resultado<void> verificar(const ClavePublica& clave, const Firma& firma, std::string_view datos);
// The same for a file, read in pieces (a legacy "Ed" signature over a large file is refused).
Resultado<void> verificar_archivo(const ClavePublica& clave, const Firma& firma, const std::filesystem::path& ruta);

// The value of "nombre:valor" among the blank-separated words of a trusted comment; "" when absent.
std::string campo_comentario(std::string_view comentario, std::string_view nombre);

}  // namespace nucleo::minisign
