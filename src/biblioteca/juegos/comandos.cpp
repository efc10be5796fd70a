#include "biblioteca/juegos/comandos.hpp"

#include <algorithm>

#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/fichas_juego.hpp"
#include "biblioteca/juegos/generos.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/juegos/pagina.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/rutas.hpp"
#include "puente/despachador.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/steam_cuenta.hpp"
#include "tiendas/xbox_biblioteca.hpp"

namespace biblioteca {

namespace {

using nucleo::Resultado;
using Vec = std::shared_ptr<const Vecinos>;

constexpr const char* kEnvenenado = "poisoned lock: another task failed inside";

// Only what the page shows of a game's place in the library counts: the same ids with the same
// names, folders and installed flags. Sizes, covers and play time change all the time.
bool listados_iguales(const Biblioteca::Mapa& antes, const std::vector<Juego>& ahora) {
    if (antes.size() != ahora.size()) return false;
    for (const auto& j : ahora) {
        auto it = antes.find(j.id);
        if (it == antes.end() || it->second.carpeta != j.carpeta || it->second.instalado != j.instalado ||
            it->second.nombre != j.nombre)
            return false;
    }
    return true;
}

void trabajar_requisitos(const std::shared_ptr<const Vecinos>& v, Lista lista, std::stop_token parada) {
    auto& e = *v->estado;
    while (true) {
        const bool seguir = v->requisitos->requisitos(*lista, parada);
        auto en_curso = e.requisitos_en_curso.bloquear();
        auto pendiente = e.requisitos_pendientes.bloquear();
        // Stores out of reach three times in a row: the next listing starts a fresh worker.
        if (!seguir || !*pendiente || parada.stop_requested()) {
            pendiente->reset();
            *en_curso = false;
            return;
        }
        lista = std::move(*pendiente);
        pendiente->reset();
    }
}

// Written under the file's lock, and only while no newer snapshot of the library was numbered:
// an older snapshot whose write comes late never lands over a newer one.
void escribir_si_es_la_ultima(const Estado& e, const fs::path& carpeta, const TextosBiblioteca& textos,
                              std::uint64_t numero) {
    std::lock_guard g(nucleo::cerrojo_archivo(carpeta / kArchivoBiblioteca));
    if (e.ultima_instantanea.load() != numero) return;
    if (auto r = guardar_texto_biblioteca(carpeta, textos); !r) nucleo::diag("biblioteca", "{}", r.mensaje());
}

}  // namespace

// However many listings change the library while the worker runs, one worker runs and only the
// newest list waits for it.
void pedir_requisitos(const Vecinos& v, Lista juegos) {
    auto& e = *v.estado;
    {
        auto en_curso = e.requisitos_en_curso.bloquear();
        if (*en_curso) {
            *e.requisitos_pendientes.bloquear() = std::move(juegos);
            return;
        }
        *en_curso = true;
    }
    auto copia = std::make_shared<const Vecinos>(v);
    v.hilos->adoptar(nucleo::Hilo("requisitos", [copia, juegos = std::move(juegos)](std::stop_token parada) {
        trabajar_requisitos(copia, juegos, parada);
    }));
}

std::uint64_t numerar_instantanea(Estado& e) { return ++e.ultima_instantanea; }

void guardar_en_segundo_plano(const Vecinos& v, fs::path carpeta, TextosBiblioteca textos, std::uint64_t numero) {
    v.hilos->adoptar(nucleo::Hilo(
        "guardar_biblioteca", [estado = v.estado, carpeta = std::move(carpeta), textos = std::move(textos), numero](std::stop_token) {
            escribir_si_es_la_ultima(*estado, carpeta, textos, numero);
        }));
}

std::map<std::string, double> proporciones_logros(savevyr::steam_reglas::CacheLogros& cache,
                                                  const std::vector<std::pair<std::string, std::string>>& pares) {
    std::map<std::string, double> r;
    const auto carpeta = tiendas::steam::carpeta_steam();
    if (!carpeta) return r;
    const auto cuenta = tiendas::steam::usuarios_steam(*carpeta);
    if (!cuenta) return r;
    for (const auto& [id, appid] : pares) {
        auto l = savevyr::steam_reglas::logros_steam(cache, *carpeta, *cuenta, appid);
        if (!l || l->total == 0) continue;
        r[id] = static_cast<double>(l->conseguidos) / static_cast<double>(l->total);
    }
    return r;
}

namespace {

// The listing's work. `ver` sees the sorted list and the answer's text before the records move
// into the map, which then holds them. Two games under one id keep the later one, as the map
// always did. The answer and biblioteca.json's content are written in one pass; the file itself is
// written after the answer, off the caller's path.
template <class Ver>
Resultado<void> listar(const Vecinos& v, Ver&& ver) {
    const auto datos = nucleo::carpeta_datos();
    auto juegos = actualizar_biblioteca(v, datos);
    auto textos = escribir_textos_biblioteca(juegos);
    ver(static_cast<const std::vector<Juego>&>(juegos), textos.respuesta);

    // The old map is swapped into `nuevo` and freed when this function returns, after the lock.
    Biblioteca::Mapa nuevo;
    Lista lista;
    std::uint64_t numero = 0;
    {
        auto g = v.biblioteca->mapa().bloquear();
        if (g.envenenado()) return nucleo::fallo(kEnvenenado);
        devolver_ajustes_pendientes(v);
        const bool ya = v.estado->ya_listado.exchange(true);
        // The services that follow a changed library share one list: the map keeps the moved
        // records, the list their one copy.
        if (!(ya && listados_iguales(*g, juegos))) lista = std::make_shared<const std::vector<Juego>>(juegos);
        for (auto& j : juegos) {
            std::string id = j.id;
            nuevo.insert_or_assign(std::move(id), std::move(j));
        }
        std::swap(*g, nuevo);
        numero = numerar_instantanea(*v.estado);
    }
    if (lista) {
        v.contribuir->contribuir(lista, false);
        pedir_requisitos(v, std::move(lista));
    }
    if (datos) guardar_en_segundo_plano(v, *datos, std::move(textos), numero);
    return {};
}

}  // namespace

Resultado<std::vector<Juego>> listar_juegos(const Vecinos& v) {
    std::vector<Juego> lista;
    auto r = listar(v, [&](const std::vector<Juego>& juegos, std::string&) { lista = juegos; });
    if (!r) return r.error();
    return lista;
}

Resultado<std::string> respuesta_listar_juegos(const Vecinos& v) {
    std::string texto;
    auto r = listar(v, [&](const std::vector<Juego>&, std::string& respuesta) { texto = std::move(respuesta); });
    if (!r) return r.error();
    return texto;
}

void registrar_comandos(puente::Despachador& d, Vec v) {
    registrar_comandos_generos(d, v);
    registrar_comandos_fichas(d, v);
    d.asincrono("listar_juegos", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto r = respuesta_listar_juegos(*v);
        if (!r) return r.error();
        ll.responder_escrito(std::move(*r));
        return Json(nullptr);
    });

