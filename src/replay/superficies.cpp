/*
 * Turns captured BGRA pictures into NV12 frames for the encoders and runs the threads behind that
 * work. copia_escalada finds the entry for the target size, rebuilds it when the source's size or
 * format changes, and converts into the next frame of its ring, in one piece or in bands that
 * Cuadrilla shares out. copia_de_lienzo hands out black frames from entries of the same kind.
 * Etapa runs jobs in order on a thread behind its caller. The pools have no lock here, so calls on
 * one pool must not overlap.
 */
#include "replay/superficies.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace replay::video {

namespace {

// NV12 holds one chroma pair for each 2x2 block of pixels, so both sides must be even: 1921x1080
// is refused.
bool medida_valida(std::uint32_t w, std::uint32_t h) {
    return w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0 && w <= 16384 && h <= 16384;
}

std::unique_ptr<EntradaSuperficies> nueva_entrada(std::uint32_t ancho, std::uint32_t alto) {
    auto e = std::make_unique<EntradaSuperficies>();
    e->ancho = ancho;
    e->alto = alto;
    // Luma 16 with chroma 128 is black. The letterbox path relies on this fill: it writes only the
    // picture's rectangle, so the bars keep these values for the entry's whole life.
    for (auto& s : e->superficies) {
        s.y.assign(std::size_t{ancho} * alto, 16);
        s.uv.assign(static_cast<std::size_t>(escena::bytes_nv12(ancho, alto)) - s.y.size(), 128);
    }
    return e;
}

codificador::CuadroNv12 cuadro_de(EntradaSuperficies& e, std::size_t i) {
    auto& s = e.superficies[i];
    codificador::CuadroNv12 c;
    c.y = s.y.data();
    c.paso_y = static_cast<int>(e.ancho);
    c.uv = s.uv.data();
    // A chroma row has half as many samples across, but two bytes each, so its stride equals the
    // luma's.
    c.paso_uv = static_cast<int>(e.ancho);
    return c;
}

// A band's rows with the neighbours' rows its chroma filter reaches, inside the picture.
std::pair<std::uint32_t, std::uint32_t> filas_con_margen(const EntradaSuperficies& e, int k) {
    // The margin is even, like the band limits, so a widened band still starts on a chroma row.
    // With 1080 rows in four bands, band 1 owns rows 270 to 539 and converts 262 to 547; band 0
    // has no rows above it and starts at 0.
    constexpr std::uint32_t kMargen = 8;
    const std::uint32_t desde = e.filas_banda[std::size_t(k)], hasta = e.filas_banda[std::size_t(k) + 1];
    return {desde > kMargen ? desde - kMargen : 0, std::min(hasta + kMargen, e.filas_banda.back())};
}

// The letterbox rectangle on NV12's two-pixel grid.
escena::Banda banda_par(std::uint32_t ew, std::uint32_t eh, std::uint32_t sw, std::uint32_t sh) {
    auto b = escena::rectangulo_bandas(ew, eh, sw, sh);
    const auto par = [](std::int32_t v) { return v & ~1; };
    // At least one chroma sample each way, so a very thin source never asks the scaler for a size
    // of zero.
    b.ancho = std::max(par(b.ancho), 2);
    b.alto = std::max(par(b.alto), 2);
    // Centred again after the rounding, and rounded itself: 1366 wide in 1920 leaves 554, half is
    // 277, so x is 276. An odd x would swap U and V in the chroma rows.
    b.x = par((static_cast<std::int32_t>(sw) - b.ancho) / 2);
    b.y = par((static_cast<std::int32_t>(sh) - b.alto) / 2);
    return b;
}

}  // namespace

// hilos_ is declared last, so the mutex, the conditions and the counters exist before a worker
// touches them.
Cuadrilla::Cuadrilla(int trabajadores) {
    for (int i = 0; i < trabajadores; ++i)
        hilos_.emplace_back(fmt::format("replayvyr-banda{}", i + 1), [this](std::stop_token parada) { trabajar(parada); });
}

Cuadrilla::~Cuadrilla() {
    for (auto& h : hilos_) h.parar();
}

// Run by the workers and by the caller of repartir alike. An index is taken under the lock, so
// each band runs once, and the band itself runs unlocked, so several go at the same time. The
// thread that finishes last wakes repartir, which need not be the one that took the last index.
void Cuadrilla::tomar(std::unique_lock<std::mutex>& l) {
    while (trabajo_ && siguiente_ < n_) {
        const auto* t = trabajo_;
        const int i = siguiente_++;
        l.unlock();
        (*t)(i);
        l.lock();
        if (++hechas_ == n_) terminado_.notify_all();
    }
}

