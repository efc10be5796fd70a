/*
 * Picks the executable that starts a game out of its install folder, and recognises by file name
 * the service processes that run around games. The search lists the folder once, sorting it into
 * folders, file names and candidate executables, then tries its rules from the most specific to
 * the most general: engine layouts, the largest candidate, and last the usual binary subfolders.
 * The first rule with an answer ends the search, so their order decides the result. No state is
 * kept between calls, and a folder that cannot be listed gives no answer.
 */
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/exe_generico.hpp"
#include "savevyr/bd/steam_reglas.hpp"

namespace savevyr::steam_reglas {

namespace {

// Entries must be in lower case: es_proceso_de_servicio lowers its input and compares the whole
// name, so a capital here would never match.
constexpr std::array<std::string_view, 39> kExesDeServicio = {
    "tavern.exe", "tavernworker.exe", "vgc.exe", "vgtray.exe", "easyanticheat.exe", "easyanticheat_eos.exe",
    "beservice.exe", "beservice_x64.exe", "eaanticheat.gameservice.exe", "eaanticheat.gameservicelauncher.exe",
    "eaanticheat.installer.exe", "faceit.exe", "faceitclient.exe", "faceitservice.exe", "sguard64.exe",
    "sguardsvc64.exe", "gamemon.des", "gamemon64.des", "gameguard.des", "xxd-0.xem", "pnkbstra.exe", "pnkbstrb.exe",
    "uplaywebcore.exe", "upc.exe", "rockstarservice.exe", "socialclubhelper.exe", "agent.exe", "battle.net.exe",
    "riotclientservices.exe", "riotclientux.exe", "riotclientuxrender.exe", "riotclientcrashhandler.exe",
    "eabackgroundservice.exe", "eosoverlayrenderer-win64-shipping.exe", "gameoverlayui.exe", "gameoverlayui64.exe",
    "steamservice.exe", "steamerrorreporter.exe", "wargamingerrormonitor.exe"};

// Looked for anywhere in the lower-cased name, so "unins" drops "unins000.exe". The declared count
// must match the list: a missing entry would be an empty text, which is found in every name and
// would leave no candidate.
constexpr std::array<std::string_view, 26> kPartesDeInstalador = {
    "unins", "setup", "crash", "report", "redist", "helper", "cleanup", "touchup", "vc_", "dxsetup", "installer",
    "workshop", "prereq", "anticheat", "battleye", "prelauncher", "uploader", "eaclaunch", "rapidcrc", "dxwebsetup",
    "vcredist", "dotnet", "physx", "oalinst", "ue4prereq", "launcherpatcher"};

constexpr std::array<std::string_view, 3> kSufijosPlataforma = {"-win64", "-win32", "-wingdk"};

struct SubcarpetaBin {
    std::string_view carpeta;
    std::string_view sub;  // empty: the folder itself
};
// Tried from first to last, so "bin/x64" and "bin/win64" come before "bin" itself. `carpeta` is
// looked up among lower-cased names and has to be in lower case.
constexpr std::array<SubcarpetaBin, 6> kSubcarpetasBin = {
    {{"bin", "x64"}, {"bin", "win64"}, {"bin64", ""}, {"bin", ""}, {"x64", ""}, {"binaries", "win64"}}};

struct Candidato {
    fs::path ruta;
    std::uintmax_t tamano = 0;
    std::string nombre;
};

std::string nombre_de(const fs::path& p) { return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(p.filename().string())); }

// Removes every repetition of the ending: "a.exe.exe" becomes "a". `fin` must not be empty, since
// every text ends with the empty one and the loop would not finish.
std::string quitar_final(std::string t, std::string_view fin) {
    while (t.ends_with(fin)) t.resize(t.size() - fin.size());
    return t;
}

std::string tallo(const std::string& nombre) { return quitar_final(nombre, ".exe"); }

// Makes names comparable whatever their spacing, punctuation or case: "My Game-2" becomes
// "mygame2".
std::string solo_alfanumericos(std::string_view t) {
    std::string r;
    std::size_t i = 0;
    while (i < t.size()) {
        char32_t c = nucleo::utf8::siguiente(t, i);
        if (nucleo::utf8::es_alfanumerico(c)) nucleo::utf8::agregar(r, c);
    }
    return nucleo::texto::minusculas(r);
}

// The greatest size; of equal sizes the later one in listing order.
const Candidato* mayor(const std::vector<const Candidato*>& lista) {
    const Candidato* r = nullptr;
    for (const Candidato* c : lista)
        if (!r || c->tamano >= r->tamano) r = c;
    return r;
}

// The result points into `cs`, which must outlive it and not grow while it is in use.
template <class F>
std::vector<const Candidato*> filtrar(const std::vector<Candidato>& cs, F&& f) {
    std::vector<const Candidato*> r;
    for (const auto& c : cs)
        if (f(c)) r.push_back(&c);
    return r;
}

// The first fitting "-shipping.exe" under <folder>/Binaries/Win64 or Win32 settles the answer, but
// a matching executable in the install folder itself is preferred to it. "Foo-Win64-Shipping.exe"
// is reduced to "foo", which matches a candidate "Foo.exe".
std::optional<fs::path> exe_de_shipping(const fs::path& carpeta, const std::map<std::string, std::string>& directorios,
                                        const std::vector<Candidato>& candidatos) {
    for (const auto& [bajo, listado] : directorios) {
        if (bajo == "engine") continue;
        for (const char* sub : {"Win64", "Win32"}) {
            std::error_code ec;
            fs::directory_iterator it(carpeta / listado / "Binaries" / sub, ec), fin;
            for (; !ec && it != fin; it.increment(ec)) {
                const std::string n = nombre_de(it->path());
                if (!n.ends_with("-shipping.exe") || es_proceso_de_servicio(n)) continue;
                std::string b = quitar_final(n, "-shipping.exe");
                for (auto s : kSufijosPlataforma) {
                    if (b.ends_with(s)) {
                        b.resize(b.size() - s.size());
                        break;
                    }
                }
                const std::string clave = solo_alfanumericos(b);
                for (const auto& c : candidatos)
                    if (solo_alfanumericos(tallo(c.nombre)) == clave) return c.ruta;
                // With a single candidate its name need not match; with none or several unmatched
                // ones, the shipping executable itself is the answer.
                if (candidatos.size() == 1) return candidatos.front().ruta;
                return it->path();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Takes a bare name or a whole path with either separator; only the part after the last one is
// compared.
bool es_proceso_de_servicio(std::string_view texto) {
    auto barra = texto.find_last_of("/\\");
    if (barra != std::string_view::npos) texto.remove_prefix(barra + 1);
    const std::string nombre = nucleo::texto::minusculas(texto);
    return std::find(kExesDeServicio.begin(), kExesDeServicio.end(), nombre) != kExesDeServicio.end();
}

std::optional<fs::path> buscar_exe_principal(const fs::path& carpeta) {
    std::map<std::string, std::string> directorios;  // lower-cased → as listed
    std::set<std::string> archivos;
    std::vector<Candidato> candidatos;
    {
        std::error_code ec;
        fs::directory_iterator it(carpeta, ec), fin;
        if (ec) return std::nullopt;
        for (; !ec && it != fin; it.increment(ec)) {
            // An error on one entry skips that entry alone; `ec`, kept apart, ends the listing.
            std::error_code e;
            const std::string n = nombre_de(it->path());
            const bool enlace = it->is_symlink(e);
            if (e) continue;
            const bool directorio = it->is_directory(e);
            if (e) continue;
            // A link to a folder is not entered among the folders, so no later rule matches it or
            // descends through it.
            if (directorio && !enlace) {
                directorios.emplace(n, it->path().filename().string());
                continue;
            }
            // Recorded before the executable filters, because the engine rules below also look for
            // files such as "data.win" or a ".pck".
            archivos.insert(n);
            if (!n.ends_with(".exe") || es_proceso_de_servicio(n)) continue;
            if (std::any_of(kPartesDeInstalador.begin(), kPartesDeInstalador.end(),
                            [&](std::string_view p) { return n.find(p) != std::string::npos; }))
                continue;
            const auto tamano = it->file_size(e);
            if (e) continue;
            candidatos.push_back({it->path(), tamano, n});
        }
    }

    // Unity and Godot keep their data beside the executable, named after it.
    auto de_motor = filtrar(candidatos, [&](const Candidato& c) {
        // "juego.exe" qualifies through a folder "juego_data" or a file "juego.pck", compared in
        // lower case.
        const std::string t = tallo(c.nombre);
        return directorios.count(t + "_data") || archivos.count(t + ".pck");
    });
    if (!de_motor.empty()) return mayor(de_motor)->ruta;

    // Web-based engines run their page through a generic game.exe.
    if (directorios.count("www") || (directorios.count("js") && directorios.count("data"))) {
        for (const auto& c : candidatos)
            if (c.nombre == "game.exe") return c.ruta;
    }

    if (((directorios.count("renpy") && directorios.count("game")) || archivos.count("data.win")) && !candidatos.empty()) {
        // Generic and "-32.exe" names give way to others, but if nothing else is there the largest
        // of them is still returned, so this branch always answers.
        auto buenos = filtrar(candidatos, [](const Candidato& c) {
            return !c.nombre.ends_with("-32.exe") && !bd::es_exe_generico(c.nombre);
        });
        if (!buenos.empty()) return mayor(buenos)->ruta;
        return mayor(filtrar(candidatos, [](const Candidato&) { return true; }))->ruta;
    }

    // Without an "engine" folder the shipping search runs only when this folder offered no
    // candidate. Finding nothing there falls through to the general choice.
    if (directorios.count("engine") || candidatos.empty()) {
        if (auto r = exe_de_shipping(carpeta, directorios, candidatos)) return r;
    }

    if (!candidatos.empty()) {
        auto buenos = filtrar(candidatos, [](const Candidato& c) { return !bd::es_exe_generico(c.nombre); });
        if (!buenos.empty()) return mayor(buenos)->ruta;
        return mayor(filtrar(candidatos, [](const Candidato&) { return true; }))->ruta;
    }

    // Reached only without candidates. Each subfolder goes through the whole search again with its
    // own listing; one that is missing gives nothing and the next pair is tried.
    for (const auto& par : kSubcarpetasBin) {
        auto it = directorios.find(std::string(par.carpeta));
        if (it == directorios.end()) continue;
        fs::path sub = carpeta / it->second;
        if (!par.sub.empty()) sub /= par.sub;
        if (auto r = buscar_exe_principal(sub)) return r;
    }
    return std::nullopt;
}

}  // namespace savevyr::steam_reglas
