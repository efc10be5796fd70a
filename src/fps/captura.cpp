/*
 * Starts the capture tool as a child, gives one thread its output to read and another the memory
 * to sample, and later stops them in a fixed order. Both threads work through a plain pointer to
 * the object, so they have to be joined before its members go, which the destructor does through
 * parar.
 */
#include "fps/captura.hpp"

#include <chrono>

#include "nucleo/reloj.hpp"

namespace fps {

nucleo::Resultado<std::shared_ptr<CapturaEnMarcha>> CapturaEnMarcha::iniciar(Piezas p) {
    auto hijo = plataforma::ProgramaHijo::iniciar(p.programa, p.herramienta, p.argumentos);
    if (!hijo) return nucleo::fallo("the capture tool did not start: " + hijo.mensaje());
    p.programa.cerrar();

    std::shared_ptr<CapturaEnMarcha> c(new CapturaEnMarcha(std::move(p)));
    c->hijo_ = std::move(*hijo);
    c->desde_ = nucleo::reloj::segundos_utc();
    // A shared pointer held by the threads would keep the object alive, and the destructor that
    // stops them would not run.
    CapturaEnMarcha* yo = c.get();
    c->presentmon_ = std::jthread([yo] {
        plataforma::nombrar_hilo("presentmon");
        leer_csv(yo->hijo_->salida(), yo->tabla_, *yo->piezas_.entorno);
    });
    c->memoria_ = std::jthread([yo](std::stop_token parada) {
        plataforma::nombrar_hilo("memoria");
        muestrear_memoria(yo->en_marcha_, yo->registro_, *yo->piezas_.memoria, *yo->piezas_.sensores, parada);
    });
    return c;
}

void CapturaEnMarcha::parar() {
    std::lock_guard g(parada_);
    en_marcha_ = false;
    if (memoria_.joinable()) {
        memoria_.request_stop();
        memoria_.join();
    }
    if (hijo_) hijo_->terminar(std::chrono::seconds(3));
    // The tool's end closes the pipe, which ends the reader.
    if (presentmon_.joinable()) presentmon_.join();
    hijo_.reset();
}

CapturaEnMarcha::~CapturaEnMarcha() { parar(); }

Muestras CapturaEnMarcha::muestras() {
    std::lock_guard g(registro_.cerrojo);
    return registro_.m;
}

}  // namespace fps
