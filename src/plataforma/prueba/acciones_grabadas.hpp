#pragma once
// A shell-actions double: records what was asked, opens, shows and removes nothing.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/acciones.hpp"

namespace plataforma::prueba {

struct AccionPedida {
    std::string accion;    // "abrir", "mostrar", "papelera"
    std::string objetivo;  // the address or path as given
    bool operator==(const AccionPedida&) const = default;
};

class AccionesGrabadas final : public Acciones {
public:
    std::vector<AccionPedida> pedidas() const;
    // Every later action fails with this sentence (nothing: they succeed again).
    void fallar_con(std::optional<std::string> mensaje);

    nucleo::Resultado<void> abrir(std::string_view direccion) override;
    nucleo::Resultado<void> mostrar_en_carpeta(const fs::path& ruta) override;
    nucleo::Resultado<void> a_la_papelera(const fs::path& ruta) override;

private:
    nucleo::Resultado<void> anotar(std::string accion, std::string objetivo, const char* si_vacio);
    mutable std::mutex m_;
    std::vector<AccionPedida> pedidas_;
    std::optional<std::string> fallo_;
};

}  // namespace plataforma::prueba
