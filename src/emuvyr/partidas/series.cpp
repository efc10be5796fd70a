/*
 * Finds the id that ties saves to a game: the PlayStation serial in SYSTEM.CNF, the PSP one in the
 * disc's UMD data, the Wii U title id in meta.xml. The two disc readers go through con_memoria,
 * which opens the disc when the shared map has no record matching the file's present size and
 * date. Title ids bypass that map and are read afresh at each call. The parsers work on plain text
 * and return a complete id or nothing, never a partial one.
 */
#include "emuvyr/partidas/series.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "emuvyr/discos.hpp"
#include "emuvyr/partidas/archivos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::partidas {

namespace {

struct MemoriaSeries {
    std::mutex m;
    // Guarded by `m`; the functions that touch it take the lock themselves, so a caller must not
    // hold it.
    std::map<std::string, SerieRecordada> mapa;
};

MemoriaSeries& memoria_series() { return nucleo::contexto().pieza<MemoriaSeries>(); }

bool letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(char c) { return c >= '0' && c <= '9'; }

std::string_view recortar_ascii(std::string_view s) {
    const auto es = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && es(s.front())) s.remove_prefix(1);
    while (!s.empty() && es(s.back())) s.remove_suffix(1);
    return s;
}

std::string mayusculas_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

// Reads through the memory: a disc whose reading found nothing is not remembered.
template <class Leer>
std::optional<std::string> con_memoria(std::string_view tipo, const fs::path& ruta, Leer&& leer) {
    const auto tf = tamano_y_fecha(ruta);
    // Without a size and date a record could never be checked later, so the disc is read and
    // nothing is stored.
    if (!tf) return leer();
    const std::string clave = clave_memoria(tipo, ruta);
    if (auto r = recordada(clave, tf->bytes, tf->fecha)) return r;
    auto serie = leer();
    if (serie) recordar(clave, {*serie, tf->bytes, tf->fecha});
    return serie;
}

}  // namespace

// The kind in front keeps apart the PlayStation and the PSP answer for one path: "ps|/roms/a.iso"
// and "psp|/roms/a.iso" are two records.
std::string clave_memoria(std::string_view tipo, const fs::path& ruta) {
    return std::string(tipo) + "|" + nucleo::texto::minusculas(ruta.string());
}

std::optional<std::string> recordada(const std::string& clave, std::uint64_t bytes, std::uint64_t fecha) {
    auto& m = memoria_series();
    std::lock_guard g(m.m);
    const auto it = m.mapa.find(clave);
    // A record that no longer matches stays in the map until recordar replaces it under the same
    // key.
    if (it == m.mapa.end() || it->second.bytes != bytes || it->second.fecha != fecha) return std::nullopt;
    return it->second.serie;
}

void recordar(const std::string& clave, SerieRecordada r, bool solo_si_falta) {
    auto& m = memoria_series();
    std::lock_guard g(m.m);
    if (solo_si_falta) m.mapa.emplace(clave, std::move(r));
    else m.mapa[clave] = std::move(r);
}

std::optional<std::string> serie_de_cnf(std::string_view cnf) {
    const std::string texto = nucleo::utf8::con_sustitucion(cnf);
    std::istringstream lineas(texto);
    std::string linea;
    while (std::getline(lineas, linea)) {
        // A prefix test, so BOOT and BOOT2 both count, in any case; a line that starts with a
        // blank does not. The first such line decides: if it is malformed, later ones are not
        // tried.
        if (mayusculas_ascii(linea).rfind("BOOT", 0) != 0) continue;
        const auto igual = linea.find('=');
        if (igual == std::string::npos) return std::nullopt;
        std::string_view valor = recortar_ascii(std::string_view(linea).substr(igual + 1));
        // The path goes first, then the version: " cdrom0:\SLUS_203.12;1" is trimmed, becomes
        // "SLUS_203.12;1", then "SLUS_203.12".
        if (const auto sep = valor.find_last_of("\\/:"); sep != std::string_view::npos) valor.remove_prefix(sep + 1);
        if (const auto pc = valor.find(';'); pc != std::string_view::npos) valor = valor.substr(0, pc);
        const std::string v = mayusculas_ascii(recortar_ascii(valor));
        if (v.size() < 5 || v[4] != '_') return std::nullopt;
        for (int i = 0; i < 4; ++i)
            if (!letra_ascii(v[static_cast<std::size_t>(i)])) return std::nullopt;
        std::string cifras;
        // Keeps the digits and skips the dot: "203.12" gives "20312". Any count other than five is
        // refused.
        for (char c : std::string_view(v).substr(5))
            if (digito(c)) cifras.push_back(c);
        if (cifras.size() != 5) return std::nullopt;
        return v.substr(0, 4) + "-" + cifras;
    }
    return std::nullopt;
}

std::optional<std::string> serie_playstation(const fs::path& ruta) {
    return con_memoria("ps", ruta, [&]() -> std::optional<std::string> {
        auto cnf = discos::leer_archivo_disco(archivo_de_datos(ruta), "SYSTEM.CNF");
        if (!cnf) return std::nullopt;
        return serie_de_cnf(std::string_view(reinterpret_cast<const char*>(cnf->data()), cnf->size()));
    });
}

std::optional<std::string> title_id_de_meta(std::string_view xml) {
    // Searched without the closing bracket because the tag may carry attributes; the value starts
    // after the next '>'.
    const auto abre = xml.find("<title_id");
    if (abre == std::string_view::npos) return std::nullopt;
    const auto cierra = xml.find('>', abre);
    if (cierra == std::string_view::npos) return std::nullopt;
    const auto fin = xml.find("</title_id>", cierra + 1);
    if (fin == std::string_view::npos) return std::nullopt;
    const std::string id = nucleo::texto::minusculas_ascii(recortar_ascii(xml.substr(cierra + 1, fin - cierra - 1)));
    // The length is the sole check here; the characters are not tested for being hexadecimal.
    if (id.size() != 16) return std::nullopt;
    return id;
}

std::optional<std::string> leer_title_id(const fs::path& rpx) {
    if (nucleo::texto::minusculas_ascii(rpx.extension().string()) != ".rpx") return std::nullopt;
    // For Game/code/x.rpx this is Game/meta/meta.xml.
    const fs::path meta = rpx.parent_path().parent_path() / "meta" / "meta.xml";
    std::ifstream f(meta, std::ios::binary);
    if (!f) return std::nullopt;
    // meta.xml is a few kilobytes; more than a megabyte is not one.
    std::string texto(1u << 20, '\0');
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    texto.resize(static_cast<std::size_t>(f.gcount()));
    return title_id_de_meta(texto);
}

std::optional<std::string> serie_psp(const fs::path& ruta) {
    return con_memoria("psp", ruta, [&] { return discos::leer_umd_data(ruta); });
}

std::function<bool(std::string_view)> filtro_serie(std::string serie) {
    // substr stops at the end of a short name, so a name shorter than the serial simply compares
    // unequal. An empty serial would accept every name.
    return [serie = std::move(serie)](std::string_view nombre) { return nombre.substr(0, serie.size()) == serie; };
}

std::function<bool(std::string_view)> filtro_serie_guion(std::string serie) {
    return filtro_serie(std::move(serie) + "_");
}

}  // namespace emuvyr::partidas
