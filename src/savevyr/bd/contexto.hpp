#pragma once
// What every save-location source shares for one application: the save engine's state (settings,
// exclusion patterns, backups folders), the library, the stores' state (their catalogues and
// cloud-save locations), the learned data and the short-lived caches of the costly sources. The
// application object owns one; tests build their own, so no cache outlives the machine it was
// filled from.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/adivinar.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace savevyr {
class Estado;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}
namespace tiendas {
struct Estado;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
using Instante = std::chrono::steady_clock::time_point;

struct CarpetaVista {
    std::string nombre;                // normalised
    std::optional<std::string> padre;  // normalised; none right below a root
    fs::path ruta;
};

// The folders the name search looks through, with the positions of each normalised name, so a
// game finds its folders without walking the whole listing.
struct Vistas {
    std::vector<CarpetaVista> carpetas;
    std::unordered_map<std::string, std::vector<std::size_t>> por_nombre;
};

// The emulator area's save and save-state folders of an emulated game.
struct CarpetasEmulador {
    std::vector<fs::path> partidas;
    std::vector<fs::path> estados;
};
class Emuladores {
public:
    virtual ~Emuladores() = default;
    virtual CarpetasEmulador carpetas_emulador(const biblioteca::Juego& j) = 0;
};

class Contexto {
public:
    // `tablas`: the application's rules database in memory; `tiendas`: the application's stores
    // state; none: one of its own (tests).
    Contexto(std::shared_ptr<savevyr::Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
             std::shared_ptr<Emuladores> emuladores, std::shared_ptr<bd_vornelle::Tablas> tablas = nullptr,
             std::shared_ptr<tiendas::Estado> tiendas = nullptr);
    ~Contexto();

    savevyr::Estado& estado() { return *estado_; }
    bd_vornelle::Tablas& tablas() { return *tablas_; }
    biblioteca::Biblioteca* biblioteca() { return biblioteca_.get(); }
    const std::shared_ptr<Emuladores>& emuladores() const { return emuladores_; }
    // Shared: a cloud-save lookup it starts may outlive the call.
    const std::shared_ptr<tiendas::Estado>& tiendas() const { return tiendas_; }

    // ---- learned data ("aprendido.json"), loaded at the first use and then kept
    struct Guardia {
        std::unique_lock<std::mutex> cerrojo;
        Aprendido& datos;
    };
    Guardia bloquear_aprendido();
    std::optional<fs::path> ruta_aprendido() const;

    // ---- caches (each under its own lock, held only to look up or store)
    struct EntradaAdivinanza {
        Instante cuando;
        Adivinanza valor;
    };
    std::mutex m_adivinanzas;
    std::map<std::string, EntradaAdivinanza> adivinanzas;

    std::mutex m_vistas;
    std::optional<std::pair<std::string, Instante>> vistas_clave;
    // Shared, never changed once stored: each search keeps the listing it started with.
    std::shared_ptr<const Vistas> vistas;

    std::mutex m_claves;
    std::optional<Instante> claves_cuando;
    std::vector<std::pair<std::string, std::string>> claves_software;  // (normalised name, key path)

    std::mutex m_nombres;
    std::optional<Instante> nombres_cuando;
    std::vector<std::pair<std::string, std::vector<std::string>>> nombres_biblioteca;  // (id, variants)

private:
    std::shared_ptr<savevyr::Estado> estado_;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca_;
    std::shared_ptr<Emuladores> emuladores_;
    std::shared_ptr<bd_vornelle::Tablas> tablas_;
    std::shared_ptr<tiendas::Estado> tiendas_;
    std::mutex m_aprendido_;
    std::optional<Aprendido> aprendido_;
};

// Whole seconds since `desde`, on the process clock.
long long segundos_desde(Instante desde);

}  // namespace savevyr::bd
