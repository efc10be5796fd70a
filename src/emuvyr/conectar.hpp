#pragma once
// The emulator front end's commands and what it is lent.
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "emuvyr/capacidades.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace horas {
struct Horas;
}
namespace puente {
class Conexiones;
class Despachador;
}

namespace emuvyr {

struct Estado;

// What the area is lent; the scan and the emulator sessions carry it as the application's handle.
struct Vecinos {
    std::shared_ptr<Estado> estado;  // the area's own caches, one per application
    std::shared_ptr<DialogoCarpeta> dialogo;
    std::shared_ptr<ProcesosRecientes> procesos;  // learning emulators from running programs
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    std::shared_ptr<CopiaAlCerrar> copia;
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<AntesDeLanzar> antes_de_lanzar;
    std::shared_ptr<CarpetasAjustes> carpetas;  // where the controller set-up finds the INI files
};

// Every member is required. Marks this run's start for the sessions it records.
void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<const Vecinos> v);

// The work behind the folder commands. Adding: false when the picker was closed; the folder is
// appended unless it is there already (ASCII letter case ignored).
nucleo::Resultado<bool> anadir_carpeta(Estado& e, DialogoCarpeta& dialogo);
void quitar_carpeta(Estado& e, const std::string& ruta);
// Adding an emulator: false when the picker was closed; a program no known emulator claims is
// refused.
// The learning loop: whenever the running-game watcher lists a process it did not list before (or
// kAprenderEnReposo passed), the programs of a process list younger than 30 seconds; never two
// looks closer than kEntreVistazos.
inline constexpr std::chrono::minutes kAprenderEnReposo{15};
inline constexpr std::chrono::seconds kEntreVistazos{10};
void aprender_emuladores(Estado& e, ProcesosRecientes& procesos, std::stop_token parada);

nucleo::Resultado<bool> anadir_emulador(Estado& e, DialogoCarpeta& dialogo);
void quitar_emulador(Estado& e, const std::string& exe);
// Choices per console; "?" for an unknown console, emulator or core.
nucleo::Resultado<void> elegir(Estado& e, const std::string& consola, const std::string& emulador);
nucleo::Resultado<void> elegir_nucleo(Estado& e, const std::string& consola, const std::string& nucleo);
// Opens a known emulator's download page; "?" for no such emulator or page.
nucleo::Resultado<void> abrir_web(const std::string& id);

}  // namespace emuvyr
