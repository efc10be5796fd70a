#pragma once
// What the library's running side offers other areas.
#include <memory>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "contribuir/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "tiendas/capacidades.hpp"

namespace puente {
class Despachador;
}
namespace tiendas {
struct Estado;
}

namespace biblioteca {

struct Estado;
struct Vecinos;

// Notes what the library receives (every entry is required: std::logic_error otherwise) and
// registers its commands.
void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<const Vecinos> v);

// Every store scanner of the stores area, with the caches of one application's stores.
class EscanerTiendas final : public Tiendas, public puente::DeArea {
public:
    explicit EscanerTiendas(std::shared_ptr<tiendas::Estado> estado);
    std::vector<Juego> escanear_tiendas() override;
    std::optional<std::vector<std::string>> lista_game_pass() override;
    tiendas::steam::Dudosos juegos_dudosos(Biblioteca& biblioteca, const std::optional<std::filesystem::path>& carpeta_datos,
                                           const tiendas::steam::FuentesDudosos& fuentes) override;

private:
    std::shared_ptr<tiendas::Estado> estado_;
};

// The user's marks of library entries, for the contributions: the records of those not sent yet,
// and their sent mark.
class MarcasParaContribuir final : public contribuir::Clasificaciones, public puente::DeArea {
public:
    explicit MarcasParaContribuir(std::shared_ptr<Estado> estado) : DeArea("biblioteca"), estado_(std::move(estado)) {}
    contribuir::MarcasPorEnviar marcas_por_enviar() override;
    void marcar_enviadas(const std::vector<std::string>& claves) override;
    void olvidar_enviadas() override;

private:
    std::shared_ptr<Estado> estado_;
};

// The installed games the last library update hid, for the disk page.
class OcultosDelListado final : public diskvyr::OcultosInstalados, public puente::DeArea {
public:
    explicit OcultosDelListado(std::shared_ptr<Estado> estado);
    std::vector<Juego> ocultos_instalados() override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace biblioteca