    d.sincrono("listar_juegos_guardados", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto del_mapa = [&]() -> bool {
            auto g = v->biblioteca->mapa().bloquear();
            if (g->empty()) return false;
            std::vector<Juego> juegos;
            for (const auto& [_, j] : *g) juegos.push_back(j);
            ordenar_por_nombre(juegos);
            ll.responder_escrito(escribir_juegos(juegos));
            return true;
        };
        if (del_mapa()) return Json(nullptr);
        auto datos = nucleo::carpeta_datos();
        if (!datos) return Json(nullptr);
        auto leidos = leer_biblioteca(*datos);
        if (!leidos) return Json(nullptr);
        // The page asks for this at start while the fresh listing runs: should that one have
        // filled the map meanwhile, the file it is about to replace does not land over it.
        if (!v->biblioteca->llenar_si_vacia(*leidos) && del_mapa()) return Json(nullptr);
        ll.responder_escrito(escribir_juegos(*leidos));
        return Json(nullptr);
    });

    d.sincrono("lanzar_juego", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return puente::nulo(lanzar_juego_por_id(*v, *id));
    });

    d.sincrono("xbox_game_pass", [v](puente::Llamada&) -> Resultado<Json> {
        Json r = Json::array();
        if (auto lista = v->tiendas->lista_game_pass())
            for (const auto& id : *lista) r.push_back(id);
        return r;
    });

    d.asincrono("suerte_logros", [v](puente::Llamada&) -> Resultado<Json> {
        std::vector<std::pair<std::string, std::string>> pares;
        {
            auto g = v->biblioteca->mapa().bloquear();
            if (g.envenenado()) return nucleo::fallo(kEnvenenado);
            for (const auto& [id, j] : *g)
                if (j.tienda == Tienda::steam) pares.emplace_back(id, j.id_tienda);
        }
        Json r = Json::object();
        for (const auto& [id, parte] : proporciones_logros(*v->logros_steam, pares)) nucleo::json::anadir_nueva(r, id, parte);
        return r;
    });

    d.asincrono("steam_dudosos", [v](puente::Llamada&) -> Resultado<Json> {
        tiendas::steam::FuentesDudosos f;
        f.envio_activado = supabase::estado_envio(*v->supabase).activado;
        f.servidor = v->servidor;
        return Json(v->tiendas->juegos_dudosos(*v->biblioteca, nucleo::carpeta_datos(), f));
    });

    d.sincrono("sueltos_estado", [v](puente::Llamada&) -> Resultado<Json> {
        return Json(anadir_carpetas_detectadas(leer_sueltos(v->estado->sueltos, nucleo::carpeta_datos())));
    });

    d.sincrono("sueltos_quitar_carpeta", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        const auto datos = nucleo::carpeta_datos();
        auto a = leer_sueltos(v->estado->sueltos, datos);
        auto igual = [&](const std::string& c) { return nucleo::texto::iguales_sin_mayusculas_ascii(c, *ruta); };
        a.carpetas.erase(std::remove_if(a.carpetas.begin(), a.carpetas.end(), igual), a.carpetas.end());
        const auto detectadas = carpetas_detectadas();
        if (std::any_of(detectadas.begin(), detectadas.end(), igual) &&
            std::none_of(a.quitadas.begin(), a.quitadas.end(), igual))
            a.quitadas.push_back(*ruta);
        return puente::nulo(guardar_sueltos(v->estado->sueltos, datos, a));
    });

    registrar_comandos_pagina(d, v);
}

void devolver_ajustes_pendientes(const Vecinos& v) {
    if (v.estado->graficos_revisados.exchange(true)) return;
    v.hilos->adoptar(nucleo::Hilo("graficos_pendientes", [g = v.graficos](std::stop_token parada) {
        // Games started with the application get the time to apply their own profile first.
        if (nucleo::reloj::esperar(parada, std::chrono::seconds(8))) g->devolver_graficos();
    }));
}

}  // namespace biblioteca
