/*
 * Builds the data of the emulators page in one pass and turns it into JSON. The settings and the
 * search for emulators come first, then the walk of the game folders, which counts games by
 * system. Those counts are joined with the installed emulators to describe each console, and only
 * then can the games nobody opens be listed. The field tables fix the key names that the page
 * receives.
 */
#include "emuvyr/estado.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/recorrido.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr {

namespace {

// What a game without an emulator is on the page: its file and the console it is for.
Json sin_emulador(const std::vector<SinEmulador>& juegos) {
    // Created as an array so that an empty list goes out as [] and not as null.
    Json sin = Json::array();
    for (const auto& s : juegos) sin.push_back(Json{{"ruta", s.ruta}, {"consola", s.consola}});
    return sin;
}

using nucleo::json::campo_escrito;

// A missing version, emulator, core or address goes out as null.
constexpr std::array kCamposEmuladorInstalado{
    campo_escrito<&EmuladorInstalado::id>("id"),
    campo_escrito<&EmuladorInstalado::nombre>("nombre"),
    campo_escrito<&EmuladorInstalado::exe>("exe"),
    campo_escrito<&EmuladorInstalado::version>("version"),
    campo_escrito<&EmuladorInstalado::consolas>("consolas"),
    campo_escrito<&EmuladorInstalado::a_mano>("a_mano"),
};

constexpr std::array kCamposEstadoConsola{
    campo_escrito<&EstadoConsola::id>("id"),
    campo_escrito<&EstadoConsola::nombre>("nombre"),
    campo_escrito<&EstadoConsola::juegos>("juegos"),
    campo_escrito<&EstadoConsola::emulador>("emulador"),
    campo_escrito<&EstadoConsola::posibles>("posibles"),
    campo_escrito<&EstadoConsola::nucleos>("nucleos"),
    campo_escrito<&EstadoConsola::nucleos_hay>("nucleos_hay"),
    campo_escrito<&EstadoConsola::nucleo>("nucleo"),
};

constexpr std::array kCamposConocido{
    campo_escrito<&Conocido::id>("id"),
    campo_escrito<&Conocido::nombre>("nombre"),
    campo_escrito<&Conocido::web>("web"),
    campo_escrito<&Conocido::consolas>("consolas"),
};

constexpr std::array kCamposPagina{
    campo_escrito<&Pagina::carpetas>("carpetas"),
    campo_escrito<&Pagina::instalados>("instalados"),
    campo_escrito<&Pagina::consolas>("consolas"),
    campo_escrito<&Pagina::conocidos>("conocidos"),
    campo_escrito<&Pagina::sin_emulador>("sin_emulador"),
    campo_escrito<&Pagina::juegos_sin_emulador, &sin_emulador>("juegos_sin_emulador"),
    campo_escrito<&Pagina::perdidas>("perdidas"),
    campo_escrito<&Pagina::desaparecidos>("desaparecidos"),
};

}  // namespace

// These overloads are in the namespace of their types, outside the unnamed one, so
// argument-dependent lookup finds them from other files.
void to_json(Json& j, const EmuladorInstalado& e) { nucleo::json::escribir_campos(j, e, kCamposEmuladorInstalado); }

void to_json(Json& j, const EstadoConsola& c) { nucleo::json::escribir_campos(j, c, kCamposEstadoConsola); }

void to_json(Json& j, const Conocido& c) { nucleo::json::escribir_campos(j, c, kCamposConocido); }

void to_json(Json& j, const Pagina& e) { nucleo::json::escribir_campos(j, e, kCamposPagina); }

