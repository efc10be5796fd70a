// The search for installed emulators: the user's own list, the usual install places, this host's
// program folders (the PATH, AppImages, Flatpak), the uninstall entries, likely folders of every
// drive, and what was learned from running programs.
#include <algorithm>
#include <array>
#include <system_error>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/emuladores.hpp"
#include "emuvyr/instalacion.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/unidades.hpp"

namespace emuvyr {

namespace {

// One starting folder for buscar_en_carpeta. The depth counts the levels of sub-folders entered: 0
// reads just the folder's own files, 2 still reaches a program at carpeta/a/b/x.exe.
struct RaizBusqueda {
    fs::path carpeta;
    unsigned profundidad;
    bool con_enlaces = false;  // a program folder of this host, where programs are often links
};

// The identity used to spot duplicates: a link and its target, or two spellings of one path, give
// the same key. When the path cannot be resolved, for example because the file is gone, the path
// as written is the key.
std::string clave_de(const fs::path& p) {
    std::error_code ec;
    auto c = fs::canonical(p, ec);
    return (ec ? p : c).string();
}

std::string texto_ruta(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.string()); }

using plataforma::archivos::es_archivo;

bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Unset, empty and badly encoded values all count as absent. An empty one would otherwise make a
// relative root such as "Programs", looked up in the working directory.
std::optional<fs::path> variable(std::string_view nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    if (!v || v->empty() || !nucleo::utf8::es_valido(*v)) return std::nullopt;
    return fs::path(*v);
}

// Uninstall values are trimmed of white space and then of double quotes; empty is absent.
std::optional<std::string> valor_limpio(const plataforma::Clave& k, std::string_view nombre) {
    auto t = k.texto(nombre);
    if (!t) return std::nullopt;
    std::string_view v = nucleo::texto::recortar(*t);
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    if (v.empty()) return std::nullopt;
    // The view points into t, which dies here, so the text is copied out.
    return std::string(v);
}

// A Windows path text from the registry, through the drive table when it names a drive.
fs::path ruta_local(const std::string& texto) {
    // With D mapped to /mnt/d, "d:\Emu\PSP" becomes /mnt/d/Emu/PSP. A letter missing from the
    // drive table falls through and the text is used as it stands.
    if (texto.size() >= 2 && texto[1] == ':') {
        const char letra = static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0])));
        const auto unidades = plataforma::entorno()->unidades();
        if (auto u = unidades.find(letra); u != unidades.end()) {
            std::string resto = texto.substr(2);
            // The leading slashes must go as well: joining a path with one that starts at the root
            // discards the left side, and the drive's folder would be lost.
            std::replace(resto.begin(), resto.end(), '\\', '/');
            while (!resto.empty() && resto.front() == '/') resto.erase(0, 1);
            // A bare "D:" gives the drive's folder itself; joining an empty rest would add a
            // trailing separator and spoil later path comparisons.
            return resto.empty() ? u->second : u->second / resto;
        }
    }
    return fs::path(texto);
}

