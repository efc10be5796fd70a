/*
 * Finds a Proton or Wine program, keeps the choice as a prefixed text and builds the command that
 * starts a Windows .exe through it. The text turns back into a choice only while the program is
 * still on disk. preparar_lanzamiento gets just the finished command and recognises a Proton one
 * by the shape lanzador_windows gave it, so the argument order in those two must change together.
 */
#include "biblioteca/juegos/compatibilidad.hpp"

#include <algorithm>
#include <vector>

#include "nucleo/diag.hpp"
#include "plataforma/wine.hpp"

namespace biblioteca {

namespace {

// Both checks follow links, so a link to a program counts. One execute bit of owner, group or
// others is enough; it need not be the one that applies to the current user.
bool ejecutable(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    const auto permisos = fs::status(p, ec).permissions();
    return !ec && (permisos & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

// The "proton" scripts of the folders under `raiz`, newest name last.
std::vector<fs::path> protones_en(const fs::path& raiz, std::string_view prefijo) {
    std::vector<fs::path> r;
    std::error_code ec;
    // A folder that cannot be opened gives no entries. The file test in the body writes to the
    // same ec, but increment sets it again before the condition reads it, so a folder without a
    // script does not end the walk.
    for (fs::directory_iterator it(raiz, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (!nombre.starts_with(prefijo)) continue;
        if (auto p = it->path() / "proton"; fs::is_regular_file(p, ec)) r.push_back(p);
    }
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

// leer_compatibilidad cuts these prefixes off by length, 7 characters for "proton:" and 5 for
// "wine:", so both places must agree.
std::string texto_compatibilidad(const Compatibilidad& c) {
    return (c.tipo == Compatibilidad::Tipo::proton ? "proton:" : "wine:") + c.programa.string();
}

std::optional<Compatibilidad> leer_compatibilidad(std::string_view texto) {
    Compatibilidad c;
    if (texto.starts_with("proton:")) {
        c.tipo = Compatibilidad::Tipo::proton;
        c.programa = fs::path(texto.substr(7));
    } else if (texto.starts_with("wine:")) {
        c.tipo = Compatibilidad::Tipo::wine;
        c.programa = fs::path(texto.substr(5));
    } else {
        return std::nullopt;
    }
    std::error_code ec;
    // A relative path would depend on the working directory, so it is refused: "wine:wine" gives
    // nothing, while "wine:/usr/bin/wine" gives a choice as long as that file exists.
    if (!c.programa.is_absolute() || !fs::is_regular_file(c.programa, ec)) return std::nullopt;
    return c;
}

std::optional<Compatibilidad> buscar_compatibilidad(const std::optional<fs::path>& carpeta_steam,
                                                    const std::optional<std::string>& path, bool wine_primero) {
    auto proton = [&]() -> std::optional<Compatibilidad> {
        if (!carpeta_steam) return std::nullopt;
        auto propios = protones_en(*carpeta_steam / "steamapps" / "common", "Proton");
        // Reached only when no "Proton" folder under common holds a script. The empty prefix
        // matches every folder name, since added tools can be called anything.
        if (propios.empty()) propios = protones_en(*carpeta_steam / "compatibilitytools.d", "");
        if (propios.empty()) return std::nullopt;
        return Compatibilidad{Compatibilidad::Tipo::proton, propios.back()};
    };
    auto wine = [&]() -> std::optional<Compatibilidad> {
        if (!path) return std::nullopt;
        std::string_view resto = *path;
        while (!resto.empty()) {
            const auto dos = resto.find(':');
            const std::string_view carpeta = resto.substr(0, dos);
            // Without the npos case, npos + 1 would wrap to 0 and the last entry would be read
            // forever. With "/a::b:/c", /a and /c are tried, and the empty entry and the relative
            // "b" are passed over.
            resto = dos == std::string_view::npos ? std::string_view() : resto.substr(dos + 1);
            if (carpeta.empty() || carpeta.front() != '/') continue;
            if (auto w = fs::path(carpeta) / "wine"; ejecutable(w)) return Compatibilidad{Compatibilidad::Tipo::wine, w};
        }
        return std::nullopt;
    };
    if (wine_primero) {
        if (auto w = wine()) return w;
        return proton();
    }
    if (auto p = proton()) return p;
    return wine();
}

// The marker files are looked for in the parent folder, and one of them is enough. A path that
// ends in a separator has an empty filename and so gives false.
bool es_prefijo_proton(const fs::path& prefijo) {
    if (prefijo.filename() != "pfx") return false;
    std::error_code ec;
    for (const char* propio : {"version", "tracked_files", "config_info"})
        if (fs::is_regular_file(prefijo.parent_path() / propio, ec)) return true;
    return false;
}

Ejecutable lanzador_windows(const Compatibilidad& c, const fs::path& exe, const fs::path& prefijo,
                            const std::optional<fs::path>& carpeta_steam, const std::optional<fs::path>& propio) {
    const fs::path carpeta = exe.parent_path();
    // Both read their folders from the environment; env passes them without a shell, so no
    // character of a path is ever interpreted.
    if (c.tipo == Compatibilidad::Tipo::wine) {
        if (!propio) return Ejecutable{c.programa, carpeta, {exe.string()}};
        return Ejecutable{fs::path("/usr/bin/env"), carpeta, {"WINEPREFIX=" + propio->string(), c.programa.string(), exe.string()}};
    }
    fs::path datos = prefijo;
    // Proton is told the folder above pfx, not pfx itself: for /j/pfx with a /j/version file,
    // datos becomes /j.
    if (propio && es_prefijo_proton(*propio)) datos = propio->parent_path();
    std::vector<std::string> args;
    if (carpeta_steam) args.push_back("STEAM_COMPAT_CLIENT_INSTALL_PATH=" + carpeta_steam->string());
    args.push_back("STEAM_COMPAT_DATA_PATH=" + datos.string());
    args.push_back(c.programa.string());
    args.push_back("run");
    args.push_back(exe.string());
    return Ejecutable{fs::path("/usr/bin/env"), carpeta, std::move(args)};
}

void preparar_lanzamiento(const Ejecutable& e) {
    // The size test guards the index of the last but one argument. A Wine command stops here too:
    // with a prefix of its own it has three arguments, but the program's path stands where "run"
    // would be.
    if (e.ruta != fs::path("/usr/bin/env") || e.argumentos.size() < 3 || e.argumentos[e.argumentos.size() - 2] != "run") return;
    constexpr std::string_view kDatos = "STEAM_COMPAT_DATA_PATH=";
    std::optional<fs::path> datos;
    for (const auto& a : e.argumentos)
        if (std::string_view(a).starts_with(kDatos)) datos = fs::path(a.substr(kDatos.size()));
    const auto propio = plataforma::wine::prefijo_de_ruta(fs::path(e.argumentos.back()));
    // When the .exe already lies in this folder's own pfx there is nothing to link, and going on
    // could only point pfx at itself. Both sides are normalised so that spelling differences such
    // as "/j/./pfx" do not matter.
    if (!datos || datos->empty() || !propio || propio->lexically_normal() == (*datos / "pfx").lexically_normal()) return;
    const fs::path pfx = *datos / "pfx";
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target has gone is still seen as a
    // link and can be replaced.
    const auto estado = fs::symlink_status(pfx, ec);
    if (fs::is_symlink(estado)) {
        if (fs::read_symlink(pfx, ec) == *propio) return;
        // The prefix was moved since: the link follows it.
        fs::remove(pfx, ec);
    } else if (fs::exists(estado)) {
        return;
    }
    fs::create_directories(*datos, ec);
    // This call overwrites the ec of create_directories, so a folder that could not be made shows
    // up as a failed link. The failure is only logged; the caller is not told.
    fs::create_directory_symlink(*propio, pfx, ec);
    if (ec) nucleo::diag("biblioteca", "no se pudo enlazar el prefijo {}: {}", propio->string(), ec.message());
}

}  // namespace biblioteca
