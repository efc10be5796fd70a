/*
 * Reads launcher files and their stamps, splits text on white space and prepares ids for links,
 * with no state kept between calls.
 */
#include "tiendas/texto_tienda.hpp"

#include <chrono>

#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"

namespace tiendas {

namespace fs = std::filesystem;

std::optional<std::string> leer_archivo_lanzador(const fs::path& ruta, std::uintmax_t maximo) {
    nucleo::Descriptor fd(plataforma::archivos::abrir_lectura(ruta));
    if (!fd.valido()) return std::nullopt;
    return nucleo::leer_todo(fd.get(), maximo);
}

std::optional<std::int64_t> sello_archivo(const fs::path& ruta) {
    std::error_code ec;
    auto t = fs::last_write_time(ruta, ec);
    if (ec) return std::nullopt;
    // The count starts at the file clock's own epoch, so it can tell whether a file changed but is
    // no calendar date.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::vector<std::string> palabras(std::string_view texto) {
    std::vector<std::string> r;
    std::string actual;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t inicio = i;
        char32_t c = nucleo::utf8::siguiente(texto, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!actual.empty()) r.push_back(std::move(actual));
            // A moved-from string has unspecified contents; clearing it gives the next word an
            // empty start.
            actual.clear();
        } else {
            // The original bytes are copied, not the decoded character, so a word keeps its exact
            // encoding.
            actual.append(texto.substr(inicio, i - inicio));
        }
    }
    if (!actual.empty()) r.push_back(std::move(actual));
    return r;
}

std::string unir_palabras(std::string_view texto) {
    std::string r;
    for (const auto& p : palabras(texto)) {
        if (!r.empty()) r += ' ';
        r += p;
    }
    return r;
}

std::string pieza_enlace(std::string_view id) { return nucleo::http::codificar(id); }

bool id_para_peticion(std::string_view id) {
    if (id.empty()) return false;
    if (id.find_first_of("/?#&\\") != std::string_view::npos) return false;
    // Single dots pass: "a.b" is accepted, "a..b" is refused.
    return id.find("..") == std::string_view::npos;
}

}  // namespace tiendas
