/*
 * Turns the most recent stretch of the replay store into a clip file and tells the user how it
 * went. The thread body hands its request to the save function, which copies the samples, removes
 * those that go back in time, trims the video to the sound, checks the disk space, reserves a name
 * and writes the container. The file is created only after the earlier checks pass, so a refusal
 * before that leaves no file behind. Sample times and durations are in units of 100 ns throughout.
 */
#include "replay/clip.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/carpeta.hpp"
#include "replay/estado.hpp"
#include "replay/fmp4.hpp"
#include "replay/registro.hpp"
#include "replay/repeticion.hpp"
#include "replay/vigia.hpp"

namespace replay {

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kSobra = 200'000'000;

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as a taken name. A path that can't be examined counts as free, which leaves the verdict to the
// exclusive creation.
bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

// Units are decimal and megabytes are cut, not rounded: 999,999,999 bytes give "999 MB" and
// 1,500,000,000 give "1,5 GB".
std::string texto_tamano(std::uint64_t bytes) {
    if (bytes < 1'000'000'000) return fmt::format("{} MB", bytes / 1'000'000);
    std::string t = fmt::format("{:.1f} GB", static_cast<double>(bytes) / 1e9);
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// Adds 2% and 1 MB to the samples' size: 100 MB of samples ask for 103 MB. A sum that would
// overflow stays at the maximum instead of wrapping to a small number that would pass the space
// check.
std::uint64_t espacio_necesario(std::uint64_t s) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t extra = s / 50 + 1'000'000;
    return s > max - extra ? max : s + extra;
}

// A clip that needs 103 MB is accepted from 303 MB free. The sum saturates here too.
bool cabe_clip(std::uint64_t necesita, std::uint64_t libre) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limite = necesita > max - kSobra ? max : necesita + kSobra;
    return libre >= limite;
}

nucleo::Resultado<fs::path> reservar_nombre(const fs::path& carpeta, const std::string& base, bool mkv) {
    const char* ext = mkv ? "mkv" : "mp4";
    const char* otra = mkv ? "mp4" : "mkv";
    for (std::uint32_t n = 1; n < 10'000; ++n) {
        const std::string raiz = n == 1 ? base : fmt::format("{} ({})", base, n);
        const fs::path ruta = carpeta / fmt::format("{}.{}", raiz, ext);
        if (existe(carpeta / fmt::format("{}.{}", raiz, otra))) continue;
        // Taking the name by creating the file is what keeps two clips of one second apart.
        if (plataforma::archivos::crear_nuevo(ruta)) return ruta;
        // Only a name already taken is worth another try; any other error would repeat for the
        // next number, so it is returned at once. errno must be read before another call can
        // change it.
        if (errno != EEXIST) return nucleo::fallo(fmt::format("{}: {}", ruta.string(), std::strerror(errno)));
    }
    return nucleo::fallo(fmt::format("{}: {}", (carpeta / base).string(), std::strerror(EEXIST)));
}

// 304,000,000 units are 30.4 s and give 30. An end at or before the start gives 0, and the upper
// limit is applied before the cast because converting an out-of-range double is undefined.
std::uint32_t segundos_redondeados(std::int64_t desde, std::int64_t hasta) {
    const double s = std::round(static_cast<double>(hasta - desde) / 10'000'000.0);
    return s <= 0 ? 0 : static_cast<std::uint32_t>(std::min<double>(s, std::numeric_limits<std::uint32_t>::max()));
}

// Remembers the last kept time of each sound track, so tracks don't affect one another. A repeated
// time is dropped as well: 10, 20, 15, 20, 30 on one track becomes 10, 20, 30.
void quitar_sonido_atrasado(std::vector<almacen::Muestra>& muestras) {
    std::map<std::uint8_t, std::int64_t> ultimo;
    std::erase_if(muestras, [&](const almacen::Muestra& m) {
        if (m.pista == 0) return false;
        auto [it, nuevo] = ultimo.try_emplace(m.pista, m.tiempo);
        if (nuevo) return false;
        if (m.tiempo <= it->second) return true;
        it->second = m.tiempo;
        return false;
    });
}

void quitar_video_atrasado(std::vector<almacen::Muestra>& muestras) {
    std::vector<almacen::Muestra> quedan;
    quedan.reserve(muestras.size());
    std::optional<std::int64_t> ultimo;
    for (auto& m : muestras) {
        if (m.pista == 0 && ultimo && m.tiempo <= *ultimo) {
            if (!m.clave) continue;
            // With frames at 0, 10, 20, 30 and then a key frame at 20, the old 20 and 30 go and
            // the key frame takes their place. The last time then falls back to 20, so the new
            // run's frame at 30 is kept.
            std::erase_if(quedan, [&](const almacen::Muestra& k) { return k.pista == 0 && k.tiempo >= m.tiempo; });
        }
        if (m.pista == 0) ultimo = m.tiempo;
        quedan.push_back(std::move(m));
    }
    muestras = std::move(quedan);
}

nucleo::Resultado<ClipGuardado> guardar_clip_de(const PedidoClip& p) {
    const std::string base = nombre_con_fecha(p.nombre, nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S"));
    // Widened to 64 bits before multiplying: in 32 bits the product would overflow from 430
    // seconds on.
    auto copia = almacen::copiar_para_clip(*p.almacen, std::int64_t{p.segundos} * 10'000'000);
    if (!copia) return copia.error();
    std::vector<std::optional<std::vector<std::uint8_t>>> tipos;
    if (p.tipos_audio) {
        auto g = p.tipos_audio->bloquear();
        if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
        tipos = *g;
    }
    auto& muestras = copia->muestras;
    if (!copia->descripcion || muestras.empty()) return nucleo::fallo(idioma::traducir("Todavía no hay nada grabado"));

    // Both cleanings come before anything is measured, so dropped samples count neither towards
    // the clip's end nor its size.
    quitar_sonido_atrasado(muestras);
    quitar_video_atrasado(muestras);
    // A clip ends where its sound ends.
    std::optional<std::int64_t> fin_audio;
    for (const auto& m : muestras)
        if (m.pista != 0) fin_audio = std::max(fin_audio.value_or(m.tiempo + m.duracion), m.tiempo + m.duracion);
    // A frame that starts before the sound's end stays whole, even if it lasts past it. Without
    // sound the video is left as it is.
    if (fin_audio) std::erase_if(muestras, [&](const auto& m) { return m.pista == 0 && m.tiempo >= *fin_audio; });
    std::int64_t F = 0, E = 0;
    bool hay_video = false;
    for (const auto& m : muestras) {
        if (m.pista != 0) continue;
        if (!hay_video) F = m.tiempo;
        E = hay_video ? std::max(E, m.tiempo + m.duracion) : m.tiempo + m.duracion;
        hay_video = true;
    }

    std::error_code ec;
    fs::create_directories(p.carpeta, ec);
    if (ec) return nucleo::fallo(fmt::format("{}: {}", p.carpeta.string(), ec.message()));

    std::uint64_t s = 0;
    for (const auto& m : muestras) s += m.largo;
    const std::uint64_t necesita = espacio_necesario(s);
    const std::uint64_t libre = espacio_libre(p.carpeta / "x");
    if (!cabe_clip(necesita, libre)) {
        const std::string linea = "clip sin sitio: necesita " + texto_tamano(necesita) + " y quedan " + texto_tamano(libre);
        registrar(linea);
        nucleo::diag("replayvyr", "{}", linea);
        return nucleo::fallo(idioma::traducir("No hay sitio en el disco: el clip necesita unos {necesita} y quedan {libre} libres",
                                              {{"necesita", texto_tamano(necesita)}, {"libre", texto_tamano(libre)}}));
    }

    std::vector<std::string> nombres;
    const std::size_t n = std::min(p.pistas.size(), tipos.size());
    // Stops at the first track without a known format, even if later ones have theirs: known,
    // unknown, known yields one name.
    for (std::size_t i = 0; i < n && tipos[i]; ++i) nombres.push_back(p.pistas[i]);

    auto ruta = reservar_nombre(p.carpeta, base, p.mkv);
    if (!ruta) return ruta.error();
    if (auto r = fmp4::guardar_clip(*ruta, *copia->descripcion, nombres, muestras, p.mkv); !r) {
        // The reserved name already exists on disk, so a failed write has to remove it. An error
        // in the removal is ignored and the write's own error is returned.
        fs::remove(*ruta, ec);
        return r.error();
    }
    return ClipGuardado{*ruta, segundos_redondeados(F, E)};
}

void hilo_clip(Grabador& g, PedidoClip p) {
    auto notificar = [](const std::string& texto) { (void)plataforma::notificaciones()->mostrar("Replayvyr", texto); };
    auto r = guardar_clip_de(p);
    if (r) {
        const std::string seg = std::to_string(r->segundos);
        // Known before it is announced: whoever acts on the notice finds this clip, not the last.
        escribir_en_estado(g, [&](EstadoGrabador& e) { e.ultimo_clip = r->ruta.string(); });
        notificar(idioma::traducir("Clip guardado: {juego} ({segundos} s)", {{"juego", p.juego}, {"segundos", seg}}));
        poner_aviso(g, idioma::traducir("Clip guardado ({segundos} s)", {{"segundos", seg}}));
    } else {
        const std::string linea = "no se pudo guardar: " + r.mensaje();
        std::fprintf(stderr, "[replayvyr] %s\n", linea.c_str());
        registrar(linea);
        notificar(idioma::traducir("No se pudo guardar el clip: {error}", {{"error", idioma::motivo(r.error())}}));
    }
    // Runs whether or not the save succeeded, since the replay is taken from the store and not
    // from the clip's file.
    if (p.repetir && p.almacen) {
        if (auto error = repeticion::empezar(g, *p.almacen)) notificar(*error);
        else poner_aviso(g, idioma::traducir("Repetición en el directo"));
    }
    avisar_interfaz();
}

}  // namespace replay
