#pragma once
// Reading and cleaning device identities: vendor and product ids out of instance ids, generic
// and placeholder names, headset families, disk model words, memory CAS latency.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace hw {

// The hexadecimal number right after the first `marcador`: its last four digits.
std::optional<std::uint16_t> hex_tras(std::string_view texto, std::string_view marcador);
// (vendor, product) from "VID_xxxx"/"PID_xxxx" or the Bluetooth "VID&ssssxxxx" form.
std::optional<std::pair<std::uint16_t, std::uint16_t>> vid_pid(std::string_view id);
bool es_concentrador_usb(std::string_view nombre);
// Strips endpoint suffixes (" hands-free", " stereo", ...) off a headset name.
std::string quitar_sufijos(std::string_view nombre);
bool nombre_generico(std::string_view nombre);
// Firmware placeholder texts ("To Be Filled By O.E.M.") become empty; others come back trimmed.
std::string texto_util(std::string_view texto);
bool letra_y_digitos(std::string_view texto, char letra, std::size_t n);
// Puts makers in front of known headset families, drops repeats, keeps six.
std::string con_marca(std::string_view lista);
std::vector<std::string> palabras_modelo(std::string_view nombre);
std::optional<std::uint32_t> latencia_cl(std::string_view numero_de_parte);
std::vector<Json> lista_de(const Json& objeto, std::string_view clave);

// Helpers the scan shares.
std::string mayusculas_ascii(std::string_view s);
// Maximal runs of letters and digits (any script), lower-cased.
std::vector<std::string> palabras_alfanumericas(std::string_view s);
std::vector<std::string> partir(std::string_view s, std::string_view separador);
std::string unir(const std::vector<std::string>& piezas, std::string_view separador);
std::string recortado(std::string_view s);
bool empieza(std::string_view s, std::string_view prefijo);
bool contiene(std::string_view s, std::string_view trozo);

}  // namespace hw
