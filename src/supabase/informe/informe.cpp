/*
 * Turns the counters of a finished frame capture into stored game sessions. crear_informe tries to
 * match each process that has enough frames with a library game, keeps one process for each game,
 * and has construir_sesion combine its counters with the hardware profile, the highest readings
 * and the game's graphics settings. The list of sessions is changed before the front end hears of
 * it; the notices and the contribution thread come last. The folder searches serve two ends:
 * recognising a process whose path matched no game, and looking for frame-generation files when
 * neither the counters nor the settings settle the question.
 */
#include "supabase/informe/informe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

#include "fps/medicion.hpp"
#include "hw/estado.hpp"
#include "hw/whea.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/notificaciones.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/informe/semana.hpp"

namespace informe {

namespace {

// Looked for inside names that are already in lower case, so a new entry must be lower case too.
// They match anywhere in the name: `xefg` also finds `libxefg.dll`.
constexpr std::string_view kPalabrasGeneracion[] = {"dlssg", "dlss_g", "frameinterpolation", "framegeneration",
                                                    "xess_fg", "xefg"};
// Compared with the whole folder name in lower case, at any depth: `content` is passed over,
// `content2` is searched.
constexpr std::string_view kCarpetasSaltadas[] = {"paks",    "saved",        "movies",        "content",
                                                  "shaders", "__installer", "localization", "_commonredist"};
constexpr int kProfundidadEjecutable = 4;
constexpr int kProfundidadGeneracion = 10;

bool con_palabra_generacion(const std::string& minusculas) {
    return std::any_of(std::begin(kPalabrasGeneracion), std::end(kPalabrasGeneracion),
                       [&](std::string_view p) { return minusculas.find(p) != std::string::npos; });
}

// The length is tested first because the subtraction would wrap for a shorter `s`, and compare
// throws when its position lies past the end.
bool termina_en(const std::string& s, std::string_view fin) {
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

// A figure that is not finite (a session without any normal frame) counts as 0, so neither the
// record nor the bottleneck rules ever see 0 / 0.
double finito(double v) { return std::isfinite(v) ? v : 0.0; }

float un_decimal(double v) { return static_cast<float>(fps::redondear_decimal(finito(v))); }

// Written as !(x > 0) so that NaN is refused along with zero and negatives. A reading of 71.6 is
// kept as 72.
std::optional<float> grados(const std::optional<double>& t) {
    if (!t || !(*t > 0)) return std::nullopt;
    return static_cast<float>(std::round(*t));
}

// Zero, negative and NaN readings count as no reading. The cap is the largest 32-bit value, since
// converting a larger double to uint32_t is undefined.
std::optional<std::uint32_t> porcentaje(const std::optional<double>& p) {
    if (!p || !(*p > 0)) return std::nullopt;
    return static_cast<std::uint32_t>(std::min(std::round(*p), 4294967295.0));
}

// An `.ini` beside the settings file that names frame generation.
bool ini_de_generacion(const fs::path& carpeta) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        // The entry has its own error code: sharing `ec` would let one unreadable file end the
        // whole walk.
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        const std::string nombre = nucleo::texto::minusculas_ascii(it->path().filename().string());
        if (termina_en(nombre, ".ini") && con_palabra_generacion(nombre)) return true;
    }
    return false;
}

// The rate counted with the frames comes first, if it is above 1; then the profile's main monitor;
// 0 when neither is known.
std::uint32_t hz_de_la_sesion(const fps::Estadisticas& e, const std::optional<hw::Hw>& perfil) {
    if (e.pantalla && e.pantalla->hz > 1) return e.pantalla->hz;
    if (perfil)
        for (const auto& m : perfil->monitores)
            if (m.principal) return m.hz;
    return 0;
}

// A lone session of 3600 s in a capture of 3700 s is announced as 3700 s; two sessions of 1200 s
// and 600 s are announced as 1260 s and 660 s. A negative duration becomes 0 before the unsigned
// cast, which would otherwise turn it into a huge length.
void anunciar_sesiones(const std::vector<fps::Sesion>& nuevas, std::int64_t duracion) {
    for (const auto& s : nuevas) {
        // One session lasted as long as the capture; several share it, each with its own minute
        // of start-up that the counters never saw.
        const std::uint64_t d = nuevas.size() == 1
                                    ? std::max<std::uint64_t>(s.segundos, static_cast<std::uint64_t>(std::max<std::int64_t>(duracion, 0)))
                                    : s.segundos + 60;
        const std::string texto = texto_sesion(s, d);
        nucleo::emitir("informe_partida", Json{{"id", s.id}, {"nombre", s.nombre}, {"segundos", d}, {"texto", texto}});
        // A desktop without a notification service loses the notice, not the report.
        (void)plataforma::notificaciones()->mostrar(idioma::traducir("Informe de la partida: {juego}", {{"juego", s.nombre}}),
                                                   texto);
    }
}

// The thread's body copies the shared pointer instead of referring to `app`, because it may still
// be running after the caller's Vecinos is gone. A thread that cannot start costs a log line, and
// the report already made stays.
void contribuir(const Vecinos& app) {
    auto cuerpo = [c = app.contribucion](std::stop_token) {
        const auto r = c->enviar_contribuciones();
        if (!r) return;
        // The pass's usual answers are no news; anything else is its only trace of a failure.
        for (const char* callado : {"espera", "limite", "en curso", "nada nuevo", "desactivado"})
            if (*r == callado) return;
        nucleo::diag("contribuir", "{}", *r);
    };
    if (!app.hilos->arrancar("", cuerpo)) nucleo::diag("informe", "no se pudo empezar la contribución");
}

}  // namespace

