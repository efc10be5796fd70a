// The emulator area's commands: each reads its arguments and calls the feature.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "emuvyr/abiertos.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/desaparecidos.hpp"
#include "emuvyr/estado.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/mando.hpp"
#include "emuvyr/region.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/sistemas.hpp"
#include "idioma/idioma.hpp"
#include "emuvyr/emuladores.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/acciones.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace emuvyr {

// Separates three outcomes in order: a picker error is passed on, a closed picker gives false, and
// only a chosen folder reaches the settings. True also comes back when the folder was already
// listed, so it means that a folder was picked, not that the list grew.
nucleo::Resultado<bool> anadir_carpeta(Estado& e, DialogoCarpeta& dialogo) {
    auto elegida = dialogo.elegir_carpeta(idioma::traducir("Carpeta con tus juegos de consola"), "");
    if (!elegida) return elegida.error();
    if (!*elegida) return false;
    const std::string texto = **elegida;
    std::error_code ec;
    // This overload reports through `ec` and does not throw, so a folder that cannot be examined
    // gets the same refusal as one that does not exist.
    if (texto.empty() || !fs::is_directory(fs::path(texto), ec)) return nucleo::fallo(idioma::traducir("No se encuentra la carpeta"));
    // The search runs inside the change function, on the very list it may append to, and its
    // return leaves only that function. With "C:\Juegos" listed, picking "c:\juegos" adds nothing
    // and the first spelling stays.
    cambiar_ajustes(e, [&](Ajustes& a) {
        for (const auto& c : a.carpetas)
            if (nucleo::texto::iguales_sin_mayusculas_ascii(c, texto)) return;
        a.carpetas.push_back(texto);
    });
    return true;
}

// Drops each entry equal to `ruta` but for ASCII letter case, the comparison anadir_carpeta uses
// too. A path that is not listed removes nothing and is no error.
void quitar_carpeta(Estado& e, const std::string& ruta) {
    cambiar_ajustes(e, [&](Ajustes& a) {
        std::erase_if(a.carpetas, [&](const std::string& c) { return nucleo::texto::iguales_sin_mayusculas_ascii(c, ruta); });
    });
}

nucleo::Resultado<bool> anadir_emulador(Estado& e, DialogoCarpeta& dialogo) {
    auto elegido = dialogo.elegir_archivo(idioma::traducir("Elige el ejecutable (.exe) del emulador"), idioma::traducir("Emulador"), "exe");
    if (!elegido) return elegido.error();
    if (!*elegido) return false;
    const std::string texto = **elegido;
    // Only the file name is judged here, not the content: "pcsx2-qt.exe" is accepted by name,
    // while the same program renamed to "juego.exe" is refused.
    if (texto.empty() || !emulador_por_exe(fs::path(texto))) return nucleo::fallo(idioma::traducir("Ese programa no es un emulador que Emuvyr conozca"));
    cambiar_ajustes(e, [&](Ajustes& a) {
        for (const auto& x : a.emuladores)
            if (nucleo::texto::iguales_sin_mayusculas_ascii(x, texto)) return;
        a.emuladores.push_back(texto);
    });
    return true;
}

void quitar_emulador(Estado& est, const std::string& exe) {
    cambiar_ajustes(est, [&](Ajustes& a) {
        std::erase_if(a.emuladores, [&](const std::string& e) { return nucleo::texto::iguales_sin_mayusculas_ascii(e, exe); });
    });
}

// Both ids are looked up before anything is written, so an unknown one leaves the earlier choice
// in place. Each is checked on its own; whether that emulator plays that console is not asked
// here.
nucleo::Resultado<void> elegir(Estado& e, const std::string& consola, const std::string& emulador) {
    if (!sistema_por_id(consola) || !emulador_por_id(emulador)) return nucleo::fallo("?");
    cambiar_ajustes(e, [&](Ajustes& a) { a.elegidos[consola] = emulador; });
    return nucleo::hecho();
}

nucleo::Resultado<void> elegir_nucleo(Estado& e, const std::string& consola, const std::string& nucleo) {
    const auto* s = sistema_por_id(consola);
    // The null test must come first, since the search reads the console's own core list. The
    // parameter shares its name with the namespace, but a name before :: is looked up without
    // regard to variables, so nucleo::fallo still resolves.
    if (!s || std::find(s->nucleos.begin(), s->nucleos.end(), nucleo) == s->nucleos.end()) return nucleo::fallo("?");
    cambiar_ajustes(e, [&](Ajustes& a) { a.nucleos[consola] = nucleo; });
    return nucleo::hecho();
}

nucleo::Resultado<void> abrir_web(const std::string& id) {
    const auto* e = emulador_por_id(id);
    // An emulator can be known and still have no page, as "ryujinx" has none in the table; that
    // gives the same "?" as an unknown id.
    if (!e || !e->web) return nucleo::fallo("?");
    // Only the table's own addresses ever reach the opener.
    return plataforma::acciones()->abrir(*e->web);
}

