/*
 * Reads Steam's binary key-values and turns a game's achievement schema and an account's
 * statistics into one summary: how many exist, how many are earned, and the latest. logros_steam
 * locates the two files and consults the cache; on a miss the files are read, parsed into trees by
 * a recursive reader and joined by resumir_logros on the pair of statistic and bit keys. Damaged
 * data still yields what could be read, with a diagnostic. The cache is the shared state, and its
 * lock is not held while files are read.
 */
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "tiendas/texto_tienda.hpp"
#include "tiendas/vdf_binario.hpp"

namespace savevyr::steam_reglas {

using tiendas::Vdf;
using tiendas::vdf_hijo;

namespace {

// Bounds the recursion of `objeto`, so that deeply nested data cannot run the stack out.
constexpr int kProfundidadBinaria = 64;

// Shortest fixed notation that reads back as the same float, so 1.5 gives "1.5". to_chars writes
// no terminator, hence the explicit end.
std::string texto_float(float v) {
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(b, r.ptr);
}

// One object's entries until its end marker, the end of the data, or an item that cannot be read
// (`cortado` then tells the caller the tree is not whole).
Vdf objeto(tiendas::LectorBinario& items, int profundidad, bool& cortado) {
    Vdf nodo;
    while (auto item = items.siguiente()) {
        if (item->es_fin()) return nodo;
        if (item->desconocido()) {
            // This object ends here; the one around it reads on after the key.
            cortado = true;
            return nodo;
        }
        Vdf valor;
        valor.objeto = false;
        switch (item->tipo) {
            case 0:
                if (profundidad >= kProfundidadBinaria) {
                    cortado = true;
                    return nodo;
                }
                // `cortado` is one flag passed to all levels and never cleared, so a stop deep
                // inside marks the whole tree.
                valor = objeto(items, profundidad + 1, cortado);
                break;
            case 1:
            case 5: valor.texto = item->texto(); break;
            case 2:
            case 4:
            // The 32 low bits are read as signed: 0xFFFFFFFF becomes "-1".
            case 6: valor.texto = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(item->numero))); break;
            case 3: {
                const auto bits = static_cast<std::uint32_t>(item->numero);
                float v = 0;
                // Copies the bit pattern rather than converting the number: 0x3F800000 becomes
                // 1.0, not 1065353216.
                std::memcpy(&v, &bits, sizeof v);
                valor.texto = texto_float(v);
                break;
            }
            case 7: valor.texto = std::to_string(item->numero); break;
            default: valor.texto = std::to_string(static_cast<std::int64_t>(item->numero)); break;  // 10
        }
        nodo.hijos.push_back({nucleo::utf8::con_sustitucion(item->clave), std::move(valor)});
    }
    cortado = true;
    return nodo;
}

// A signed decimal as the statistics write it; anything else, or an overflow, is 0.
std::int64_t leer_i64(std::string_view t) {
    bool negativo = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        // Checked before multiplying, so `v` stays at most 9223372036854775809 and cannot wrap;
        // the exact limits are left to the sign checks below.
        if (v > (std::uint64_t{1} << 63) / 10) return 0;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // 2^63 is accepted only with a minus sign. Subtracting from unsigned zero reaches INT64_MIN
    // without signed overflow.
    if (negativo) return v > (std::uint64_t{1} << 63) ? 0 : static_cast<std::int64_t>(0 - v);
    return v > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(v);
}

// The achievement files can be large, but not this large.
constexpr std::uintmax_t kMaximoArchivo = std::uintmax_t{64} << 20;

// An unreadable schema means no summary, while unreadable statistics only leave the earned count
// at zero. `vista` points into `datos`, which has to stay alive until the summary is made.
std::optional<Logros> calcular(const fs::path& esquema, const fs::path& estadisticas, std::string_view appid,
                               const std::string& idioma) {
    auto bytes = tiendas::leer_archivo_lanzador(esquema, kMaximoArchivo);
    if (!bytes) {
        nucleo::diag("steam", "{} no se puede leer", esquema.filename().string());
        return std::nullopt;
    }
    auto datos = tiendas::leer_archivo_lanzador(estadisticas, kMaximoArchivo);
    std::optional<std::string_view> vista;
    if (datos) vista = *datos;
    bool completo = true;
    auto r = resumir_logros(*bytes, vista, appid, idioma, &completo);
    if (!completo)
        nucleo::diag("steam", "logros de {}: {} o {} está cortado o dañado; se usa lo que se pudo leer", appid,
                     esquema.filename().string(), estadisticas.filename().string());
    return r;
}

}  // namespace

Vdf leer_vdf_binario(std::string_view datos, bool* completo) {
    tiendas::LectorBinario items(datos);
    bool cortado = false;
    Vdf raiz = objeto(items, 0, cortado);
    // The root ends at the data's end or at an end marker; anything left behind was not read.
    if (completo) *completo = !cortado && items.al_final();
    return raiz;
}