// Depth first, ending at the first match. A folder that cannot be opened counts as one without the
// file, so the search goes on with its siblings.
bool buscar_ejecutable(const fs::path& carpeta, const std::string& exe, int profundidad) {
    const std::string buscado = nucleo::texto::minusculas_ascii(exe);
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code ec2;
        // The status of the link itself, not of its target: a linked folder is not entered, which
        // also rules out endless loops. A link still matches by its own name.
        const auto estado = it->symlink_status(ec2);
        if (ec2) continue;
        if (fs::is_directory(estado)) {
            if (profundidad < kProfundidadEjecutable && buscar_ejecutable(it->path(), exe, profundidad + 1)) return true;
        } else if (nucleo::texto::minusculas_ascii(it->path().filename().string()) == buscado) {
            return true;
        }
    }
    return false;
}

// `entradas` is one budget for the whole tree, passed by reference through the recursion; the
// first caller must start it at 0.
bool buscar_generacion(const fs::path& carpeta, int profundidad, std::uint64_t& entradas) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        if (++entradas > kEntradasGeneracion) return false;
        std::error_code ec2;
        // A linked folder counts as a file: the search never follows links out of the game.
        const auto estado = it->symlink_status(ec2);
        if (ec2) continue;
        const std::string nombre = nucleo::texto::minusculas_ascii(it->path().filename().string());
        if (!fs::is_directory(estado)) {
            if (termina_en(nombre, ".dll") && con_palabra_generacion(nombre)) return true;
            continue;
        }
        // The game folder is depth 0, so folders ten levels below it are still read but theirs are
        // not.
        if (profundidad >= kProfundidadGeneracion) continue;
        if (std::find(std::begin(kCarpetasSaltadas), std::end(kCarpetasSaltadas), nombre) != std::end(kCarpetasSaltadas))
            continue;
        if (buscar_generacion(it->path(), profundidad + 1, entradas)) return true;
        // A false from the call above means either nothing found or the budget spent. The counter
        // tells them apart, and here every level stops at once.
        if (entradas > kEntradasGeneracion) return false;
    }
    return false;
}

std::optional<biblioteca::Juego> juego_del_proceso(const fps::Estadisticas& e, const std::vector<biblioteca::Juego>& juegos,
                                                   const std::vector<std::string>& medidos) {
    if (!e.ruta.empty()) {
        if (auto ruta = fps::carpeta_normalizada(e.ruta)) {
            // Points into `juegos`; the game is copied only when it is returned.
            const biblioteca::Juego* mejor = nullptr;
            std::size_t largo = 0;
            for (const auto& j : juegos) {
                if (!j.carpeta) continue;
                auto c = fps::carpeta_normalizada(*j.carpeta);
                if (!c || c->size() > ruta->size() || ruta->compare(0, c->size(), *c) != 0) continue;
                if (c->size() >= largo) {
                    mejor = &j;
                    largo = c->size();
                }
            }
            if (mejor) return *mejor;
        }
    }
    // A Windows file name cannot contain '<', so such a process name is no executable to look for
    // on disk.
    if (e.nombre.empty() || e.nombre.front() == '<') return std::nullopt;
    for (const auto& j : juegos) {
        // This fallback reads folder trees from the disk, so it is limited to the games listed in
        // `medidos`.
        if (!j.carpeta || std::find(medidos.begin(), medidos.end(), j.id) == medidos.end()) continue;
        if (buscar_ejecutable(fs::path(*j.carpeta), e.nombre)) return j;
    }
    return std::nullopt;
}

