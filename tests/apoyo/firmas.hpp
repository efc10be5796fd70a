#pragma once
// A minisign key pair made for one test with the real signing tool (Debian's minisign), and
// signatures of bytes made with it, so the readers are checked against what the tool writes.
#include <string>
#include <string_view>

#include "apoyo/temporal.hpp"

namespace apoyo {

class ClavesMinisign {
public:
    ClavesMinisign();  // fails the test when the tool is missing or does not answer

    // The public key file's text, and its Base64 (as the shell configuration carries it).
    const std::string& publica() const { return publica_; }
    std::string publica_base64() const;

    // The .minisig text of `datos` with this trusted comment; "legacy" signs without prehashing.
    std::string firmar(std::string_view datos, std::string_view comentario, bool legacy = false) const;

private:
    CarpetaTemporal carpeta_;
    std::string publica_;
};

// Base64 (standard alphabet, padded) of any bytes.
std::string base64(std::string_view datos);

}  // namespace apoyo