// Gives the folders of the uninstall entries whose display name names an emulator. Each entry
// yields at most one folder, which has to exist, and a folder named by several entries is given
// once, in the order first met.
std::vector<fs::path> carpetas_desinstalables() {
    static constexpr std::string_view kClave = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    using plataforma::Vista;
    auto registro = plataforma::registro();
    // On 64-bit Windows, 32-bit programs register in a separate view of the machine-wide key, so
    // both views are read; installs for one user are under hkcu.
    const std::array claves = {registro->abrir(plataforma::Raiz::hklm, kClave, Vista::v64),
                               registro->abrir(plataforma::Raiz::hklm, kClave, Vista::v32),
                               registro->abrir(plataforma::Raiz::hkcu, kClave)};
    std::vector<fs::path> out;
    for (const auto& clave : claves) {
        if (!clave) continue;
        for (const auto& nombre : clave.subclaves()) {
            const auto sub = clave.abrir(nombre);
            if (!sub) continue;
            const auto mostrado = valor_limpio(sub, "DisplayName");
            if (!mostrado || !nombra_emulador(*mostrado)) continue;
            std::optional<fs::path> carpeta;
            // The icon is consulted just when the install location is absent or blank, not when it
            // names a folder that is gone.
            if (auto lugar = valor_limpio(sub, "InstallLocation")) {
                carpeta = ruta_local(*lugar);
            } else if (auto icono = valor_limpio(sub, "DisplayIcon")) {
                std::string_view v = *icono;
                // An icon value may carry an index after a comma. From "C:\Emu\a.exe",0 with its
                // quotes, valor_limpio takes the first quote, the cut at the comma leaves
                // C:\Emu\a.exe", and the second trimming removes the last quote. The folder is
                // then C:\Emu.
                v = v.substr(0, v.find(','));
                while (!v.empty() && v.front() == '"') v.remove_prefix(1);
                while (!v.empty() && v.back() == '"') v.remove_suffix(1);
                if (!v.empty()) {
                    std::string t(v);
                    const auto corte = t.find_last_of("\\/");
                    if (corte != std::string::npos) carpeta = ruta_local(t.substr(0, corte));
                }
            }
            if (!carpeta || !es_carpeta(*carpeta)) continue;
            if (std::find(out.begin(), out.end(), *carpeta) == out.end()) out.push_back(*carpeta);
        }
    }
    return out;
}

