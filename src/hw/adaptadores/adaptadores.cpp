/*
 * Answers other areas' questions about the hardware by forwarding them to the hw functions and
 * converting the results to each caller's types. The profile classes read the cached hardware
 * profile, the refresh classes run hw::actualizar(), and LecturaEnVivo shares one locked sensor
 * reader among its three readings.
 */
#include "hw/adaptadores/adaptadores.hpp"

#include <memory>
#include <mutex>

#include "hw/estado.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/hw.hpp"
#include "hw/sensores.hpp"
#include "hw/whea.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/monitores.hpp"

namespace hw::adaptadores {

namespace {
nucleo::Resultado<savevyr::observar::Escrituras> escrituras(const std::optional<sensores::Escrituras>& r) {
    // Nothing back is a service that is not there: the learning counts it as no tracing.
    if (!r) return nucleo::fallo("sin servicio de sensores");
    // An answer with ok false is still returned as a value that carries its error; only a missing
    // answer becomes a failure.
    return savevyr::observar::Escrituras{r->ok, r->error, r->carpetas, r->archivos, r->claves};
}
}  // namespace

std::optional<std::string> PerfilDelEquipo::cpu_modelo() {
    auto h = hw::leer_hw(*hw_);
    if (!h || h->cpu_modelo.empty()) return std::nullopt;
    // h is this call's own copy, so moving the text out leaves the cached profile untouched.
    return std::move(h->cpu_modelo);
}

std::optional<requisitos::Hw> PerfilDelEquipo::leer_hw() {
    auto h = hw::leer_hw(*hw_);
    if (!h) return std::nullopt;
    return requisitos::Hw{std::move(h->cpu_modelo), std::move(h->gpu_modelo), static_cast<float>(h->ram_gb), h->gpu_vram_gb,
                         std::move(h->pantalla), h->pantalla_hz};
}

nucleo::Resultado<savevyr::observar::Escrituras> EscriturasDelServicio::empezar(const std::vector<plataforma::Pid>& p) {
    return escrituras(sensores::empezar_escrituras(std::vector<std::uint32_t>(p.begin(), p.end())));
}

nucleo::Resultado<savevyr::observar::Escrituras> EscriturasDelServicio::terminar() {
    return escrituras(sensores::terminar_escrituras());
}

// Runs on the caller's thread and returns when the refresh is over, or when one already under way
// has finished, so it can block for seconds.
void RefrescoDelEquipo::actualizar_hw() { hw::actualizar(v_); }

void InventarioParaBench::actualizar_inventario() { hw::actualizar(v_); }

std::string GraficaDelPerfil::grafica_de_este_pc() {
    auto h = hw::leer_hw(*hw_);
    // Having no profile and having a profile without a card both give an empty string.
    return h ? std::move(h->gpu_modelo) : std::string();
}

struct LecturaEnVivo::Estado {
    std::shared_ptr<gpu_extra::Memoria> lecturas;
    std::shared_ptr<gpu_extra::Capturas> capturas;
    std::mutex m;
    std::optional<gpu_extra::Lector> lector;  // opened at the first reading, not at start-up
    gpu_extra::LecturaHud leer() {
        // Held for the whole reading: callers on different threads share the reader and its
        // previous sample, and the first one opens it exactly once.
        std::lock_guard g(m);
        if (!lector) lector = gpu_extra::abrir_lector(lecturas, {}, capturas);
        return gpu_extra::leer_metricas(*lector);
    }
};

LecturaEnVivo::LecturaEnVivo(std::shared_ptr<gpu_extra::Memoria> lecturas, std::shared_ptr<gpu_extra::Capturas> capturas)
    : DeArea("hw"), e_(std::make_unique<Estado>()) {
    e_->lecturas = std::move(lecturas);
    e_->capturas = capturas ? std::move(capturas) : gpu_extra::sin_captura();
}

// Defined here because unique_ptr needs the complete Estado to destroy it, and the header only
// declares that type.
LecturaEnVivo::~LecturaEnVivo() = default;

fps::Temperaturas LecturaEnVivo::temperaturas() {
    auto h = e_->leer();
    fps::Temperaturas t;
    t.cpu = h.cpu_temp;
    t.gpu = h.gpu_temp;
    // The snapshot keeps one memory temperature, the hottest module's.
    t.memoria_max = h.ram_temp;
    t.memoria_min = h.ram_temp;
    return t;
}

fps::UsoMemoria LecturaEnVivo::uso() {
    // This is a reading of its own, so its values may be from a later moment than those of
    // temperaturas().
    auto h = e_->leer();
    fps::UsoMemoria u;
    // A percentage: 8 GB used of 32 gives 25. An unknown or zero total leaves carga unset and
    // avoids dividing by zero.
    if (h.ram_gb && h.ram_total_gb && *h.ram_total_gb > 0) u.carga = 100.0 * *h.ram_gb / *h.ram_total_gb;
    u.video_gb = h.vram_gb;
    return u;
}

gpu_extra::LecturaHud LecturaEnVivo::instantanea() { return e_->leer(); }

void ErroresTrasPartida::whea_tras_partida(std::optional<std::uint64_t> inicio,
                                           const std::optional<std::string>& nombre) {
    whea::revisar_tras_partida(inicio, nombre);
}

std::optional<std::string> EquipoDelPerfil::modelo_gpu() {
    // The cached profile (read from hw.json the first time); none leaves the maker unknown.
    auto h = hw::leer_hw(*hw_);
    if (!h || h->gpu_modelo.empty()) return std::nullopt;
    return std::move(h->gpu_modelo);
}

// Counted anew on each call, while the graphics model comes from the cached profile.
std::uint64_t EquipoDelPerfil::monitores() { return plataforma::monitores()->lista().size(); }

}  // namespace hw::adaptadores
