/*
 * Replays the last stretch of recorded video as pictures shared through the `Grabador`. `empezar`
 * copies the stored samples, works out the cut and starts a thread, which decodes each sample,
 * waits for each picture's turn, converts it to BGRA and publishes it for `imagen_actual` to read.
 * `repeticion_activa` admits one replay at a time and falls when the thread ends. The thread also
 * stops early when `parar_repeticion` is set or the live output is no longer active.
 */
#include "replay/repeticion.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/tareas.hpp"
#include "replay/almacen.hpp"
#include "replay/captura.hpp"
#include "replay/decodificador.hpp"
#include "replay/registro.hpp"

namespace replay::repeticion {

namespace {

using namespace std::chrono_literals;

void anotar(const std::string& linea) {
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

struct Pedido {
    std::vector<almacen::Muestra> muestras;
    codificador::Descripcion descripcion;
    // In units of 100 ns, like the sample times. Earlier pictures are decoded, since later ones
    // may depend on them, but not shown.
    std::int64_t corte = 0;
};

std::string texto_formato(codificador::Codec c) {
    switch (c) {
        case codificador::Codec::Av1: return "av1";
        case codificador::Codec::Hevc: return "hevc";
        case codificador::Codec::H264: break;
    }
    return "h264";
}

int limitar(int v) { return std::clamp(v, 0, 255); }

// Every picture the decoder has ready, paced and published.
nucleo::Resultado<void> vaciar_decodificador(Grabador& g, editor::Decodificador& d, Ritmo& r,
                                             const std::function<bool()>& seguir, std::vector<std::uint8_t>& libre) {
    while (seguir()) {
        auto s = editor::recibir_imagen(d);
        if (!s) return s.error();
        // The normal way out: the decoder has nothing more to give until the next sample goes in.
        if (s->tipo == editor::Salida::NecesitaEntrada) return nucleo::hecho();
        if (s->tipo == editor::Salida::CambioDeFormato) {
            // After a format change the output type has to be chosen again before more pictures
            // can be received.
            if (auto e = editor::elegir_salida_nv12(d); !e) return e;
            continue;
        }
        const auto turno = esperar_turno(r, s->imagen->tiempo, seguir);
        if (turno == Turno::Parada) return nucleo::hecho();
        // Early and late pictures are dropped here, before the cost of converting them.
        if (turno != Turno::Mostrar) continue;
        std::uint32_t ancho = 0, alto = 0;
        // One pixel buffer goes round: it is taken from `libre` here and comes back when the
        // conversion fails, or through `publicar` once the replaced picture has no other holder.
        std::vector<std::uint8_t> pixeles = std::move(libre);
        libre.clear();
        if (!a_bgra(*s->imagen, pixeles, ancho, alto)) {
            libre = std::move(pixeles);
            continue;
        }
        publicar(g, std::move(pixeles), ancho, alto, libre);
    }
    return nucleo::hecho();
}

void hilo_repeticion(std::stop_token parada, Grabador& g, Pedido p, std::promise<bool> listo) {
    // Declared before the decoder and so destroyed after it, on every way out. The picture is
    // cleared before the flag falls: in the other order a new replay could start in between and
    // have its first picture wiped by this thread.
    struct AlFinal {
        Grabador& g;
        ~AlFinal() {
            if (auto s = g.imagen_repeticion.bloquear(); !s.envenenado()) s->reset();
            g.repeticion_activa.store(false);
        }
    } al_final{g};
    auto d = editor::crear_decodificador(p.descripcion);
    if (!d) {
        anotar(std::string("repetición: sin descodificador de ") + video::nombre_codec(p.descripcion.codec) + " (" +
               d.mensaje() + ")");
        listo.set_value(false);
        return;
    }
    // Answers `empezar`, which is waiting, as soon as the decoder exists and before any sample is
    // decoded.
    listo.set_value(true);
    const std::function<bool()> seguir = [&] {
        return !parada.stop_requested() && !g.parar_repeticion.load(std::memory_order_acquire) &&
               g.directo_activo.load(std::memory_order_acquire);
    };
    Ritmo r;
    r.corte = p.corte;
    std::vector<std::uint8_t> libre;
    nucleo::Resultado<void> fin = nucleo::hecho();
    for (const auto& m : p.muestras) {
        if (!seguir()) break;
        auto bytes = almacen::leer_trozo(m);
        // A sample that cannot be read is skipped, while a decoding error ends the replay.
        if (!bytes) continue;
        // A sample without a duration keeps the previous one, which `esperar_turno` uses as its
        // measure of lateness.
        if (m.duracion > 0) r.duracion = m.duracion;
        if (fin = editor::decodificar(**d, *bytes, m.tiempo); !fin) break;
        if (fin = vaciar_decodificador(g, **d, r, seguir, libre); !fin) break;
    }
    // Decoders may hold back the last pictures to put them in order; the end signal releases them.
    // After an error or a stop they are not wanted.
    if (fin && seguir()) {
        fin = editor::fin_de_decodificacion(**d);
        if (fin) fin = vaciar_decodificador(g, **d, r, seguir, libre);
    }
    if (!fin) anotar("repetición: " + fin.mensaje());
}

}  // namespace

std::int64_t corte(std::int64_t ultimo, std::int64_t pantalla_desde) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The sum saturates instead of overflowing: with a `pantalla_desde` near the top of the range
    // the cut becomes the maximum.
    const std::int64_t tras_pantalla = pantalla_desde > kMax - kMargenPantalla ? kMax : pantalla_desde + kMargenPantalla;
    return std::max(ultimo - kLapso, tras_pantalla);
}

Turno esperar_turno(Ritmo& r, std::int64_t tiempo, const std::function<bool()>& seguir) {
    if (tiempo < r.corte) return Turno::Antes;
    const auto ahora = nucleo::reloj::monotono();
    // The first picture past the cut is shown at once and starts the clock; the later ones are
    // timed by their distance from it.
    if (!r.primera) {
        r.primera = tiempo;
        r.desde = ahora;
        return Turno::Mostrar;
    }
    // Microseconds until the picture is due.
    const auto falta = [&] {
        const auto pasado = std::chrono::duration_cast<std::chrono::microseconds>(nucleo::reloj::monotono() - r.desde);
        // Sample times are in 100 ns units, so dividing by 10 gives microseconds. A picture
        // 333,333 units after the first, with 20 ms gone by, is due in 33,333 - 20,000 = 13,333
        // µs.
        return (tiempo - *r.primera) / 10 - pasado.count();
    };
    std::int64_t espera = falta();
    // Being behind by up to two picture durations is tolerated; beyond that the picture is dropped
    // so the replay catches up. With a duration of 166,667 units the limit is 33,333 µs.
    if (espera < -(2 * r.duracion) / 10) return Turno::Tarde;
    while (espera > 0) {
        if (!seguir()) return Turno::Parada;
        // Sleeps last at most 20 ms so that a stop is noticed soon. Rounding up (13,333 µs becomes
        // 14 ms) keeps a wait under 1 ms from turning into a sleep of zero and a busy loop.
        const std::int64_t ms = (std::min<std::int64_t>(espera, 20'000) + 999) / 1000;
        nucleo::reloj::dormir(std::chrono::milliseconds(ms));
        espera = falta();
    }
    return seguir() ? Turno::Mostrar : Turno::Parada;
}

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are written as little-endian words");

// One picture's rows, every F-th pixel of every F-th row. The chroma terms of a chroma row are
// worked out once per pixel column, so the per-pixel step is plain arithmetic the compiler can
// vectorise.
template <std::size_t F>
void filas_bgra(const editor::ImagenNv12& im, std::uint8_t* salida, std::size_t sw, std::size_t sh) {
    const std::size_t w = im.ancho;
    std::vector<int> azul(sw), verde(sw), rojo(sw);
    std::size_t fila_croma = std::size_t(-1);
    for (std::size_t y = 0; y < sh; ++y) {
        // At full size two picture rows share a chroma row, so the terms are kept for the second;
        // at half size each output row has its own. The impossible starting value forces the first
        // calculation.
        if (const std::size_t fc = y * F / 2; fc != fila_croma) {
            fila_croma = fc;
            const std::uint8_t* croma = im.uv.data() + fc * w;
            // The pair a column reads; an odd width's last column takes the last whole pair,
            // never a byte past its row.
            const std::size_t ultimo = (w - 2) & ~std::size_t{1};
            const auto terminos = [&](std::size_t x, std::size_t c) {
                const int u = croma[c] - 128, v = croma[c + 1] - 128;
                // Limited-range BT.709 in fixed point, scaled by 256. The -4640 is the black
                // level, -16 × 298, plus 128 to round the later shift. With neutral chroma, luma
                // 16 gives 128 >> 8 = 0 and luma 235 gives 65,390 >> 8 = 255.
                azul[x] = 541 * u - 4640;
                verde[x] = -55 * u - 136 * v - 4640;
                rojo[x] = 459 * v - 4640;
            };
            std::size_t x = 0;
            if constexpr (F == 1) {
                // Two columns share a pair: worked out once, copied to the second.
                for (; x + 1 < sw; x += 2) {
                    terminos(x, x);
                    azul[x + 1] = azul[x], verde[x + 1] = verde[x], rojo[x + 1] = rojo[x];
                }
            }
            for (; x < sw; ++x) terminos(x, std::min((x * F) & ~std::size_t{1}, ultimo));
        }
        const std::uint8_t* fila = im.y.data() + y * F * w;
        std::uint8_t* o = salida + y * sw * 4;
        // Whole pixels as little-endian words (B, G, R, A from the lowest byte), in blocks of a
        // fixed count so the block loop vectorises even under the cheapest cost model.
        const auto pixel = [&](std::size_t x) {
            const int yy = 298 * fila[x * F];
            // Each channel is clamped before it is shifted into place; a negative value or one
            // above 255 would spill into the other channels.
            return static_cast<std::uint32_t>(limitar((yy + azul[x]) >> 8)) |
                   static_cast<std::uint32_t>(limitar((yy + verde[x]) >> 8)) << 8 |
                   static_cast<std::uint32_t>(limitar((yy + rojo[x]) >> 8)) << 16 | 0xFF000000u;
        };
        constexpr std::size_t kBloque = 16;
        std::uint32_t bloque[kBloque];
        std::size_t x = 0;
        for (; x + kBloque <= sw; x += kBloque) {
            for (std::size_t k = 0; k < kBloque; ++k) bloque[k] = pixel(x + k);
            std::memcpy(o + 4 * x, bloque, sizeof bloque);
        }
        for (; x < sw; ++x) {
            const std::uint32_t p = pixel(x);
            std::memcpy(o + 4 * x, &p, 4);
        }
    }
}

}  // namespace

bool a_bgra(const editor::ImagenNv12& im, std::vector<std::uint8_t>& pixeles, std::uint32_t& ancho,
            std::uint32_t& alto) {
    const std::size_t w = im.ancho, h = im.alto;
    // A row needs at least one whole chroma pair; with a width below 2 the `w - 2` in `filas_bgra`
    // would wrap round.
    if (w < 2 || h == 0) return false;
    // The decoder's planes are packed: a row is `ancho` bytes in both.
    if (im.y.size() < w * h || im.uv.size() < w * (h - h / 2)) return false;
    // Pictures taller than 1200 rows are halved by skipping pixels: 2560×1440 becomes 1280×720,
    // while 1920×1200 stays whole.
    const bool mitad = h >= 1201;
    const std::size_t sw = mitad ? w / 2 : w, sh = mitad ? h / 2 : h;
    if (sw == 0 || sh == 0) return false;
    pixeles.resize(sw * sh * 4);
    if (mitad) filas_bgra<2>(im, pixeles.data(), sw, sh);
    else filas_bgra<1>(im, pixeles.data(), sw, sh);
    ancho = static_cast<std::uint32_t>(sw);
    alto = static_cast<std::uint32_t>(sh);
    return true;
}

void publicar(Grabador& g, std::vector<std::uint8_t> pixeles, std::uint32_t ancho, std::uint32_t alto,
              std::vector<std::uint8_t>& libre) {
    auto nueva = std::make_shared<ImagenRepeticion>();
    nueva->pixeles = std::move(pixeles);
    nueva->ancho = ancho;
    nueva->alto = alto;
    nueva->numero = g.numero_repeticion.fetch_add(1) + 1;
    std::shared_ptr<ImagenRepeticion> vieja;
    {
        auto s = g.imagen_repeticion.bloquear();
        if (s.envenenado()) return;
        vieja = std::exchange(*s, std::move(nueva));
    }
    // Once swapped out, the old picture can no longer be fetched by new readers, so a count of 1
    // means nobody else holds it and its pixels can be reused. Otherwise a reader still has it,
    // and its memory is left to that reader.
    if (vieja && vieja.use_count() == 1) libre = std::move(vieja->pixeles);
}

std::shared_ptr<const ImagenRepeticion> imagen_actual(Grabador& g) {
    auto s = g.imagen_repeticion.bloquear();
    if (s.envenenado()) return nullptr;
    // The copied pointer keeps the picture alive after the lock is released, even if it is
    // replaced or the replay ends. It is null while there is no picture.
    return *s;
}

// Returns a text for the user on failure and nothing when the replay started or one was already
// running.
std::optional<std::string> empezar(Grabador& g, almacen::AlmacenCompartido& a) {
    const auto nada = [] { return idioma::traducir("Todavía no hay nada grabado"); };
    auto copia = almacen::copiar_para_clip(a, kLapso);
    if (!copia || !copia->descripcion) return nada();
    auto desc = codificador::leer_descripcion(*copia->descripcion);
    if (!desc) return nada();
    Pedido p;
    p.descripcion = std::move(*desc);
    std::int64_t ultimo = std::numeric_limits<std::int64_t>::min();
    for (auto& m : copia->muestras) {
        // Only track 0 goes to the decoder, and only its samples set the latest time.
        if (m.pista != 0) continue;
        ultimo = std::max(ultimo, m.tiempo);
        p.muestras.push_back(std::move(m));
    }
    p.corte = corte(ultimo, g.pantalla_desde.load());
    if (p.muestras.empty() || ultimo - p.corte < kMinimo)
        return idioma::traducir("No hay nada que repetir: lo último no ha salido en el directo");
    bool libre = false;
    if (!g.repeticion_activa.compare_exchange_strong(libre, true)) return std::nullopt;
    // Cleared only after winning the flag: done earlier, a second request would cancel a stop
    // meant for the replay still running.
    g.parar_repeticion.store(false);
    // Taken now because `p` is moved into the request below, and the error text still needs the
    // format.
    const std::string formato = texto_formato(p.descripcion.codec);
    std::promise<bool> listo;
    auto respuesta = listo.get_future();
    auto& h = g.hilo_repeticion;
    try {
        std::lock_guard cerrojo(h.m);
        // The thread's body must be copyable: the request and the answer travel behind pointers.
        auto pedido = std::make_shared<Pedido>(std::move(p));
        auto aviso = std::make_shared<std::promise<bool>>(std::move(listo));
        h.hilo = nucleo::Hilo::de_pieza("replayvyr-repeticion", [&g, pedido, aviso](std::stop_token t) {
            hilo_repeticion(t, g, std::move(*pedido), std::move(*aviso));
        });
    } catch (const std::system_error& e) {
        // No thread started, so nothing else would lower the flag, and later requests would be
        // taken for a replay already running.
        g.repeticion_activa.store(false);
        return e.what();
    }
    // A decoder not ready within 5 s gets the same message as one that could not be created.
    if (respuesta.wait_for(5s) == std::future_status::ready && respuesta.get()) return std::nullopt;
    return idioma::traducir(
        "Este PC no puede leer el formato {formato} para la repetición: elige H.264 en los ajustes de Replayvyr",
        {{"formato", formato}});
}

}  // namespace replay::repeticion