// Lists the starting folders in search order. The order shows in the result: a program reachable
// from two roots is reported under the path met first, and emulador_para_consola takes the first
// match. Roots may overlap or not exist, since buscar_en_carpeta drops repeats and finds nothing
// in a missing folder.
std::vector<RaizBusqueda> raices() {
    std::vector<RaizBusqueda> out;
    for (auto nombre : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"})
        if (auto v = variable(nombre)) out.push_back({*v, 2});
    // Programs is searched one level deeper than the rest of the folder. Both roots reach the
    // first levels of Programs, and the second visit adds nothing.
    if (auto v = variable("LOCALAPPDATA")) {
        out.push_back({*v / "Programs", 2});
        out.push_back({*v, 1});
    }
    if (auto v = variable("APPDATA")) out.push_back({*v, 1});
    if (auto v = variable("USERPROFILE"))
        for (auto sub : {"Desktop", "Downloads", "Documents"}) out.push_back({*v / sub, 2});
    // The downloads folder can be set elsewhere than in the profile, so it is added when it
    // differs from the one already listed above.
    if (const auto descargas = plataforma::entorno()->carpeta(plataforma::Carpeta::descargas))
        if (auto perfil = variable("USERPROFILE"); !perfil || *descargas != *perfil / "Downloads") out.push_back({*descargas, 2});
    // Emulators installed from this host's packages sit straight in its program folders, those a
    // user put in place in the folders of the PATH, AppImages in ~/Applications or ~/AppImages
    // (a sub-folder each, at times), and Flatpak's launchers in its exports.
    const auto anfitrion = carpetas_anfitrion();
    for (const auto& c : anfitrion.programas) out.push_back({c, 0, true});
    // Without a home folder these would turn into relative paths.
    if (const fs::path c = casa(); !c.empty()) {
        out.push_back({c / ".local" / "bin", 0, true});
        out.push_back({c / "Applications", 1, true});
        out.push_back({c / "AppImages", 1, true});
    }
    for (const auto& c : anfitrion.flatpak) out.push_back({c, 0, true});
    out.push_back({xdg_datos() / "flatpak" / "exports" / "bin", 0, true});
    for (auto& c : carpetas_desinstalables()) out.push_back({std::move(c), 1});
    const auto tabla = plataforma::entorno()->unidades();
    auto unidades = plataforma::unidades();
    for (char letra = 'C'; letra <= 'Z'; ++letra) {
        const auto u = tabla.find(letra);
        if (u == tabla.end()) continue;
        const auto tipo = unidades->tipo(letra);
        // Drives of other kinds are not walked at all, neither their top folders nor the usual
        // names below.
        if (tipo != plataforma::TipoUnidad::fija && tipo != plataforma::TipoUnidad::extraible) continue;
        const fs::path& raiz = u->second;
        std::error_code ec;
        // Only the drive's top level is read here, and a folder becomes a root when its own name
        // names an emulator. An error ends the loop without throwing, so an unreadable drive just
        // adds nothing from this step.
        for (fs::directory_iterator it(raiz, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::error_code e2;
            const auto st = it->symlink_status(e2);
            if (e2 || fs::is_symlink(st) || !fs::is_directory(st)) continue;
            if (nombra_emulador(nucleo::utf8::con_sustitucion(it->path().filename().string()))) out.push_back({it->path(), 1});
        }
        for (auto sub : {"Emuladores", "Emulators", "Emulacion", "Emulación", "Emulation"}) out.push_back({raiz / sub, 3});
        for (auto sub : {"Games", "Juegos"}) out.push_back({raiz / sub, 2});
    }
    return out;
}

// Compares the whole name without regard to case. It is asked about sub-folders met on the way
// down, not about the roots themselves, so a root with one of these names is still searched.
bool carpeta_saltada(const std::string& nombre) {
    static constexpr std::string_view kSaltadas[] = {"windows", "$recycle.bin", "system volume information", "microsoft",
                                                     "node_modules", "steamapps", "packages", "temp"};
    const std::string bajo = nucleo::texto::minusculas(nombre);
    return std::find(std::begin(kSaltadas), std::end(kSaltadas), bajo) != std::end(kSaltadas);
}

// Builds the entry shown to the user from a path and its row in the table of known emulators. For
// an emulator that works through cores the systems depend on the cores installed, so the list can
// be empty; for the others it comes straight from the row.
EmuladorInstalado instalado(const std::string& exe, const EmuladorConocido& fila, bool a_mano) {
    EmuladorInstalado e;
    e.exe = exe;
    if (fila.arranque == ModoArranque::PorNucleo) e.consolas = consolas_de_retroarch(exe);
    else e.consolas.assign(fila.consolas.begin(), fila.consolas.end());
    e.version = numero_version(exe);
    e.id = fila.id;
    e.nombre = fila.nombre;
    e.a_mano = a_mano;
    return e;
}

}  // namespace

// Adds to both lists and returns nothing; the same `vistos` has to be passed for all roots for a
// program to be taken once. A folder that cannot be opened ends the loop at once, without an error
// for the caller.
void buscar_en_carpeta(const fs::path& carpeta, unsigned profundidad, std::vector<std::string>& vistos,
                       std::vector<Hallado>& hallados, bool con_enlaces) {
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        // This is the status of the entry itself, not of a link's target. A link to a folder is
        // therefore not seen as a folder below, which also keeps the recursion out of link cycles.
        const auto st = it->symlink_status(e2);
        if (e2) continue;
        const fs::path& p = it->path();
        // A link is followed only to a program, never into a folder.
        if (fs::is_symlink(st) && !(con_enlaces && fs::is_regular_file(fs::status(p, e2)) && !e2)) continue;
        if (fs::is_directory(st)) {
            if (profundidad > 0 && !carpeta_saltada(p.filename().string()))
                buscar_en_carpeta(p, profundidad - 1, vistos, hallados, con_enlaces);
            continue;
        }
        // The row is looked up first, so version texts are read just for executables that have
        // one.
        const auto* fila = emulador_por_exe(p);
        if (!fila || !version_encaja(*fila, textos_version(p), false)) continue;
        // The key is taken after the checks, so a rejected file leaves no mark. When a link and
        // its target are both found, the first one met gives the path that is kept.
        std::string clave = clave_de(p);
        if (std::find(vistos.begin(), vistos.end(), clave) != vistos.end()) continue;
        vistos.push_back(std::move(clave));
        hallados.push_back({texto_ruta(p), fila});
    }
}

