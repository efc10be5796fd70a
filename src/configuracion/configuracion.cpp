#include "configuracion/configuracion.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/arranque.hpp"
#include "supabase/supabase.hpp"

namespace configuracion {

namespace {

using nucleo::fallo;
using plataforma::EstadoTarea;

constexpr const char* kDesactivadoPorUsuario =
    "Windows lo tiene desactivado: actívalo en Administrador de tareas → Inicio";
constexpr const char* kNoDeja = "Windows no deja que Kestrun arranque solo en este PC";

// Each call into the start-up task runs on a thread of its own that is joined at once; a call
// that faults there leaves no result.
template <class F>
auto en_hilo_propio(F&& f) -> std::optional<decltype(f())> {
    std::optional<decltype(f())> resultado;
    std::jthread hilo([&, c = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(c);
        nucleo::ejecutar_protegido("tarea_inicio", [&] { resultado.emplace(f()); });
    });
    hilo.join();
    return resultado;
}

bool estado_registrado(EstadoTarea e) {
    return e == EstadoTarea::activada || e == EstadoTarea::activada_por_politica;
}

}  // namespace

// ---- general.json ------------------------------------------------------------------------

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["bandeja"] = a.bandeja;
    j["bienvenida"] = a.bienvenida;
    j["potato_al_iniciar"] = a.potato_al_iniciar;
    j["potato_plus"] = a.potato_plus;
    j["discord"] = a.discord;
    j["potato_al_jugar"] = a.potato_al_jugar;
    j["cerrar_ventana_al_jugar"] = a.cerrar_ventana_al_jugar;
    j["cerrar_chat_al_jugar"] = a.cerrar_chat_al_jugar;
    j["reconectar_chat"] = a.reconectar_chat;
    j["idioma"] = a.idioma ? Json(*a.idioma) : Json(nullptr);
    j["plus_extras"] = Json::array();
    for (const auto& e : a.plus_extras) j["plus_extras"].push_back(e);
    j["plus_extras_elegido"] = a.plus_extras_elegido;
    j["plus_al_jugar"] = a.plus_al_jugar;
    j["actualizar_solo"] = a.actualizar_solo;
}

void from_json(const Json& j, Ajustes& a) {
    nucleo::json::Lector l(j);
    l("bandeja", a.bandeja)("bienvenida", a.bienvenida)(
        "potato_al_iniciar", a.potato_al_iniciar)("potato_plus", a.potato_plus)("discord", a.discord)(
        "potato_al_jugar", a.potato_al_jugar)("cerrar_ventana_al_jugar", a.cerrar_ventana_al_jugar)(
        "cerrar_chat_al_jugar", a.cerrar_chat_al_jugar)("reconectar_chat", a.reconectar_chat)(
        "idioma", a.idioma)("plus_extras", a.plus_extras)("plus_extras_elegido", a.plus_extras_elegido)(
        "plus_al_jugar", a.plus_al_jugar)("actualizar_solo", a.actualizar_solo)
        .fin();
}

std::optional<fs::path> ruta_general() { return nucleo::ruta_datos("general.json"); }

Ajustes leer_ajustes(const fs::path& ruta) { return nucleo::cargar_registro<Ajustes>(ruta).valor; }

Cache::Guardia bloquear_general(Estado& e) {
    // A holder that failed leaves the record as it was written last: it is used all the same.
    return e.general.bloquear();
}

Ajustes& cargado(Cache::Guardia& g) {
    if (!*g) {
        auto ruta = ruta_general();
        *g = ruta ? leer_ajustes(*ruta) : Ajustes{};
    }
    return **g;
}

Ajustes leer_general(Estado& e) {
    auto g = bloquear_general(e);
    return cargado(g);
}

Resultado<void> guardar_ajustes(const Ajustes& a) {
    auto ruta = ruta_general();
    if (!ruta) return nucleo::fallo_sin_carpeta_datos("general.json");
    return nucleo::guardar_registro(*ruta, a, nucleo::json::Formato::bonito);
}

Resultado<void> cambiar_general(Estado& e, const std::function<void(Ajustes&)>& cambio) {
    auto g = bloquear_general(e);
    Ajustes& a = cargado(g);
    cambio(a);
    return guardar_ajustes(a);
}

const std::vector<std::string>& extras_conocidos() {
    static const std::vector<std::string> v{"horas", "copias", "hud", "mirilla", "replay", "discord"};
    return v;
}

std::vector<std::string> extras_efectivos(const Ajustes& a) {
    if (!a.plus_extras.empty() || a.plus_extras_elegido) return a.plus_extras;
    return extras_conocidos();
}

std::vector<std::string> vigilancias(const Ajustes& a) { return extras_efectivos(a); }

// ---- start with the system -----------------------------------------------------------------

bool tarea_inicio_activa() {
    auto r = en_hilo_propio([] { return plataforma::arranque()->estado_tarea(); });
    return r && r->ok() && estado_registrado(**r);
}

bool con_windows() {
    auto a = plataforma::arranque();
    if (a->empaquetada()) return tarea_inicio_activa();
    auto r = a->entrada_activa();
    return r.ok() && *r;
}

