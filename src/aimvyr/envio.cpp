/*
 * Turns one stored run into the record sent to the hall of fame, reading loosely typed JSON
 * without trusting its shape. campo replaces a missing member with null, and small converters turn
 * each figure into a bounded number or null, so one bad figure does not reject the run. Only an
 * unusable date does that, because the record's key and time derive from it. The set-up is handled
 * apart and added only when the user shares it.
 */
#include "aimvyr/envio.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "mirilla/mirilla.hpp"
#include "nucleo/texto.hpp"

namespace aimvyr {

namespace {

// Returns a reference into `j`, or to one shared null, so lookups can be chained on values that
// are not objects. The reference is valid only while `j` lives and is not changed.
const Json& campo(const Json& j, const char* clave) {
    static const Json nulo = nullptr;
    if (!j.is_object()) return nulo;
    auto it = j.find(clave);
    return it == j.end() ? nulo : *it;
}

// Scales, rounds and scales back: 2.5 to 0 decimals gives 3, and -2.5 gives -3. A huge `v` can
// overflow to infinity in the product, which decimal checks for afterwards.
double redondear(double v, int decimales) {
    const double f = std::pow(10.0, decimales);
    return std::round(v * f) / f;  // std::round is half away from zero
}

// A number to `d` decimals, written as a float; null for anything else or a result not finite.
Json decimal(const Json& v, int d) {
    if (!v.is_number()) return nullptr;
    const double r = redondear(v.get<double>(), d);
    if (!std::isfinite(r)) return nullptr;
    return r;
}

// A whole number of 0 or more as it is; anything else null.
Json cuenta(const Json& v) {
    // Unsigned values are returned first, so the signed read below never meets one too large for
    // it. A float such as 3.0 is not a count and gives null.
    if (v.is_number_unsigned()) return v;
    if (v.is_number_integer()) return v.get<std::int64_t>() >= 0 ? v : Json(nullptr);
    return nullptr;
}

// A value that is not an array gives null, while an empty array stays an empty array.
Json lista(const Json& v, std::size_t limite) {
    if (!v.is_array()) return nullptr;
    return lista_de_enteros(copiar_enteros(v, limite));
}

// Greater than 0 and at most `maximo`: the figure to 3 decimals.
std::optional<double> en_rango(const Json& v, double maximo) {
    if (!v.is_number()) return std::nullopt;
    const double x = v.get<double>();
    // Written as negated comparisons so that NaN, for which every comparison is false, is rejected
    // too.
    if (!(x > 0) || !(x <= maximo)) return std::nullopt;
    return redondear(x, 3);
}

// Accepts 1 to 20 ASCII letters or digits; the explicit ranges keep the test independent of the
// locale.
bool juego_valido(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Sensitivity distance, dpi and field of view are required: if one is missing or out of range, the
// whole set-up is null. The other fields fall back one by one, to null or, for `vertical`, to 1.0.
Json configuracion_compartida(const Json& c) {
    const auto cm = en_rango(campo(c, "cm"), 1000);
    const auto dpi = en_rango(campo(c, "dpi"), 32000);
    const auto fov = en_rango(campo(c, "fov"), 180);
    if (!cm || !dpi || !fov) return nullptr;
    Json r = Json::object();
    const bool con_juego = juego_valido(campo(c, "juego"));
    r["game"] = con_juego ? campo(c, "juego") : Json(nullptr);
    // A sensitivity is only meaningful within its game, so without a valid game it is dropped as
    // well.
    const auto sens = con_juego ? en_rango(campo(c, "sens"), 1000) : std::nullopt;
    r["sens"] = sens ? Json(*sens) : Json(nullptr);
    r["cm360"] = *cm;
    r["dpi"] = *dpi;
    r["vertical"] = en_rango(campo(c, "vertical"), 4).value_or(1.0);
    r["fov"] = *fov;
    Json mirilla = nullptr;
    // The crosshair is converted to the Mirilla type and back instead of being copied as stored;
    // one that does not convert is left null.
    if (const Json& m = campo(c, "mirilla"); !m.is_null())
        if (auto leida = nucleo::json::a_registro<mirilla::Mirilla>(m)) mirilla = *leida;
    r["crosshair"] = std::move(mirilla);
    const Json& pantalla = campo(c, "pantalla");
    const bool pantalla_valida =
        pantalla.is_string() && (pantalla == "169" || pantalla == "43e" || pantalla == "43b");
    r["screen"] = pantalla_valida ? pantalla : Json(nullptr);
    // Rounds after the range check: 143.981 Hz is accepted and sent as 144.
    auto entero = [](std::optional<double> x) { return x ? Json(std::round(*x)) : Json(nullptr); };
    r["hz"] = entero(en_rango(campo(c, "hz"), 1000));
    r["fps"] = entero(en_rango(campo(c, "fps"), 10000));
    return r;
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian).
std::array<std::int64_t, 3> fecha_civil(std::int64_t dias) {
    // Moves day 0 to 0000-03-01, so that the leap day falls at the end of each counted year. Day 0
    // becomes 719468: era 4, day 135080 of the era, year 369, day 306 of that year, which comes
    // out as 1970-01-01. The divisions truncate, so the shifted count must not be negative; the
    // caller passes 0 or more.
    dias += 719468;
    const std::int64_t era = dias / 146097;
    const std::int64_t doe = dias - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the previous March, hence the
    // extra 1.
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::int64_t kUltimoAno = 262143;

}  // namespace

std::vector<std::int64_t> copiar_enteros(const Json& lista, std::size_t limite) {
    std::vector<std::int64_t> r;
    if (!lista.is_array()) return r;
    for (const auto& v : lista) {
        // The limit is on numbers kept, not elements visited: [1, "x", 2.5, 9] with a limit of 2
        // gives 1 and 3.
        if (r.size() >= limite) break;
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            r.push_back(u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                            ? std::numeric_limits<std::int64_t>::max()
                            : static_cast<std::int64_t>(u));
        } else if (v.is_number_integer()) {
            r.push_back(v.get<std::int64_t>());
        } else if (v.is_number_float()) {
            const double x = std::round(v.get<double>());
            // NaN and values outside the 64-bit range are settled before the cast, which is
            // undefined for them. The bounds are 2^63 and -2^63, both exact as doubles.
            if (std::isnan(x)) r.push_back(0);
            else if (x >= 9.2233720368547758e18) r.push_back(std::numeric_limits<std::int64_t>::max());
            else if (x <= -9.2233720368547758e18) r.push_back(std::numeric_limits<std::int64_t>::min());
            else r.push_back(static_cast<std::int64_t>(x));
        }
    }
    return r;
}

Json lista_de_enteros(const std::vector<std::int64_t>& enteros) {
    Json r = Json::array();
    for (auto e : enteros) r.push_back(e);
    return r;
}

std::optional<Json> preparar_envio(const Json& partida, std::string_view apodo, bool compartir) {
    const Json& f = campo(partida, "fecha");
    // The date is in milliseconds since 1970. A negative, fractional or missing one ends here,
    // since there would be no key to send.
    std::uint64_t fecha = 0;
    if (f.is_number_unsigned()) fecha = f.get<std::uint64_t>();
    else if (f.is_number_integer() && f.get<std::int64_t>() >= 0) fecha = static_cast<std::uint64_t>(f.get<std::int64_t>());
    else return std::nullopt;
    const std::uint64_t segundos = fecha / 1000;
    const std::uint64_t dias = segundos / 86400;
    const auto [ano, mes, dia] = fecha_civil(static_cast<std::int64_t>(dias));
    // Even the largest 64-bit date fits the arithmetic above, so the year can be checked after the
    // conversion.
    if (ano > kUltimoAno) return std::nullopt;
    const std::uint64_t del_dia = segundos % 86400;

    const Json& partes = campo(partida, "partes");
    // Only the first part is sent. The conditional yields a temporary, which this reference keeps
    // alive to the end of the function; with no parts it is null and the figures read from it
    // become null.
    const Json& p = partes.is_array() && !partes.empty() ? partes[0] : Json(nullptr);
    const bool orden = campo(partida, "modo") == "orden";

    Json r = Json::object();
    r["key"] = std::to_string(fecha);
    // UTC, to the second: 1700000000000 gives 2023-11-14T22:13:20Z. The milliseconds survive only
    // in `key`.
    r["run_at"] = fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}Z", ano, mes, dia, del_dia / 3600, del_dia / 60 % 60, del_dia % 60);
    r["mode"] = campo(partida, "modo");
    r["duration"] = cuenta(campo(partida, "duracion"));
    r["ticket"] = campo(partida, "ticket");
    const std::string apodo_limpio{nucleo::texto::recortar(apodo)};
    r["nickname"] = apodo_limpio.empty() ? Json(nullptr) : Json(apodo_limpio);
    const Json& crudo = campo(partida, "crudo");
    r["raw_input"] = crudo.is_boolean() ? crudo : Json(nullptr);
    r["seconds"] = decimal(campo(p, "segundos"), 2);
    // In this mode the score is a time and keeps 2 decimals; in the others it is points, rounded
    // to a whole value.
    if (orden) {
        r["score"] = decimal(campo(p, "tiempo"), 2);
    } else {
        const Json& puntos = campo(p, "puntos");
        r["score"] = puntos.is_number() ? decimal(puntos, 0) : Json(nullptr);
    }
    r["hits"] = cuenta(campo(p, "aciertos"));
    r["shots"] = cuenta(campo(p, "disparos"));
    r["accuracy_pct"] = decimal(campo(p, "precision"), 2);
    r["ms_per_target"] = decimal(campo(p, "ms_diana"), 1);
    r["on_target_pct"] = decimal(campo(p, "en_diana"), 2);
    r["seconds_on"] = decimal(campo(p, "segundos_en"), 2);
    r["rounds"] = cuenta(campo(p, "rondas"));
    r["early"] = cuenta(campo(p, "pronto"));
    r["avg_ms"] = decimal(campo(p, "media_ms"), 1);
    r["best_ms"] = decimal(campo(p, "mejor_ms"), 1);
    r["times_ms"] = lista(campo(p, "tiempos"), 600);
    r["per_second_pct"] = lista(campo(p, "por_segundo"), 100);
    // Null both when the user does not share and when the stored set-up lacks a required figure.
    r["config"] = compartir ? configuracion_compartida(campo(partida, "config")) : Json(nullptr);
    return r;
}

}  // namespace aimvyr
