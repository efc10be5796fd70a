#include "tiendas/exe_principal.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace tiendas {

namespace {

namespace fs = std::filesystem;
using nucleo::identidad::es_exe_generico;
using nucleo::identidad::normalizar_nombre_seguido;
using nucleo::texto::minusculas_ascii;

constexpr std::array<std::string_view, 39> kExesServicio = {
    "tavern.exe", "tavernworker.exe", "vgc.exe", "vgtray.exe", "easyanticheat.exe", "easyanticheat_eos.exe",
    "beservice.exe", "beservice_x64.exe", "eaanticheat.gameservice.exe", "eaanticheat.gameservicelauncher.exe",
    "eaanticheat.installer.exe", "faceit.exe", "faceitclient.exe", "faceitservice.exe", "sguard64.exe",
    "sguardsvc64.exe", "gamemon.des", "gamemon64.des", "gameguard.des", "xxd-0.xem", "pnkbstra.exe", "pnkbstrb.exe",
    "uplaywebcore.exe", "upc.exe", "rockstarservice.exe", "socialclubhelper.exe", "agent.exe", "battle.net.exe",
    "riotclientservices.exe", "riotclientux.exe", "riotclientuxrender.exe", "riotclientcrashhandler.exe",
    "eabackgroundservice.exe", "eosoverlayrenderer-win64-shipping.exe", "gameoverlayui.exe", "gameoverlayui64.exe",
    "steamservice.exe", "steamerrorreporter.exe", "wargamingerrormonitor.exe",
};

constexpr std::array<std::string_view, 26> kPartesInstalador = {
    "unins", "setup", "crash", "report", "redist", "helper", "cleanup", "touchup", "vc_", "dxsetup",
    "installer", "workshop", "prereq", "anticheat", "battleye", "prelauncher", "uploader", "eaclaunch",
    "rapidcrc", "dxwebsetup", "vcredist", "dotnet", "physx", "oalinst", "ue4prereq", "launcherpatcher",
};

constexpr std::array<std::string_view, 12> kCarpetasCompilacion = {
    "win64", "win32", "x64", "x86", "bin", "bin64", "bin32", "binaries", "retail", "shipping", "release", "game"};

bool es_carpeta_compilacion(const fs::path& p) {
    const auto n = nucleo::texto::minusculas(p.filename().string());
    return std::find(kCarpetasCompilacion.begin(), kCarpetasCompilacion.end(), n) != kCarpetasCompilacion.end();
}

constexpr std::array<std::string_view, 3> kSufijosPlataforma = {"-win64", "-win32", "-wingdk"};

struct ParBin {
    std::string_view carpeta;
    std::string_view sub;  // empty: the folder itself
};
constexpr std::array<ParBin, 6> kSubcarpetasBin = {{
    {"bin", "x64"}, {"bin", "win64"}, {"bin64", ""}, {"bin", ""}, {"x64", ""}, {"binaries", "win64"},
}};

bool termina(std::string_view s, std::string_view fin) {
    return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}

std::string_view sin_final_repetido(std::string_view s, std::string_view fin) {
    while (!fin.empty() && termina(s, fin)) s.remove_suffix(fin.size());
    return s;
}

struct Candidato {
    fs::path ruta;
    std::uintmax_t tamano = 0;
    std::string nombre;  // lower-cased
};

// The entries of a folder in name order, so ties break the same way on every machine.
std::optional<std::vector<fs::directory_entry>> listar(const fs::path& carpeta) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return std::nullopt;
    std::vector<fs::directory_entry> v;
    for (fs::directory_iterator fin; it != fin; it.increment(ec)) {
        if (ec) break;
        v.push_back(*it);
    }
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return v;
}

// The largest of the chosen candidates; the later one on equal sizes.
template <class Filtro>
const Candidato* mayor(const std::vector<Candidato>& cs, Filtro&& f) {
    const Candidato* m = nullptr;
    for (const auto& c : cs)
        if (f(c) && (!m || c.tamano >= m->tamano)) m = &c;
    return m;
}

std::string_view raiz_nombre(std::string_view nombre) { return sin_final_repetido(nombre, ".exe"); }

}  // namespace

bool es_proceso_de_servicio(std::string_view texto) {
    const std::string n = minusculas_ascii(nucleo::identidad::nombre_final(texto));
    return std::find(kExesServicio.begin(), kExesServicio.end(), n) != kExesServicio.end();
}

