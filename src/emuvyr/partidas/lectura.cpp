/*
 * Turns the text of an emulator's settings and the contents of its folders into values and host
 * paths, without writing anything. The usual path runs from leer_ajustes through valor_ini to
 * resolver_ruta; carpeta_de_ini chains the last two and adds a default. Both searches hand the
 * test a lower-cased name but return the path with the spelling found on disk. Missing keys, unset
 * variables and folders that cannot be listed come back as nullopt or empty results.
 */
#include "emuvyr/partidas/lectura.hpp"

#include <algorithm>
#include <system_error>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "savevyr/bd/marcadores.hpp"

namespace emuvyr::partidas {

namespace {

bool letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool barra(char c) { return c == '\\' || c == '/'; }

// Searches nest at most this deep below what a rule asks for, whatever the depth passed.
constexpr int kProfundidadMaxima = 8;

// Listed with the types the system gives while listing: a folder of thousands of saves costs no
// look per entry. A link to a folder is its own type; a link to a file reads as a file, so the
// few names that pass are looked at once more.
void buscar_en(const fs::path& carpeta, int profundidad, const Prueba& prueba, std::vector<fs::path>& r) {
    auto lista = plataforma::archivos::listar_tipos(carpeta);
    if (!lista) return;
    for (const auto& e : *lista) {
        if (e.tipo == plataforma::archivos::Tipo::carpeta) {
            // The depth counts down to 0, where sub-folders are no longer entered: a search of
            // depth 2 sees files in the folder, its children and its grandchildren.
            if (profundidad > 0) buscar_en(carpeta / e.nombre, profundidad - 1, prueba, r);
        } else if (e.tipo == plataforma::archivos::Tipo::archivo && prueba(en_minusculas(e.nombre))) {
            fs::path p = carpeta / e.nombre;
            std::error_code ec;
            if (!fs::is_symlink(fs::symlink_status(p, ec))) r.push_back(std::move(p));
        }
    }
}

}  // namespace

std::optional<std::string> valor_ini(std::string_view texto, std::optional<std::string_view> seccion, std::string_view clave) {
    // Without a section the flag starts true, and header lines never change it.
    bool dentro = !seccion;
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        std::string_view linea = texto.substr(0, fin);
        texto = fin == std::string_view::npos ? std::string_view() : texto.substr(fin + 1);
        linea = nucleo::texto::recortar(linea);
        if (linea.size() >= 2 && linea.front() == '[' && linea.back() == ']') {
            if (seccion)
                dentro = nucleo::texto::iguales_sin_mayusculas_ascii(nucleo::texto::recortar(linea.substr(1, linea.size() - 2)), *seccion);
            // Headers are skipped even when no section was asked for, so "[a=b]" is not read as a
            // key.
            continue;
        }
        if (!dentro) continue;
        const auto igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        if (!nucleo::texto::iguales_sin_mayusculas_ascii(nucleo::texto::recortar(linea.substr(0, igual)), clave)) continue;
        std::string_view valor = nucleo::texto::recortar(linea.substr(igual + 1));
        // Trimming came first, so spaces inside the quotes survive: key = " a " gives " a " with
        // its spaces.
        if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
        else if (valor.size() >= 2 && valor.front() == '\'' && valor.back() == '\'') valor = valor.substr(1, valor.size() - 2);
        // A key with nothing after the "=" returns an empty string, not nullopt; callers tell "set
        // to nothing" from "not set".
        return std::string(valor);
    }
    return std::nullopt;
}

std::string leer_ajustes(const fs::path& ruta) { return savevyr::bd::leer_texto(ruta); }

std::optional<fs::path> resolver_ruta(std::string_view valor, const fs::path& base, bool con_casa) {
    // The separator after the colon is required: "C:/x" is a drive path, while "C:x" falls through
    // to the relative case.
    const bool unidad = valor.size() >= 3 && letra(valor[0]) && valor[1] == ':' && barra(valor[2]);
    const bool unc = valor.size() >= 2 && valor[0] == '\\' && valor[1] == '\\';
    if (unidad || unc) {
        auto r = plataforma::ruta_local(valor);
        if (!r) return std::nullopt;
        return *r;
    }
    if (!valor.empty() && valor[0] == '/') return fs::path(valor);
    if (con_casa && valor.starts_with("~/")) return casa() / fs::path(valor.substr(2));
    // Relative values are written with either separator.
    std::string relativo(valor);
    for (char& c : relativo)
        if (c == '\\') c = '/';
    return base / fs::path(relativo);
}

// An absent key, an empty value and a Windows path without a host equivalent all lead to the
// default folder.
fs::path carpeta_de_ini(std::string_view texto, const fs::path& datos, std::string_view clave, std::string_view defecto) {
    if (auto v = valor_ini(texto, "Folders", clave); v && !v->empty())
        if (auto r = resolver_ruta(*v, datos)) return *r;
    return datos / fs::path(defecto);
}

std::vector<fs::path> buscar_archivos(const fs::path& carpeta, int profundidad, const Prueba& prueba) {
    std::vector<fs::path> r;
    // Only the upper end is limited; a zero or negative depth searches the folder alone.
    buscar_en(carpeta, std::min(profundidad, kProfundidadMaxima), prueba, r);
    return r;
}

std::vector<fs::path> buscar_carpetas(const fs::path& carpeta, const Prueba& prueba) {
    std::vector<fs::path> r;
    auto lista = plataforma::archivos::listar_tipos(carpeta);
    if (!lista) return r;
    for (const auto& e : *lista)
        if (e.tipo == plataforma::archivos::Tipo::carpeta && prueba(en_minusculas(e.nombre))) r.push_back(carpeta / e.nombre);
    return r;
}

std::string en_minusculas(std::string_view nombre) {
    // Lower-casing is given valid UTF-8 in both branches, so names with broken bytes can still be
    // tested.
    if (nucleo::utf8::es_valido(nombre)) return nucleo::texto::minusculas(nombre);
    return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(nombre));
}

std::string nombre_base(const fs::path& archivo) { return en_minusculas(archivo.stem().string()); }

fs::path documentos() {
    if (auto d = savevyr::bd::carpeta_documentos(); d && !d->empty()) return *d;
    return variable_entorno("USERPROFILE") / "Documents";
}

fs::path variable_entorno(std::string_view nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    if (!v) return {};
    return fs::path(*v);
}

bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    // The error_code overload makes a failed look answer false instead of throwing.
    return !p.empty() && fs::is_directory(p, ec);
}

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

}  // namespace emuvyr::partidas
