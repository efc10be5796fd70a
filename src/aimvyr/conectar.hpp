#pragma once
// The aim trainer's native side as the application connects it: its state, its commands and the
// capabilities it offers the settings import, the contributions and the page.
#include <memory>

#include "aimvyr/estado.hpp"
#include "aimvyr/sensibilidades.hpp"
#include "configuracion/capacidades.hpp"
#include "contribuir/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace puente {
class Despachador;
}
namespace tiendas {
struct Estado;
}

namespace aimvyr {

// A contribution pass over the runs waiting to be sent; returns at once.
class PasadaAimvyr {
public:
    virtual ~PasadaAimvyr() = default;
    virtual void pasada_aimvyr() = 0;
};

struct Vecinos {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<const contribuir::Vecinos> comunidad;  // the hall state's sources
    std::shared_ptr<PasadaAimvyr> pasada;
    std::shared_ptr<FuenteLugares> lugares;
};

// Registers the aim trainer's commands and notes what the area receives (all required).
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

// The hall choice of aimvyr_ajustes.json, for the contributions' hall state.
class HallDeAjustes final : public contribuir::HallAimvyr, public puente::DeArea {
public:
    HallDeAjustes() : DeArea("aimvyr") {}
    bool compartir_en_hall() override;
};

// The saved runs as the contributions choose among them and mark the sent ones.
class PartidasParaContribuir final : public contribuir::PartidasAimvyr, public puente::DeArea {
public:
    explicit PartidasParaContribuir(std::shared_ptr<Estado> e) : DeArea("aimvyr"), estado_(std::move(e)) {}
    Json partidas() override;
    std::optional<Json> registro_partida(const Json& partida, std::string_view apodo, bool compartir) override;
    void marcar_partidas_enviadas(const std::vector<std::uint64_t>& fechas) override;

private:
    std::shared_ptr<Estado> estado_;
};

// An imported history's runs merged under the cached list's lock.
class PartidasDelEstado final : public configuracion::PartidasAimvyr, public puente::DeArea {
public:
    explicit PartidasDelEstado(std::shared_ptr<Estado> e) : DeArea("aimvyr"), estado_(std::move(e)) {}
    void juntar_partidas(const std::function<std::optional<Json>(const Json& actual)>& fusion) override;

private:
    std::shared_ptr<Estado> estado_;
};

// The games' folders of this machine: the Steam client's, the installed Rust and, for each
// Proton prefix of every Steam library, its Windows user's folders.
class LugaresDeSteam final : public FuenteLugares, public puente::DeArea {
public:
    explicit LugaresDeSteam(std::shared_ptr<tiendas::Estado> t) : DeArea("aimvyr"), tiendas_(std::move(t)) {}
    Lugares lugares() override;

private:
    std::shared_ptr<tiendas::Estado> tiendas_;
};

}  // namespace aimvyr