// Writes nothing itself, but may read the disk: when frame generation is still undecided it
// searches the settings folder and then the game folder.
fps::Sesion construir_sesion(const biblioteca::Juego& juego, const fps::Estadisticas& e, const Contexto& c) {
    fps::Sesion s;
    s.id = juego.id;
    s.nombre = juego.nombre;
    s.fecha = c.fecha;
    // Whole seconds, cut and not rounded: 59 900 ms is stored as 59. The average further down
    // divides by the exact time.
    s.segundos = e.ms > 0 ? static_cast<std::uint64_t>(e.ms / 1000.0) : 0;
    s.frames = e.frames;
    // Both counters are unsigned, so more long frames than frames must give 0 instead of wrapping.
    const double normales = static_cast<double>(e.frames > e.largos ? e.frames - e.largos : 0);
    // Every frame long: no normal frame time, so no average beyond 0.
    const double media = e.ms > 0 ? finito(normales / (e.ms / 1000.0)) : 0.0;
    const auto* hist = e.histograma.get();
    // Frame times become rates by dividing 1000 ms by them: a median of 10 ms is 100 FPS, and a
    // 99th percentile of 25 ms is a 1 % low of 40 FPS. A percentile of 0 gives infinity, which
    // finito turns into 0 before it is used.
    const double mediana = 1000.0 / fps::ms_percentil(hist, e.frames, 0.5);
    const double bajo = 1000.0 / fps::ms_percentil(hist, e.frames, 0.99);
    s.fps_media = un_decimal(media);
    s.fps_mediana = un_decimal(mediana);
    s.fps_1_bajo = un_decimal(bajo);
    s.tirones = e.tirones;
    // A share of 0.9734 becomes 973 tenths and is stored as 97.3. Without GPU frames the field
    // stays empty, and the bottleneck is not judged.
    if (e.gpu_frames > 0)
        s.gpu_uso_pct = static_cast<float>(std::round(finito(e.gpu_ocupada / e.gpu_frames) * 1000.0) / 10.0);
    // Anything but an object becomes null here, so the tests below need only ask is_object before
    // reading a key.
    const Json graficos = c.graficos && c.graficos->is_object() ? *c.graficos : Json(nullptr);
    if (s.gpu_uso_pct) {
        fps::DatosCuello d;
        // The rules get the exact average and median, not the figures rounded for the record.
        d.media = media;
        d.mediana = finito(mediana);
        d.gpu_uso = *s.gpu_uso_pct;
        d.hz = hz_de_la_sesion(e, c.perfil);
        d.graficos = graficos;
        s.cuello = fps::cuello(d);
    }
    const auto& m = c.maximos;
    s.ram_max_pct = porcentaje(m.memoria_max);
    s.virtual_max_pct = porcentaje(m.paginacion_max);
    if (m.video_gb_max && *m.video_gb_max > 0) s.vram_max_gb = static_cast<float>(*m.video_gb_max);
    s.cpu_temp_max = grados(m.cpu_temp_max);
    s.gpu_temp_max = grados(m.gpu_temp_max);
    // A memory temperature that never moved is a sensor's fixed value, not a reading.
    if (m.memoria_temp_max && m.memoria_temp_min && *m.memoria_temp_min > 0 &&
        *m.memoria_temp_max - *m.memoria_temp_min >= 1.0)
        s.ram_temp_max = static_cast<float>(std::round(*m.memoria_temp_max));

    // The evidence is tried from strongest to weakest: frames counted as generated, then what the
    // settings say, then files on disk. The threshold is an integer tenth: of 6000 frames, 600
    // generated ones are not enough and 601 are.
    if (e.generados > e.frames / 10) {
        s.generacion_detectada = true;
    } else if (graficos.is_object() && graficos.contains("generacion_frames") && !graficos["generacion_frames"].is_null()) {
        s.generacion_detectada = true;
    } else if (graficos.is_object() && graficos.value("generacion_leida", false)) {
        // The settings say plainly that it is off.
    } else {
        // Reached when neither counters nor settings gave an answer, because this step may walk a
        // large folder tree.
        bool hallada = false;
        if (graficos.is_object() && graficos.contains("origen") && graficos["origen"].is_string()) {
            const fs::path origen(graficos["origen"].get<std::string>());
            if (origen.has_parent_path()) hallada = ini_de_generacion(origen.parent_path());
        }
        if (!hallada && juego.carpeta && !juego.carpeta->empty()) {
            // Each session starts with the full budget, so one large game cannot use up the search
            // of the next.
            std::uint64_t entradas = 0;
            hallada = buscar_generacion(fs::path(*juego.carpeta), 0, entradas);
        }
        // A file shows that the game carries frame generation, not that it was on, so a find is
        // stored as unknown and not as detected.
        s.generacion_desconocida = hallada;
    }
    s.en_directo = e.en_directo > e.frames / 10;
    s.graficos = graficos;
    if (e.pantalla && !e.pantalla->resolucion.empty()) {
        // The rate is printed as counted, without the fallback of hz_de_la_sesion. A resolution of
        // 1920x1080 at 144 Hz gives "1920x1080@144", followed by the model when the profile has a
        // named monitor with the same code.
        std::string texto = fmt::format("{}@{}", e.pantalla->resolucion, e.pantalla->hz);
        if (c.perfil)
            for (const auto& mon : c.perfil->monitores)
                if (mon.codigo == e.pantalla->monitor && !mon.modelo.empty()) {
                    texto += " " + mon.modelo;
                    break;
                }
        s.monitor = std::move(texto);
    }
    if (c.perfil) {
        s.gpu = c.perfil->gpu_modelo;
        s.cpu = c.perfil->cpu_modelo;
        s.sistema = c.perfil->sistema;
    }
    s.whea = c.whea;
    return s;
}