// A lower rank is better. With ranks 0, 1 and 1 for one emulator in one folder, only the 0 stays;
// with 1 and 1, both stay. An executable without a rank neither displaces another nor is
// displaced.
void preferidos_por_carpeta(std::vector<Hallado>& hallados) {
    std::vector<Hallado> quedan;
    for (const auto& h : hallados) {
        const fs::path ph(h.exe);
        const auto puesto = puesto_de_exe(*h.fila, ph);
        // The comparison runs over the full list and not over those kept so far, so the outcome
        // does not depend on the order. The list must stay unchanged during the loop, as an entry
        // is told from itself by its address.
        const bool mejor = std::any_of(hallados.begin(), hallados.end(), [&](const Hallado& o) {
            if (&o == &h || o.fila->id != h.fila->id) return false;
            const fs::path po(o.exe);
            if (po.parent_path() != ph.parent_path()) return false;
            const auto otro = puesto_de_exe(*o.fila, po);
            return otro && puesto && *otro < *puesto;
        });
        if (!mejor) quedan.push_back(h);
    }
    hallados = std::move(quedan);
}

// One installed core is enough for a system to count, and the answer follows the order of the
// systems table.
std::vector<std::string> consolas_de_retroarch(const std::string& exe) {
    const auto nucleos = nucleos_instalados(exe);
    std::vector<std::string> out;
    for (const auto& s : sistemas())
        if (std::any_of(s.nucleos.begin(), s.nucleos.end(),
                        [&](std::string_view n) { return std::find(nucleos.begin(), nucleos.end(), n) != nucleos.end(); }))
            out.emplace_back(s.id);
    return out;
}

// Runs the stages from the most to the least explicit source: the user's list, the disk, the
// learned programs. They share `vistos`, so a later stage skips what an earlier one took.
std::vector<EmuladorInstalado> buscar_emuladores(Estado& e, bool forzar) {
    if (!forzar)
        if (auto guardada = busqueda_guardada(e)) return *guardada;
    const Ajustes ajustes = leer_ajustes(e);
    std::vector<std::string> vistos;
    std::vector<EmuladorInstalado> resultado;
    for (const auto& ruta : ajustes.emuladores) {
        const fs::path p(ruta);
        const auto* fila = emulador_por_exe(p);
        if (!fila || !es_archivo(p)) continue;
        // Marked as taken before the disk search, so the program is not found again there and its
        // entry keeps `a_mano`.
        vistos.push_back(clave_de(p));
        resultado.push_back(instalado(ruta, *fila, true));
    }
    std::vector<Hallado> hallados;
    for (const auto& r : raices()) buscar_en_carpeta(r.carpeta, r.profundidad, vistos, hallados, r.con_enlaces);
    // Done before the learned programs join the list, so neither those nor the user's own entries
    // are dropped in favour of a better-named neighbour.
    preferidos_por_carpeta(hallados);
    for (const auto& ruta : ajustes.aprendidos) {
        const fs::path p(ruta);
        if (!es_archivo(p)) continue;
        // Verified again on each search, because the file at a learned path may have changed since
        // it was learned.
        const auto* fila = emulador_verificado(p);
        if (!fila) continue;
        std::string clave = clave_de(p);
        if (std::find(vistos.begin(), vistos.end(), clave) != vistos.end()) continue;
        vistos.push_back(std::move(clave));
        hallados.push_back({ruta, fila});
    }
    for (const auto& h : hallados) resultado.push_back(instalado(h.exe, *h.fila, false));
    // An empty result is kept too, and then answers later calls that do not force a search.
    guardar_busqueda(e, resultado);
    return resultado;
}

// The choice is by emulator id, not by path: with two installations of the chosen one, the first
// in the list wins, and buscar_emuladores puts the user's own first. A choice that is not
// installed or does not serve the system is passed over without an error.
std::optional<EmuladorInstalado> emulador_para_consola(std::string_view sistema, const Ajustes& ajustes,
                                                       const std::vector<EmuladorInstalado>& instalados) {
    auto sirve = [&](const EmuladorInstalado& e) { return std::find(e.consolas.begin(), e.consolas.end(), sistema) != e.consolas.end(); };
    if (auto elegido = ajustes.elegidos.find(std::string(sistema)); elegido != ajustes.elegidos.end())
        for (const auto& e : instalados)
            if (sirve(e) && e.id == elegido->second) return e;
    for (const auto& e : instalados)
        if (sirve(e) && e.id != "retroarch") return e;
    for (const auto& e : instalados)
        if (sirve(e)) return e;
    return std::nullopt;
}

