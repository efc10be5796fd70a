/*
 * Builds library games from the entries of the Riot metadata folder. escanear_riot resolves the
 * Riot folder, asks leer_riot once for the client program, and passes each entry in sorted order
 * to juego_de. That method checks the entry's files, reads the install path from its YAML and
 * chooses how the game starts. An entry failing a check is dropped without affecting the rest.
 */
#include "tiendas/riot.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace tiendas {

namespace riot {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNombres = {{
    {"lion", "2XKO"},
    {"bacon", "Legends of Runeterra"},
    {"valorant", "VALORANT"},
    {"teamfighttactics", "Teamfight Tactics"},
    {"league_of_legends", "League of Legends"},
}};

std::string mayuscula_inicial(std::string_view pieza) {
    std::string r(pieza);
    // Product ids are ASCII; a first byte that is not a lower-case letter is kept as it is.
    if (!r.empty() && r[0] >= 'a' && r[0] <= 'z') r[0] = static_cast<char>(r[0] - 'a' + 'A');
    return r;
}

std::string mayusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::optional<biblioteca::Juego> juego_de(const fs::path& entrada, const std::optional<fs::path>& cliente,
                                          const lanzador::BuscarPrograma& buscar) {
    const std::string nombre = entrada.filename().string();
    auto punto = nombre.find('.');
    // Exactly one dot is required: "valorant.live" gives product "valorant" and patchline "live",
    // while a name with no dot or with two is no game.
    if (punto == std::string::npos || nombre.find('.', punto + 1) != std::string::npos) return std::nullopt;
    const std::string producto = nombre.substr(0, punto);
    const std::string patchline = nombre.substr(punto + 1);
    if (!lanzador::es_archivo(entrada / (nombre + ".ok"))) return std::nullopt;
    auto yaml = lanzador::leer_texto(entrada / (nombre + ".product_settings.yaml"));
    if (!yaml) return std::nullopt;
    auto valor = ruta_producto(*yaml);
    if (!valor) return std::nullopt;
    auto carpeta = lanzador::ruta_de(*valor);
    // Settings can outlive the game they describe, so the folder must still exist on disk.
    if (!carpeta || !lanzador::es_carpeta(*carpeta)) return std::nullopt;

    biblioteca::Juego j;
    // With a client, the game starts through it, as in "--launch-product=valorant
    // --launch-patchline=live", and the folder is not searched. Without one, the main program
    // found in the folder is started directly, and a game with neither is left out.
    if (cliente) {
        j.lanzador = biblioteca::Ejecutable{*cliente, lanzador::carpeta_de(*cliente),
                                            {"--launch-product=" + producto, "--launch-patchline=" + patchline}};
    } else if (auto programa = buscar(*carpeta)) {
        j.lanzador = biblioteca::Ejecutable{*programa, *carpeta, {}};
    } else {
        return std::nullopt;
    }
    // Cleaned only now, because the file names above had to use the entry's name exactly as it is
    // on disk.
    const std::string id = lanzador::texto_valido(nombre);
    j.id = "riot:" + id;
    j.tienda = biblioteca::Tienda::riot;
    j.id_tienda = id;
    j.nombre = lanzador::texto_valido(nombre_producto(producto, patchline));
    j.carpeta = carpeta->string();
    j.instalado = true;
    return j;
}

}  // namespace

std::vector<std::string> programas_instalacion(std::string_view json) {
    std::vector<std::string> v;
    auto j = nucleo::json::analizar(json);
    if (!j || !j->is_object()) return v;
    // The order sets the preference, since leer_riot takes the first text that leads to an
    // existing file. A missing or non-text key is skipped.
    for (const char* clave : {"rc_default", "rc_live"}) {
        auto it = j->find(clave);
        if (it != j->end() && it->is_string()) v.push_back(it->get<std::string>());
    }
    return v;
}

std::optional<std::string> ruta_producto(std::string_view yaml) {
    constexpr std::string_view kClave = "product_install_full_path:";
    for (auto l : lanzador::lineas(yaml)) {
        // The value is trimmed on its own, so trimming the line's end as well changes nothing.
        l = nucleo::texto::recortar(l);
        // The first line with the key decides: if its value is empty the result is nothing, and
        // later lines are not tried.
        if (!l.starts_with(kClave)) continue;
        std::string_view v = nucleo::texto::recortar(l.substr(kClave.size()));
        while (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
        std::string r;
        // Copies one backslash of each pair and skips the second, so C:\\Riot Games\\VALORANT
        // becomes C:\Riot Games\VALORANT. A lone backslash is kept, and the length test stops the
        // look-ahead at the end.
        for (std::size_t k = 0; k < v.size(); ++k) {
            r += v[k];
            if (v[k] == '\\' && k + 1 < v.size() && v[k + 1] == '\\') ++k;
        }
        if (r.empty()) return std::nullopt;
        return r;
    }
    return std::nullopt;
}

std::string nombre_producto(std::string_view producto, std::string_view patchline) {
    std::string nombre;
    for (const auto& [p, n] : kNombres)
        if (p == producto) nombre = n;
    // Ids outside the table are split at "_" and each piece is capitalized: "foo_bar" becomes "Foo
    // Bar". Empty pieces are skipped, so doubled underscores add no extra space.
    if (nombre.empty()) {
        std::size_t i = 0;
        while (i <= producto.size()) {
            auto f = producto.find('_', i);
            if (f == std::string_view::npos) f = producto.size();
            auto pieza = producto.substr(i, f - i);
            if (!pieza.empty()) {
                if (!nombre.empty()) nombre += ' ';
                nombre += mayuscula_inicial(pieza);
            }
            i = f + 1;
        }
    }
    // Only "live" goes unmarked; "pbe" adds " (PBE)", which keeps two patchlines of one product
    // apart in the library.
    if (patchline != "live") nombre += " (" + mayusculas(patchline) + ")";
    return nombre;
}

}  // namespace riot

// No default folder is passed, so without the variable there is neither a client nor a scan.
std::optional<fs::path> carpeta_riot() { return lanzador::bajo_variable("ProgramData", "Riot Games"); }

std::optional<fs::path> leer_riot() {
    auto carpeta = carpeta_riot();
    if (!carpeta) return std::nullopt;
    auto texto = lanzador::leer_texto(*carpeta / "RiotClientInstalls.json");
    if (!texto) return std::nullopt;
    // A listed program that is gone from disk does not end the search; the next text is tried.
    for (const auto& p : riot::programas_instalacion(*texto)) {
        auto ruta = lanzador::ruta_de(p);
        if (ruta && lanzador::es_archivo(*ruta)) return ruta;
    }
    return std::nullopt;
}

std::vector<biblioteca::Juego> escanear_riot(const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> v;
    auto carpeta = carpeta_riot();
    if (!carpeta) return v;
    // A missing client does not stop the scan, because juego_de can then start games by their own
    // program.
    const auto cliente = leer_riot();
    std::error_code ec;
    // Every entry is taken, folders or not: one without its ".ok" file inside drops out there.
    std::vector<fs::path> entradas;
    for (fs::directory_iterator it(*carpeta / "Metadata", ec), fin; !ec && it != fin; it.increment(ec))
        entradas.push_back(it->path());
    // Directory iteration has no guaranteed order, so sorting gives the same game order on each
    // scan of the same entries.
    std::sort(entradas.begin(), entradas.end());
    for (const auto& e : entradas)
        if (auto j = riot::juego_de(e, cliente, buscar)) v.push_back(std::move(*j));
    return v;
}

}  // namespace tiendas