std::optional<fs::path> buscar_exe_principal(const fs::path& carpeta) {
    auto entradas = listar(carpeta);
    if (!entradas) return std::nullopt;

    std::map<std::string, std::string> directorios;  // lower-cased → as listed
    std::set<std::string, std::less<>> archivos;
    std::vector<Candidato> candidatos;
    for (const auto& e : *entradas) {
        std::error_code ec;
        const std::string listado = nucleo::utf8::con_sustitucion(e.path().filename().string());
        const std::string n = nucleo::texto::minusculas(listado);
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            directorios.emplace(n, listado);
            continue;
        }
        archivos.insert(n);
        if (!termina(n, ".exe") || es_proceso_de_servicio(n)) continue;
        if (std::any_of(kPartesInstalador.begin(), kPartesInstalador.end(),
                        [&](std::string_view p) { return n.find(p) != std::string::npos; }))
            continue;
        std::uintmax_t tamano = e.file_size(ec);
        if (ec) tamano = 0;
        candidatos.push_back({e.path(), tamano, n});
    }

    // Data-folder engines (Unity's <name>_Data, Godot's <name>.pck).
    if (auto* c = mayor(candidatos, [&](const Candidato& c) {
            std::string raiz(raiz_nombre(c.nombre));
            return directorios.count(raiz + "_data") || archivos.count(raiz + ".pck");
        }))
        return c->ruta;

    // Web-based engines.
    if (directorios.count("www") || (directorios.count("js") && directorios.count("data"))) {
        for (const auto& c : candidatos)
            if (c.nombre == "game.exe") return c.ruta;
    }

    // Script engines.
    if (((directorios.count("renpy") && directorios.count("game")) || archivos.count("data.win")) && !candidatos.empty()) {
        if (auto* c = mayor(candidatos, [](const Candidato& c) { return !termina(c.nombre, "-32.exe") && !es_exe_generico(c.nombre); }))
            return c->ruta;
        return mayor(candidatos, [](const Candidato&) { return true; })->ruta;
    }

    // Unreal layout: <Project>/Binaries/Win64/<Project>-Win64-Shipping.exe.
    if (directorios.count("engine") || candidatos.empty()) {
        for (const auto& [bajo, listado] : directorios) {
            if (bajo == "engine") continue;
            for (const char* sub : {"Win64", "Win32"}) {
                auto dentro = listar(carpeta / listado / "Binaries" / sub);
                if (!dentro) continue;
                for (const auto& f : *dentro) {
                    const std::string fn = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(f.path().filename().string()));
                    if (!termina(fn, "-shipping.exe") || es_proceso_de_servicio(fn)) continue;
                    std::string_view b = sin_final_repetido(fn, "-shipping.exe");
                    for (auto s : kSufijosPlataforma)
                        if (termina(b, s)) {
                            b.remove_suffix(s.size());
                            break;
                        }
                    const std::string clave = normalizar_nombre_seguido(b);
                    for (const auto& c : candidatos)
                        if (normalizar_nombre_seguido(raiz_nombre(c.nombre)) == clave) return c.ruta;
                    if (candidatos.size() == 1) return candidatos.front().ruta;
                    return f.path();
                }
            }
        }
    }

    if (!candidatos.empty()) {
        if (auto* c = mayor(candidatos, [](const Candidato& c) { return !es_exe_generico(c.nombre); })) return c->ruta;
        return mayor(candidatos, [](const Candidato&) { return true; })->ruta;
    }

    for (const auto& par : kSubcarpetasBin) {
        auto d = directorios.find(std::string(par.carpeta));
        if (d == directorios.end()) continue;
        fs::path sub = carpeta / d->second;
        if (!par.sub.empty()) sub /= std::string(par.sub);
        if (auto r = buscar_exe_principal(sub)) return r;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> apps_por_exe(const TablaApps& tabla, std::string_view exe) {
    std::vector<std::uint32_t> r;
    for (const auto& [id, app] : tabla)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(app.tipo, "game") &&
            std::find(app.exes.begin(), app.exes.end(), exe) != app.exes.end())
            r.push_back(id);
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::uint32_t> apps_por_carpeta(const TablaApps& tabla, const std::vector<std::string>& carpetas) {
    std::vector<std::uint32_t> r;
    for (const auto& [id, app] : tabla) {
        if (!nucleo::texto::iguales_sin_mayusculas_ascii(app.tipo, "game") || nucleo::utf8::caracteres(app.carpeta) < 4) continue;
        for (const auto& c : carpetas)
            if (nucleo::texto::iguales_sin_mayusculas_ascii(app.carpeta, c)) {
                r.push_back(id);
                break;
            }
    }
    std::sort(r.begin(), r.end());
    return r;
}

namespace {

// A folder without a last component, or the folder that stands for a drive here: the walks
// below never go past one.
bool es_raiz(const fs::path& p, const std::map<char, fs::path>& unidades) {
    if (!p.has_relative_path()) return true;
    auto forma = [](const fs::path& x) {
        std::string t = x.lexically_normal().string();
        while (t.size() > 1 && t.back() == '/') t.pop_back();
        return t;
    };
    const std::string f = forma(p);
    for (const auto& [letra, carpeta] : unidades)
        if (forma(carpeta) == f) return true;
    return false;
}

}  // namespace

fs::path carpeta_raiz_juego(const fs::path& exe, const std::optional<std::string>& hasta) {
    const auto unidades = plataforma::entorno()->unidades();
    fs::path carpeta = exe.parent_path();
    if (hasta && !hasta->empty())
        for (fs::path p = carpeta; !es_raiz(p, unidades); p = p.parent_path())
            if (nucleo::texto::iguales_sin_mayusculas_ascii(p.filename().string(), *hasta)) return p;
    while (es_carpeta_compilacion(carpeta) && !es_raiz(carpeta, unidades) && !es_raiz(carpeta.parent_path(), unidades))
        carpeta = carpeta.parent_path();
    if (!es_raiz(carpeta, unidades)) {
        const fs::path padre = carpeta.parent_path();
        std::error_code ec;
        if (!es_raiz(padre, unidades) && fs::is_directory(padre / "Engine", ec)) return padre;
    }
    return carpeta;
}

std::string nombre_de_carpeta(const fs::path& exe) {
    const fs::path raiz = carpeta_raiz_juego(exe, std::nullopt);
    if (es_raiz(raiz, plataforma::entorno()->unidades())) return {};
    return nucleo::utf8::con_sustitucion(raiz.filename().string());
}

}  // namespace tiendas
