#pragma once
// The encoders' inputs from one desktop capture: per target size, a BGRA → NV12 scaler and a
// ring of eight frames used in turn, so a frame handed to an encoder is written again only
// eight frames later. This host encodes from memory; the scaler is libswscale's.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"
#include "replay/codificador.hpp"
#include "replay/composicion.hpp"

struct SwsContext;

namespace replay::video {

inline constexpr std::size_t kSuperficies = 8;

// A captured desktop frame.
struct FuenteBgra {
    const std::uint8_t* datos = nullptr;
    int paso = 0;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t formato = 87;  // the capture's pixel format; a change rebuilds the scalers
};

struct Nv12 {
    std::vector<std::uint8_t> y, uv;
};

// A few threads that share out the bands of one picture with the caller, which waits for all.
// A worker that could not start leaves its share to the others: the caller takes bands too.
class Cuadrilla {
public:
    explicit Cuadrilla(int trabajadores);
    ~Cuadrilla();
    Cuadrilla(const Cuadrilla&) = delete;
    Cuadrilla& operator=(const Cuadrilla&) = delete;
    // Runs trabajo(0) … trabajo(n - 1), each once, and returns when every one has returned.
    void repartir(int n, const std::function<void(int)>& trabajo);

private:
    void trabajar(std::stop_token parada);
    // Takes and runs bands while any are left; `l` holds `m_` on entry and on return.
    void tomar(std::unique_lock<std::mutex>& l);
    std::mutex m_;
    std::condition_variable_any hay_trabajo_;
    std::condition_variable terminado_;
    const std::function<void(int)>* trabajo_ = nullptr;
    int n_ = 0, siguiente_ = 0, hechas_ = 0;
    std::uint64_t ronda_ = 0;
    std::vector<nucleo::Hilo> hilos_;
};

// One worker that runs its caller's jobs in order, behind it: the recorder copies the next frame
// while the ones before are converted and encoded. Up to `capacidad` jobs wait or run at once, so
// a job that takes longer now and then does not hold the caller up. A worker that could not start
// leaves the jobs to the caller, which then runs each as it hands it over.
class Etapa {
public:
    explicit Etapa(int capacidad);
    ~Etapa();  // after every job handed over is done
    Etapa(const Etapa&) = delete;
    Etapa& operator=(const Etapa&) = delete;
    bool libre() const;              // no job waits or runs
    std::uint64_t hechos() const;    // jobs done since the start, in the order handed over
    // Waits until another job can be handed over: at most `limite`. True when it can.
    bool esperar_hueco(std::chrono::microseconds limite);
    void esperar();                  // until every job handed over is done
    // Waits for room, then hands the job over; its failure is kept for `fallo`.
    void entregar(std::function<nucleo::Resultado<void>()> trabajo);
    // The first failure of a job since the last call, once every job handed over is done.
    std::optional<std::string> fallo();

private:
    void trabajar(std::stop_token parada);
    void terminar(std::optional<std::string> error);  // holds m_
    const std::size_t capacidad_;
    mutable std::mutex m_;
    std::condition_variable_any hay_trabajo_;
    std::condition_variable hecho_;
    std::deque<std::function<nucleo::Resultado<void>()>> cola_;
    std::size_t pendientes_ = 0;  // waiting or running
    std::uint64_t hechos_ = 0;
    std::optional<std::string> fallo_;
    nucleo::Hilo hilo_;
};

struct EntradaSuperficies {
    EntradaSuperficies() = default;
    ~EntradaSuperficies();
    EntradaSuperficies(const EntradaSuperficies&) = delete;
    EntradaSuperficies& operator=(const EntradaSuperficies&) = delete;
    SwsContext* escalador = nullptr;
    // A picture converted at its own size is converted in bands side by side: one scaler and
    // first row per band. Empty when it is one band.
    std::vector<SwsContext*> escaladores_banda;
    std::vector<std::uint32_t> filas_banda;
    // Each band converts a few rows of its neighbours too, into a picture of its own, so the
    // chroma filter sees across the seam as it does in one piece; only its own rows are kept.
    std::vector<Nv12> trozos_banda;
    std::unique_ptr<Cuadrilla> cuadrilla;
    std::array<Nv12, kSuperficies> superficies;
    std::uint64_t uso = 0;
    std::uint32_t ancho = 0, alto = 0;
    std::uint32_t fuente_ancho = 0, fuente_alto = 0, fuente_formato = 0;
    escena::Banda banda;  // where the source lands in the frame
    Nv12 intermedio;      // the scaled picture before it is placed between its bands
};

// Keyed by target (width, height).
using Pool = std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<EntradaSuperficies>>;

// The source scaled, its shape kept and centred between black bands, into the next frame of the ring for that size; valid until the ring comes
// round to it again or the entry is rebuilt. `bandas` above 1 converts a picture of the target's
// own size in that many bands at once (the recording's 1080p60 needs more than one core for it).
nucleo::Resultado<codificador::CuadroNv12> copia_escalada(Pool& pool, const FuenteBgra& fuente, std::uint32_t ancho,
                                                          std::uint32_t alto, int bandas = 1);
// The bands worth running for a picture of that size on this machine: 1 for small pictures, and
// never more than half the processors.
int bandas_conversion(std::uint32_t ancho, std::uint32_t alto);
// A blank (black) frame of that size, for scenes that failed to paint.
nucleo::Resultado<codificador::CuadroNv12> copia_de_lienzo(Pool& lienzos, std::uint32_t ancho, std::uint32_t alto);

}  // namespace replay::video

namespace replay::editor {
// End of stream: every frame the encoder still holds goes where its outputs go.
[[nodiscard]] nucleo::Resultado<void> vaciar_codificador(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                                        codificador::CeldaCompartida& celda);
}  // namespace replay::editor
