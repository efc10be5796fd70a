#include "emuvyr/archivos_datos.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"

namespace emuvyr::partidas {

namespace {

constexpr const char* kFueraDeSuCarpeta =
    "«{hoja}» nombra un archivo fuera de su carpeta («{nombre}»): por seguridad no se abre.";

std::string recortar(std::string s) {
    const auto es = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && es(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && es(s[i])) ++i;
    return s.substr(i);
}

std::string extension(const fs::path& ruta) {
    std::string e = ruta.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return nucleo::texto::minusculas_ascii(e);
}

// A sheet or playlist is a few lines; past the cap it is no such file.
std::string leer_lista(const fs::path& ruta) { return nucleo::leer_archivo(ruta, 1u << 20).value_or(std::string()); }

template <class F>
void por_lineas(std::string_view texto, F&& f) {
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        if (f(recortar(std::string(texto.substr(0, fin))))) return;
        texto = fin == std::string_view::npos ? std::string_view() : texto.substr(fin + 1);
    }
}

// Both resolved as the system finds them: a strict descendant, piece by piece.
bool dentro_de(const fs::path& ruta, const fs::path& carpeta) {
    auto [c, r] = std::mismatch(carpeta.begin(), carpeta.end(), ruta.begin(), ruta.end());
    return c == carpeta.end() && r != ruta.end();
}

// The file a sheet names, when it lies inside the sheet's folder: by its text (a plain relative
// name, no "..") and where it really is once links are followed. A name that reaches out (an
// absolute path, "..", a link to elsewhere) is refused: the sheet is not read through.
nucleo::Resultado<fs::path> nombrado_en(const fs::path& hoja, const std::string& nombre) {
    const fs::path n(nombre);
    auto fuera = [&] {
        return nucleo::fallo(idioma::rellenar(idioma::traducir(kFueraDeSuCarpeta),
                                              {{"hoja", hoja.filename().string()}, {"nombre", nucleo::texto::sin_controles(nombre)}}));
    };
    if (nombre.find('\0') != std::string::npos || n.has_root_name() || n.has_root_directory()) return fuera();
    for (const auto& parte : n)
        if (parte == "..") return fuera();
    const fs::path ruta = hoja.parent_path() / n;
    std::error_code ec;
    const fs::path carpeta = fs::weakly_canonical(fs::absolute(hoja.parent_path(), ec), ec);
    if (ec) return fuera();
    const fs::path real = fs::weakly_canonical(fs::absolute(ruta, ec), ec);
    if (ec || !dentro_de(real, carpeta)) return fuera();
    return ruta;
}

nucleo::Resultado<fs::path> resolver(const fs::path& ruta, int profundidad) {
    const std::string ext = extension(ruta);
    if (ext == "cue") {
        if (auto nombre = nombre_en_cue(leer_lista(ruta))) return nombrado_en(ruta, *nombre);
        return ruta;
    }
    // A playlist that names itself or another playlist ends after a few steps.
    if (ext == "m3u" && profundidad < 4) {
        if (auto entrada = entrada_de_m3u(leer_lista(ruta))) {
            auto siguiente = nombrado_en(ruta, *entrada);
            if (!siguiente) return siguiente;
            return resolver(*siguiente, profundidad + 1);
        }
    }
    return ruta;
}

}  // namespace

std::optional<std::string> nombre_en_cue(std::string_view hoja) {
    std::optional<std::string> nombre;
    por_lineas(hoja, [&](const std::string& linea) {
        if (linea.size() < 5 || !nucleo::texto::iguales_sin_mayusculas_ascii(std::string_view(linea).substr(0, 5), "FILE "))
            return false;
        const std::string resto = recortar(linea.substr(5));
        std::string n;
        if (!resto.empty() && resto[0] == '"') {
            const auto fin = resto.find('"', 1);
            n = resto.substr(1, fin == std::string::npos ? std::string::npos : fin - 1);
        } else {
            n = resto.substr(0, resto.find_first_of(" \t"));
        }
        // A FILE line that names nothing is passed over.
        if (n.empty()) return false;
        nombre = std::move(n);
        return true;
    });
    return nombre;
}

std::optional<std::string> entrada_de_m3u(std::string_view lista) {
    std::optional<std::string> entrada;
    por_lineas(lista, [&](const std::string& linea) {
        if (linea.empty() || linea[0] == '#') return false;
        entrada = linea;
        return true;
    });
    return entrada;
}

nucleo::Resultado<fs::path> archivo_de_datos(const fs::path& ruta) { return resolver(ruta, 0); }

std::optional<TamanoFecha> tamano_y_fecha_propios(const fs::path& ruta) {
    // One look at the file: a rescan asks this of every game file, more than once.
    const auto e = plataforma::archivos::detalles_propios(ruta, true);
    if (!e || e->tipo != plataforma::archivos::Tipo::archivo) return std::nullopt;
    const std::int64_t s = e->escrito_ns / 1'000'000'000;
    return TamanoFecha{e->tamano, s < 0 ? 0 : static_cast<std::uint64_t>(s)};
}

std::optional<TamanoFecha> tamano_y_fecha(const fs::path& ruta) {
    const auto datos = archivo_de_datos(ruta);
    if (!datos) return std::nullopt;
    return tamano_y_fecha_propios(*datos);
}

}  // namespace emuvyr::partidas