// The length is a parameter because the one announced can be longer than s.segundos, as
// anunciar_sesiones works it out.
std::string texto_sesion(const fps::Sesion& s, std::uint64_t segundos) {
    std::string texto = texto_duracion(segundos);
    texto += " · " + idioma::traducir("{n} FPS medios", {{"n", fmt::format("{}", std::lround(s.fps_media))}});
    texto += " · " + idioma::traducir("1 % bajo {n}", {{"n", fmt::format("{}", std::lround(s.fps_1_bajo))}});
    if (auto t = texto_temperaturas(s.gpu_temp_max, s.cpu_temp_max))
        texto += " · " + idioma::traducir("Temperatura máxima: {t}", {{"t", *t}});
    return texto;
}

void crear_informe(const Vecinos& app, std::map<std::uint32_t, fps::Estadisticas> procesos,
                   std::vector<std::string> medidos, fps::Muestras maximos, std::int64_t desde, std::int64_t duracion,
                   bool anunciar, bool midiendo) {
    // A poisoned library gives no games, and so no report.
    std::vector<biblioteca::Juego> juegos = app.biblioteca->copia().value_or(std::vector<biblioteca::Juego>{});

    // The game's id and the process that stands for it, in the order the games were met.
    std::vector<std::pair<std::string, std::uint32_t>> grupos;
    // The map runs by ascending process id, which therefore decides the order of the stored
    // sessions.
    for (const auto& [pid, e] : procesos) {
        if (e.frames < kFramesMinimos) continue;
        auto juego = juego_del_proceso(e, juegos, medidos);
        if (!juego) continue;
        // A game with several processes is represented by the one with the most frames; on a tie
        // the lower process id stays. Their counters are not added up.
        auto it = std::find_if(grupos.begin(), grupos.end(), [&](const auto& g) { return g.first == juego->id; });
        if (it == grupos.end()) grupos.emplace_back(juego->id, pid);
        else if (e.frames > procesos.at(it->second).frames) it->second = pid;
    }
    // The front end must still learn that the capture ended, so the event goes out, but without
    // the "guardado" key that goes with new sessions.
    if (grupos.empty()) {
        nucleo::emitir("fps", Json{{"midiendo", midiendo}});
        return;
    }

    // Shared by all the sessions of this capture; the loop replaces just the date and the graphics
    // settings for each game.
    Contexto c;
    c.whea = whea::resumen_desde(desde);
    c.perfil = hw::leer_hw(*app.hw);
    c.maximos = maximos;
    std::vector<fps::Sesion> nuevas;
    for (const auto& grupo : grupos) {
        const std::string& id = grupo.first;
        const std::uint32_t pid = grupo.second;
        auto juego = std::find_if(juegos.begin(), juegos.end(), [&](const biblioteca::Juego& j) { return j.id == id; });
        if (juego == juegos.end()) continue;
        // The date is the moment the report is made, not the start of the capture; a clock before
        // 1970 gives 0.
        c.fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(nucleo::reloj::segundos_utc(), 0));
        c.graficos = app.graficos->ajustes(*juego);
        nuevas.push_back(construir_sesion(*juego, procesos.at(pid), c));
    }

    // New sessions go to the end and any excess leaves from the front, so the list keeps its order
    // and loses its oldest entries first.
    fps::cambiar_sesiones([&](std::vector<fps::Sesion>& lista) {
        lista.insert(lista.end(), nuevas.begin(), nuevas.end());
        if (lista.size() > fps::kMaxSesiones)
            lista.erase(lista.begin(), lista.begin() + static_cast<std::ptrdiff_t>(lista.size() - fps::kMaxSesiones));
    });
    nucleo::emitir("fps", Json{{"midiendo", midiendo}, {"guardado", true}});

    // The switches file is read last, when there is something to announce.
    if (anunciar && !nuevas.empty() && leer_datos().partida) anunciar_sesiones(nuevas, duracion);
    // Runs whether or not the player is notified; a capture with no recognised game has returned
    // before this point.
    contribuir(app);
}

}  // namespace informe
