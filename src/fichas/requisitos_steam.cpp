/*
 * Asks the Steam store for one app's details and turns the JSON answer into requirement sets and a
 * release date. requisitos_steam sends the request and turns away what is not a usable answer;
 * leer_respuesta_steam walks the parsed body, handing the requirement strings to
 * leer_requisitos_html and the date text to fecha_salida. No state is kept between calls.
 */
#include <fmt/core.h>

#include <chrono>
#include <vector>

#include "fichas/fichas.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace requisitos {

namespace {

using namespace std::chrono_literals;

constexpr auto kTiempoPeticion = 10s;
constexpr std::size_t kRespuestaMaxima = 8u << 20;

// Accepts null so that lookups can be nested: a missing step simply yields null at the end. The
// pointer leads into the parsed document and is valid only while that lives.
const Json* objeto_en(const Json* j, const char* clave) {
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(clave);
    if (it == j->end() || !it->is_object()) return nullptr;
    return &*it;
}

std::optional<Req> req_de(const Json& requisitos, const char* clave) {
    auto it = requisitos.find(clave);
    if (it == requisitos.end() || !it->is_string()) return std::nullopt;
    return leer_requisitos_html(it->get_ref<const std::string&>());
}

// Commas become spaces before the split, so "Nov 14,2023" gives "nov", "14" and "2023".
std::vector<std::string> palabras(std::string_view texto) {
    std::string t = nucleo::texto::minusculas(texto);
    for (auto& c : t)
        if (c == ',') c = ' ';
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\f' || t[i] == '\v'))
            ++i;
        std::size_t j = i;
        while (j < t.size() && !(t[j] == ' ' || t[j] == '\t' || t[j] == '\n' || t[j] == '\r' || t[j] == '\f' || t[j] == '\v'))
            ++j;
        if (j > i) r.emplace_back(t, i, j - i);
        i = j;
    }
    return r;
}

std::optional<std::uint32_t> numero(std::string_view palabra) {
    if (palabra.starts_with('-')) return std::nullopt;  // never a year or a day
    return nucleo::texto::leer_u32(palabra);
}

}  // namespace

// Year, month and day are searched for separately, so their order in the text does not matter. "14
// Nov, 2023" is day 19675 since the epoch, and 19675 * 86400 + 43200 = 1699963200.
std::optional<std::uint64_t> fecha_salida(std::string_view texto) {
    const auto ps = palabras(texto);
    std::optional<int> anio;
    for (const auto& p : ps)
        if (auto n = numero(p); n && *n >= 1970 && *n <= 2099) {
            anio = static_cast<int>(*n);
            break;
        }
    if (!anio) return std::nullopt;

    static constexpr std::string_view kMeses[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    unsigned mes = 1;
    bool hallado = false;
    for (const auto& p : ps) {
        // Only the start of the word is compared, so "nov" and "november" both give 11. Without a
        // month word January stands: "2023" alone becomes 1 January 2023.
        for (unsigned i = 0; i < 12 && !hallado; ++i)
            if (p.starts_with(kMeses[i])) {
                mes = i + 1;
                hallado = true;
            }
        if (hallado) break;
    }
    unsigned dia = 1;
    for (const auto& p : ps)
        if (auto n = numero(p); n && *n >= 1 && *n <= 31) {
            dia = *n;
            break;
        }

    using namespace std::chrono;
    year_month_day f{year{*anio}, month{mes}, day{dia}};
    // A day the month does not have falls back to the first: "31 Feb, 2023" becomes 1 February
    // 2023.
    if (!f.ok()) f = year_month_day{year{*anio}, month{mes}, day{1}};
    if (!f.ok()) return std::nullopt;
    const auto dias = sys_days{f}.time_since_epoch().count();
    const std::int64_t segundos = static_cast<std::int64_t>(dias) * 86400 + 43200;
    return segundos < 0 ? 0 : static_cast<std::uint64_t>(segundos);
}

std::optional<RequisitosSteam> leer_respuesta_steam(std::string_view cuerpo, std::uint64_t appid) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return std::nullopt;
    RequisitosSteam r;
    // The answer is keyed by the app number as text. Without that object or its "data" object the
    // result is empty yet still a value, which means "no requirements"; only a body that is not
    // JSON gives nothing.
    const Json* datos = objeto_en(objeto_en(&*j, std::to_string(appid).c_str()), "data");
    if (!datos) return r;
    if (const Json* pc = objeto_en(datos, "pc_requirements")) {
        r.minimo = req_de(*pc, "minimum");
        r.recomendado = req_de(*pc, "recommended");
    }
    if (const Json* salida = objeto_en(datos, "release_date")) {
        auto it = salida->find("date");
        if (it != salida->end() && it->is_string()) {
            if (auto f = fecha_salida(it->get_ref<const std::string&>())) {
                r.con_salida = true;
                r.salida = *f;
            }
        }
    }
    return r;
}

nucleo::Resultado<RequisitosSteam> requisitos_steam(std::uint64_t appid, std::stop_token parada) {
    nucleo::http::Peticion p;
    // English is asked for because fecha_salida knows only English month names.
    p.url = fmt::format("{}/api/appdetails?appids={}&l=english&cc=US", fichas::base_tienda(), appid);
    p.tiempo_conexion = kTiempoPeticion;
    p.tiempo_total = kTiempoPeticion;
    p.tamano_maximo = kRespuestaMaxima;
    p.parada = parada;
    auto r = nucleo::http::enviar(p);
    if (!r) return r.error();
    // An error page (a 503 with a JSON body included) says nothing about the game: storing it as
    // "no requirements" would keep the game from being asked again for weeks.
    if (r->estado >= 400) return nucleo::fallo(fmt::format("La tienda de Steam respondió con el estado {}.", r->estado));
    auto leida = leer_respuesta_steam(r->cuerpo, appid);
    if (!leida) return nucleo::fallo("La respuesta de la tienda de Steam no es JSON.");
    return std::move(*leida);
}

}  // namespace requisitos
