/*
 * Decides how a game session ended from its executables' names and the system's event log. Paths
 * are first reduced to lower-case file names, which the later steps compare exactly. A crash
 * reporter among them settles the matter; otherwise the log is queried for the session and its
 * records are searched for one of those names.
 */
#include "savevyr/cierre.hpp"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "nucleo/texto.hpp"
#include "plataforma/registro_eventos.hpp"

namespace savevyr {

const char* nombre_cierre(TipoCierre t) {
    switch (t) {
        case TipoCierre::crasheo: return "crasheo";
        case TipoCierre::colgado: return "colgado";
        default: return "normal";
    }
}

namespace cierre {

std::vector<std::string> nombres_exe(const std::vector<std::string>& rutas) {
    std::vector<std::string> r;
    for (const auto& ruta : rutas) {
        // Cuts at the last separator of either kind: "C:\Juegos\A.EXE" gives "a.exe". Text without
        // a separator is taken whole.
        auto corte = ruta.find_last_of("/\\");
        std::string nombre = nucleo::texto::minusculas(corte == std::string::npos ? ruta : ruta.substr(corte + 1));
        if (nombre.ends_with(".exe")) r.push_back(std::move(nombre));
    }
    return r;
}

bool hay_reportador_de_fallos(const std::vector<std::string>& exes) {
    static constexpr std::array<std::string_view, 3> reportadores = {"crashreportclient.exe", "crashreporter.exe",
                                                                     "crashsender.exe"};
    return std::any_of(exes.begin(), exes.end(), [](const std::string& e) {
        return std::find(reportadores.begin(), reportadores.end(), e) != reportadores.end();
    });
}

std::string consulta_eventos(std::uint64_t segundos) {
    // `timediff` counts milliseconds: a session of 120 seconds gives 180000, the extra minute
    // included.
    return fmt::format(
        "*[System[((Provider[@Name='Application Error'] and EventID=1000) or (Provider[@Name='Application Hang'] and "
        "EventID=1002)) and TimeCreated[timediff(@SystemTime) <= {}]]]",
        segundos * 1000 + 60000);
}

TipoCierre cierre_por_eventos(const std::vector<std::string>& eventos, const std::vector<std::string>& exes) {
    for (const auto& texto : eventos) {
        // Rendered XML ends at its first NUL.
        const std::string_view xml(texto.c_str());
        // Rendered XML may quote attributes either way. A record without this provider name counts
        // as a crash, since the query admits only the two providers.
        const bool cuelgue = xml.find("Name='Application Hang'") != std::string_view::npos ||
                             xml.find("Name=\"Application Hang\"") != std::string_view::npos;
        std::size_t i = 0;
        while ((i = xml.find("<Data", i)) != std::string_view::npos) {
            const auto cierra = xml.find('>', i);
            if (cierra == std::string_view::npos) break;
            i = cierra + 1;
            // A self-closing `<Data/>` has no end tag; without this step it would be paired with
            // the next element's.
            if (xml[cierra - 1] == '/') continue;
            const auto fin = xml.find("</Data>", i);
            if (fin == std::string_view::npos) break;
            // The whole trimmed value must equal a name: "Juego.exe" matches "juego.exe", while a
            // full path to the same file does not.
            const std::string valor = nucleo::texto::minusculas(nucleo::texto::recortar(xml.substr(i, fin - i)));
            if (std::find(exes.begin(), exes.end(), valor) != exes.end())
                return cuelgue ? TipoCierre::colgado : TipoCierre::crasheo;
            i = fin;
        }
    }
    return TipoCierre::normal;
}

TipoCierre tipo_de_cierre(const std::vector<std::string>& exes, std::uint64_t segundos) {
    if (hay_reportador_de_fallos(exes)) return TipoCierre::crasheo;
    // With no executable names no record could match, so the log is not queried.
    if (exes.empty()) return TipoCierre::normal;
    auto eventos = plataforma::registro_eventos()->consultar("Application", consulta_eventos(segundos), kMaxEventos);
    return cierre_por_eventos(eventos, exes);
}

}  // namespace cierre
}  // namespace savevyr
