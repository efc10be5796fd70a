/*
 * Estimates a game's frame rate on this PC from three sources, best first: its own measured
 * sessions, the community record and the store requirements. Each source is reduced to a Cifras,
 * whose graphics figure is brought to quality "alto" and whose processor figure ignores quality.
 * estimar_fps picks the leading source, fills the gaps from the others and answers the lower of
 * the two figures. The two entry points, tarea_fps_estimados and resumen_juego, gather the inputs,
 * call it and then have the options filled in. The last part turns the result into JSON through
 * field tables.
 */
#include "comunidad/estimacion.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "comunidad/requisitos.hpp"
#include "fichas/modelos/puntuar.hpp"
#include "hw/equipo.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "savevyr/bd/tablas.hpp"

namespace comunidad {

namespace bd = savevyr::bd_vornelle;

namespace {

// `factor` multiplies a frame rate at "alto" to get the one at this level: 60 at "alto" is 96 at
// "bajo" and 48 at "ultra". Dividing by it goes back to "alto".
struct Nivel {
    const char* nombre;
    float factor;
};
constexpr Nivel kNiveles[] = {{"bajo", 1.6f}, {"medio", 1.3f}, {"alto", 1.0f}, {"ultra", 0.8f}};

// A session that did not record its quality counts as "alto", factor 1.
float factor_de(const std::optional<std::string>& calidad) { return factor_calidad(calidad ? *calidad : "alto"); }

// False for every name when the session has no bottleneck recorded, so "not limite" also covers
// the unknown case.
bool es_cuello(const fps::Sesion& s, std::string_view que) { return s.cuello && *s.cuello == que; }

// What the mean of the values weighted by `w` gives; the weights' sum must be positive.
struct Media {
    double suma = 0, pesos = 0;
    void anadir(double valor, double peso) {
        suma += valor * peso;
        pesos += peso;
    }
    std::optional<float> valor() const {
        // Written as a negation so that a NaN sum is refused along with zero.
        if (!(pesos > 0)) return std::nullopt;
        return static_cast<float>(suma / pesos);
    }
};

// The figures of one source.
struct Cifras {
    std::optional<std::string> calidad, resolucion, escalado;
    // `gpu` is the rate the card alone would give at "alto"; `cpu` the rate the processor alone
    // would give, at any quality. `ratio_bajo` is the 1% low divided by the mean.
    std::optional<float> gpu, cpu, ratio_bajo;
    std::uint32_t instalaciones = 0;
    // Fraction taken off and added to the estimate: 0.12 on 100 fps gives a range of 88 to 112.
    float margen = 0;
    bool rayos = false;
    bool misma_gpu = false;
    bool sobrado = false;
    // Own sessions only.
    std::optional<float> uso_gpu;
    std::uint32_t partidas = 0;
    bool con_cuello = false;
};

bool mismo_pc(const fps::Sesion& s, const requisitos::Hw& hw) {
    return mismo_equipo(s.gpu, s.cpu, hw.gpu_modelo, hw.cpu_modelo);
}

// The order of `sesiones` matters: the first usable one fixes the settings that the others must
// share, and at most the first ten usable ones are looked at.
std::optional<Cifras> cifras_propias(const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones) {
    std::vector<const fps::Sesion*> candidatas;
    // The positive mean is needed by the division by `fps_media` further down. A session without a
    // usage reading passes; only a reading under 15 % drops it.
    for (const auto& s : sesiones)
        if (mismo_pc(s, hw) && s.fps_media > 0 && !es_cuello(s, "limite") && !usa_generacion(s) && s.segundos >= 60 &&
            !(s.gpu_uso_pct && *s.gpu_uso_pct < 15))
            candidatas.push_back(&s);
    // Sessions that cannot tell whether frames were generated are used only when there is nothing
    // better. This goes before the cut to ten, or doubtful sessions could take the places of good
    // ones.
    if (std::any_of(candidatas.begin(), candidatas.end(), [](auto* s) { return !s->generacion_desconocida; }))
        std::erase_if(candidatas, [](auto* s) { return s->generacion_desconocida; });
    if (candidatas.size() > 10) candidatas.resize(10);
    if (candidatas.empty()) return std::nullopt;

    // Sessions with other settings are not comparable, so they are left out rather than converted.
    // The group holds at least `ref` itself.
    const fps::Sesion& ref = *candidatas.front();
    const auto calidad = ajuste_texto(ref, "calidad"), resolucion = ajuste_texto(ref, "resolucion"), escalado = ajuste_texto(ref, "escalado");
    const bool rayos = rayos_de(ref);
    std::vector<const fps::Sesion*> grupo;
    for (auto* s : candidatas)
        if (ajuste_texto(*s, "calidad") == calidad && ajuste_texto(*s, "resolucion") == resolucion &&
            ajuste_texto(*s, "escalado") == escalado && rayos_de(*s) == rayos)
            grupo.push_back(s);
    std::vector<float> orden;
    for (auto* s : grupo) orden.push_back(s->fps_media);
    std::sort(orden.begin(), orden.end());
    // With an even count this is the upper of the two middle values: 70 for 50, 60, 70, 80.
    const float mediana = orden[orden.size() / 2];
    // Drops odd slow sessions: with a median of 100, anything under 60 goes. The median session
    // itself stays, so the group cannot become empty.
    std::erase_if(grupo, [&](auto* s) { return s->fps_media < 0.6f * mediana; });

    Media fps, ratio;
    double uso = 0;
    int con_uso = 0;
    std::size_t cpu = 0;
    bool cuello = false;
    for (auto* s : grupo) {
        // Long sessions weigh more: 60 s at 100 fps and 180 s at 60 fps give 70, not 80.
        const double w = static_cast<double>(s->segundos);
        fps.anadir(s->fps_media, w);
        ratio.anadir(s->fps_1_bajo / s->fps_media, w);
        if (s->gpu_uso_pct) {
            // Usage is a plain mean over the sessions that report it, hence its own counter.
            uso += *s->gpu_uso_pct;
            ++con_uso;
        }
        if (es_cuello(*s, "cpu")) ++cpu;
        if (s->cuello) cuello = true;
    }
    Cifras c;
    const float f = fps.valor().value_or(0);
    if (con_uso > 0) c.uso_gpu = static_cast<float>(uso / con_uso);
    const float qf = factor_de(calidad);
    const std::size_t k = grupo.size();
    // The mean belongs to the card unless more than half of the sessions were held back by the
    // processor. A tie goes to the card: 2 of 4 is still the card, 3 of 5 is the processor.
    if (2 * cpu <= k) {
        c.gpu = f / qf;
    } else {
        // The mean is now the processor's, and the card's is extrapolated from its idle share: 80
        // fps at 50 % usage on "alto" gives 160. From 95 % up, or without a reading, the card
        // stays unset and estimar_fps looks for it in the other sources.
        c.cpu = f;
        if (c.uso_gpu && *c.uso_gpu >= 15 && *c.uso_gpu < 95) c.gpu = f / (*c.uso_gpu / 100) / qf;
    }
    c.margen = k <= 2 ? 0.12f : 0.08f;
    c.ratio_bajo = ratio.valor();
    c.calidad = calidad;
    c.resolucion = resolucion;
    c.escalado = escalado;
    c.rayos = rayos;
    c.partidas = static_cast<std::uint32_t>(k);
    c.con_cuello = cuello;
    return c;
}

// A floor for what this PC can do, taken from sessions held by a frame limit: the hardware reached
// at least that rate. It is brought to "alto" and, when both resolutions can be read, to the
// target one.
std::optional<float> tope_de_sesiones_limitadas(const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones,
                                                 std::optional<float> pixeles_objetivo) {
    const fps::Sesion* mejor = nullptr;
    int mas = 0;
    for (const auto& s : sesiones) {
        const bool valida = mismo_pc(s, hw) && !usa_generacion(s) && s.segundos >= 60;
        // The first valid session that ran without a limit ends the search, so only limited
        // sessions listed before it count.
        if (valida && s.fps_media > 0 && !es_cuello(s, "limite")) break;
        if (!valida || s.gpu.empty() || !es_cuello(s, "limite")) continue;
        if (!mejor) {
            mejor = &s;
            continue;
        }
        // The first limited session is not counted in `mas`, so ten are compared in all. On equal
        // rates the later one in the list wins.
        if (++mas > 9) break;
        if (s.fps_media >= mejor->fps_media) mejor = &s;
    }
    if (!mejor) return std::nullopt;
    // Stays 1 when either resolution is missing or unreadable. A session at 1280x720 for a
    // 1920x1080 target gives (921600 / 2073600)^0.7, about 0.57, so 60 fps count as 34.
    float escala = 1;
    if (auto res = ajuste_texto(*mejor, "resolucion"))
        if (auto p = pixeles(*res); p && pixeles_objetivo && *pixeles_objetivo > 0)
            escala = std::pow(*p / *pixeles_objetivo, 0.7f);
    return mejor->fps_media / factor_de(ajuste_texto(*mejor, "calidad")) * escala;
}


// Community rows with a frame rate: those without frame generation, or all when none is.
std::vector<const bd::GrupoFps*> filas_con_fps(const bd::JuegoComunidad& j) {
    // The pointers lead into `j.fps`, so `j` must stay alive and unchanged while they are used.
    std::vector<const bd::GrupoFps*> r;
    for (const auto& g : j.fps)
        if (!g.frame_generation && g.fps_avg > 0) r.push_back(&g);
    if (r.empty())
        for (const auto& g : j.fps)
            if (g.fps_avg > 0) r.push_back(&g);
    return r;
}

// Applies a preference, not a requirement: when no row meets `p` the list is left as it was. A
// list with rows therefore never ends up empty, and earlier calls take precedence over later ones.
template <class P>
void estrechar(std::vector<const bd::GrupoFps*>& filas, P p) {
    std::vector<const bd::GrupoFps*> r;
    for (auto* f : filas)
        if (p(*f)) r.push_back(f);
    if (!r.empty()) filas = std::move(r);
}

// `ratio` is the rate with the feature over the rate without it; `misma` tells that the pair was
// taken on this PC's card model.
struct Par {
    const bd::GrupoFps* con;
    double ratio, peso;
    bool misma;
};

// The factor that pairs of rows give (ray tracing or frame generation against the same row
// without), weighted by installations and by how near the pair's card is to this PC's.
std::optional<float> factor_pares(const bd::JuegoComunidad& j, const requisitos::Hw& hw, std::optional<std::uint32_t> g,
                                  const std::string& objetivo, bool generacion, float bajo, float alto) {
    std::vector<Par> pares;
    for (const auto& con : j.fps) {
        if (con.fps_avg <= 0) continue;
        // A ray tracing pair leaves out rows with frame generation, whose higher rate would hide
        // the cost being measured.
        if (generacion ? !con.frame_generation : (con.frame_generation || !con.ray_tracing)) continue;
        const bd::GrupoFps* sin = nullptr;
        for (const auto& o : j.fps) {
            if (o.fps_avg <= 0) continue;
            // For frame generation the other row must have the same ray tracing state, so that one
            // thing alone differs.
            if (generacion ? (o.frame_generation || o.ray_tracing != con.ray_tracing) : (o.frame_generation || o.ray_tracing)) continue;
            // For the upscaler it is enough that both rows use one or neither does; its name may
            // differ. The first match is taken.
            if (o.gpu == con.gpu && o.resolution == con.resolution && o.quality == con.quality &&
                o.upscaler.has_value() == con.upscaler.has_value()) {
                sin = &o;
                break;
            }
        }
        if (!sin) continue;
        double m = 1;
        const bool misma = mismo_nombre(con.gpu, hw.gpu_modelo);
        if (!misma) {
            auto r = puntuar_pieza(con.gpu);
            // Without both scores the distance between the cards is unknown and the pair cannot be
            // weighted; a zero would also break the logarithm.
            if (!g || !r || *g == 0 || *r == 0) continue;
            // 1 for equal scores, falling the same way up and down: a card with twice or half the
            // score weighs 1 / (2 * 0.693 + 1), about 0.42.
            m = 1.0 / (2 * std::abs(std::log(static_cast<double>(*g) / *r)) + 1);
        }
        // A pair is worth its less common row, and at least 1 so that a count of zero does not
        // remove it.
        const double peso = std::max<double>(std::min(con.installations, sin->installations), 1) * m;
        pares.push_back({&con, static_cast<double>(con.fps_avg) / sin->fps_avg, peso, misma});
    }
    // Pairs from this very card replace the rest, and only then is the target resolution preferred
    // among what remains. Swapping the two steps could discard the card's own pairs for another
    // card's.
    if (std::any_of(pares.begin(), pares.end(), [](const Par& p) { return p.misma; }))
        std::erase_if(pares, [](const Par& p) { return !p.misma; });
    if (std::any_of(pares.begin(), pares.end(), [&](const Par& p) { return p.con->resolution == objetivo; }))
        std::erase_if(pares, [&](const Par& p) { return p.con->resolution != objetivo; });
    Media m;
    for (const auto& p : pares) m.anadir(p.ratio, p.peso);
    auto v = m.valor();
    if (!v) return std::nullopt;
    // Keeps noisy rows within reason: a ray tracing ratio of 1.08 becomes 1, since it is not taken
    // as a gain.
    return std::clamp(*v, bajo, alto);
}

struct Comunitarias {
    Cifras c;
    std::optional<float> factor_generacion, factor_rayos;
    bool con_rayos = false;
    std::optional<float> ram, vram;
};

// For each part, rows that name this PC's model are used as measured. Only without them are other
// models' rows converted through their scores.
Comunitarias cifras_comunidad(const bd::JuegoComunidad& j, const requisitos::Hw& hw, const std::string& objetivo) {
    Comunitarias r;
    const auto px_obj = pixeles(objetivo);
    // Processor.
    for (const auto& t : j.cpu)
        if (mismo_nombre(t.cpu, hw.cpu_modelo)) {
            r.c.cpu = t.fps_avg;
            break;
        }
    if (!r.c.cpu) {
        // Every scored processor contributes, converted by the score ratio to the power 0.6: with
        // twice the score, 100 fps become about 152. Weights are the installations.
        if (auto p = puntuar_cpu(hw.cpu_modelo)) {
            Media m;
            for (const auto& t : j.cpu)
                if (auto s = puntuar_cpu(t.cpu); s && *s > 0)
                    m.anadir(t.fps_avg * std::pow(static_cast<double>(*p) / *s, 0.6), std::max<std::uint32_t>(t.installations, 1));
            r.c.cpu = m.valor();
        }
    }
    // Graphics.
    auto filas = filas_con_fps(j);
    // Preferences in order of importance: no upscaler, then no ray tracing, then the target
    // resolution. Each works on what the previous one left.
    estrechar(filas, [](const bd::GrupoFps& f) { return !f.upscaler; });
    estrechar(filas, [](const bd::GrupoFps& f) { return !f.ray_tracing; });
    estrechar(filas, [&](const bd::GrupoFps& f) { return f.resolution == objetivo; });
    struct Entrada {
        const bd::GrupoFps* fila;
        double valor, ratio, peso;
    };
    std::vector<Entrada> entradas;
    // Rows of this card are brought to "alto" but not to the target resolution, which is why the
    // resolution of the chosen row is reported with them further down.
    for (auto* f : filas)
        if (mismo_nombre(f->gpu, hw.gpu_modelo))
            entradas.push_back({f, f->fps_avg / factor_calidad(f->quality), f->fps_1low / f->fps_avg,
                                static_cast<double>(std::max<std::uint32_t>(f->installations, 1))});
    // Has to be read here, before rows of other cards are added to the same list.
    r.c.misma_gpu = !entradas.empty();
    const auto g = puntuar_pieza(hw.gpu_modelo);
    if (entradas.empty() && g && *g > 0) {
        for (auto* f : filas) {
            auto s = puntuar_pieza(f->gpu);
            if (!s || *s == 0) continue;
            const double q = static_cast<double>(*g) / *s;
            // Twice the score gives about 2.22 times the frame rate. The resolution correction is
            // added only when both sizes can be read and differ.
            double d = std::pow(q, 1.15);
            const auto px = pixeles(f->resolution);
            if (px && px_obj && *px_obj > 0 && *px != *px_obj) d *= std::pow(*px / *px_obj, 0.7);
            entradas.push_back({f, d * f->fps_avg / factor_calidad(f->quality), f->fps_1low / f->fps_avg,
                                std::max<std::uint32_t>(f->installations, 1) / (2 * std::abs(std::log(q)) + 1)});
        }
    }
    if (!entradas.empty()) {
        Media v, ratio;
        const bd::GrupoFps* rep = nullptr;
        std::uint64_t total = 0;
        for (const auto& e : entradas) {
            v.anadir(e.valor, e.peso);
            ratio.anadir(e.ratio, e.peso);
            // Summed in 64 bits so that many rows cannot wrap around; the result is cut to 32 bits
            // when stored.
            total += e.fila->installations;
            // The row with most installations lends its quality, upscaler and ray tracing state to
            // the whole figure; on a tie the last one does.
            if (!rep || e.fila->installations >= rep->installations) rep = e.fila;
        }
        r.c.gpu = v.valor();
        r.c.ratio_bajo = ratio.valor();
        r.c.instalaciones = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
        r.c.calidad = rep->quality;
        r.c.escalado = rep->upscaler;
        r.c.rayos = rep->ray_tracing;
        const auto px_rep = pixeles(rep->resolution);
        // Figures from other cards were converted to the target resolution, so they carry that
        // one, unless the row already had the same size or neither text can be read as a size.
        if (r.c.misma_gpu || (px_rep && px_obj && *px_rep == *px_obj) || (!px_rep && !px_obj))
            r.c.resolucion = rep->resolution;
        else
            r.c.resolucion = objetivo;
        // Another card's rows give the widest range, 25 %. For the same card it is 15 % with up to
        // two installations and 10 % with more.
        r.c.margen = r.c.misma_gpu ? (total <= 2 ? 0.15f : 0.10f) : 0.25f;
    }
    r.factor_rayos = factor_pares(j, hw, g, objetivo, false, 0.15f, 1.0f);
    r.factor_generacion = factor_pares(j, hw, g, objetivo, true, 1.0f, 4.0f);
    r.con_rayos = std::any_of(j.fps.begin(), j.fps.end(), [](const bd::GrupoFps& f) { return f.ray_tracing; });
    r.ram = j.ram_used_gb;
    r.vram = j.vram_used_gb;
    return r;
}

// One score for a requirement line: the middle of the alternatives it names.
std::optional<std::uint32_t> puntos_req(const std::string& texto, std::optional<std::uint32_t> guardado, bool cpu) {
    // The text is scored first; the stored score serves only when the text gives none.
    auto p = requisitos::media_geometrica(cpu ? requisitos::analizar_cpu(texto) : requisitos::puntuar_modelo(texto));
    return p ? p : guardado;
}

// Assumes a frame rate for the hardware the requirements name and scales it by this PC's scores.
// The recommended line is preferred to the minimum one, separately for card and processor.
std::optional<Cifras> cifras_requisitos(const std::optional<Detalle>& d, std::optional<std::uint32_t> G,
                                        std::optional<std::uint32_t> C, std::optional<float> px_obj) {
    if (!d) return std::nullopt;
    std::optional<std::pair<std::uint32_t, float>> ref_gpu, ref_cpu;
    std::optional<std::uint32_t> rec_gpu, rec_cpu;
    if (d->recomendado) {
        rec_gpu = puntos_req(d->recomendado->gpu_texto, d->recomendado->gpu, false);
        rec_cpu = puntos_req(d->recomendado->cpu_texto, d->recomendado->cpu, true);
    }
    // The recommended card stands for 90 fps at "alto". The minimum one stands for 45 at "bajo",
    // and dividing by that level's 1.6 gives 28.1 at "alto".
    if (rec_gpu)
        ref_gpu = {*rec_gpu, 90.f};
    else if (d->minimo)
        if (auto p = puntos_req(d->minimo->gpu_texto, d->minimo->gpu, false)) ref_gpu = {*p, 45.f / 1.6f};
    if (rec_cpu)
        ref_cpu = {*rec_cpu, 125.f};
    else if (d->minimo)
        if (auto p = puntos_req(d->minimo->cpu_texto, d->minimo->cpu, true)) ref_cpu = {*p, 70.f};
    // When a named part has a score but this PC's part has none, the whole source is dropped
    // instead of answering half of it.
    if ((ref_gpu && !G) || (ref_cpu && !C)) return std::nullopt;
    // 2073600 is 1920 x 1080, the size the assumed rates refer to. A 2560x1440 target gives about
    // 0.67, so 90 fps become 60. Only the card's figure is corrected.
    const float t = px_obj && *px_obj > 0 ? std::pow(2073600.f / *px_obj, 0.7f) : 1.f;
    Cifras c;
    if (ref_gpu)
        c.gpu = std::clamp(ref_gpu->second * std::pow(static_cast<float>(*G) / std::max<std::uint32_t>(ref_gpu->first, 1), 1.15f) * t, 5.f, 500.f);
    if (ref_cpu)
        c.cpu = std::clamp(ref_cpu->second * std::pow(static_cast<float>(*C) / std::max<std::uint32_t>(ref_cpu->first, 1), 0.6f), 10.f, 600.f);
    c.margen = 0.35f;
    // Both parts must reach 1.5 times the recommended score, so a game with only a minimum line
    // never counts as ample.
    c.sobrado = rec_gpu && G && static_cast<float>(*G) / std::max<std::uint32_t>(*rec_gpu, 1) >= 1.5f && rec_cpu && C &&
                static_cast<float>(*C) / std::max<std::uint32_t>(*rec_cpu, 1) >= 1.5f;
    return c;
}

}  // namespace

// The match is exact, case included; any other text behaves like "alto".
float factor_calidad(std::string_view calidad) {
    for (const auto& n : kNiveles)
        if (calidad == n.nombre) return n.factor;
    return 1.0f;
}

// Unlike factor_calidad, this tells an unknown level apart, so that estimar_fps can go on to the
// next source for the name.
std::optional<std::string> calidad_conocida(std::string_view calidad) {
    for (const auto& n : kNiveles)
        if (calidad == n.nombre) return std::string(calidad);
    return std::nullopt;
}

// "1920x1080" and " 1920 x 1080 " both give 2073600. It splits at the first lowercase x, so
// "1920X1080" gives nothing, nor does a text with a third number.
std::optional<float> pixeles(std::string_view texto) {
    auto x = texto.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto numero = [](std::string_view s) -> std::optional<float> {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        float v = 0;
        // from_chars skips no whitespace, hence the trimming above, and it stops at the first
        // foreign character, so the end is checked to refuse "1080p".
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    auto a = numero(texto.substr(0, x)), b = numero(texto.substr(x + 1));
    if (!a || !b) return std::nullopt;
    return *a * *b;
}

// Nothing when the settings are no object, the key is missing or its value is no string. The type
// is checked first because get would throw on another type.
std::optional<std::string> ajuste_texto(const fps::Sesion& s, const char* clave) {
    if (!s.graficos.is_object()) return std::nullopt;
    auto it = s.graficos.find(clave);
    if (it == s.graficos.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool rayos_de(const fps::Sesion& s) {
    if (!s.graficos.is_object()) return false;
    auto it = s.graficos.find("trazado_rayos");
    return it != s.graficos.end() && it->is_boolean() && it->get<bool>();
}

// Any text under that key counts, whatever it says; only its presence is looked at.
bool usa_generacion(const fps::Sesion& s) { return s.generacion_detectada || ajuste_texto(s, "generacion_frames"); }

// A missing usage reading does not disqualify the session.
bool sesion_apta(const fps::Sesion& s) {
    if (es_cuello(s, "limite")) return false;
    return !(s.gpu_uso_pct && *s.gpu_uso_pct < 15);
}

// A session held back by the processor says little about the card, so it is refused here as well.
bool sesion_apta_grafica(const fps::Sesion& s) { return !es_cuello(s, "cpu") && sesion_apta(s); }

// Answers a copy of the first record that carries either key. Records are tried in order, so an
// earlier match by name wins over a later one by id.
std::optional<bd::JuegoComunidad> registro_comunidad(const std::vector<bd::JuegoComunidad>& registros,
                                                     std::string_view id, std::string_view nombre) {
    const std::string n = nucleo::identidad::normalizar_nombre(nombre);
    // A name that normalizes to nothing gives no key at all, rather than a bare "nombre:" that
    // could match by accident.
    const std::string clave_nombre = n.empty() ? std::string() : "nombre:" + n;
    for (const auto& j : registros)
        for (const auto& k : j.claves)
            if ((!id.empty() && k == id) || (!clave_nombre.empty() && k == clave_nombre)) return j;
    return std::nullopt;
}

std::optional<Estimacion> estimar_fps(const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones,
                                      const bd::JuegoComunidad* registro, const std::optional<Detalle>& comparacion) {
    const auto propias = cifras_propias(hw, sesiones);
    // The own sessions come first because their resolution, when known, is the target the
    // community and requirement figures are converted to; otherwise the screen's is.
    const std::string objetivo = propias && propias->resolucion ? *propias->resolucion : hw.pantalla;
    const auto px_obj = pixeles(objetivo);
    std::optional<Comunitarias> com;
    if (registro) com = cifras_comunidad(*registro, hw, objetivo);
    const auto G = puntuar_pieza(hw.gpu_modelo);
    const auto C = puntuar_cpu(hw.cpu_modelo);
    const auto req = cifras_requisitos(comparacion, G, C, px_obj);

    // Points into one of the local optionals above, which must therefore stay as they are until
    // the end. The community and the requirements can lead only with a graphics figure; a
    // processor figure alone is not enough.
    const Cifras* fuente = nullptr;
    std::string nombre_fuente;
    if (propias) {
        fuente = &*propias;
        nombre_fuente = "tuyas";
    } else if (com && com->c.gpu) {
        fuente = &com->c;
        nombre_fuente = "comunidad";
    } else if (req && req->gpu) {
        fuente = &*req;
        nombre_fuente = "requisitos";
    } else {
        return std::nullopt;
    }
    // The level comes from the source, else from the community, else "alto". Names outside the
    // table are passed over.
    std::string calidad = "alto";
    if (auto c = fuente->calidad ? calidad_conocida(*fuente->calidad) : std::nullopt)
        calidad = *c;
    else if (auto c2 = com && com->c.calidad ? calidad_conocida(*com->c.calidad) : std::nullopt)
        calidad = *c2;
    const float qf = factor_calidad(calidad);

    // Each figure is chosen on its own, so the card's may come from the community and the
    // processor's from the requirements. Own sessions correct them below.
    std::optional<float> gpu = com && com->c.gpu ? com->c.gpu : (req ? req->gpu : std::nullopt);
    std::optional<float> cpu = com && com->c.cpu ? com->c.cpu : (req ? req->cpu : std::nullopt);
    bool seguro = false;
    if (!propias) {
        seguro = com && com->c.gpu && com->c.cpu;
    } else if (!propias->cpu) {
        // Here the card was the limit, so the processor managed at least the measured rate: with
        // 100 fps measured at "medio", a community processor figure of 80 is raised to 100.
        gpu = propias->gpu;
        if (cpu) cpu = std::max(*cpu, qf * *gpu);
        seguro = propias->con_cuello;
    } else {
        // The reverse case: the processor was the limit, so the card is worth at least the
        // measured rate, brought to "alto".
        if (propias->gpu) gpu = propias->gpu;
        if (gpu) gpu = std::max(*gpu, *propias->cpu / qf);
        cpu = propias->cpu;
        seguro = propias->con_cuello;
    }
    // The limited sessions only raise figures that exist already; they never supply a missing one.
    if (auto b = tope_de_sesiones_limitadas(hw, sesiones, px_obj)) {
        if (gpu) gpu = std::max(*gpu, *b);
        if (cpu) cpu = std::max(*cpu, qf * *b);
    }

    Estimacion e;
    float F = 0;
    if (gpu) {
        const float g = qf * *gpu;
        // The slower part decides. On a tie the card is named, and without a processor figure it
        // is named only when `seguro` holds; otherwise `limita` stays empty.
        F = cpu ? std::min(*cpu, g) : g;
        e.fps_gpu = g;
        e.limita = cpu ? (*cpu < g ? "cpu" : "gpu") : (seguro ? "gpu" : "");
    } else if (cpu && *cpu > 0) {
        F = *cpu;
        e.limita = "cpu";
    }
    // Refuses zero and NaN alike.
    if (!(F > 0)) return std::nullopt;
    e.fps = F;
    // Without any measured ratio the 1% low is put at 65 % of the mean: 65 for 100 fps.
    const float r = fuente->ratio_bajo ? *fuente->ratio_bajo : (com && com->c.ratio_bajo ? *com->c.ratio_bajo : 0.65f);
    e.fps_1_bajo = F * r;
    e.fps_min = F * (1 - fuente->margen);
    e.fps_max = F * (1 + fuente->margen);
    e.fps_cpu = cpu;
    e.resolucion = fuente->resolucion ? *fuente->resolucion : (com && com->c.resolucion ? *com->c.resolucion : objetivo);
    e.calidad = calidad;
    e.fuente = nombre_fuente;
    if (propias) {
        e.escalado = propias->escalado;
        e.trazado_rayos = propias->rayos;
        e.gpu_uso_pct = propias->uso_gpu;
        e.partidas = propias->partidas;
    } else if (com && com->c.gpu) {
        e.escalado = com->c.escalado;
        e.trazado_rayos = com->c.rayos;
    }
    // The community's data goes along even when the estimate itself comes from own sessions.
    if (com) {
        e.equipos = com->c.instalaciones;
        e.misma_gpu = com->c.misma_gpu;
        e.factor_generacion_comunidad = com->factor_generacion;
        e.factor_rayos_comunidad = com->factor_rayos;
        e.comunidad_con_rayos = com->con_rayos;
        e.ram_usada_gb = com->ram;
        e.vram_usada_gb = com->vram;
        // With 16 GB installed the flag is set above 14.4 GB used; for video memory, with 8 GB,
        // above 7.6. An installed size of zero sets neither.
        e.ram_corta = hw.ram_gb != 0 && com->ram && *com->ram > 0.9f * hw.ram_gb;
        e.vram_corta = hw.gpu_vram_gb > 0 && com->vram && *com->vram > 0.95f * hw.gpu_vram_gb;
    }
    e.limita_seguro = seguro;
    e.sobrado = req && req->sobrado;
    e.cpu_puntera = C && *C >= 30000;
    e.pantalla_hz = hw.pantalla_hz;
    // Only the card's figure changes with the level. With 60 for the card at "alto" and 70 for the
    // processor, the rates are 70, 70, 60 and 48 from "bajo" to "ultra".
    for (const auto& n : kNiveles) {
        PorCalidad p;
        p.calidad = n.nombre;
        if (gpu) p.gpu = *gpu * n.factor;
        p.cpu = cpu;
        p.fps = gpu ? (cpu ? std::min(*p.gpu, *cpu) : *p.gpu) : cpu.value_or(0);
        e.por_calidad.push_back(std::move(p));
    }
    return e;
}

namespace {

// The game's community record; nothing at all (outer) when the loaded store is broken: a failed
// load answers no estimate rather than a guess without it.
std::optional<std::optional<bd::JuegoComunidad>> registro_de_tablas(const bd::Tablas* tablas, std::string_view id,
                                                                  std::string_view nombre) {
    // The type is spelled out because a plain nullopt would be the outer one and stop the
    // estimate; no tables just means no record.
    if (!tablas) return std::optional<bd::JuegoComunidad>{};
    if (tablas->comunidad.danada()) return std::nullopt;
    return tablas->comunidad.leer([&](const std::vector<bd::JuegoComunidad>* t) -> std::optional<bd::JuegoComunidad> {
        if (!t) return std::nullopt;
        return registro_comunidad(*t, id, nombre);
    });
}

}  // namespace

// Nothing when the hardware cannot be read, the community store is broken or no source gives a
// figure. Without a folder the options are worked out from a default Reescaladores.
std::optional<Estimacion> tarea_fps_estimados(requisitos::Equipo& equipo, Comparacion& comparacion, const bd::Tablas* tablas,
                                              const std::string& id, const std::string& nombre,
                                              const std::optional<std::string>& carpeta) {
    const auto comparado = comparacion.comparar_requisitos(id);
    auto hw = equipo.leer_hw();
    if (!hw) return std::nullopt;
    const auto sesiones = fps::sesiones_de_juego(id);
    auto registro = registro_de_tablas(tablas, id, nombre);
    if (!registro) return std::nullopt;
    // The pointer leads into `registro`, which lives until the function returns.
    auto e = estimar_fps(*hw, sesiones, *registro ? &**registro : nullptr, comparado);
    if (!e) return std::nullopt;
    rellenar_opciones(*e, *hw, sesiones, carpeta ? reescaladores_de(*carpeta) : Reescaladores{});
    return e;
}

// Same path as tarea_fps_estimados, but the requirements are handed in by the caller and no game
// folder is examined for upscalers.
std::optional<Estimacion> resumen_juego(requisitos::Equipo& equipo, const bd::Tablas* tablas, const std::string& clave,
                                        const std::string& nombre, const std::optional<requisitos::Req>& minimo,
                                        const std::optional<requisitos::Req>& recomendado) {
    auto hw = equipo.leer_hw();
    if (!hw) return std::nullopt;
    Entrada entrada;
    entrada.minimo = minimo;
    entrada.recomendado = recomendado;
    std::optional<Detalle> comparado;
    // With neither line `comparado` stays empty, which switches the requirements source off.
    if (minimo || recomendado) comparado = Detalle{veredicto_requisitos(perfil_de(*hw), entrada), minimo, recomendado};
    // A game without a key is no library game: it has no measured sessions.
    const auto sesiones = clave.empty() ? std::vector<fps::Sesion>{} : fps::sesiones_de_juego(clave);
    auto registro = registro_de_tablas(tablas, clave, nombre);
    if (!registro) return std::nullopt;
    auto e = estimar_fps(*hw, sesiones, *registro ? &**registro : nullptr, comparado);
    if (!e) return std::nullopt;
    rellenar_opciones(*e, *hw, sesiones, Reescaladores{});
    return e;
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

// Rounds halves up, 59.5 to 60. The upper limit is tested before the cast, since converting a
// double that does not fit, infinity included, is undefined.
Json entero(float v) {
    if (!(v > 0)) return 0;  // NaN and negatives saturate at 0
    const double r = std::round(static_cast<double>(v));
    if (r >= 4294967295.0) return std::uint32_t{4294967295u};
    return static_cast<std::uint32_t>(r);
}

// Null means that there is no figure, while 0 is a figure that is zero or less.
Json entero_opcional(const std::optional<float>& v) { return v ? entero(*v) : Json(nullptr); }

// A float written as its shortest decimal, not as the double it widens to.
Json real(float v) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(v)) return nullptr;
    char b[32];
    // 0.1f widened to double would print as 0.10000000149011612. Its shortest text is "0.1", and
    // reading that back gives the double that prints the same.
    auto [p, ec] = std::to_chars(b, b + sizeof b, v);
    return std::strtod(std::string(b, p).c_str(), nullptr);
}

Json real_opcional(const std::optional<float>& v) { return v ? real(*v) : Json(nullptr); }

using nucleo::json::campo_escrito;

// Frame rates go out as whole numbers, the other figures as their shortest decimals; a missing
// figure or option as null.
constexpr std::array kCamposPorCalidad{
    campo_escrito<&PorCalidad::calidad>("calidad"),
    campo_escrito<&PorCalidad::fps, &entero>("fps"),
    campo_escrito<&PorCalidad::gpu, &entero_opcional>("gpu"),
    campo_escrito<&PorCalidad::cpu, &entero_opcional>("cpu"),
};

constexpr std::array kCamposOpcionGeneracion{
    campo_escrito<&OpcionGeneracion::nombre>("nombre"),
    campo_escrito<&OpcionGeneracion::veces>("veces"),
    campo_escrito<&OpcionGeneracion::factor, &real>("factor"),
};

template <class R, std::size_t N>
Json lista_de_campos(const std::vector<R>& registros, const std::array<nucleo::json::Campo<R>, N>& campos) {
    // Made an array from the start so that an empty list is written as [] and not as null.
    Json a = Json::array();
    for (const auto& r : registros) {
        Json o;
        nucleo::json::escribir_campos(o, r, campos);
        a.push_back(std::move(o));
    }
    return a;
}

// The tables below take these writers' addresses, so they must be declared before them.
Json escribir_por_calidad(const std::vector<PorCalidad>& v) { return lista_de_campos(v, kCamposPorCalidad); }
Json escribir_generacion(const std::vector<OpcionGeneracion>& v) { return lista_de_campos(v, kCamposOpcionGeneracion); }

constexpr std::array kCamposOpciones{
    campo_escrito<&Opciones::escalado>("escalado"),
    campo_escrito<&Opciones::generacion, &escribir_generacion>("generacion"),
    campo_escrito<&Opciones::tiene_rayos>("tiene_rayos"),
    campo_escrito<&Opciones::rayos, &real_opcional>("rayos"),
};

Json escribir_opciones(const Opciones& o) {
    Json j;
    nucleo::json::escribir_campos(j, o, kCamposOpciones);
    return j;
}

// The fields kept for the options only are not written.
constexpr std::array kCamposEstimacion{
    campo_escrito<&Estimacion::fps, &entero>("fps"),
    campo_escrito<&Estimacion::fps_1_bajo, &entero>("fps_1_bajo"),
    campo_escrito<&Estimacion::fps_min, &entero>("fps_min"),
    campo_escrito<&Estimacion::fps_max, &entero>("fps_max"),
    campo_escrito<&Estimacion::resolucion>("resolucion"),
    campo_escrito<&Estimacion::calidad>("calidad"),
    campo_escrito<&Estimacion::fuente>("fuente"),
    campo_escrito<&Estimacion::equipos>("equipos"),
    campo_escrito<&Estimacion::partidas>("partidas"),
    campo_escrito<&Estimacion::misma_gpu>("misma_gpu"),
    campo_escrito<&Estimacion::por_calidad, &escribir_por_calidad>("por_calidad"),
    campo_escrito<&Estimacion::fps_gpu, &entero_opcional>("fps_gpu"),
    campo_escrito<&Estimacion::fps_cpu, &entero_opcional>("fps_cpu"),
    campo_escrito<&Estimacion::limita>("limita"),
    campo_escrito<&Estimacion::limita_seguro>("limita_seguro"),
    campo_escrito<&Estimacion::gpu_uso_pct, &real_opcional>("gpu_uso_pct"),
    campo_escrito<&Estimacion::sobrado>("sobrado"),
    campo_escrito<&Estimacion::pantalla_hz>("pantalla_hz"),
    campo_escrito<&Estimacion::cpu_puntera>("cpu_puntera"),
    campo_escrito<&Estimacion::ram_usada_gb, &real_opcional>("ram_usada_gb"),
    campo_escrito<&Estimacion::vram_usada_gb, &real_opcional>("vram_usada_gb"),
    campo_escrito<&Estimacion::ram_corta>("ram_corta"),
    campo_escrito<&Estimacion::vram_corta>("vram_corta"),
    campo_escrito<&Estimacion::escalado>("escalado"),
    campo_escrito<&Estimacion::trazado_rayos>("trazado_rayos"),
    campo_escrito<&Estimacion::opciones, &escribir_opciones>("opciones"),
};

}  // namespace

// Writes `opciones` as it stands. estimar_fps leaves it at its default; the two entry points above
// run rellenar_opciones on the estimate before returning it.
Json escribir_estimacion_fps(const Estimacion& e) {
    Json j;
    nucleo::json::escribir_campos(j, e, kCamposEstimacion);
    return j;
}

}  // namespace comunidad
