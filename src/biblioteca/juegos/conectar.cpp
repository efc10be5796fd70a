/*
 * Adapts the library's and the stores' shared state to the interfaces other areas call, and wires
 * the library into the application. Each adapter shares ownership of its state and does the work
 * through free functions or under that state's lock. conectar checks the state first, then notes
 * the capabilities, and registers the commands last.
 */
#include "biblioteca/juegos/conectar.hpp"

#include <algorithm>
#include <stdexcept>

#include "biblioteca/juegos/comandos.hpp"
#include "biblioteca/juegos/escanear.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "nucleo/datos.hpp"
#include "tiendas/steam_cuenta.hpp"
#include "tiendas/xbox_biblioteca.hpp"

namespace biblioteca {

OcultosDelListado::OcultosDelListado(std::shared_ptr<Estado> estado)
    : DeArea("biblioteca"), estado_(std::move(estado)) {}

// Returns a copy made while the lock is held, so the caller can use it freely while a new listing
// replaces the original. A poisoned lock gives an empty list rather than an error.
std::vector<Juego> OcultosDelListado::ocultos_instalados() {
    auto g = estado_->ocultos_instalados.bloquear();
    return g.envenenado() ? std::vector<Juego>{} : *g;
}

contribuir::MarcasPorEnviar MarcasParaContribuir::marcas_por_enviar() {
    const auto carpeta = nucleo::carpeta_datos();
    auto marcas = clasificados::sin_enviar(estado_->clasificados, carpeta);
    // What the public database already says the same way needs no telling.
    const auto iguales = clasificados::acordadas(carpeta, marcas);
    // Marks the agreed ones as sent, so they should not come up again on the next call. The local
    // list was taken earlier and still holds them, which is why the loop skips them.
    if (!iguales.empty()) clasificados::marcar_enviadas(estado_->clasificados, carpeta, iguales);
    contribuir::MarcasPorEnviar r;
    for (const auto& [clave, m] : marcas) {
        if (std::find(iguales.begin(), iguales.end(), clave) != iguales.end()) continue;
        r.claves.push_back(clave);
        // The key is added even when the mark yields no record, so the two lists may differ in
        // length and must not be paired by index: three keys, one without a record, give two
        // records.
        if (auto registro = clasificados::registro_marca(m)) r.registros.push_back(std::move(*registro));
    }
    return r;
}

void MarcasParaContribuir::marcar_enviadas(const std::vector<std::string>& claves) {
    clasificados::marcar_enviadas(estado_->clasificados, nucleo::carpeta_datos(), claves);
}

void MarcasParaContribuir::olvidar_enviadas() {
    const auto carpeta = nucleo::carpeta_datos();
    {
        // The inner block releases the lock before guardar is called with the same state. When
        // nothing is loaded the loop is skipped, but the save still runs.
        auto g = clasificados::bloquear(estado_->clasificados, carpeta);
        if (*g) for (auto& [clave, m] : (*g)->marcas) m.enviada = false;
    }
    clasificados::guardar(estado_->clasificados, carpeta);
}

EscanerTiendas::EscanerTiendas(std::shared_ptr<tiendas::Estado> estado) : DeArea("tiendas"), estado_(std::move(estado)) {
    // Tests the member, because the parameter has already been moved from. The methods below
    // dereference it without a check of their own.
    if (!estado_) throw std::logic_error("the store scan needs the stores' state");
}

// The namespace is needed: inside the class the bare name would find this member and hide the free
// function.
std::vector<Juego> EscanerTiendas::escanear_tiendas() { return biblioteca::escanear_tiendas(*estado_); }

std::optional<std::vector<std::string>> EscanerTiendas::lista_game_pass() { return tiendas::lista_game_pass(*estado_); }

tiendas::steam::Dudosos EscanerTiendas::juegos_dudosos(Biblioteca& biblioteca,
                                                       const std::optional<std::filesystem::path>& carpeta_datos,
                                                       const tiendas::steam::FuentesDudosos& fuentes) {
    return tiendas::steam::juegos_dudosos(*estado_, biblioteca, carpeta_datos, fuentes);
}

void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<const Vecinos> v) {
    // Runs before anything is noted or registered, so a missing piece of state leaves d and c
    // untouched. v itself must not be null.
    if (!v->biblioteca || !v->horas || !v->estado || !v->fichas || !v->supabase || !v->estado_tiendas ||
        !v->logros_steam)
        throw std::logic_error("the library needs its state");
    constexpr const char* kArea = "biblioteca/juegos";
    c.anotar(kArea, "escanear_tiendas", v->tiendas);
    c.anotar(kArea, "juegos_emulados", v->emulados);
    c.anotar(kArea, "lanzar_emulado", v->emulador);
    c.anotar(kArea, "graficos", v->graficos);
    c.anotar(kArea, "hace_falta_vigilar", v->vigilar);
    c.anotar(kArea, "servidor_contribuciones", v->servidor);
    c.anotar(kArea, "contribuir", v->contribuir);
    c.anotar(kArea, "dialogos", v->dialogos);
    c.anotar(kArea, "requisitos", v->requisitos);
    c.anotar(kArea, "entorno_lanzamiento", v->entorno);
    c.anotar(kArea, "hilos", v->hilos);
    // v is given away here, so this has to stay after the lines that read from it.
    registrar_comandos(d, std::move(v));
}

}  // namespace biblioteca
