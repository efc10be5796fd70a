/*
 * Cuts a stretch out of a clip into a new file. The cut is settled first, because its start moves
 * to a key frame and both picture and sound must then use that moved start. Pictures are copied as
 * they are or re-encoded as vertical video; sound is copied packet by packet when nothing changes
 * it, else decoded, mixed in blocks and compressed again. Only once all samples are ready is a
 * partial file reserved, written and renamed to a free final name, so a failed export leaves no
 * finished-looking file behind.
 */
#include "replay/editor/exportar.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "replay/codificador.hpp"
#include "replay/editor/nombres.hpp"
#include "replay/fmp4.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"
#include "replay/vertical.hpp"

namespace replay::editor {

namespace fs = std::filesystem;

namespace {

// Times count 100 ns units and sound counts stereo frames at 48 kHz: a block is one second, a
// reading window ten.
constexpr std::int64_t kSegundo = 10'000'000;
constexpr std::int64_t kHz = 48'000;
constexpr std::uint64_t kBloque = 48'000;
constexpr std::uint64_t kVentanaLectura = 10 * kBloque;
// Silence fed after the cut so the encoders hand out the packets covering its last frames.
constexpr std::uint64_t kColaSilencio = 2'400;
constexpr std::int64_t kTolerancia = 10'000;  // 1 ms
// A name taken again and again while the export renames is someone else's loop, not a race.
constexpr int kIntentosNombre = 1000;

std::int64_t saturar(__int128 v) {
    if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Seconds (already scaled to 100 ns units) as a 64-bit count: saturating, not-a-number as 0.
std::int64_t a_entero(double v) {
    // Converting a double outside the 64-bit range is undefined, so the ends are tested first; the
    // upper bound is 2^63 itself, one above the largest count, hence the "or equal".
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// A file that exists only while the export writes it: removed on every way out but success.
class Parcial {
public:
    explicit Parcial(fs::path p) : ruta_(std::move(p)) {}
    Parcial(const Parcial&) = delete;
    Parcial& operator=(const Parcial&) = delete;
    // Runs on early returns as well; a failed removal is ignored, since the export's own error is
    // the one to report.
    ~Parcial() {
        if (ruta_.empty()) return;
        std::error_code ec;
        fs::remove(ruta_, ec);
    }
    const fs::path& ruta() const { return ruta_; }
    // To be called once the file has its final name; from then on the destructor touches nothing.
    void soltar() { ruta_.clear(); }

private:
    fs::path ruta_;
};

// Creates `p` only when nothing has that name.
std::error_code crear_exclusivo(const fs::path& p) {
    if (!plataforma::archivos::crear_nuevo(p)) return {errno, std::generic_category()};
    return {};
}

}  // namespace

void from_json(const Json& j, PistaElegida& p) {
    nucleo::json::exigir_claves(j, {"activa", "volumen"});
    nucleo::json::Lector{j}("activa", p.activa)("volumen", p.volumen).fin();
}

// The key "vertical" is left out of the demanded ones: whether it has a value decides between
// copying the pictures and re-encoding them.
void from_json(const Json& j, Exportar& e) {
    nucleo::json::exigir_claves(j, {"ruta", "desde", "hasta", "pistas", "juntar"}, 5);
    nucleo::json::Lector{j}("ruta", e.ruta)("desde", e.desde)("hasta", e.hasta)("pistas", e.pistas)("juntar", e.juntar)(
        "vertical", e.vertical)
        .fin();
}

nucleo::Resultado<Exportar> leer_exportar(const Json& j) { return nucleo::json::a_registro<Exportar>(j); }

// Decoding can only begin at a key frame, so the start moves back to the last one at or before the
// time asked for: with key frames at 0, 2 and 4 s, a cut from 3.1 s begins at 2 s. A start before
// the first key frame moves forward to it.
nucleo::Resultado<Corte> elegir_corte(std::span<const almacen::Muestra> muestras, double desde, double hasta) {
    Corte c;
    c.base = tiempo_base(muestras);
    if (desde >= hasta) return nucleo::fallo(idioma::traducir("El final tiene que ir después del principio"));
    // The tolerance absorbs rounding in the seconds the caller sends: 2.0 s with base 0 becomes
    // 20,010,000, so a key frame at 20,005,000 is still taken instead of the one before it.
    const std::int64_t objetivo =
        saturar(static_cast<__int128>(a_entero(std::trunc(desde * kSegundo))) + c.base + kTolerancia);
    // Rounded up and used as an exclusive end: a frame starting exactly here is outside the cut.
    c.fin = saturar(static_cast<__int128>(a_entero(std::ceil(hasta * kSegundo))) + c.base);

    // Both are found by comparing times, so the samples need not come in time order.
    std::optional<std::int64_t> antes, primera;
    for (const auto& m : muestras) {
        if (m.pista != 0 || m.clave != 1) continue;
        if (m.tiempo <= objetivo && (!antes || m.tiempo > *antes)) antes = m.tiempo;
        if (!primera || m.tiempo < *primera) primera = m.tiempo;
    }
    if (!primera) return nucleo::fallo(idioma::traducir("el clip no tiene imágenes completas"));
    c.inicio = antes ? *antes : *primera;

    // Positions of the video samples in stored order, which may differ from display order when
    // frames are reordered.
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < muestras.size(); ++i)
        if (muestras[i].pista == 0) v.push_back(i);
    std::size_t primero = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
        if (muestras[v[k]].clave == 1 && muestras[v[k]].tiempo == c.inicio) {
            primero = k;
            break;
        }
    // There is at least one video sample here, as a key frame was found above. Searching from the
    // back keeps all frames stored before the last one shown in time, even later-timed ones it may
    // depend on: stored times 0, 3, 1, 2 with an end of 3 keep all four.
    std::size_t ultimo = v.size() - 1;
    for (std::size_t k = v.size(); k-- > 0;)
        if (muestras[v[k]].tiempo < c.fin) {
            ultimo = k;
            break;
        }
    // When the end falls before the chosen key frame, that frame alone is kept, so the cut is
    // never empty.
    c.video.assign(v.begin() + static_cast<std::ptrdiff_t>(primero),
                   v.begin() + static_cast<std::ptrdiff_t>(std::max(primero, ultimo) + 1));
    return c;
}

// Choices match the clip's tracks by position and surplus ones are ignored. The index stays that
// of the clip, so switching off the first of three tracks leaves 1 and 2.
std::vector<Elegida> pistas_elegidas(std::span<const PistaElegida> pistas, std::size_t en_clip) {
    std::vector<Elegida> r;
    for (std::size_t j = 0; j < pistas.size() && j < en_clip; ++j)
        if (pistas[j].activa) {
            const float v = pistas[j].volumen;
            r.push_back({j, std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 2.0f)});
        }
    return r;
}

// Packets can be copied when no real mixing is due and each gain is within half a percent of 1.
// Joining a single track is no mixing, and an empty choice also counts as a copy, of nothing.
bool se_copia(std::span<const Elegida> elegidas, bool juntar) {
    if (juntar && elegidas.size() >= 2) return false;
    return std::all_of(elegidas.begin(), elegidas.end(), [](const Elegida& e) { return std::fabs(e.ganancia - 1.0f) <= 0.005f; });
}

// Joined names read like "A + B"; a joined empty choice still gives one name, an empty one.
std::vector<std::string> nombres_de_salida(std::span<const Elegida> elegidas, bool juntar,
                                           const std::vector<std::string>& nombres) {
    std::vector<std::string> r;
    for (const auto& e : elegidas) r.push_back(e.indice < nombres.size() ? nombres[e.indice] : std::string());
    if (!juntar) return r;
    std::string unido;
    for (std::size_t i = 0; i < r.size(); ++i) unido += (i ? " + " : "") + r[i];
    return {unido};
}

// Values are interleaved stereo, so n frames are 2 * n numbers. With a length of 96,000 frames the
// loop makes two full blocks and a third of 2,400 silent frames, which pushes the last real
// packets out of the encoders.
nucleo::Resultado<void> mezclar_bloques(std::span<const Elegida> elegidas, bool juntar, std::uint64_t primero,
                                        std::uint64_t largo, std::int64_t inicio, const LeerPcm& leer,
                                        const ComprimirPcm& comprimir) {
    const std::size_t salidas = juntar ? 1 : elegidas.size();
    const std::uint64_t total = largo + kColaSilencio;
    std::vector<std::vector<float>> mezcla(salidas);
    std::vector<std::int16_t> valores;
    for (std::uint64_t b = 0; b < total; b += kBloque) {
        const std::uint64_t n = std::min(total - b, kBloque);
        for (auto& m : mezcla) m.assign(2 * n, 0.0f);
        for (std::size_t i = 0; i < elegidas.size(); ++i) {
            if (b >= largo) break;
            auto pcm = leer(elegidas[i].indice, primero + b, n);
            if (!pcm) return pcm.error();
            auto& destino = mezcla[juntar ? 0 : i];
            const float g = elegidas[i].ganancia;
            // A short read leaves the rest of the block silent. Sums stay in floating point here
            // and may pass 1 until they are clipped below.
            for (std::size_t k = 0; k < destino.size() && k < pcm->size(); ++k) destino[k] += g * (*pcm)[k] / 32768.0f;
        }
        for (std::size_t k = 0; k < salidas; ++k) {
            valores.resize(mezcla[k].size());
            // Clipped, never wrapped around: loud tracks mixed together stay loud.
            for (std::size_t i = 0; i < valores.size(); ++i)
                valores[i] = static_cast<std::int16_t>(std::clamp(mezcla[k][i], -1.0f, 1.0f) * 32767.0f);
            // Worked out from the frame count, not by adding up block lengths, so no rounding
            // builds up: b = 144,000 lies 30,000,000 units after the start.
            const std::int64_t t = inicio + static_cast<std::int64_t>(b * kSegundo / kHz);
            if (auto r = comprimir(k, valores, t); !r) return r;
        }
    }
    return nucleo::hecho();
}

nucleo::Resultado<void> comprimir_bloque(CodificadorAac& c, std::span<const std::int16_t> valores, std::int64_t tiempo,
                                         almacen::AlmacenCompartido& tienda, std::uint8_t pista) {
    // The packet callback can't return a failure, so the first one is kept here and later packets
    // are dropped. A failure of the encoder itself is reported before it.
    std::optional<nucleo::Fallo> error;
    auto r = codificar_audio_con(c, valores, tiempo, [&](std::span<const std::uint8_t> b, std::int64_t t, std::int64_t d) {
        if (error) return;
        auto g = tienda.cerrojo.bloquear();
        if (g.envenenado()) {
            error = nucleo::fallo("sonido");
            return;
        }
        if (auto m = almacen::meter_muestra(*g, pista, t, d, true, b); !m) error = m.error();
    });
    if (!r) return r;
    if (error) return *error;
    return nucleo::hecho();
}

// Both bounds are those of the cut, not the times the user asked for, so sound and picture start
// together. Vertical exports get a single sound track even when joining wasn't asked for.
nucleo::Resultado<SonidoExportado> sonido_exportado(const ClipAbierto& c, std::span<const PistaElegida> pistas,
                                                    bool juntar, bool vertical, std::int64_t inicio, std::int64_t fin) {
    const auto elegidas = pistas_elegidas(pistas, c.nombres_audio.size());
    const bool mezclar = juntar || vertical;
    SonidoExportado s;
    s.nombres = nombres_de_salida(elegidas, mezclar, c.nombres_audio);
    if (se_copia(elegidas, mezclar)) {
        // Named again without joining: with no track chosen this gives no names, matching the
        // absence of samples, where the joined form would give one empty name.
        s.nombres = nombres_de_salida(elegidas, false, c.nombres_audio);
        for (std::size_t k = 0; k < elegidas.size(); ++k)
            for (const auto& m : c.muestras)
                if (m.pista == elegidas[k].indice + 1 && m.tiempo >= inicio && m.tiempo < fin) {
                    auto copia = m;
                    // Track 0 is the picture, so sound is numbered from 1 without gaps: clip
                    // tracks 1 and 3 come out as 1 and 2.
                    copia.pista = static_cast<std::uint8_t>(k + 1);
                    s.muestras.push_back(std::move(copia));
                }
        return s;
    }

    PistasSonido p = sonido_de(c);
    // Frame position of the cut within the sound: 15,000,000 units after its base is frame 72,000.
    // A cut starting before that base reads from frame 0.
    const std::uint64_t primero =
        static_cast<std::uint64_t>(std::max<__int128>(0, (static_cast<__int128>(inicio) - p.base) * kHz / kSegundo));
    const __int128 l = (static_cast<__int128>(fin) - inicio) * kHz / kSegundo;
    // A cut with no length gives 0 frames, and the mix then encodes silence only.
    const std::uint64_t largo = l < 1 ? 0 : static_cast<std::uint64_t>(std::min<__int128>(l, std::numeric_limits<std::int64_t>::max()));
    const std::size_t salidas = mezclar ? 1 : elegidas.size();

    auto no_comprime = [](const std::string& e) {
        return nucleo::fallo(idioma::traducir("No se pudo comprimir el sonido ({error})", {{"error", idioma::motivo(e)}}));
    };
    // One encoder per output track, kept through all blocks, because AAC packets overlap and a
    // fresh encoder per block would break the joins.
    std::vector<std::unique_ptr<CodificadorAac>> aac;
    for (std::size_t k = 0; k < salidas; ++k) {
        auto e = crear_codificador_aac();
        if (!e) return no_comprime(e.mensaje());
        aac.push_back(std::move(*e));
    }
    auto creado = almacen::crear(std::nullopt, almacen::kVentanaSinFin);
    if (!creado) return no_comprime(creado.mensaje());
    auto tienda = almacen::compartir(std::move(*creado));

    // Each track is decoded ten seconds at a time and served to the mix a block at a time: every
    // decoding window starts with a few packets before it that only prime the decoder, a cost
    // worth paying once per ten seconds rather than once per block.
    struct Ventana {
        // First frame held in pcm; the number of frames held is half its size.
        std::uint64_t desde = 0;
        std::vector<std::int16_t> pcm;
    };
    std::vector<Ventana> ventanas(c.nombres_audio.size());
    auto leer = [&](std::size_t indice, std::uint64_t a, std::uint64_t n) -> nucleo::Resultado<std::vector<std::int16_t>> {
        if (indice >= ventanas.size()) return leer_sonido(p, indice, a, n);
        auto& v = ventanas[indice];
        // Refilled unless the whole request lies inside the window. One-second blocks are served
        // from memory until frame 480,000 past the window's start, which loads the next ten
        // seconds. The copy at the end relies on leer_sonido returning all the frames asked for.
        if (a < v.desde || a + n > v.desde + v.pcm.size() / 2) {
            auto pcm = leer_sonido(p, indice, a, std::max(n, kVentanaLectura));
            if (!pcm) return pcm.error();
            v.desde = a;
            v.pcm = std::move(*pcm);
        }
        const auto o = static_cast<std::ptrdiff_t>(2 * (a - v.desde));
        return std::vector<std::int16_t>(v.pcm.begin() + o, v.pcm.begin() + o + static_cast<std::ptrdiff_t>(2 * n));
    };
    auto hecho = mezclar_bloques(
        elegidas, mezclar, primero, largo, inicio, leer,
        [&](std::size_t k, std::span<const std::int16_t> v, std::int64_t t) -> nucleo::Resultado<void> {
            if (auto r = comprimir_bloque(*aac[k], v, t, *tienda, static_cast<std::uint8_t>(k + 1)); !r) {
                // The message "sonido" marks a poisoned store lock and passes unchanged; other
                // failures are worded as compression errors.
                if (r.mensaje() == "sonido") return r;
                return no_comprime(r.mensaje());
            }
            return nucleo::hecho();
        });
    if (!hecho) return hecho.error();
    auto g = tienda->cerrojo.bloquear();
    if (g.envenenado()) return nucleo::fallo("sonido");
    // Packets starting at or after the end come from the extra frames fed to flush the encoders
    // and are left out.
    for (auto& m : almacen::sacar_muestras(*g))
        if (m.tiempo < fin) s.muestras.push_back(std::move(m));
    return s;
}

// A failure at any step returns its error. The rename is passed in by the caller and must report
// file_exists, not overwrite, when the name is taken; the loop at the end depends on it.
nucleo::Resultado<std::string> exportar(const Exportar& e, const Renombrar& renombrar) {
    const fs::path fuente(e.ruta);
    auto clip = abrir_clip(fuente);
    if (!clip) return clip.error();
    auto corte = elegir_corte(clip->muestras, e.desde, e.hasta);
    if (!corte) return corte.error();

    std::vector<almacen::Muestra> salida;
    std::vector<std::uint8_t> descripcion;
    // The re-encoded pictures live in a store of their own until the file is written.
    std::shared_ptr<almacen::AlmacenCompartido> tienda_vertical;
    if (!e.vertical) {
        for (std::size_t i : corte->video) salida.push_back(clip->muestras[i]);
    } else {
        vertical::Entrada v;
        v.codec = clip->codec;
        v.privado = clip->privado;
        v.ancho = clip->ancho;
        v.alto = clip->alto;
        for (std::size_t i : corte->video) v.muestras.push_back(clip->muestras[i]);
        v.inicio = corte->inicio;
        v.fin = corte->fin;
        // Kept between 0 and 1, with not-a-number taken as 0.
        v.vertical = std::isnan(*e.vertical) ? 0.0 : std::clamp(*e.vertical, 0.0, 1.0);
        auto r = vertical::pasar_a_vertical(v);
        if (!r) return r.error();
        salida = std::move(r->muestras);
        descripcion = std::move(r->descripcion);
        tienda_vertical = std::move(r->tienda);
    }

    auto sonido = sonido_exportado(*clip, e.pistas, e.juntar, e.vertical.has_value(), corte->inicio, corte->fin);
    if (!sonido) return sonido.error();
    salida.insert(salida.end(), std::make_move_iterator(sonido->muestras.begin()),
                  std::make_move_iterator(sonido->muestras.end()));

    NombreExportado nombre = partes_de_nombre(fuente);
    if (e.vertical) nombre.extension = "mp4";
    std::error_code ec;
    fs::create_directories(nombre.carpeta, ec);
    if (ec) return nucleo::fallo(ec.message());

    // The partial file is made exclusively: two exports that land on one number never write
    // into each other's file; the later one moves on to the next free number.
    auto parcial_de = [](fs::path p) { return p.replace_extension("parcial"); };
    std::optional<Parcial> parcial;
    // Leaving by break skips the increment, so nombre keeps the number whose partial file was made
    // and the rename tries that number first.
    for (int intento = 0; intento < kIntentosNombre && !parcial; ++intento, ++nombre.numero) {
        std::error_code existe;
        // symlink_status doesn't follow links, so even a link pointing nowhere counts as a taken
        // name.
        if (fs::exists(fs::symlink_status(nombre.ruta(), existe))) continue;
        const auto err = crear_exclusivo(parcial_de(nombre.ruta()));
        if (err == std::errc::file_exists) continue;
        if (err) return nucleo::fallo(err.message());
        parcial.emplace(parcial_de(nombre.ruta()));
        break;
    }
    if (!parcial) return nucleo::fallo(std::make_error_code(std::errc::file_exists).message());

    // Re-encoded pictures need the new codec description, while copied ones are written with the
    // source clip's own data.
    nucleo::Resultado<void> escrito =
        e.vertical ? fmp4::guardar_clip(parcial->ruta(), descripcion, sonido->nombres, salida, false)
                   : fmp4::guardar_muestras(parcial->ruta(), *clip, sonido->nombres, salida);
    salida.clear();
    if (!escrito) return escrito.error();

    // The final name is never taken over: when another export or the user took it meanwhile,
    // the next free number is used.
    for (int intento = 0; intento < kIntentosNombre; ++intento, ++nombre.numero) {
        const fs::path destino = nombre.ruta();
        const auto err = renombrar(parcial->ruta(), destino);
        if (!err) {
            parcial->soltar();
            return destino.string();
        }
        // Only a taken name is worth another number; any other failure would repeat, so it ends
        // the export and the partial file is removed on return.
        if (err != std::errc::file_exists) return nucleo::fallo(err.message());
    }
    return nucleo::fallo(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace replay::editor
