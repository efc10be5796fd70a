/*
 * Reads serials and title ids out of disc and metadata text, and remembers the disc ones by path.
 * serie_playstation and serie_psp go through con_cache, which takes the data file's size and time,
 * asks CacheIdentificadores and only then reads the disc. The text parsers open no files and give
 * nothing as soon as a part is malformed. leer_title_id bypasses the cache and reads meta.xml each
 * time.
 */
#include "emuvyr/identificadores.hpp"

#include "emuvyr/discos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr {

std::optional<std::optional<std::string>> CacheIdentificadores::buscar(const std::string& clave, partidas::TamanoFecha tf) {
    std::lock_guard g(m_);
    const auto it = mapa_.find(clave);
    // A changed stamp counts as no entry; the old one stays until guardar overwrites it.
    if (it == mapa_.end() || it->second.tf != tf) return std::nullopt;
    return it->second.valor;
}

void CacheIdentificadores::guardar(const std::string& clave, partidas::TamanoFecha tf, std::optional<std::string> valor,
                                   bool sin_pisar) {
    std::lock_guard g(m_);
    // A new key gets an empty Entrada here, whose missing valor lets the store go ahead even with
    // sin_pisar.
    auto& e = mapa_[clave];
    if (sin_pisar && e.tf == tf && e.valor) return;
    e = Entrada{tf, std::move(valor)};
}

}  // namespace emuvyr

namespace emuvyr::partidas {

namespace {

bool letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(char c) { return c >= '0' && c <= '9'; }
// Lower case only: the caller lowers the text first.
bool hexadecimal(char c) { return digito(c) || (c >= 'a' && c <= 'f'); }

std::string_view recortar_ascii(std::string_view s) {
    const auto es = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && es(s.front())) s.remove_prefix(1);
    while (!s.empty() && es(s.back())) s.remove_suffix(1);
    return s;
}

// Through the cache: the size and time are the data file's, so editing a cue sheet keeps the
// entry and replacing the image drops it.
template <class Leer>
std::optional<std::string> con_cache(CacheIdentificadores& cache, std::string_view tipo, const fs::path& ruta, Leer&& leer) {
    const auto tf = tamano_y_fecha(ruta);
    // Without a size and time a later change could not be noticed, so the answer is not stored.
    if (!tf) return leer();
    const std::string clave = clave_cache(tipo, ruta);
    // The inner value may be none: a remembered failure is returned without opening the disc.
    if (auto r = cache.buscar(clave, *tf)) return *r;
    // No lock is held while reading, so two threads may read the same disc at once; the later
    // store wins.
    auto valor = leer();
    cache.guardar(clave, *tf, valor);
    return valor;
}

}  // namespace

std::string clave_cache(std::string_view tipo, const fs::path& ruta) {
    return std::string(tipo) + "|" + nucleo::texto::minusculas(ruta.string());
}

std::optional<std::string> serie_de_cnf(std::string_view cnf) {
    // The views below point into `texto`, so it must live to the end of the function.
    const std::string texto = nucleo::utf8::con_sustitucion(cnf);
    std::string_view resto = texto;
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        std::string_view linea = recortar_ascii(resto.substr(0, fin));
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        // Also matches BOOT2, the key PlayStation 2 discs use.
        if (!linea.starts_with("BOOT")) continue;
        // Only the first boot line counts, whether it is well formed or not.
        const auto igual = linea.find('=');
        if (igual == std::string_view::npos) return std::nullopt;
        std::string_view valor = recortar_ascii(linea.substr(igual + 1));
        // `cdrom0:\SCES_509.16;1` becomes `SCES_509.16;1` here, then `SCES_509.16` without the
        // version; the underscore is at index 4 and the digits without the dot make 50916, giving
        // SCES-50916.
        if (const auto sep = valor.find_last_of("\\/:"); sep != std::string_view::npos) valor.remove_prefix(sep + 1);
        valor = recortar_ascii(valor.substr(0, valor.find(';')));
        const auto guion = valor.find('_');
        if (valor.empty() || guion != 4) return std::nullopt;
        for (char c : valor.substr(0, 4))
            if (!letra_ascii(c)) return std::nullopt;
        std::string cifras;
        for (char c : valor.substr(5)) {
            if (c == '.') continue;
            if (!digito(c)) return std::nullopt;
            cifras.push_back(c);
        }
        if (cifras.size() != 5) return std::nullopt;
        return std::string(valor.substr(0, 4)) + "-" + cifras;
    }
    return std::nullopt;
}

