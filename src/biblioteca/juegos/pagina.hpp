#pragma once
// The library page's commands beside the listing: games without a launcher added by hand,
// hiding and giving back, and opening a game's folder or a store's downloads.
#include <memory>
#include <optional>
#include <string_view>

#include "biblioteca/juegos/estado.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace biblioteca {

// Adds a game by its executable (an existing "exe" at least two folders deep, outside the system
// folders), once per path (ASCII case ignored); a hidden mark of its id goes, so it shows again.
[[nodiscard]] nucleo::Resultado<void> anadir_juego_suelto(const Vecinos& v, const std::optional<fs::path>& carpeta_datos,
                                                          std::string_view exe);
// Adds a folder holding one game per subfolder, once; it leaves the removed folders.
[[nodiscard]] nucleo::Resultado<void> anadir_carpeta_sueltos(const Vecinos& v,
                                                             const std::optional<fs::path>& carpeta_datos,
                                                             std::string_view carpeta);

// Shows the game's install folder in the file manager. Only an existing folder is handed over:
// a folder text that names a file would otherwise open that file's program.
[[nodiscard]] nucleo::Resultado<void> abrir_carpeta_juego(Biblioteca& b, std::string_view id);

// The downloads view of "steam", "epic" or "ankama" (exact names); anything else is refused.
[[nodiscard]] nucleo::Resultado<void> abrir_descargas(std::string_view tienda);

void registrar_comandos_pagina(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

}  // namespace biblioteca
