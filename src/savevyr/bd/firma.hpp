#pragma once
// The signature check of the database manifests: minisign (nucleo::minisign) against the
// database's own public key.
#include <string>
#include <string_view>

namespace savevyr::bd_vornelle {

// The verifying key: base64 of a public-key file. A build setting, overridden at run time by
// KESTRUN_BD_CLAVE.
std::string clave_integrada();

// True when `firma` is a valid minisign signature of `mensaje` by the verifying key. Only the
// pre-hashed kind counts: the legacy kind signs the message itself, which the publishing side
// never makes, so a signature of that kind is someone else's.
bool firma_valida(std::string_view mensaje, std::string_view firma);

}  // namespace savevyr::bd_vornelle
