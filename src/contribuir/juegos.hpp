#pragma once
// What the community save database learns of this machine's installed games: how each is
// installed, where its saves and settings live (as templates), which places the user rejected, and
// which games have no known save place at all. Only what the database does not know yet is kept.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json.hpp"

namespace biblioteca {
struct Juego;
}

namespace contribuir {

namespace fs = std::filesystem;

class LugaresPasada;
struct Vecinos;

inline constexpr std::size_t kMaximoUbicaciones = 300;
inline constexpr std::size_t kMaximoInformes = 300;
inline constexpr std::size_t kMaximoJuegos = 500;

struct RegistrosJuegos {
    std::vector<Json> ubicaciones;  // each may carry "_ruta", the real path: never sent
    std::vector<Json> informes;
    std::vector<Json> juegos;
};

// Never fails: a source that cannot be read contributes nothing. Records whose fingerprint is in
// `enviadas` are left out, then each list is cut to its cap.
RegistrosJuegos registros_de_juegos(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos,
                                    const std::set<std::string>& enviadas);

// ---- the pieces ------------------------------------------------------------------------------

std::string id_tienda_para_envio(const biblioteca::Juego& j);
Json registro_ubicacion_base(const biblioteca::Juego& j, std::string_view plantilla, std::string_view origen);

struct Elemento {
    std::string plantilla;
    bool es_config = false;
    fs::path ruta;
};

// What the classification of one path compares with.
struct ContextoRecorrido {
    LugaresPasada* lugares = nullptr;
    const biblioteca::Juego* juego = nullptr;
    std::vector<std::string> plantillas;                      // the database's save templates
    std::vector<std::pair<std::string, std::string>> config;  // its (kind, template) pairs
};

// One path as save and configuration items, the save items first.
std::vector<Elemento> clasificar_ubicacion(const fs::path& ruta, const ContextoRecorrido& c);
// Appends the record unless the list holds one with the same template, game and kind.
void anadir_ubicacion(const biblioteca::Juego& j, std::vector<Json>& lista, const Elemento& e, std::string_view origen);

bool par_conocido(const std::vector<std::pair<std::string, std::string>>& pares, std::string_view tipo,
                  std::string_view plantilla);
// "HKCU\Software\..." that names neither the user, the store account nor an account number.
bool clave_registro_valida(std::string_view clave, std::string_view usuario_so, std::string_view usuario_tienda);
bool es_archivo_config(std::string_view nombre);
bool es_archivo_partida(std::string_view nombre);
bool tiene_archivos(const fs::path& carpeta);

struct Recuento {
    std::size_t partidas = 0;
    std::size_t config = 0;
    std::size_t otros = 0;
};
// Files below the folder (the folder and three levels under it), at most 500, noise left out.
Recuento contar_archivos(const fs::path& carpeta, LugaresPasada& lugares);

bool ya_enviado(const std::set<std::string>& enviadas, const std::string& huella);

}  // namespace contribuir
