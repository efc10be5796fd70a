/*
 * Closes a stress test: it picks the sentence for the desktop notice and runs the countdown to a
 * power action. Each countdown is a thread that polls a shared cancel flag and its own stop token,
 * and performs the action only if neither was set in time. The page learns of the countdown by an
 * event and cancels it with the registered command, which just sets the flag.
 */
#include "bench/estres_fin.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "puente/despachador.hpp"

namespace bench::estres {

namespace {
constexpr auto kComprobacion = std::chrono::milliseconds(250);
}

// The order decides: a test stopped by heat reports the heat even if it also had errors. Parts
// that did not run are null and add nothing. "completa" with 2 memory errors matches no earlier
// case and falls to the last line, as does any other ending not listed.
const char* cuerpo_final(const Estres& r) {
    std::uint64_t errores = 0;
    for (const auto* p : {&r.cpu, &r.ram, &r.gpu})
        if (*p) errores += (*p)->errores;
    if (r.fin == "calor") return "Se paró por calor";
    if (r.fin == "consumo") return "Se paró por consumo";
    if (r.fin == "completa" && errores == 0) return "Estable: sin errores";
    if (r.fin == "cancelada") return "Prueba cancelada";
    if (r.fin == "gpu_fallo") return "La gráfica dejó de responder";
    return "Con errores: no es estable";
}

void texto_final(const Estres& r) {
    (void)plataforma::notificaciones()->mostrar(idioma::traducir("Prueba de estrés acabada"),
                                                idioma::traducir(cuerpo_final(r)));
}

void Apagado::apagar_al_acabar(const std::string& accion) {
    // Cleared before the event goes out, so a cancel sent in answer to that event is not wiped.
    no_apagar_.store(false);
    nucleo::emitir("estres_apagar", Json::array({accion, kCuentaAtrasSegundos}));
    std::lock_guard g(m_);
    // Countdowns that have ended leave their place to the new one.
    std::erase_if(hilos_, [](const Hilo& h) { return h.acabado->load(); });
    auto acabado = std::make_shared<std::atomic<bool>>(false);
    hilos_.push_back(Hilo{acabado, std::jthread([this, accion, acabado](std::stop_token parada) {
                              cuenta_atras_apagado(parada, accion);
                              acabado->store(true);
                          })});
}

bool Apagado::en_cuenta() {
    std::lock_guard g(m_);
    return std::any_of(hilos_.begin(), hilos_.end(), [](const Hilo& h) { return !h.acabado->load(); });
}

void Apagado::cuenta_atras_apagado(std::stop_token parada, std::string accion) {
    const auto limite = nucleo::reloj::monotono() + std::chrono::seconds(kCuentaAtrasSegundos);
    while (nucleo::reloj::monotono() < limite) {
        if (no_apagar_.load()) return;
        if (!nucleo::reloj::esperar(parada, kComprobacion)) return;  // the application is closing
    }
    // A cancel that arrives during the last wait is seen only here, because the loop has by then
    // run out of time.
    if (no_apagar_.load()) return;
    accion_->ejecutar(accion);
}

void registrar_comandos_apagado(puente::Despachador& d, std::shared_ptr<Apagado> apagado) {
    d.sincrono("estres_no_apagar", [apagado](puente::Llamada&) -> nucleo::Resultado<Json> {
        apagado->no_apagar();
        return Json(nullptr);
    });
}

}  // namespace bench::estres
