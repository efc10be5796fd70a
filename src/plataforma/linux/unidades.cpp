#include "plataforma/unidades.hpp"

#include <cctype>
#include <filesystem>

#include "plataforma/entorno.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

class UnidadesHost final : public Unidades {
public:
    TipoUnidad tipo(char letra) const override {
        const auto tabla = entorno()->unidades();
        auto it = tabla.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letra))));
        if (it == tabla.end()) return TipoUnidad::sin_raiz;
        std::error_code ec;
        return std::filesystem::is_directory(it->second, ec) ? TipoUnidad::fija : TipoUnidad::sin_raiz;
    }

    std::optional<std::string> texto_indirecto(std::string_view) const override { return std::nullopt; }
};

constinit Instancia<Unidades> instancia_unidades([] { return unidades_del_sistema(); });

}  // namespace

std::shared_ptr<Unidades> unidades_del_sistema() { return std::make_shared<UnidadesHost>(); }

std::shared_ptr<Unidades> unidades() { return instancia_unidades.obtener(); }

void fijar_unidades(std::shared_ptr<Unidades> u) { instancia_unidades.fijar(std::move(u)); }

}  // namespace plataforma