// Waits before each look, the first included, and ends when the wait returns false. One and the
// same `vistos` is handed to aprender_de for as long as the loop runs; a round that gets no list
// is skipped.
void aprender_emuladores(Estado& e, ProcesosRecientes& procesos, std::stop_token parada) {
    std::set<plataforma::Pid> vistos;
    while (nucleo::reloj::esperar(parada, std::chrono::seconds(10))) {
        if (auto lista = procesos.procesos_recientes(30)) (void)aprender_de(e, *lista, vistos);
    }
}

void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<const Vecinos> v) {
    // Tested before anything is registered, so a refused call leaves neither connections nor
    // commands behind. `v` itself must not be null, as it is read without a test. `procesos` is
    // not in this list: it is registered only when present.
    if (!v->estado || !v->dialogo || !v->biblioteca || !v->horas || !v->copia || !v->hilos || !v->antes_de_lanzar || !v->carpetas)
        throw std::logic_error("the emulator front end needs its neighbours");
    auto dialogo = c.anotar("emuvyr", "dialogo_carpeta", v->dialogo);
    if (v->procesos) (void)c.anotar("emuvyr", "procesos_recientes", v->procesos);
    (void)c.anotar("emuvyr", "copia_al_cerrar", v->copia);
    (void)c.anotar("emuvyr", "hilos", v->hilos);
    (void)c.anotar("emuvyr", "antes_de_lanzar", v->antes_de_lanzar);
    (void)c.anotar("emuvyr", "carpetas_ajustes", v->carpetas);
    // The handlers capture shared pointers by value, `e` where the state is enough and `v` where
    // more is needed, so what they use stays alive after this function returns.
    const std::shared_ptr<Estado> e = v->estado;
    // Sessions recorded from here on carry this run's start.
    (void)arranque_propio(*e);
    d.asincrono("emuvyr_anadir_carpeta", [e, dialogo](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = anadir_carpeta(*e, *dialogo);
        if (!r) return r.error();
        return Json(*r);
    });
    d.asincrono("emuvyr_anadir_emulador", [e, dialogo](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = anadir_emulador(*e, *dialogo);
        if (!r) return r.error();
        return Json(*r);
    });
    d.asincrono("emuvyr_estado", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto buscar = ll.argumento<bool>("buscar");
        if (!buscar) return buscar.error();
        // Comes after the argument check, so a call without a usable `buscar` returns before this
        // runs.
        arrancar(v);
        return Json(estado(*v->estado, *buscar));
    });
    d.sincrono("emuvyr_quitar_emulador", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto exe = ll.argumento<std::string>("exe");
        if (!exe) return exe.error();
        quitar_emulador(*e, *exe);
        return Json(nullptr);
    });
    d.sincrono("emuvyr_elegir", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto consola = ll.argumento<std::string>("consola");
        if (!consola) return consola.error();
        auto emulador = ll.argumento<std::string>("emulador");
        if (!emulador) return emulador.error();
        if (auto r = elegir(*e, *consola, *emulador); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("emuvyr_elegir_nucleo", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto consola = ll.argumento<std::string>("consola");
        if (!consola) return consola.error();
        auto nucleo = ll.argumento<std::string>("nucleo");
        if (!nucleo) return nucleo.error();
        if (auto r = elegir_nucleo(*e, *consola, *nucleo); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("emuvyr_web", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        if (auto r = abrir_web(*id); !r) return r.error();
        return Json(nullptr);
    });
    d.asincrono("emuvyr_mando", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto accion = ll.opcional<std::string>("accion");
        if (!accion) return accion.error();
        auto r = configurar_mandos(*v, *accion);
        if (!r) return r.error();
        return Json(*r);
    });
    d.asincrono("emuvyr_regiones", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        // The games are copied out under the library's lock; identification runs without it.
        auto juegos = v->biblioteca->copia().value_or(std::vector<biblioteca::Juego>{});
        const auto regiones = region::detectar(*v->estado, juegos);
        Json salida = Json::object();
        // Only games of the emuvyr store get a key, and one without a detected region gets null,
        // so the caller can tell "no region found" from "not an emulator game". If the library
        // gives no copy, the list is empty and so is the answer.
        for (const auto& j : juegos) {
            if (j.tienda != biblioteca::Tienda::emuvyr) continue;
            auto it = regiones.find(j.id);
            salida[j.id] = it == regiones.end() ? Json(nullptr) : Json(it->second);
        }
        return salida;
    });
    d.asincrono("emuvyr_localizar_juego", [e, dialogo](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto r = localizar(*e, *dialogo, *id);
        if (!r) return r.error();
        return Json(*r);
    });
    d.sincrono("emuvyr_quitar_juego", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        if (auto r = quitar_desaparecido(*e, *id); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("emuvyr_quitar_carpeta", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        quitar_carpeta(*e, *ruta);
        return Json(nullptr);
    });
}

}  // namespace emuvyr
