#pragma once
// A start-up double: answers what the test sets and records every call made to it.
#include <optional>
#include <string>
#include <vector>

#include "plataforma/arranque.hpp"

namespace plataforma::prueba {

class ArranqueFalso final : public Arranque {
public:
    bool empaquetado = false;

    // Entry: its state, or a failure text for each operation.
    bool activa = false;
    std::optional<std::string> fallo_consulta, fallo_activar, fallo_desactivar;

    // Task: its state, the state a request to enable leaves (nothing: it becomes `activada`),
    // failure texts, and a fault (an exception) thrown from inside a call.
    EstadoTarea tarea = EstadoTarea::desactivada;
    std::optional<EstadoTarea> tras_pedir;
    std::optional<std::string> fallo_tarea;
    bool lanzar_excepcion = false;

    std::vector<std::string> llamadas;  // "consultar", "activar", "desactivar", "estado_tarea", ...

    bool empaquetada() const override { return empaquetado; }
    nucleo::Resultado<bool> entrada_activa() override;
    nucleo::Resultado<void> activar_entrada() override;
    nucleo::Resultado<void> desactivar_entrada() override;
    nucleo::Resultado<EstadoTarea> estado_tarea() override;
    nucleo::Resultado<EstadoTarea> pedir_activar_tarea() override;
    nucleo::Resultado<void> desactivar_tarea() override;
};

}  // namespace plataforma::prueba
