/*
 * Gives the launcher scanners their file, path, folder and registry access, with failure returned
 * as nothing or as a shorter list so that a scan can skip an entry and go on. Path texts go
 * through ruta_de, which bajo_variable also uses once it has joined a variable's value and the
 * rest. No state is kept between calls.
 */
#include "tiendas/lanzador_archivos.hpp"

#include <algorithm>

#include "nucleo/descriptor.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"

namespace tiendas::lanzador {

std::optional<std::string> leer_texto(const fs::path& ruta) {
    // A named pipe or device would block or never end: only regular files are launcher files.
    nucleo::Descriptor fd(plataforma::archivos::abrir_archivo(ruta));
    if (!fd.valido()) return std::nullopt;
    auto tamano = plataforma::archivos::tamano(fd.get());
    // Checked before reading, so an oversized file is never loaded. A file of exactly kMaxArchivo
    // bytes still passes.
    if (!tamano || *tamano > kMaxArchivo) return std::nullopt;
    auto datos = nucleo::leer_todo(fd.get());
    // The file may have grown since its size was taken, so the cap is applied again to what was
    // read.
    if (datos && datos->size() > kMaxArchivo) return std::nullopt;
    return datos;
}

std::vector<std::string_view> lineas(std::string_view texto) {
    std::vector<std::string_view> v;
    std::size_t i = 0;
    // With "<=", the text after the last "\n" counts as a line even when empty: "a\r\nb\n" gives
    // "a", "b" and "", and an empty text gives one empty line. The views point into `texto`, which
    // must outlive them.
    while (i <= texto.size()) {
        auto fin = texto.find('\n', i);
        if (fin == std::string_view::npos) fin = texto.size();
        auto l = texto.substr(i, fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        v.push_back(l);
        i = fin + 1;
    }
    return v;
}

std::string_view sin_separadores_finales(std::string_view texto) {
    while (!texto.empty() && (texto.back() == '\\' || texto.back() == '/')) texto.remove_suffix(1);
    return texto;
}

std::optional<fs::path> ruta_de(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    auto r = plataforma::ruta_local(texto);
    // A relative text would be taken from this process's working folder, not the launcher's.
    if (!r || r->is_relative()) return std::nullopt;
    return *r;
}

std::optional<fs::path> bajo_variable(std::string_view variable, std::string_view resto,
                                      std::optional<std::string_view> defecto) {
    auto v = plataforma::entorno()->variable(variable);
    if (!v || v->empty()) {
        if (!defecto) return std::nullopt;
        v = std::string(*defecto);
    }
    std::string texto = *v;
    // With C:\ProgramData and "Riot Games" the text becomes C:\ProgramData\Riot Games, and ruta_de
    // then turns it into a path here.
    if (!resto.empty()) {
        texto += '\\';
        texto += resto;
    }
    return ruta_de(texto);
}

bool es_carpeta(const fs::path& ruta) {
    std::error_code ec;
    return !ruta.empty() && fs::is_directory(ruta, ec);
}

bool es_archivo(const fs::path& ruta) {
    std::error_code ec;
    return !ruta.empty() && fs::is_regular_file(ruta, ec);
}

fs::path carpeta_de(const fs::path& programa) { return programa.parent_path(); }

std::vector<fs::path> listar(const fs::path& carpeta, Tipo tipo) {
    std::vector<fs::path> v;
    if (carpeta.empty()) return v;
    std::error_code ec;
    // A failed step ends the loop and keeps the entries gathered so far. The type check has its
    // own error code, so one unreadable entry is skipped without stopping the listing.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_tipo;
        bool vale = tipo == Tipo::carpetas ? it->is_directory(ec_tipo) : it->is_regular_file(ec_tipo);
        if (vale && !ec_tipo) v.push_back(it->path());
    }
    std::sort(v.begin(), v.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return v;
}

std::vector<plataforma::Clave> en_ambas_vistas(std::string_view subclave) {
    std::vector<plataforma::Clave> v;
    auto r = plataforma::registro();
    for (auto vista : {plataforma::Vista::v64, plataforma::Vista::v32}) {
        auto k = r->abrir(plataforma::Raiz::hklm, subclave, vista, plataforma::Acceso::lectura);
        if (k) v.push_back(std::move(k));
    }
    return v;
}

std::string texto_valido(std::string_view s) {
    if (nucleo::utf8::es_valido(s)) return std::string(s);
    return nucleo::utf8::con_sustitucion(s);
}

}  // namespace tiendas::lanzador