Resultado<void> poner_con_windows(Estado& e, bool bandeja, bool con) {
    if (auto r = cambiar_general(e, [&](Ajustes& a) { a.bandeja = bandeja; }); !r) return r;

    auto arranque = plataforma::arranque();
    if (arranque->empaquetada()) {
        if (tarea_inicio_activa() == con) return nucleo::hecho();
        if (con) {
            auto r = en_hilo_propio([] { return plataforma::arranque()->pedir_activar_tarea(); });
            if (!r) return fallo("error");
            if (!*r) return r->error();
            switch (**r) {
                case EstadoTarea::activada:
                case EstadoTarea::activada_por_politica: return nucleo::hecho();
                case EstadoTarea::desactivada_por_usuario: return fallo(idioma::traducir(kDesactivadoPorUsuario));
                default: return fallo(idioma::traducir(kNoDeja));
            }
        }
        auto r = en_hilo_propio([] { return plataforma::arranque()->desactivar_tarea(); });
        if (!r) return fallo("error");
        return *r;
    }

    auto activa = arranque->entrada_activa();
    if (activa) {
        if (*activa == con) return nucleo::hecho();
    } else if (!con) {
        // Nothing can be told about the entry: there is nothing to switch off either.
        return nucleo::hecho();
    }
    return con ? arranque->activar_entrada() : arranque->desactivar_entrada();
}

// ---- general commands ---------------------------------------------------------------------

void to_json(Json& j, const EstadoGeneral& e) {
    const Json guardados = e.ajustes;
    j = Json::object();
    for (const auto& [clave, valor] : guardados.items()) {
        if (clave == "idioma" || clave == "plus_extras_elegido") continue;
        j[clave] = valor;
        if (clave == "bandeja") j["con_windows"] = e.con_windows;
    }
}

EstadoGeneral estado_general(Estado& e) {
    EstadoGeneral g{leer_general(e), con_windows()};
    g.ajustes.plus_extras = extras_efectivos(g.ajustes);
    return g;
}

Resultado<void> general_cambiar(Estado& e, bool bandeja, bool con) { return poner_con_windows(e, bandeja, con); }

Resultado<void> discord_cambiar(const Vecinos& v, bool activo) {
    auto r = cambiar_general(*v.estado, [&](Ajustes& a) { a.discord = activo; });
    // Only after the settings lock is released: the watcher reads the settings when woken. It is
    // woken after a failed write too, since the change stands in memory.
    v.presencia->despertar_vigilante();
    return r;
}

Resultado<void> potato_al_iniciar(Estado& e, bool activo, std::optional<bool> plus) {
    return cambiar_general(e, [&](Ajustes& a) {
        bool p = plus.value_or(a.potato_plus);
        a.potato_al_iniciar = activo;
        a.potato_plus = activo && p;
    });
}

Resultado<void> potato_al_jugar(Estado& e, bool cerrar_ventana, bool cerrar_chat, std::optional<bool> plus,
                                std::optional<bool> reconectar) {
    return cambiar_general(e, [&](Ajustes& a) {
        a.cerrar_ventana_al_jugar = cerrar_ventana;
        a.cerrar_chat_al_jugar = cerrar_chat;
        if (plus) a.plus_al_jugar = *plus;
        if (reconectar) a.reconectar_chat = *reconectar;
    });
}

Resultado<void> potato_plus_extras(Estado& e, const std::vector<std::string>& extras) {
    std::vector<std::string> lista;
    for (const auto& conocido : extras_conocidos())
        if (std::find(extras.begin(), extras.end(), conocido) != extras.end()) lista.push_back(conocido);
    return cambiar_general(e, [&](Ajustes& a) {
        a.plus_extras = lista;
        a.plus_extras_elegido = true;
    });
}

Resultado<void> idioma_cambiar(const Vecinos& v, std::string_view codigo) {
    std::string antes = idioma::codigo_actual();
    idioma::poner_idioma(codigo);
    std::string ahora = idioma::codigo_actual();
    if (ahora != antes) v.shell->actualizar_menu_bandeja();
    // The code in force, not the raw argument: an unsupported code is stored as the one it became.
    auto g = bloquear_general(*v.estado);
    Ajustes& a = cargado(g);
    if (a.idioma == ahora) return nucleo::hecho();
    a.idioma = ahora;
    return guardar_ajustes(a);
}

Resultado<void> actualizacion_auto(Estado& e, bool si) {
    return cambiar_general(e, [&](Ajustes& a) { a.actualizar_solo = si; });
}

Resultado<void> bienvenida_terminar(const Vecinos& v, bool con, bool contribuir) {
    // A choice that could not be stored starts nothing.
    if (auto r = supabase::poner_contribuir(*v.supabase, contribuir); !r) return r;
    if (contribuir) {
        auto juegos = v.biblioteca->copia();
        if (!juegos) return fallo("poisoned lock: another task failed inside");
        v.contribucion->contribuir_en_segundo_plano(std::move(*juegos));
    }
    // poner_con_windows writes the whole record again, this change with it: its outcome is the file's.
    static_cast<void>(cambiar_general(*v.estado, [](Ajustes& a) { a.bienvenida = true; }));
    return poner_con_windows(*v.estado, leer_general(*v.estado).bandeja, con);
}

Resultado<void> guardar_interfaz(const Json& ajustes) {
    auto ruta = nucleo::ruta_datos("interfaz.json");
    if (!ruta) return nucleo::fallo_sin_carpeta_datos("interfaz.json");
    return nucleo::guardar_json(*ruta, ajustes, nucleo::json::Formato::compacto);
}

}  // namespace configuracion
