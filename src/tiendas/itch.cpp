/*
 * Reads itch's butler database and turns each installed copy into a game that starts from its own
 * program. juegos_de runs one query, and juego_de_fila takes folder and program from the stored
 * verdict where it can, falling back to the row's folder and the caller's search. Paths from the
 * verdict pass through dentro_de, which refuses a program outside the game folder. The date
 * helpers turn last-touched texts into UTC seconds.
 */
#include "tiendas/itch.hpp"

#include <sqlite3.h>

#include <memory>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "tiendas/tiendas.hpp"

namespace tiendas {

namespace itch {
namespace {

namespace fs = std::filesystem;

// A custom install folder wins; otherwise the location's path and the folder name are joined. The
// LEFT JOIN keeps copies without a location, and joining with NULL gives NULL, so their folder is
// simply absent. NULLIF makes an empty still cover fall through to the ordinary one.
constexpr const char* kConsulta =
    "SELECT c.id, g.title, COALESCE(NULLIF(g.still_cover_url, ''), g.cover_url), COALESCE(g.classification, 'game'),\n"
    "                    COALESCE(NULLIF(c.custom_install_folder, ''), l.path || '\\' || c.install_folder_name), c.verdict,\n"
    "                    c.seconds_run, c.last_touched_at\n"
    "             FROM caves c JOIN games g ON g.id = c.game_id LEFT JOIN install_locations l ON l.id = c.install_location_id";

struct CerrarBase {
    void operator()(sqlite3* b) const { sqlite3_close_v2(b); }
};
struct Finalizar {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t dias_civiles(std::int64_t a, unsigned m, unsigned d) {
    // January and February count as months of the previous year, which puts the leap day at the
    // end of the counting year. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    a -= m <= 2;
    const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
    const auto yoe = static_cast<unsigned>(a - era * 400);
    // Months are numbered from March, and the fraction yields the days before each one: 0 for
    // March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool bisiesto(std::int64_t a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; fecha_hora tests that range first.
unsigned dias_del_mes(std::int64_t a, unsigned m) {
    static constexpr unsigned kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && bisiesto(a) ? 29 : kDias[m - 1];
}

// `n` decimal digits at `i`, moving past them.
std::optional<unsigned> cifras(std::string_view s, std::size_t& i, std::size_t n) {
    // The position moves only when all the digits are read, so a failure leaves `i` where it was.
    if (i + n > s.size()) return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    i += n;
    return v;
}

bool signo(std::string_view s, std::size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// Date and time "YYYY-MM-DD<sep>HH:MM:SS" from `i`, as seconds since the epoch (no offset).
std::optional<std::int64_t> fecha_hora(std::string_view s, std::size_t& i, std::string_view separadores) {
    auto a = cifras(s, i, 4);
    if (!a || !signo(s, i, '-')) return std::nullopt;
    auto m = cifras(s, i, 2);
    if (!m || !signo(s, i, '-')) return std::nullopt;
    auto d = cifras(s, i, 2);
    if (!d || i >= s.size() || separadores.find(s[i]) == std::string_view::npos) return std::nullopt;
    ++i;
    auto h = cifras(s, i, 2);
    if (!h || !signo(s, i, ':')) return std::nullopt;
    auto mi = cifras(s, i, 2);
    if (!mi || !signo(s, i, ':')) return std::nullopt;
    auto se = cifras(s, i, 2);
    if (!se) return std::nullopt;
    // The month is tested before dias_del_mes uses it, and the order of the || terms guarantees
    // that. Second 60 is accepted for leap seconds and counts as the first second of the next
    // minute.
    if (*m < 1 || *m > 12 || *d < 1 || *d > dias_del_mes(*a, *m) || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
    return dias_civiles(*a, *m, *d) * 86400 + *h * 3600 + *mi * 60 + *se;
}

std::optional<std::int64_t> rfc3339(std::string_view s) {
    std::size_t i = 0;
    auto base = fecha_hora(s, i, "Tt ");
    if (!base) return std::nullopt;
    if (signo(s, i, '.')) {
        std::size_t desde = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // A dot needs at least one digit after it. The fraction itself is dropped, as results are
        // whole seconds.
        if (i == desde) return std::nullopt;
    }
    // The zone must end the text, so anything after "Z" rejects it.
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return ++i == s.size() ? base : std::nullopt;
    if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return std::nullopt;
    const bool menos = s[i++] == '-';
    auto oh = cifras(s, i, 2);
    if (!oh || !signo(s, i, ':')) return std::nullopt;
    auto om = cifras(s, i, 2);
    if (!om || *oh > 23 || *om > 59 || i != s.size()) return std::nullopt;
    const std::int64_t desfase = *oh * 3600 + *om * 60;
    // A positive offset means local time is ahead of UTC, so it is subtracted: 12:00:00+02:00 is
    // 10:00:00 UTC.
    return menos ? *base + desfase : *base - desfase;
}

std::optional<biblioteca::Juego> juego_de_fila(const FilaItch& f, const lanzador::BuscarPrograma& buscar) {
    // An empty classification counts as a game, as the query already does for NULL.
    if (!f.clasificacion.empty() && f.clasificacion != "game") return std::nullopt;
    const std::string titulo(nucleo::texto::recortar(f.titulo));
    if (titulo.empty()) return std::nullopt;

    std::optional<Json> veredicto;
    // A verdict that cannot be parsed is treated as absent, so the copy can still be listed
    // through the row's folder.
    if (f.veredicto) {
        auto j = nucleo::json::analizar(*f.veredicto);
        if (j) veredicto = std::move(*j);
    }
    std::optional<std::string> lugar;
    if (veredicto && veredicto->is_object()) {
        auto b = veredicto->find("basePath");
        if (b != veredicto->end() && b->is_string()) lugar = b->get<std::string>();
    }
    // The verdict's basePath comes first and the folder from the query is used only without it. A
    // basePath that does not exist drops the game; the row's folder is not tried then.
    if (!lugar) lugar = f.carpeta;
    if (!lugar) return std::nullopt;
    auto carpeta = lanzador::ruta_de(*lugar);
    if (!carpeta || !lanzador::es_carpeta(*carpeta)) return std::nullopt;

    std::optional<fs::path> programa;
    if (veredicto && veredicto->is_object()) {
        auto c = veredicto->find("candidates");
        if (c != veredicto->end() && c->is_array() && !c->empty()) {
            // One candidate is chosen for Windows, and its path counts only if it stays inside the
            // folder and names an existing file. Otherwise programa stays empty and the search
            // below decides.
            if (auto elegido = candidato_windows(*c); elegido && elegido->is_object()) {
                auto p = elegido->find("path");
                if (p != elegido->end() && p->is_string()) {
                    auto unido = dentro_de(*carpeta, p->get_ref<const std::string&>());
                    if (unido && lanzador::es_archivo(*unido)) programa = std::move(unido);
                }
            }
        }
    }
    if (!programa) programa = buscar(*carpeta);
    if (!programa) return std::nullopt;

    biblioteca::Juego j;
    const std::string cave = lanzador::texto_valido(f.cave);
    j.id = "itch:" + cave;
    j.tienda = biblioteca::Tienda::itch;
    j.id_tienda = cave;
    j.nombre = lanzador::texto_valido(titulo);
    j.carpeta = carpeta->string();
    // Unreadable dates and those at or before the epoch leave the last-played time absent.
    if (f.ultima_vez)
        if (auto s = segundos_de_fecha(*f.ultima_vez); s && *s > 0) j.ultima_vez = static_cast<std::uint64_t>(*s);
    // Under a minute is left absent instead of becoming 0; 150 seconds give 2 minutes.
    if (f.segundos && *f.segundos > 59) j.minutos_tienda = static_cast<std::uint64_t>(*f.segundos / 60);
    if (f.portada) j.portada = lanzador::texto_valido(*f.portada);
    j.instalado = true;
    fs::path trabajo = programa->parent_path();
    j.lanzador = biblioteca::Ejecutable{*programa, trabajo.empty() ? *carpeta : trabajo, {}};
    return j;
}

}  // namespace

// Tries strict RFC 3339 first. Otherwise the first 19 characters, the length of "YYYY-MM-DD
// HH:MM:SS", are read as UTC and the rest is ignored, so "2024-05-06 07:08:09 +0000 UTC" is
// accepted.
std::optional<std::int64_t> segundos_de_fecha(std::string_view texto) {
    if (auto r = rfc3339(texto)) return r;
    const std::string primeros = nucleo::utf8::primeros(texto, 19);
    std::size_t i = 0;
    auto r = fecha_hora(primeros, i, " ");
    if (!r || i != primeros.size()) return std::nullopt;
    return r;
}

// Joins a relative path to the folder, or gives nothing if it could lead outside. The text is
// tested piece by piece first, then the place it resolves to on disk.
std::optional<fs::path> dentro_de(const fs::path& carpeta, std::string_view relativa) {
    if (relativa.empty() || relativa.front() == '/' || relativa.front() == '\\') return std::nullopt;
    if (relativa.size() >= 2 && relativa[1] == ':') return std::nullopt;  // a drive of its own
    fs::path unido = carpeta;
    std::size_t i = 0;
    while (i <= relativa.size()) {
        auto f = relativa.find_first_of("/\\", i);
        if (f == std::string_view::npos) f = relativa.size();
        auto pieza = relativa.substr(i, f - i);
        // Any ".." is refused, even in "a/../b" which would stay inside. Empty pieces and "." are
        // merely skipped.
        if (pieza == "..") return std::nullopt;
        if (pieza.find('\0') != std::string_view::npos) return std::nullopt;
        if (!pieza.empty() && pieza != ".") unido /= std::string(pieza);
        i = f + 1;
    }
    // A link inside the game folder may still point elsewhere: what it resolves to must be inside.
    std::error_code ec1, ec2;
    // Both sides are resolved, so a game folder that is itself reached through a link still
    // compares equal at its start. weakly_canonical accepts parts that do not exist yet.
    auto base = fs::weakly_canonical(carpeta, ec1);
    auto real = fs::weakly_canonical(unido, ec2);
    if (ec1 || ec2) return std::nullopt;
    auto rel = real.lexically_relative(base);
    // An empty result means the two paths have no relative form, such as different drives, and a
    // leading ".." means the target lies outside the folder.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    // The joined path is returned, not the resolved one, so links in it are kept.
    return unido;
}

std::vector<biblioteca::Juego> juegos_de(const fs::path& base, const lanzador::BuscarPrograma& buscar) {
    std::vector<biblioteca::Juego> v;
    sqlite3* crudo = nullptr;
    int r = sqlite3_open_v2(base.c_str(), &crudo, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Ownership starts before the result is tested, so a handle from a failed opening is closed
    // too.
    std::unique_ptr<sqlite3, CerrarBase> bd(crudo);
    if (r != SQLITE_OK) return v;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(bd.get(), kConsulta, -1, &s, nullptr) != SQLITE_OK) return v;
    // Declared after the database holder, so the statement is finalized before the connection
    // closes.
    std::unique_ptr<sqlite3_stmt, Finalizar> consulta(s);
    for (const auto& f : filas_itch(consulta.get()))
        if (auto j = juego_de_fila(f, buscar)) v.push_back(std::move(*j));
    return v;
}

}  // namespace itch

std::vector<biblioteca::Juego> leer_itch(const lanzador::BuscarPrograma& buscar) {
    auto base = lanzador::bajo_variable("APPDATA", "itch\\db\\butler.db");
    // Without the database file, itch gives no games and SQLite is not opened.
    if (!base || !lanzador::es_archivo(*base)) return {};
    return itch::juegos_de(*base, buscar);
}

}  // namespace tiendas
