/*
 * Holds the fixed table of platforms and the rules that depend on it. The lookups turn a saved
 * format or quality into one the platform accepts, falling back to a default. recomendar splits an
 * upload: it takes the ideal rates from mbps_ideal, serves the destinations from the smallest
 * ideal up, and leaves the results in the caller's order.
 */
#include "replay/directo_plataformas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "nucleo/json.hpp"
#include "replay/directo_registro.hpp"

namespace replay {

namespace {

constexpr std::array<Plataforma, 5> kPlataformas{{
    {"twitch", "rtmps://live.twitch.tv/app", 6, 8},
    {"youtube", "rtmps://a.rtmps.youtube.com/live2", 12, 51},
    {"kick", "", 8, 8},
    {"tiktok", "", 6, 10},
    {"otro", "", 6, 100},
}};

// What each platform keeps back for its own overhead out of the usable upload.
constexpr double kReservaPorPlataforma = 0.16;

// The smaller of two, or the first when they cannot be compared (a NaN).
double menor_o_primero(double a, double b) { return b < a ? b : a; }

}  // namespace

std::span<const Plataforma> plataformas() { return kPlataformas; }

const Plataforma* buscar_plataforma(std::string_view id) {
    for (const auto& p : kPlataformas)
        if (id == p.id) return &p;
    return nullptr;
}

std::vector<std::string> formatos_de_plataforma(std::string_view id) {
    if (id == "youtube") return {"auto", "av1", "hevc", "h264"};
    if (id == "otro") return {"h264", "auto", "av1", "hevc"};
    return {"h264"};
}

std::string formato_elegido(std::string_view id, std::string_view formato) {
    const auto lista = formatos_de_plataforma(id);
    if (std::find(lista.begin(), lista.end(), formato) != lista.end()) return std::string(formato);
    return lista.front();
}

std::string calidad_por_defecto(std::string_view id, std::string_view calidad) {
    if (calidad == "nativa" || calidad == "1440" || calidad == "1080" || calidad == "720") return std::string(calidad);
    if (id == "twitch" || id == "kick" || id == "tiktok") return "1080";
    return "nativa";
}

void to_json(Json& j, const RecomendacionPlataforma& r) {
    j = Json::object();
    j["id"] = r.id;
    j["nombre"] = r.nombre;
    j["mbps"] = r.mbps;
    j["ideal"] = r.ideal;
}

void to_json(Json& j, const Recomendacion& r) {
    j = Json::object();
    j["usable"] = r.usable;
    j["plataformas"] = r.plataformas;
    j["poca"] = r.poca;
}

double mbps_ideal(const DestinoAconsejado& d) {
    const Plataforma* p = buscar_plataforma(d.id);
    double de_serie = p ? p->mbps_de_serie : 6;
    const double maximo = p ? p->mbps_max : 100;
    // For YouTube the output height replaces the table's rate: 1080 gives 12, 1440 gives 24, and a
    // height of 0 falls in the lowest step, 6.
    if (d.id == "youtube") {
        de_serie = d.alto_salida < 721 ? 6 : d.alto_salida < 1081 ? 12 : d.alto_salida < 1441 ? 24 : 40;
    }
    return menor_o_primero(de_serie, maximo);
}

Recomendacion recomendar(double subida, std::span<const DestinoAconsejado> destinos) {
    Recomendacion r;
    const double usable = 0.7 * subida;
    r.usable = std::round(usable * 10) / 10;
    const std::size_t n = destinos.size();
    for (const auto& d : destinos) r.plataformas.push_back({d.id, nombre_servidor(d.id), 0, mbps_ideal(d)});

    // Sorts indexes, not the entries, so r.plataformas keeps the order of destinos; equal ideals
    // are served in that order too.
    std::vector<std::size_t> orden(n);
    std::iota(orden.begin(), orden.end(), 0);
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) {
        return r.plataformas[a].ideal < r.plataformas[b].ideal;  // ideals come from the table: finite
    });
    double resto = std::max(usable - kReservaPorPlataforma * static_cast<double>(n), 0.0);
    // std::max returns its first argument when that is a NaN, so a NaN upload still has to be
    // turned into 0 here.
    if (std::isnan(resto)) resto = 0;
    std::size_t quedan = n;
    // With an upload of 20 for Twitch and YouTube at 1080, 14 is usable and 13.68 is left after
    // the reserve. Twitch's share is 6.84 and it takes its 6; YouTube gets the remaining 7.68, cut
    // to 7.5.
    for (std::size_t i : orden) {
        auto& p = r.plataformas[i];
        const double parte = resto / static_cast<double>(quedan);
        const double toma = menor_o_primero(p.ideal, parte);
        // The cut to half steps touches the reported figure alone; resto goes down by the uncut
        // amount. The minimum of 1 holds even when nothing is left.
        p.mbps = std::max(std::floor(toma * 2) / 2, 1.0);
        resto -= toma;
        --quedan;
    }
    r.poca = std::any_of(r.plataformas.begin(), r.plataformas.end(), [](const auto& p) { return p.mbps < 2.5; });
    return r;
}

}  // namespace replay