// Empty for an emulator that does not work through cores and for an unknown emulator or system id.
// The table's order matters, since nucleo_elegido takes the first one as the default.
std::vector<std::string> nucleos_de_consola(const EmuladorInstalado& e, std::string_view sistema) {
    const auto* fila = emulador_por_id(e.id);
    const auto* s = sistema_por_id(sistema);
    if (!fila || fila->arranque != ModoArranque::PorNucleo || !s) return {};
    const auto hay = nucleos_instalados(e.exe);
    std::vector<std::string> out;
    for (auto n : s->nucleos)
        if (std::find(hay.begin(), hay.end(), n) != hay.end()) out.emplace_back(n);
    return out;
}

std::optional<std::string> nucleo_elegido(const EmuladorInstalado& e, std::string_view sistema, const Ajustes& ajustes) {
    const auto candidatos = nucleos_de_consola(e, sistema);
    // The user's core counts only while it is among the installed ones; otherwise the first
    // candidate is used.
    if (auto n = ajustes.nucleos.find(std::string(sistema)); n != ajustes.nucleos.end())
        if (std::find(candidatos.begin(), candidatos.end(), n->second) != candidatos.end()) return n->second;
    if (candidatos.empty()) return std::nullopt;
    return candidatos.front();
}

}  // namespace emuvyr

namespace emuvyr {

bool aprender_de(Estado& e, const std::vector<plataforma::Proceso>& procesos, std::set<plataforma::Pid>& vistos) {
    std::set<plataforma::Pid> ahora;
    for (const auto& p : procesos) ahora.insert(p.pid);
    // Ids of ended processes are forgotten because the system may reuse them; a new program under
    // an old id would otherwise go unchecked.
    std::erase_if(vistos, [&](plataforma::Pid pid) { return !ahora.contains(pid); });
    std::vector<fs::path> candidatos;
    for (const auto& p : procesos) {
        // The id is recorded before anything else is tested, so a process without a path or one
        // that fails the check is not examined again on the next turn.
        if (!vistos.insert(p.pid).second || !p.ruta) continue;
        if (emulador_verificado(*p.ruta)) candidatos.push_back(*p.ruta);
    }
    if (candidatos.empty()) return false;
    // Usually answered from the cached result, and fetched before the settings change starts.
    const auto hallados = buscar_emuladores(e, false);
    bool anadido = false;
    (void)cambiar_ajustes(e, [&](Ajustes& a) {
        for (const auto& c : candidatos) {
            if (!es_archivo(c)) continue;
            const std::string clave = clave_de(c);
            const auto* fila = emulador_por_exe(c);
            // Already known means the same file, or the same emulator in the same folder. The
            // second case covers an executable that preferidos_por_carpeta left out: it is
            // running, but a better-named one beside it is already listed.
            const bool ya = std::any_of(hallados.begin(), hallados.end(), [&](const EmuladorInstalado& h) {
                return clave_de(h.exe) == clave || (fila && h.id == fila->id && fs::path(h.exe).parent_path() == c.parent_path());
            });
            const std::string texto = texto_ruta(c);
            // Checked against the list as it grows, so two processes of one program in the same
            // turn add it once.
            const bool repetido = std::any_of(a.aprendidos.begin(), a.aprendidos.end(),
                                              [&](const std::string& t) { return nucleo::texto::iguales_sin_mayusculas_ascii(t, texto); });
            if (ya || repetido) continue;
            a.aprendidos.push_back(texto);
            anadido = true;
        }
        // Learned paths whose file is gone are cleared out only when something new is added.
        if (anadido) std::erase_if(a.aprendidos, [](const std::string& t) { return !es_archivo(fs::path(t)); });
    });
    // The cached result lacks the new program, so it is rebuilt. This comes after the settings
    // change, since the search reads the learned list from the settings.
    if (anadido) (void)buscar_emuladores(e, true);
    return anadido;
}

}  // namespace emuvyr
