#pragma once
// The checks the resolver prunes its candidates with: rejected and generically excluded
// templates, nested folders, registry keys that hold values; and the registry measure of a key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plataforma/registro.hpp"

namespace biblioteca {
struct Juego;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace savevyr::bd {

struct TablaMarcadores;

// A real path as a template ("<winAppData>/Studio/Game"): the longest root that holds it as whole
// components gives its placeholder (the game's install folder, "<base>", among them when it is more
// than a drive), ids and the user's name are replaced by theirs. Nothing when no root holds it, when
// the path holds "<" or ">", or when the user's name (more than 2 bytes, any case) would still show
// outside the placeholders.
std::optional<std::string> ruta_a_plantilla(const TablaMarcadores& tabla, std::string_view ruta,
                                            std::string_view carpeta_juego);
// Whether the user's name (compared lower-cased) shows in a template outside its placeholders.
bool muestra_usuario(std::string_view plantilla, std::string_view usuario);
// One component of a template at `indice` (0 is its placeholder, kept): an account number (8 to 20
// digits), a hexadecimal id (16 to 64 hexadecimal digits with a digit among them, bare or in the
// 8-4-4-4-12 layout) or the Steam account becomes "<storeUserId>", the user's name (ASCII case
// ignored) "<osUserName>"; anything else stays.
std::string anonimizar_componente(std::string_view componente, std::size_t indice, const TablaMarcadores& tabla);
// The 32 hexadecimal digits a rejected template is known by.
std::string digesto_rechazo(std::string_view plantilla);

bool no_rechazada(std::string_view ruta, const std::vector<std::string>& permitidas, const TablaMarcadores& tabla,
                  const biblioteca::Juego& juego, const std::unordered_set<std::string>& rechazadas);
bool no_excluida_por_plantilla(const bd_vornelle::Tablas& tablas, std::string_view ruta,
                               const std::vector<std::string>& permitidas, const TablaMarcadores& tabla,
                               const biblioteca::Juego& juego);
// True when `ruta` lies strictly inside none of `lista` (lower-cased texts, "\" separators).
bool fuera_de_todas(const std::vector<std::string>& lista, std::string_view ruta);
// The other games' variants that are not in `propias`, in order.
std::vector<std::string> primera_nueva_de_otro_juego(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& juegos, std::string_view id,
    const std::vector<std::string>& propias);
// The keys that hold at least one value, themselves or below them.
std::vector<std::string> primera_clave_con_valores(const std::vector<std::string>& claves);

// "HKCU\" exactly, then the rest opened for reading below HKEY_CURRENT_USER.
std::optional<plataforma::Clave> abrir_clave_registro(std::string_view ruta);
struct Medida {
    std::uint64_t bytes = 0;
    std::uint64_t valores = 0;
};
// Values of the key and of its subkeys down to 8 levels below it.
Medida medir_clave_registro(const plataforma::Clave& clave, int profundidad);
std::pair<std::uint64_t, std::uint64_t> tamano_clave_registro(std::string_view ruta);

}  // namespace savevyr::bd