std::optional<Logros> resumir_logros(std::string_view esquema, std::optional<std::string_view> estadisticas,
                                     std::string_view appid, std::string_view idioma, bool* completo) {
    bool entero = true;
    const Vdf raiz = leer_vdf_binario(esquema, &entero);
    // Set before the first early return, so the caller learns of a damaged schema even when no
    // summary comes back.
    if (completo) *completo = entero;
    const Vdf* app = vdf_hijo(raiz, appid);
    const Vdf* stats = app ? vdf_hijo(*app, "stats") : nullptr;
    if (!stats) return std::nullopt;

    Logros l;
    std::map<std::pair<std::string, std::string>, std::string> nombres;
    // The path followed is app id, "stats", statistic, "bits", bit, "display", "name", language. A
    // bit with neither the wanted language nor an English text is left out of the total.
    for (const auto& stat : stats->hijos) {
        const Vdf* bits = vdf_hijo(stat.valor, "bits");
        if (!bits) continue;
        for (const auto& bit : bits->hijos) {
            const Vdf* display = vdf_hijo(bit.valor, "display");
            const Vdf* nombre = display ? vdf_hijo(*display, "name") : nullptr;
            if (!nombre) continue;
            const std::string* texto = nullptr;
            if (const Vdf* n = vdf_hijo(*nombre, idioma); n && !n->objeto) texto = &n->texto;
            if (!texto) texto = tiendas::vdf_texto(*nombre, "english");
            if (!texto) continue;
            // Bit keys may repeat between statistics, so a name is stored under both keys.
            nombres[{stat.clave, bit.clave}] = *texto;
            ++l.total;
        }
    }
    if (l.total == 0) return std::nullopt;
    if (!estadisticas) return l;

    const Vdf est = leer_vdf_binario(*estadisticas, &entero);
    // Only ever lowered here: whole statistics must not hide a damaged schema.
    if (completo && !entero) *completo = false;
    std::uint64_t contadas = 0;
    if (const Vdf* cache_est = vdf_hijo(est, "cache")) {
        for (const auto& stat : cache_est->hijos) {
            const Vdf* tiempos = vdf_hijo(stat.valor, "AchievementTimes");
            if (!tiempos) continue;
            for (const auto& bit : tiempos->hijos) {
                if (bit.valor.objeto) continue;
                // Counted before the time is looked at: an entry whose time is zero or unreadable
                // still counts as earned but cannot be the latest.
                ++contadas;
                const std::int64_t n = leer_i64(bit.valor.texto);
                if (n <= 0) continue;
                const auto t = static_cast<std::uint64_t>(n);
                // Of equal times the one met first stays the latest.
                if (l.ultimo_fecha && t <= *l.ultimo_fecha) continue;
                l.ultimo_fecha = t;
                auto it = nombres.find({stat.clave, bit.clave});
                // If the schema has no name for the latest bit, the date is kept and the name
                // cleared, so a name never stands beside another achievement's date.
                l.ultimo = it == nombres.end() ? std::nullopt : std::optional<std::string>(it->second);
            }
        }
    }
    // Times may exist for bits the schema does not name; 12 times against 10 named achievements
    // give 10. The cap also makes the narrowing to 32 bits lossless.
    l.conseguidos = static_cast<std::uint32_t>(std::min<std::uint64_t>(contadas, l.total));
    return l;
}

// The four keys are always written, with null for an absent latest achievement or date.
void to_json(Json& j, const Logros& l) {
    j = Json::object();
    j["conseguidos"] = l.conseguidos;
    j["total"] = l.total;
    j["ultimo"] = l.ultimo ? Json(*l.ultimo) : Json(nullptr);
    j["ultimo_fecha"] = l.ultimo_fecha ? Json(*l.ultimo_fecha) : Json(nullptr);
}

std::optional<std::uint32_t> app_id_valido(std::string_view texto) {
    // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so the sum cannot
    // overflow before the range check.
    if (texto.empty() || texto.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::string idioma_steam() {
    static const std::map<std::string, std::string, std::less<>> kIdiomas = {
        {"pt-BR", "brazilian"}, {"zh-CN", "schinese"}, {"es", "spanish"},  {"de", "german"},  {"fr", "french"},
        {"it", "italian"},      {"pl", "polish"},      {"ru", "russian"}, {"ja", "japanese"}};
    // The code must match exactly; whatever is not in the table, English included, falls back to
    // "english".
    auto it = kIdiomas.find(idioma::codigo_actual());
    return it == kIdiomas.end() ? "english" : it->second;
}

std::optional<Logros> logros_steam(CacheLogros& cache, const fs::path& carpeta_steam, std::uint32_t cuenta,
                                   std::string_view appid) {
    // Comes first because `appid` becomes part of file names below; digits alone cannot add a
    // separator or a "..".
    if (!app_id_valido(appid)) return std::nullopt;
    const fs::path carpeta = carpeta_steam / "appcache" / "stats";
    const fs::path esquema = carpeta / ("UserGameStatsSchema_" + std::string(appid) + ".bin");
    std::error_code ec;
    CacheLogros::Sello sello;
    // Both times are taken before the files are read. If a file changes in between, the entry
    // carries the older time and the next call makes it again.
    sello.esquema = fs::last_write_time(esquema, ec);
    if (ec) return std::nullopt;
    const std::string idioma = idioma_steam();
    const fs::path estadisticas =
        carpeta / ("UserGameStats_" + std::to_string(cuenta) + "_" + std::string(appid) + ".bin");
    // Absent statistics leave the stamp empty, so their later appearance also counts as a change.
    if (auto t = fs::last_write_time(estadisticas, ec); !ec) sello.estadisticas = t;

    // The language is part of the key because the summary holds a display name.
    CacheLogros::Clave clave{std::string(appid), cuenta, idioma};
    {
        std::lock_guard g(cache.cerrojo);
        auto it = cache.entradas.find(clave);
        if (it != cache.entradas.end() && it->second.sello == sello) return it->second.resultado;
    }
    auto resultado = calcular(esquema, estadisticas, appid, idioma);
    std::lock_guard g(cache.cerrojo);
    // An empty result is stored too, which avoids parsing an unusable schema again. Two threads
    // may both miss and compute; the later store replaces the earlier.
    cache.entradas[clave] = CacheLogros::Entrada{sello, resultado};
    return resultado;
}

}  // namespace savevyr::steam_reglas
