#include "plataforma/sistema.hpp"

#include "nucleo/sistema.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/pila.hpp"

namespace plataforma {

namespace {

class SistemaPlataforma final : public nucleo::Sistema {
public:
    std::optional<std::filesystem::path> carpeta_appdata() const override {
        return entorno()->carpeta(Carpeta::appdata);
    }
    std::optional<nucleo::LugarLanzamiento> lanzamiento_actual() const override {
        auto l = plataforma::lanzamiento_actual();
        if (!l) return std::nullopt;
        return nucleo::LugarLanzamiento{std::move(l->donde), std::move(l->traza)};
    }
    std::error_code renombrar(const std::filesystem::path& de, const std::filesystem::path& a) const override {
        return archivos::renombrador()->renombrar(de, a);
    }
};

}  // namespace

void conectar_nucleo() { nucleo::fijar_sistema(std::make_shared<SistemaPlataforma>()); }

}  // namespace plataforma
