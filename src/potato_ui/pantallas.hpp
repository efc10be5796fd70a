#pragma once
// The two screens of the potato interface: the game list and a lab run's progress. Each frame
// takes what it needs of the shared record under its lock and draws from the copy.
#include <cstdint>
#include <optional>
#include <string>

#include "pintar_cpu/gui.hpp"
#include "potato_ui/interfaz.hpp"
#include "potato_ui/lista.hpp"

namespace potato_ui {

// The toolkit's dark look with the interface's colours, text sizes and spacing.
void aplicar_aspecto();

class Lista final : public pintar_cpu::Pantalla {
public:
    Lista(EstadoCompartido& compartido, Ordenes& ordenes, bool plus, bool temporal)
        : compartido_(compartido), ordenes_(ordenes), plus_(plus), temporal_(temporal) {}
    void dibujar(pintar_cpu::Gui& gui) override;

private:
    EstadoCompartido& compartido_;
    Ordenes& ordenes_;
    const bool plus_, temporal_;
    std::string busqueda_;
    std::string filtro_;
    std::optional<Aviso> aviso_;
    bool ordenar_nombre_ = false;
    bool dialogo_salir_ = false;
    std::uint64_t listas_vistas_ = 0;
};

// A lab run's phase, its title and colour.
struct FaseBench {
    const char* titulo;  // Spanish, translated when drawn (but "RAM")
    const char* color;
};
FaseBench fase_bench(const std::string& fase);
// The percentage the screen writes: avance × 100, halves away from zero, not clamped.
long porcentaje_bench(float avance);

class Bench final : public pintar_cpu::Pantalla {
public:
    Bench(EstadoCompartido& compartido, Ordenes& ordenes) : compartido_(compartido), ordenes_(ordenes) {}
    void dibujar(pintar_cpu::Gui& gui) override;

private:
    EstadoCompartido& compartido_;
    Ordenes& ordenes_;
    bool cancelando_ = false;
};

}  // namespace potato_ui