void Cuadrilla::trabajar(std::stop_token parada) {
    std::unique_lock l(m_);
    // A worker that gets here after a round was announced sits that round out; its bands are taken
    // by the others.
    std::uint64_t vista = ronda_;
    for (;;) {
        if (!hay_trabajo_.wait(l, parada, [&] { return ronda_ != vista; })) return;
        vista = ronda_;
        tomar(l);
    }
}

// Serves one caller at a time, since there is one set of counters. The job and the counters are
// set before ronda_ moves, all under the lock, so a woken worker never sees half a round.
// `trabajo` is kept by address, which holds because this call returns only after the last band.
void Cuadrilla::repartir(int n, const std::function<void(int)>& trabajo) {
    std::unique_lock l(m_);
    trabajo_ = &trabajo;
    n_ = n;
    siguiente_ = hechas_ = 0;
    ++ronda_;
    hay_trabajo_.notify_all();
    tomar(l);
    terminado_.wait(l, [&] { return hechas_ == n_; });
    // A worker that wakes late finds no job here and goes back to waiting.
    trabajo_ = nullptr;
}

// With a capacity of 0 entregar would wait for ever, hence the minimum of 1. The thread is the
// last member, so it starts with the rest already built.
Etapa::Etapa(int capacidad)
    : capacidad_(std::size_t(std::max(capacidad, 1))),
      hilo_("replayvyr-codifica", [this](std::stop_token parada) { trabajar(parada); }) {}

Etapa::~Etapa() {
    esperar();
    hilo_.parar();
}

bool Etapa::libre() const {
    std::lock_guard l(m_);
    return pendientes_ == 0;
}

std::uint64_t Etapa::hechos() const {
    std::lock_guard l(m_);
    return hechos_;
}

// The room is not reserved: the answer holds for the next entregar only while a single thread
// hands jobs over.
bool Etapa::esperar_hueco(std::chrono::microseconds limite) {
    std::unique_lock l(m_);
    return hecho_.wait_for(l, limite, [&] { return pendientes_ < capacidad_; });
}

void Etapa::esperar() {
    std::unique_lock l(m_);
    hecho_.wait(l, [&] { return pendientes_ == 0; });
}

// Keeps the first error and drops later ones until fallo collects it. A failed job counts as done
// too. Everyone is woken because some wait for room and others for the last job.
void Etapa::terminar(std::optional<std::string> error) {
    if (error && !fallo_) fallo_ = std::move(error);
    --pendientes_;
    ++hechos_;
    hecho_.notify_all();
}