std::optional<std::string> serie_de_system_cnf(const fs::path& ruta) {
    const auto datos = archivo_de_datos(ruta);
    if (!datos) return std::nullopt;
    auto cnf = discos::leer_archivo_disco(*datos, "SYSTEM.CNF");
    if (!cnf) return std::nullopt;
    return serie_de_cnf(std::string_view(reinterpret_cast<const char*>(cnf->data()), cnf->size()));
}

std::optional<std::string> serie_playstation(CacheIdentificadores& cache, const fs::path& ruta) {
    // PS1 and PS2 share the kind `ps`; identificar stores under the same kinds, so renaming one
    // here would split the cache.
    return con_cache(cache, "ps", ruta, [&] { return serie_de_system_cnf(ruta); });
}

std::optional<std::string_view> texto_entre(std::string_view texto, std::string_view inicio, std::string_view fin) {
    const auto a = texto.find(inicio);
    if (a == std::string_view::npos) return std::nullopt;
    const std::string_view despues = texto.substr(a + inicio.size());
    const auto b = despues.find(fin);
    if (b == std::string_view::npos) return std::nullopt;
    return despues.substr(0, b);
}

std::optional<std::string> title_id_de_meta(std::string_view xml) {
    // The start marker stops before `>` because the tag may carry attributes; the next search
    // finds where it closes.
    const auto entre = texto_entre(xml, "<title_id", "</title_id>");
    if (!entre) return std::nullopt;
    const auto cierra = entre->find('>');
    if (cierra == std::string_view::npos) return std::nullopt;
    std::string id = nucleo::texto::minusculas_ascii(recortar_ascii(entre->substr(cierra + 1)));
    if (id.size() != 16) return std::nullopt;
    for (char c : id)
        if (!hexadecimal(c)) return std::nullopt;
    return id;
}

std::optional<std::string> leer_title_id(const fs::path& rpx) {
    if (nucleo::texto::minusculas_ascii(rpx.extension().string()) != ".rpx") return std::nullopt;
    // For game/code/x.rpx this is game/code, and the metadata is at game/meta/meta.xml.
    const fs::path code = rpx.parent_path();
    // An .rpx at a drive's root has no game folder above it.
    if (code.empty() || code == code.root_path() || !code.has_relative_path()) return std::nullopt;
    const fs::path juego = code.parent_path();
    if (juego.empty() || juego == code) return std::nullopt;
    // meta.xml is a few kilobytes; more than a megabyte is not one.
    const auto texto = nucleo::leer_archivo(juego / "meta" / "meta.xml", 1u << 20);
    if (!texto) return std::nullopt;
    return title_id_de_meta(*texto);
}

std::optional<std::string> serie_psp(CacheIdentificadores& cache, const fs::path& ruta) {
    return con_cache(cache, "psp", ruta, [&] { return discos::leer_umd_data(ruta); });
}

std::function<bool(std::string_view)> filtro_serie(std::string serie) {
    // A name shorter than the serial compares whole and fails; an empty serial accepts every name.
    return [serie = std::move(serie)](std::string_view nombre) { return nombre.substr(0, serie.size()) == serie; };
}

std::function<bool(std::string_view)> filtro_serie_guion(std::string serie) {
    return filtro_serie(std::move(serie) + "_");
}

}  // namespace emuvyr::partidas
