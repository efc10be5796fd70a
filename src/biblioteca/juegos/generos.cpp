#include "biblioteca/juegos/generos.hpp"

#include "biblioteca/juegos/estado.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace biblioteca {

namespace {

// Clears the completion mark when the thread's body is gone, also when the thread could not be
// created at all or ended by a fault.
class Liberar {
public:
    explicit Liberar(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
    Liberar(const Liberar&) = delete;
    Liberar& operator=(const Liberar&) = delete;
    ~Liberar() { estado_->generos_en_curso.store(false); }

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace

bool completar_generos(const Vecinos& v, std::vector<std::string> appids) {
    const auto datos = nucleo::carpeta_datos();
    if (!datos) return false;
    if (v.estado->generos_en_curso.exchange(true)) return false;
    auto liberar = std::make_shared<Liberar>(v.estado);
    v.hilos->adoptar(nucleo::Hilo("fichas", [estado = v.fichas, carpeta = *datos, appids = std::move(appids),
                                              liberar](std::stop_token parada) {
        fichas::hilo_fichas(*estado, carpeta, appids, parada);
    }));
    return true;
}

void registrar_comandos_generos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    d.asincrono("generos_guardados", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto appids = ll.argumento<std::vector<std::string>>("appids");
        if (!appids) return appids.error();
        const auto datos = nucleo::carpeta_datos();
        if (!datos) return Json::object();
        return fichas::mapa_generos_json(fichas::generos_guardados(*v->fichas, *datos, *appids));
    });

    d.sincrono("generos_completar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto appids = ll.argumento<std::vector<std::string>>("appids");
        if (!appids) return appids.error();
        // False only when a fetch already runs (it fills the same table) or there is no data folder.
        (void)completar_generos(*v, std::move(*appids));
        return Json(nullptr);
    });
}

}  // namespace biblioteca
