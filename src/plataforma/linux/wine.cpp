#include "plataforma/wine.hpp"

#include <memory>
#include <system_error>

#include "nucleo/texto.hpp"

namespace plataforma::wine {

namespace {

bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

bool letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char mayuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

fs::path prefijo(const BuscarVariable& variable, const fs::path& casa) {
    auto valor = [&](std::string_view n) -> std::optional<std::string> {
        auto v = variable ? variable(n) : std::nullopt;
        // Only an absolute folder: a relative one would depend on the process's working folder.
        if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
        return v;
    };
    if (auto p = valor("WINEPREFIX")) return fs::path(*p).lexically_normal();
    if (auto p = valor("STEAM_COMPAT_DATA_PATH")) return (fs::path(*p) / "pfx").lexically_normal();
    return casa / ".wine";
}

std::map<char, fs::path> unidades(const fs::path& prefijo, const std::map<char, fs::path>& sin_prefijo) {
    const fs::path dispositivos = prefijo / "dosdevices";
    std::error_code ec;
    fs::directory_iterator it(dispositivos, ec);
    if (ec) {
        // Wine's own two drives wherever the table gives none.
        auto r = sin_prefijo;
        r.try_emplace('C', prefijo / "drive_c");
        r.try_emplace('Z', fs::path("/"));
        return r;
    }
    std::map<char, fs::path> r;
    for (fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) {
        // "c:" is a drive; "c::" is the raw device behind it, and anything else is not Wine's.
        const std::string n = it->path().filename().string();
        if (n.size() != 2 || !letra(n[0]) || n[1] != ':') continue;
        std::error_code e;
        fs::path destino = fs::read_symlink(it->path(), e);
        if (e || destino.empty()) continue;
        if (destino.is_relative()) destino = dispositivos / destino;
        r[mayuscula(n[0])] = destino.lexically_normal();
    }
    if (!r.count('C')) r['C'] = prefijo / "drive_c";
    return r;
}

std::optional<fs::path> ruta_de_programa(std::string_view primero, const std::map<char, fs::path>& unidades) {
    // A loader started with a host path ("wine /home/u/x.exe") before Wine writes the Windows one.
    if (primero.starts_with('/')) return fs::path(std::string(primero)).lexically_normal();
    // Otherwise only "X:\..." (or "X:/..."): a bare name or a relative path says nothing of where it is.
    if (primero.size() < 3 || !letra(primero[0]) || primero[1] != ':' || (primero[2] != '\\' && primero[2] != '/'))
        return std::nullopt;
    auto r = ruta_local(primero, unidades, {});
    if (!r || !r->is_absolute()) return std::nullopt;
    return std::move(*r);
}

std::optional<std::string> ruta_en_prefijo(const fs::path& ruta, const std::map<char, fs::path>& unidades) {
    if (!ruta.is_absolute()) return std::nullopt;
    auto t = ruta_windows(ruta, unidades);
    if (t.size() < 3 || t[1] != ':') return std::nullopt;
    return t;
}

std::optional<fs::path> prefijo_de_ruta(const fs::path& ruta) {
    const fs::path normal = ruta.lexically_normal();
    for (fs::path p = normal; p.has_relative_path(); p = p.parent_path()) {
        if (!nucleo::texto::iguales_sin_mayusculas_ascii(p.filename().string(), "drive_c")) continue;
        const fs::path base = p.parent_path();
        if (es_carpeta(base / "dosdevices") || existe(base / "system.reg")) return base;
    }
    return std::nullopt;
}

bool es_cargador(std::string_view nombre) {
    return nombre == "wine" || nombre == "wine64" || nombre == "wine-preloader" || nombre == "wine64-preloader";
}

BuscarVariable variables_de_bloque(std::string bloque) {
    auto b = std::make_shared<const std::string>(std::move(bloque));
    return [b](std::string_view nombre) -> std::optional<std::string> {
        std::string_view resto = *b;
        while (!resto.empty()) {
            auto fin = resto.find('\0');
            std::string_view v = resto.substr(0, fin);
            resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
            if (v.size() > nombre.size() && v.starts_with(nombre) && v[nombre.size()] == '=')
                return std::string(v.substr(nombre.size() + 1));
        }
        return std::nullopt;
    };
}

}  // namespace plataforma::wine
