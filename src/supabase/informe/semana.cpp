/*
 * Sums up the last seven days of play and shows them as a notification or hands them to the front
 * end. Both routes share calcular_semana, which works on the lists it is given and reads no file.
 * pasada_semanal is the one that changes informe.json: under the file's lock it starts or closes
 * the week, and it shows the notice once the lock is free. estado builds the same figures on
 * request and leaves the week's clock alone.
 */
#include "supabase/informe/semana.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"

namespace informe {

namespace {

using namespace std::chrono_literals;

Json opcional(const std::optional<float>& f) { return f ? Json(static_cast<double>(*f)) : Json(nullptr); }

// A clock before 1970 gives 0 instead of wrapping to a huge time.
std::uint64_t ahora_utc() { return static_cast<std::uint64_t>(std::max<std::int64_t>(nucleo::reloj::segundos_utc(), 0)); }

// Keeps the highest known reading; an absent one changes nothing.
void mayor(std::optional<float>& m, const std::optional<float>& v) {
    if (v && (!m || *v > *m)) m = v;
}

}  // namespace

void to_json(Json& j, const Semana& s) {
    Json juegos = Json::array();
    for (const auto& g : s.juegos) juegos.push_back(Json::array({g.id, g.nombre, g.segundos}));
    j = Json{{"segundos", s.segundos},           {"partidas", s.partidas},
             {"fps_media", opcional(s.fps_media)}, {"gpu_temp_max", opcional(s.gpu_temp_max)},
             {"cpu_temp_max", opcional(s.cpu_temp_max)}, {"juegos", std::move(juegos)}};
}

std::string texto_duracion(std::uint64_t d) {
    // Half a minute is added before cutting to minutes. 3569 s becomes 3599 and prints "59 min";
    // 3570 s becomes 3600 and prints "1 h 00 min"; 10 s would print 0 and is raised to 1.
    const std::uint64_t s = d + 30;
    if (s >= 3600) return fmt::format("{} h {:02} min", s / 3600, (s / 60) % 60);
    return fmt::format("{} min", std::max<std::uint64_t>(s / 60, 1));
}

std::optional<std::string> texto_temperaturas(std::optional<float> gpu, std::optional<float> cpu) {
    std::string r;
    for (const auto& [etiqueta, t] : {std::pair{"gráfica", gpu}, std::pair{"procesador", cpu}}) {
        if (!t) continue;
        if (!r.empty()) r += ", ";
        r += fmt::format("{} {} °C", idioma::traducir(etiqueta), std::lround(*t));
    }
    if (r.empty()) return std::nullopt;
    return r;
}

Semana calcular_semana(const std::vector<Jugada>& jugadas, const std::vector<fps::Sesion>& sesiones,
                       std::uint64_t desde, std::uint64_t hasta) {
    Semana s;
    std::vector<JuegoSemana> juegos;
    for (const auto& j : jugadas) {
        // Open at the start and closed at the end, so a play that ends exactly between two
        // adjoining weeks is counted in one of them.
        if (!(desde < j.fin && j.fin <= hasta)) continue;
        ++s.partidas;
        s.segundos += j.segundos;
        auto it = std::find_if(juegos.begin(), juegos.end(), [&](const JuegoSemana& g) { return g.id == j.id; });
        if (it == juegos.end()) {
            juegos.push_back({j.id, j.nombre, j.segundos});
            continue;
        }
        it->segundos += j.segundos;
        // A play noted without a name takes the name from a later play of the same game.
        if (it->nombre.empty()) it->nombre = j.nombre;
    }
    // Ties in time go by name, and equal names keep the order in which their games first appeared.
    std::stable_sort(juegos.begin(), juegos.end(), [](const JuegoSemana& a, const JuegoSemana& b) {
        if (a.segundos != b.segundos) return a.segundos > b.segundos;
        return a.nombre < b.nombre;
    });
    // Cut after sorting; the totals of plays and seconds already include the games dropped here.
    if (juegos.size() > 3) juegos.resize(3);
    s.juegos = std::move(juegos);

    double suma = 0;
    std::uint64_t segundos = 0;
    for (const auto& x : sesiones) {
        if (!(desde < x.fecha && x.fecha <= hasta)) continue;
        // Generated frames would lift the week's rate above what the game drew.
        if (!x.generacion_detectada && x.segundos > 0 && std::isfinite(x.fps_media)) {
            // Weighted by length: 3600 s at 60 FPS and 1200 s at 120 FPS give 360 000 / 4800 = 75,
            // not the plain mean of 90.
            suma += static_cast<double>(x.fps_media) * static_cast<double>(x.segundos);
            segundos += x.segundos;
        }
        // Temperatures count for sessions with generated frames too; just their rate is left out.
        mayor(s.gpu_temp_max, x.gpu_temp_max);
        mayor(s.cpu_temp_max, x.cpu_temp_max);
    }
    // With no usable session the average stays empty, which also avoids 0 / 0.
    if (segundos > 0) s.fps_media = static_cast<float>(std::round(suma / static_cast<double>(segundos)));
    return s;
}

Json resumen_semanal(const Datos& d, const std::vector<fps::Sesion>& sesiones, std::uint64_t ahora) {
    // The times are unsigned, so a clock below one week would wrap without this test.
    const std::uint64_t desde = ahora > kSemana ? ahora - kSemana : 0;
    return Json{{"partida", d.partida}, {"semanal", d.semanal}, {"semana", Json(calcular_semana(d.jugadas, sesiones, desde, ahora))}};
}

Json estado() { return resumen_semanal(leer_datos(), fps::leer_sesiones(), ahora_utc()); }

std::optional<Aviso> aviso_semanal(const Semana& s) {
    if (s.segundos == 0) return std::nullopt;
    std::string linea = idioma::traducir("Esta semana: {t} en {n} partidas",
                                         {{"t", texto_duracion(s.segundos)}, {"n", std::to_string(s.partidas)}});
    if (s.fps_media)
        linea += " · " + idioma::traducir("{n} FPS medios", {{"n", fmt::format("{}", std::lround(*s.fps_media))}});
    if (auto t = texto_temperaturas(s.gpu_temp_max, s.cpu_temp_max))
        linea += " · " + idioma::traducir("Temperatura máxima: {t}", {{"t", *t}});
    std::string juegos;
    for (const auto& g : s.juegos) {
        // A game without a name still holds its place among the three, but is not printed.
        if (g.nombre.empty()) continue;
        if (!juegos.empty()) juegos += ", ";
        juegos += g.nombre + " (" + texto_duracion(g.segundos) + ")";
    }
    if (!juegos.empty()) linea += "\n" + idioma::traducir("Lo más jugado: {juegos}", {{"juegos", juegos}});
    return Aviso{idioma::traducir("Tu semana de juego"), std::move(linea)};
}

void pasada_semanal(fps::JuegosAbiertos& abiertos) {
    // The summary waits until the player stops playing.
    if (!abiertos.juegos_en_marcha().empty()) return;
    auto ruta = ruta_informe();
    if (!ruta) return;
    std::optional<Semana> semana;
    {
        // Held from the read to the write, so a play that anotar_jugada adds meanwhile is not
        // overwritten by this older copy.
        std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
        Datos d = leer_datos(*ruta);
        const std::string antes = serializar_datos(d);
        const std::uint64_t ahora = ahora_utc();
        if (d.semanal) {
            if (d.ultimo_resumen == 0) {
                // The first summary comes a full week after the week started.
                d.ultimo_resumen = ahora;
            } else if (ahora >= d.ultimo_resumen + kSemana) {
                // Set to now and not moved on by one week: after three weeks away the player gets
                // one summary of the latest seven days, and the next is due a week from now.
                d.ultimo_resumen = ahora;
                semana = calcular_semana(d.jugadas, fps::leer_sesiones(), ahora > kSemana ? ahora - kSemana : 0, ahora);
            }
        }
        // A pass that changed nothing leaves the file untouched.
        if (serializar_datos(d) != antes) guardar_datos(*ruta, d);
    }
    // The week is already closed in the file, so a summary without play time or a notice that
    // fails is not tried again at the next pass.
    if (!semana) return;
    if (auto aviso = aviso_semanal(*semana))
        (void)plataforma::notificaciones()->mostrar(aviso->titulo, aviso->cuerpo);
}

}  // namespace informe
