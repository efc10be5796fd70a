#pragma once
// The game info cards' state: one per application object, which owns it and hands it to the code
// that needs it (the library's card, cover and genre commands, the image scheme, the character
// store's commands and scan, the requirements' commands and work). Two applications in one
// process never share any of it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fichas/fichas.hpp"
#include "fichas/personajes.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace fichas {

// The file of store cards as last loaded, shared by every caller.
struct TablaFichas {
    std::optional<std::filesystem::path> ruta;  // the file the map was loaded from
    Fichas fichas;
};

// The one copy of the covers file's map shared by every caller.
struct TablaPortadas {
    std::optional<std::filesystem::path> ruta;
    portadas::Mapa mapa;
};

// The pace of the cover searches and the pause after failures in a row.
struct BusquedasPortadas {
    std::mutex ultima_cerrojo;
    std::optional<nucleo::reloj::Mono::time_point> ultima;
    std::atomic<std::uint32_t> fallos_seguidos{0};
    std::atomic<std::int64_t> pausa_hasta{0};
};

// A thread that fails inside leaves these usable: the poisoned mark is never consulted.
struct Estado {
    nucleo::Cerrojo<TablaFichas> fichas;
    // Keys the store answered without data for during this run: not asked again until a restart.
    nucleo::Cerrojo<std::set<std::string>> sin_datos;
    // Set once a refresh of an old card fails: from then on old cards are served without asking.
    std::atomic<bool> sin_conexion{false};

    // Image addresses whose download failed during this run.
    nucleo::Cerrojo<std::set<std::string, std::less<>>> imagenes_fallidas;
    // Bytes of card images written since the folder was last pruned (nothing before the first).
    nucleo::Cerrojo<std::optional<std::uint64_t>> escrito_tarjetas;

    nucleo::Cerrojo<TablaPortadas> portadas;
    BusquedasPortadas busquedas;

    // Shared with the settings merge, which writes the characters file under the same lock.
    std::shared_ptr<personajes::Almacen> personajes = std::make_shared<personajes::Almacen>();

    nucleo::Cerrojo<requisitos::Cache> requisitos;
};

}  // namespace fichas
