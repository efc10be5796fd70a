#pragma once
// Small text operations on games' settings files. Each finds one line, element or attribute and
// replaces only its value: endings, indentation, comments and unknown keys stay byte for byte,
// and nothing that the text does not already hold is ever added.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"

namespace graficos_editar {

struct TextoAjustes {
    std::string texto;
    bool utf16 = false;   // FF FE, little-endian
    bool latin1 = false;  // not valid UTF-8, read byte for code point
    bool bom = false;     // UTF-8 behind EF BB BF
    bool operator==(const TextoAjustes&) const = default;
};

// The whole file; one over the area's size cap, or one that grows past it while read, is refused.
nucleo::Resultado<std::string> leer_bytes(const std::filesystem::path& ruta);
// A settings file with its encoding; files over the area's size cap are refused.
nucleo::Resultado<TextoAjustes> leer_texto(const std::filesystem::path& ruta);
// The bytes as the same rules decode them.
TextoAjustes decodificar(std::string_view bytes);

// Three decimals, rounded, without trailing zeros or point: 1/3 → "0.333", 100 → "100".
std::string formatear_numero(double x);

struct EntradaIni {
    std::string seccion, clave, valor;
    bool operator==(const EntradaIni&) const = default;
};
std::vector<EntradaIni> leer_ini(std::string_view texto);
// The same entries as views into `texto`, for readers that only look: a copy of every section
// name, key and value was most of the work on files of hundreds of keys.
struct VistaIni {
    std::string_view seccion, clave, valor;
};
std::vector<VistaIni> leer_ini_vistas(std::string_view texto);

// Every line of `clave` (ASCII case ignored) in the section given, or in any section without
// one, gets `valor`; the text before "=" keeps its indentation and the line its ending.
void poner_ini(std::string& texto, std::optional<std::string_view> seccion, std::string_view clave,
               std::string_view valor);
// The values of many keys written in one pass over the text, as one poner_ini per key would leave
// it: a line gets the value under its section and key (clave_ini, ASCII case ignored in both).
using ValoresIni = std::unordered_map<std::string, std::string>;
std::string clave_ini(std::string_view seccion, std::string_view clave);
void poner_ini_todos(std::string& texto, const ValoresIni& valores);
// In the section where `entradas` first hold the key; nothing when they do not.
void poner_clave(const std::vector<EntradaIni>& entradas, std::string& texto, std::string_view clave,
                 std::string_view valor);

std::optional<bool> leer_bool(std::string_view texto);
// "1" or "true" (any case) is on; the answer is spelled in the case of the current value.
std::string texto_bool(std::string_view nuevo, std::string_view actual);

struct ElementoRage {
    std::string seccion, nombre, valor;
    bool operator==(const ElementoRage&) const = default;
};
std::vector<ElementoRage> leer_elementos_rage(std::string_view texto);
// The same elements as views into `texto`, for readers that only look.
struct VistaRage {
    std::string_view seccion, nombre, valor;
};
std::vector<VistaRage> leer_elementos_rage_vistas(std::string_view texto);
// The first `<nombre value="...">`, exact spelling.
void poner_valor_rage(std::string& texto, std::string_view nombre, std::string_view valor);
// The attribute of the first element of that name, as graficos::atributo_xml finds it.
void poner_atributo_xml(std::string& texto, std::string_view elemento, std::string_view atributo,
                        std::string_view valor);
// The text inside the second pair of quotes of every line whose first quoted text is `clave`.
void poner_linea_source(std::string& texto, std::string_view clave, std::string_view valor);

// A string's own text, anything else compact.
std::string texto_valor_json(const Json& v);

// "HKCU\<sub-key>" only; other origins fail with "origen raro".
nucleo::Resultado<plataforma::Clave> abrir_clave_registro(std::string_view origen, bool escritura);
// REG_DWORD values of the key in registry order; empty when it cannot be opened.
std::vector<std::pair<std::string, std::uint32_t>> leer_dwords_registro(std::string_view origen);

// The pieces between double quotes: "a" "b" gives {"", "a", " ", "b", ""}.
std::vector<std::string_view> partir_en_comillas(std::string_view texto);

// Lines cut after every "\n"; a line's ending is every "\r" and "\n" at its end.
std::vector<std::string_view> lineas(std::string_view texto);
std::pair<std::string_view, std::string_view> contenido_y_final(std::string_view linea);

}  // namespace graficos_editar
