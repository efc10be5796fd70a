/*
 * Answers the scan's questions about this host by passing them to the platform layer, an external
 * tool and the file system. The inventory and the power limit are queried on every call, while the
 * package check runs once and is remembered.
 */
#include "hw/maquina.hpp"

#include <mutex>
#include <system_error>

#include "nucleo/json.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/salida.hpp"

namespace hw {

namespace {

class MaquinaDelSistema final : public Maquina {
public:
    explicit MaquinaDelSistema(AjustesMaquina a) : a_(std::move(a)) {}

    Json consulta_sistema() override { return plataforma::inventario()->consulta_sistema(); }

    std::optional<std::uint32_t> potencia_nvidia() override {
        auto salida = plataforma::salida_de(
            a_.nvidia_smi, {"--query-gpu=power.default_limit,power.limit", "--format=csv,noheader,nounits"},
            a_.limite_nvidia);
        // No output from the tool means no figure, not a limit of zero.
        if (!salida) return std::nullopt;
        return leer_potencia_nvidia(*salida);
    }

    bool tienda() override {
        // call_once makes concurrent first calls wait for one check; a marker file appearing later
        // is not noticed. The error_code overload turns a failed lookup into false instead of an
        // exception.
        std::call_once(una_vez_, [this] {
            std::error_code e;
            tienda_ = std::filesystem::exists(a_.marca_paquete, e);
        });
        return tienda_;
    }

private:
    AjustesMaquina a_;
    std::once_flag una_vez_;
    bool tienda_ = false;
};

}  // namespace

std::shared_ptr<Maquina> maquina_del_sistema(AjustesMaquina ajustes) {
    return std::make_shared<MaquinaDelSistema>(std::move(ajustes));
}

}  // namespace hw