// With `buscar` true the emulators are searched for again; otherwise a kept result is used when
// there is one. The game folders are walked on each call either way.
Pagina estado(Estado& area, bool buscar) {
    Pagina e;
    Ajustes ajustes = leer_ajustes(area);
    e.instalados = buscar_emuladores(area, buscar);
    // Read once before the walk of all the folders and written once after it, however many folders
    // there are.
    movidos::leer_cache(area);
    std::unordered_set<std::string> contados;
    std::unordered_map<std::string, std::uint64_t> juegos;
    std::vector<SinEmulador> contados_en_orden;
    std::vector<JuegoEncontrado> vistos;
    // A game reached through two overlapping folders counts once: the set holds lower-cased paths,
    // and only the first insertion of a path goes on to be counted.
    for (const auto& carpeta : ajustes.carpetas)
        for (auto& j : juegos_en_carpeta(area, fs::path(carpeta)))
            if (contados.insert(nucleo::texto::minusculas(j.ruta)).second) {
                ++juegos[j.sistema];
                // The path and system are copied here, before the next line moves the game away.
                contados_en_orden.push_back({j.ruta, j.sistema});
                vistos.push_back(std::move(j));
            }
    movidos::guardar_cache(area);
    e.desaparecidos = desaparecidos(area, vistos);

    e.consolas.reserve(sistemas().size());
    for (const auto& s : sistemas()) {
        EstadoConsola c;
        c.id = s.id;
        c.nombre = s.nombre;
        if (auto n = juegos.find(c.id); n != juegos.end()) c.juegos = n->second;
        // Two installations of the same emulator give its id once.
        for (const auto& i : e.instalados)
            if (std::find(i.consolas.begin(), i.consolas.end(), c.id) != i.consolas.end() &&
                std::find(c.posibles.begin(), c.posibles.end(), i.id) == c.posibles.end())
                c.posibles.push_back(i.id);
        // These are all the cores the table knows for the system, while nucleos_hay below has just
        // those installed with the selected emulator.
        c.nucleos.assign(s.nucleos.begin(), s.nucleos.end());
        if (const auto elegido = emulador_para_consola(c.id, ajustes, e.instalados)) {
            c.emulador = elegido->id;
            c.nucleos_hay = nucleos_de_consola(*elegido, c.id);
            c.nucleo = nucleo_elegido(*elegido, c.id, ajustes);
        } else {
            // Counts games, not consoles: two consoles without an emulator, with 5 and 3 games,
            // give 8. This total has no cap, so it can exceed the length of the list below.
            e.sin_emulador += c.juegos;
        }
        e.consolas.push_back(std::move(c));
    }
    // Every counted game is listed: those no emulator here opens, by name, for the page to show
    // beside the playable ones.
    for (auto& s : contados_en_orden) {
        // Relies on the finished console list, since the emulator found for each console decides.
        // The games keep the order of the walk, and the list stops at the cap.
        if (e.juegos_sin_emulador.size() >= kMaxSinEmulador) break;
        const auto c = std::find_if(e.consolas.begin(), e.consolas.end(), [&](const EstadoConsola& x) { return x.id == s.consola; });
        if (c != e.consolas.end() && !c->emulador) e.juegos_sin_emulador.push_back(std::move(s));
    }

    e.conocidos.reserve(emuladores_conocidos().size());
    for (const auto& k : emuladores_conocidos()) {
        Conocido c;
        c.id = k.id;
        c.nombre = k.nombre;
        if (k.web) c.web = std::string(*k.web);
        // For an emulator that works through cores this names the systems with any core in the
        // table, installed or not, unlike consolas_de_retroarch.
        if (k.arranque == ModoArranque::PorNucleo) {
            for (const auto& s : sistemas())
                if (!s.nucleos.empty()) c.consolas.emplace_back(s.id);
        } else {
            c.consolas.assign(k.consolas.begin(), k.consolas.end());
        }
        e.conocidos.push_back(std::move(c));
    }
    // A folder that is gone, or cannot be examined, is reported here and still stays in the list
    // of folders.
    for (const auto& c : ajustes.carpetas) {
        std::error_code ec;
        if (!fs::is_directory(fs::path(c), ec)) e.perdidas.push_back(c);
    }
    // Moved last, because the loops above still read the folders from the settings.
    e.carpetas = std::move(ajustes.carpetas);
    return e;
}

}  // namespace emuvyr
