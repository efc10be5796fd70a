#pragma once
// Work on the blocking pool whose caller waits for its answer.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"

namespace nucleo {

// Runs `cuerpo` on a blocking worker; the answer comes through the future. A worker that never
// runs it (the runtime is stopping) or fails inside answers `si_interrumpida` instead of leaving
// the caller waiting.
template <class T>
std::future<Resultado<T>> lanzar_con_respuesta(std::string nombre, std::function<Resultado<T>()> cuerpo,
                                               std::string si_interrumpida) {
    struct Canal {
        std::promise<Resultado<T>> promesa;
        std::once_flag una;
        void fijar(Resultado<T> r) {
            std::call_once(una, [&] { promesa.set_value(std::move(r)); });
        }
    };
    auto canal = std::make_shared<Canal>();
    auto respuesta = canal->promesa.get_future();
    // Destroyed with the task, run or not: answers when nothing else did.
    std::shared_ptr<void> testigo(nullptr, [canal, texto = std::move(si_interrumpida)](void*) {
        canal->fijar(fallo(texto));
    });
    lanzar_bloqueante(std::move(nombre), [canal, testigo, cuerpo = std::move(cuerpo)] { canal->fijar(cuerpo()); });
    return respuesta;
}

// A task of minutes (a benchmark, a stress test) run on the blocking pool, never on a worker that
// answers the page's other calls meanwhile, and waited for; what it throws is its failure.
template <class T>
Resultado<T> esperar_en_bloqueante(std::string nombre, std::function<Resultado<T>()> cuerpo, std::string si_interrumpida) {
    return lanzar_con_respuesta<T>(
               std::move(nombre),
               [cuerpo = std::move(cuerpo)]() -> Resultado<T> {
                   try {
                       return cuerpo();
                   } catch (const std::exception& e) {
                       return fallo(e.what());
                   }
               },
               std::move(si_interrumpida))
        .get();
}

}  // namespace nucleo
