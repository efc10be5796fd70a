#pragma once
// The rules database's part in the application: what it offers other areas, and its `conectar`,
// which takes what it needs and registers its commands.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/capacidades.hpp"

namespace puente {
class Despachador;
}
namespace savevyr::bd {
struct VecinosFechas;
}

namespace savevyr::bd_vornelle {

// The database's exclusion table as the save engine reads it at each folder walk.
class ExclusionesDeLaBase final : public savevyr::ReglasGuardado, public puente::DeArea {
public:
    explicit ExclusionesDeLaBase(std::shared_ptr<const Tablas> tablas) : DeArea("savevyr/bd"), tablas_(std::move(tablas)) {}
    std::vector<savevyr::ReglaExclusion> reglas_guardado() override;

private:
    std::shared_ptr<const Tablas> tablas_;
};

// A forced check and a load, as the title bar asks for it: whether a newer file was installed
// (nothing when no manifest could be obtained) and the installed one's display name.
struct Comprobacion {
    std::optional<bool> cambiada;
    std::string nombre;
};
nucleo::Resultado<Comprobacion> comprobar_ahora(const Vecinos& v);

// Notes what the database receives and registers its commands; the answer is what its update
// thread runs with.
std::shared_ptr<const Vecinos> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v,
                                        std::shared_ptr<const savevyr::bd::VecinosFechas> fechas);

}  // namespace savevyr::bd_vornelle
