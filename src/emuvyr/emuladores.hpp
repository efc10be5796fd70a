#pragma once
// The installed emulators as the last search found them, kept until the settings change.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace emuvyr {

struct EmuladorInstalado {
    std::string exe;                    // as found or as the user gave it
    std::vector<std::string> consolas;  // system ids it opens
    std::optional<std::string> version;
    std::string id;
    std::string nombre;
    bool a_mano = false;  // from the user's own list
    bool operator==(const EmuladorInstalado&) const = default;
};

struct Estado;

// The cached result of the last search; nothing when none is kept.
std::optional<std::vector<EmuladorInstalado>> busqueda_guardada(Estado& e);
void guardar_busqueda(Estado& e, std::vector<EmuladorInstalado> lista);
void vaciar_busqueda(Estado& e);

}  // namespace emuvyr

namespace emuvyr {

struct EmuladorConocido;

// The user's emulators, then those found on disk and those learned from running programs, each
// once. With `forzar` false the cached result is answered when there is one.
std::vector<EmuladorInstalado> buscar_emuladores(Estado& e, bool forzar);

// One folder of the search: its executables, and its sub-folders while `profundidad` is above 0.
// `vistos` holds the canonical paths already taken. Links are skipped, but with `con_enlaces` a
// link to a program is taken (a program folder of this host links most of its programs).
struct Hallado {
    std::string exe;
    const EmuladorConocido* fila = nullptr;
};
void buscar_en_carpeta(const std::filesystem::path& carpeta, unsigned profundidad, std::vector<std::string>& vistos,
                       std::vector<Hallado>& hallados, bool con_enlaces = false);

// Of the executables of one emulator in one folder, only the most preferred names stay.
void preferidos_por_carpeta(std::vector<Hallado>& hallados);

// The systems a RetroArch installation opens: those with one of its cores installed.
std::vector<std::string> consolas_de_retroarch(const std::string& exe);

// The emulator to open a system's games with: the user's choice when it is installed and serves
// the system, else the first standalone one, else RetroArch.
struct Ajustes;
std::optional<EmuladorInstalado> emulador_para_consola(std::string_view sistema, const Ajustes& ajustes,
                                                       const std::vector<EmuladorInstalado>& instalados);
// The installation's cores usable for the system, in the systems table's order.
std::vector<std::string> nucleos_de_consola(const EmuladorInstalado& e, std::string_view sistema);
std::optional<std::string> nucleo_elegido(const EmuladorInstalado& e, std::string_view sistema, const Ajustes& ajustes);

}  // namespace emuvyr

#include <set>

#include "plataforma/procesos.hpp"

namespace emuvyr {

// One turn of learning from running programs: the processes not seen before (`vistos` keeps the
// ids of this and earlier turns, forgetting those gone) whose executables pass the strict check
// are added to the learned list, unless the search finds them already or another of the same
// emulator beside them. The change goes through the settings lock, so a folder or emulator the
// user adds meanwhile is kept. True when something was learned.
bool aprender_de(Estado& e, const std::vector<plataforma::Proceso>& procesos, std::set<plataforma::Pid>& vistos);

}  // namespace emuvyr
