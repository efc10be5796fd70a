#pragma once
// The update manifest a release publishes ("latest.json", "latest-estable.json"):
//
//   {"version": "26.12.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig>"}}}
//
// Read from the network, so every field is checked before anything uses it.
#include <map>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace app::actualizar {

struct Paquete {
    std::string url;
    std::string firma;  // as published: the Base64 of the minisign signature file
};

struct Manifiesto {
    std::string version;
    std::string notas;  // "" when the manifest has none
    std::map<std::string, Paquete, std::less<>> plataformas;
};

// Fails with one sentence for any text that is not such a manifest: not JSON, a field missing or
// of the wrong type, a version that is not a semantic version, no platform.
nucleo::Resultado<Manifiesto> leer_manifiesto(std::string_view texto);

}  // namespace app::actualizar