namespace {
// A job that throws would leave its caller waiting for ever: it fails instead.
std::optional<std::string> correr(const std::function<nucleo::Resultado<void>()>& t) {
    try {
        if (auto r = t(); !r) return r.mensaje();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}
}  // namespace

void Etapa::trabajar(std::stop_token parada) {
    std::unique_lock l(m_);
    for (;;) {
        // The wait gives the predicate's value, so after a stop request the jobs still queued are
        // run before the thread leaves.
        if (!hay_trabajo_.wait(l, parada, [&] { return !cola_.empty(); })) return;
        auto t = std::move(cola_.front());
        cola_.pop_front();
        l.unlock();
        auto error = correr(t);
        t = nullptr;  // what the job holds goes before it counts as done
        l.lock();
        terminar(std::move(error));
    }
}

void Etapa::entregar(std::function<nucleo::Resultado<void>()> trabajo) {
    std::unique_lock l(m_);
    hecho_.wait(l, [&] { return pendientes_ < capacidad_; });
    // Counted under the same lock as the wait for room, before the job is queued, so libre and
    // esperar never miss it.
    ++pendientes_;
    if (!hilo_.en_marcha()) {
        l.unlock();
        auto error = correr(trabajo);
        l.lock();
        return terminar(std::move(error));
    }
    cola_.push_back(std::move(trabajo));
    hay_trabajo_.notify_one();
}

// Taking the failure also clears it, so the next call reports only what failed since.
std::optional<std::string> Etapa::fallo() {
    std::unique_lock l(m_);
    hecho_.wait(l, [&] { return pendientes_ == 0; });
    return std::exchange(fallo_, std::nullopt);
}

int bandas_conversion(std::uint32_t ancho, std::uint32_t alto) {
    // Below this a whole picture converts in a couple of milliseconds: threads would cost more.
    if (std::uint64_t{ancho} * alto < 1280u * 720u) return 1;
    const unsigned cpus = std::thread::hardware_concurrency();
    // Half the processors, between 1 and 4: 6 give 3 bands and 16 give 4. An unknown count comes
    // as 0 and gives 1.
    return static_cast<int>(std::clamp<unsigned>(cpus / 2, 1, 4));
}

EntradaSuperficies::~EntradaSuperficies() {
    // The workers go before the scalers they use. An entry made for blank frames has no scaler,
    // and sws_freeContext accepts null.
    cuadrilla.reset();
    for (auto* e : escaladores_banda) sws_freeContext(e);
    sws_freeContext(escalador);
}

nucleo::Resultado<codificador::CuadroNv12> copia_escalada(Pool& pool, const FuenteBgra& f, std::uint32_t ancho,
                                                          std::uint32_t alto, int bandas) {
    if (!medida_valida(ancho, alto)) return nucleo::fallo(fmt::format("tamaño de codificador no válido: {}x{}", ancho, alto));
    // A row needs four bytes per pixel. This also refuses a negative stride, that of a picture
    // stored bottom up.
    if (!f.datos || f.ancho == 0 || f.alto == 0 || f.paso < static_cast<int>(f.ancho * 4))
        return nucleo::fallo("imagen capturada no válida");
    auto& entrada = pool[{ancho, alto}];
    // The new entry is built aside and replaces the old one only when complete. The replacement
    // frees the old ring, and with it the memory behind frames handed out earlier for this size.
    if (!entrada || entrada->fuente_ancho != f.ancho || entrada->fuente_alto != f.alto ||
        entrada->fuente_formato != f.formato) {
        auto nueva = nueva_entrada(ancho, alto);
        nueva->banda = banda_par(f.ancho, f.alto, ancho, alto);
        nueva->escalador = sws_getContext(static_cast<int>(f.ancho), static_cast<int>(f.alto), AV_PIX_FMT_BGRA,
                                          nueva->banda.ancho, nueva->banda.alto, AV_PIX_FMT_NV12,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!nueva->escalador) {
            pool.erase({ancho, alto});
            return nucleo::fallo(fmt::format("no se pudo escalar {}x{} a {}x{}", f.ancho, f.alto, ancho, alto));
        }
        nueva->fuente_ancho = f.ancho;
        nueva->fuente_alto = f.alto;
        nueva->fuente_formato = f.formato;
        // Bands only for a picture kept at its size, with rows the vector code ends exactly at
        // (it may write a little past a row's end otherwise, into the next band's first row),
        // and an even number of rows each, so no chroma row straddles two bands.
        const int n = std::min<int>(bandas, static_cast<int>(alto / 64));
        // Each band gets at least 64 rows, so a picture under 128 rows stays in one piece.
        if (n > 1 && f.ancho == ancho && f.alto == alto && ancho % 64 == 0 &&
            nueva->banda.ancho == static_cast<std::int32_t>(ancho) && nueva->banda.alto == static_cast<std::int32_t>(alto)) {
            // One limit more than there are bands, so band k ends where k + 1 begins. 1050 rows in
            // four bands give 0, 262, 524, 786 and 1050.
            for (int k = 0; k <= n; ++k) nueva->filas_banda.push_back(k == n ? alto : (alto * std::uint32_t(k) / std::uint32_t(n)) & ~1u);
            for (int k = 0; k < n; ++k) {
                const auto [desde, hasta] = filas_con_margen(*nueva, k);
                const int filas = static_cast<int>(hasta - desde);
                // A scaler keeps state while it works, so threads cannot share one.
                auto* e = sws_getContext(static_cast<int>(ancho), filas, AV_PIX_FMT_BGRA, static_cast<int>(ancho), filas,
                                         AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!e) break;
                nueva->escaladores_banda.push_back(e);
                auto& t = nueva->trozos_banda.emplace_back();
                t.y.resize(std::size_t{ancho} * std::size_t(filas));
                t.uv.resize(std::size_t{ancho} * std::size_t(filas / 2));
            }
            if (nueva->escaladores_banda.size() == std::size_t(n)) {
                // One worker fewer than bands, because the caller of repartir takes bands as well.
                nueva->cuadrilla = std::make_unique<Cuadrilla>(n - 1);
            } else {
                // Bands are optional: if any scaler is missing they are all undone, and the empty
                // list sends the copy down the one-piece path.
                for (auto* e : nueva->escaladores_banda) sws_freeContext(e);
                nueva->escaladores_banda.clear();
                nueva->filas_banda.clear();
                nueva->trozos_banda.clear();
            }
        }
        entrada = std::move(nueva);
    }
    // The ring turns by count: calls 1 to 8 get frames 0 to 7, and call 9 gets frame 0 again.
    const std::size_t i = entrada->uso % kSuperficies;
    ++entrada->uso;
    auto& s = entrada->superficies[i];
    const std::uint8_t* origen[4] = {f.datos, nullptr, nullptr, nullptr};
    const int pasos_origen[4] = {f.paso, 0, 0, 0};
    const auto& b = entrada->banda;
    if (!entrada->escaladores_banda.empty()) {
        auto& e = *entrada;
        e.cuadrilla->repartir(static_cast<int>(e.escaladores_banda.size()), [&](int k) {
            const auto [desde, hasta] = filas_con_margen(e, k);
            const std::uint32_t fila = e.filas_banda[std::size_t(k)], fin = e.filas_banda[std::size_t(k) + 1];
            auto& t = e.trozos_banda[std::size_t(k)];
            const std::uint8_t* o[4] = {f.datos + std::size_t(desde) * std::size_t(f.paso), nullptr, nullptr, nullptr};
            std::uint8_t* d[4] = {t.y.data(), t.uv.data(), nullptr, nullptr};
            const int pasos_destino[4] = {static_cast<int>(ancho), static_cast<int>(ancho), 0, 0};
            sws_scale(e.escaladores_banda[std::size_t(k)], o, pasos_origen, 0, static_cast<int>(hasta - desde), d, pasos_destino);
            // Only the band's own rows are kept, so no two threads write the same row. Band 1 of
            // the four above skips 8 luma rows and copies 270 to row 270, then skips 4 chroma rows
            // and copies 135 to row 135.
            std::memcpy(s.y.data() + std::size_t(fila) * ancho, t.y.data() + std::size_t(fila - desde) * ancho,
                        std::size_t(fin - fila) * ancho);
            std::memcpy(s.uv.data() + std::size_t(fila / 2) * ancho, t.uv.data() + std::size_t((fila - desde) / 2) * ancho,
                        std::size_t((fin - fila) / 2) * ancho);
        });
        return cuadro_de(e, i);
    }
    if (b.ancho == static_cast<std::int32_t>(ancho) && b.alto == static_cast<std::int32_t>(alto)) {
        std::uint8_t* destino[4] = {s.y.data(), s.uv.data(), nullptr, nullptr};
        const int pasos_destino[4] = {static_cast<int>(ancho), static_cast<int>(ancho), 0, 0};
        sws_scale(entrada->escalador, origen, pasos_origen, 0, static_cast<int>(f.alto), destino, pasos_destino);
        return cuadro_de(*entrada, i);
    }
    // Another shape keeps its proportions between black bands. The scaler may write past a row's
    // end, so it writes into a frame of the picture's own size, copied into place row by row.
    auto& m = entrada->intermedio;
    const std::size_t bw = static_cast<std::size_t>(b.ancho), bh = static_cast<std::size_t>(b.alto);
    m.y.resize(bw * bh);
    m.uv.resize(bw * bh / 2);
    std::uint8_t* destino[4] = {m.y.data(), m.uv.data(), nullptr, nullptr};
    const int pasos_destino[4] = {b.ancho, b.ancho, 0, 0};
    sws_scale(entrada->escalador, origen, pasos_origen, 0, static_cast<int>(f.alto), destino, pasos_destino);
    for (std::size_t fila = 0; fila < bh; ++fila)
        std::memcpy(s.y.data() + (std::size_t(b.y) + fila) * ancho + std::size_t(b.x), m.y.data() + fila * bw, bw);
    // Half as many rows, but b.x stays whole: two pixels share two chroma bytes, so the byte
    // offset is the same as in the luma.
    for (std::size_t fila = 0; fila < bh / 2; ++fila)
        std::memcpy(s.uv.data() + (std::size_t(b.y) / 2 + fila) * ancho + std::size_t(b.x), m.uv.data() + fila * bw, bw);
    return cuadro_de(*entrada, i);
}

// Nothing is painted here: the frames are black because nueva_entrada filled them. `lienzos` must
// therefore be a pool that copia_escalada does not write to.
nucleo::Resultado<codificador::CuadroNv12> copia_de_lienzo(Pool& lienzos, std::uint32_t ancho, std::uint32_t alto) {
    if (!medida_valida(ancho, alto)) return nucleo::fallo(fmt::format("tamaño de codificador no válido: {}x{}", ancho, alto));
    auto& entrada = lienzos[{ancho, alto}];
    if (!entrada) entrada = nueva_entrada(ancho, alto);
    const std::size_t i = entrada->uso % kSuperficies;
    ++entrada->uso;
    return cuadro_de(*entrada, i);
}

}  // namespace replay::video

namespace replay::editor {

nucleo::Resultado<void> vaciar_codificador(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                           codificador::CeldaCompartida& celda) {
    // Without an engine there is nothing held back, which counts as success.
    if (!e.motor) return nucleo::hecho();
    if (int r = e.motor->fin_de_flujo(); r < 0) return nucleo::fallo(fmt::format("el codificador {} no se pudo vaciar", e.nombre));
    return codificador::atender_eventos(e, almacen, celda);
}

}  // namespace replay::editor
