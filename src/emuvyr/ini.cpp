/*
 * Handles INI text as a list of lines and works on whole sections of it. Reading and replacing
 * share the same splitting and header test, and both keep a flag that each header line sets anew:
 * on inside the wanted section, off elsewhere. Lines before the first header therefore belong to
 * no section. The editing is done on text in memory, and the caller passes the result on to be
 * written.
 */
#include "emuvyr/ini.hpp"

#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::ini {

namespace {

// The lines are views into `texto`, without "\n" or "\r\n", so they are valid only while the
// caller's text lives: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> partir_lineas(std::string_view texto) {
    // The line end after the last line starts no line of its own.
    std::vector<std::string_view> lineas;
    if (texto.empty()) return lineas;
    if (texto.back() == '\n') texto.remove_suffix(1);
    std::size_t inicio = 0;
    while (true) {
        const auto fin = texto.find('\n', inicio);
        std::string_view l = texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lineas.push_back(l);
        if (fin == std::string_view::npos) break;
        inicio = fin + 1;
    }
    return lineas;
}

bool en_blanco(std::string_view l) { return nucleo::texto::recortar(l).empty(); }

// The header's name, or nothing for a line that is not a header.
std::optional<std::string_view> cabecera(std::string_view linea) {
    const auto l = nucleo::texto::recortar(linea);
    // The length test comes first because front() and back() need a character and the name is cut
    // with size() - 2. "[ Pad1 ]" gives "Pad1", "[]" an empty name.
    if (l.size() < 2 || l.front() != '[' || l.back() != ']') return std::nullopt;
    return nucleo::texto::recortar(l.substr(1, l.size() - 2));
}

}  // namespace

std::optional<std::vector<std::string>> lineas_seccion(std::string_view texto, std::string_view seccion) {
    std::optional<std::vector<std::string>> salida;
    bool dentro = false;
    for (auto l : partir_lineas(texto)) {
        if (auto nombre = cabecera(l)) {
            dentro = nucleo::texto::iguales_sin_mayusculas_ascii(*nombre, seccion);
            // Created once, so a repeated header adds to the same list, and a header with no lines
            // gives an empty list instead of nothing.
            if (dentro && !salida) salida.emplace();
            continue;
        }
        if (dentro) salida->emplace_back(l);
    }
    return salida;
}

std::string cambiar_seccion(std::string_view texto, std::string_view seccion,
                            const std::optional<std::vector<std::string>>& nuevas) {
    // Every line end is written anew, so one CRLF anywhere makes them all CRLF.
    const std::string_view fin_linea = texto.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<std::string> salida;
    bool encontrada = false;
    bool dentro = false;
    for (auto l : partir_lineas(texto)) {
        if (auto nombre = cabecera(l)) {
            dentro = nucleo::texto::iguales_sin_mayusculas_ascii(*nombre, seccion);
            if (dentro && !encontrada) {
                encontrada = true;
                if (nuevas) {
                    salida.emplace_back(l);
                    salida.insert(salida.end(), nuevas->begin(), nuevas->end());
                    // Keeps the next section apart; the clean-up below merges it with a blank line
                    // that follows or drops it at the end of the text.
                    salida.emplace_back();
                }
            }
            // The first header is already copied above, or is being removed; later ones go with
            // their lines.
            if (dentro) continue;
        }
        if (!dentro) salida.emplace_back(l);
    }
    if (nuevas && !encontrada) {
        if (!salida.empty() && !en_blanco(salida.back())) salida.emplace_back();
        salida.push_back("[" + std::string(seccion) + "]");
        salida.insert(salida.end(), nuevas->begin(), nuevas->end());
    }
    std::vector<std::string> limpias;
    for (auto& l : salida) {
        // New lines pass through here too, so blank runs inside `nuevas` also shrink to one.
        if (en_blanco(l) && !limpias.empty() && en_blanco(limpias.back())) continue;
        limpias.push_back(std::move(l));
    }
    while (!limpias.empty() && en_blanco(limpias.back())) limpias.pop_back();
    std::string resultado;
    for (const auto& l : limpias) {
        resultado += l;
        resultado += fin_linea;
    }
    return resultado;
}

std::optional<ClaveValor> clave_valor(std::string_view linea) {
    const auto igual = linea.find('=');
    // Only the first "=" splits: "a = b = c" gives "a" and "b = c".
    if (igual == std::string_view::npos) return std::nullopt;
    return ClaveValor{std::string(nucleo::texto::recortar(linea.substr(0, igual))),
                      std::string(nucleo::texto::recortar(linea.substr(igual + 1)))};
}

nucleo::Resultado<void> escribir(const std::filesystem::path& ruta, std::string_view texto) {
    return nucleo::escribir_atomico(ruta, texto);
}

}  // namespace emuvyr::ini
