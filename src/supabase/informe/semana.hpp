#pragma once
// The weekly summary: a week's plays and measured sessions summed up, the thread that shows it
// once every seven days, and the report state the statistics page reads and changes.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "fps/capacidades.hpp"
#include "fps/sesion.hpp"
#include "nucleo/json_fwd.hpp"
#include "supabase/informe/datos/datos.hpp"

namespace informe {

inline constexpr std::uint64_t kSemana = 604800;

struct JuegoSemana {
    std::string id;
    std::string nombre;
    std::uint64_t segundos = 0;
};

struct Semana {
    std::uint64_t segundos = 0;
    std::uint32_t partidas = 0;
    std::optional<float> fps_media;
    std::optional<float> gpu_temp_max;
    std::optional<float> cpu_temp_max;
    std::vector<JuegoSemana> juegos;  // at most 3, most played first
};
// {"segundos", "partidas", "fps_media", "gpu_temp_max", "cpu_temp_max", "juegos": [[id, nombre, segundos]]}
void to_json(Json& j, const Semana& s);

// "59 min", "1 h 00 min": rounded to the nearest minute, never below one.
std::string texto_duracion(std::uint64_t segundos);
// "gráfica 80 °C, procesador 70 °C" in the interface's language; nothing when neither is known.
std::optional<std::string> texto_temperaturas(std::optional<float> gpu, std::optional<float> cpu);
// The plays that ended in (desde, hasta] and the sessions dated in it.
Semana calcular_semana(const std::vector<Jugada>& jugadas, const std::vector<fps::Sesion>& sesiones,
                       std::uint64_t desde, std::uint64_t hasta);

// The answer of `informe_estado` and `informe_cambiar`: the switches and the last seven days.
Json resumen_semanal(const Datos& d, const std::vector<fps::Sesion>& sesiones, std::uint64_t ahora);
// The same from the files, now.
Json estado();

// The notification of a week: title and body; nothing when the week had no play time.
struct Aviso {
    std::string titulo;
    std::string cuerpo;
};
std::optional<Aviso> aviso_semanal(const Semana& s);

// One pass of the weekly thread (the application's thread table runs it 120 s after start and
// every 1800 s after that): starts or closes the week in informe.json and shows the summary when
// one is due. Skipped while a game runs.
void pasada_semanal(fps::JuegosAbiertos& juegos);

}  // namespace informe
