#include "biblioteca/sesiones/reacciones.hpp"

#include <algorithm>
#include <chrono>

#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"

namespace sesiones {

namespace {

using namespace std::chrono_literals;

template <class F, class... A>
void si(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}

bool contiene(const std::vector<std::string>& l, const std::string& x) {
    return std::find(l.begin(), l.end(), x) != l.end();
}

bool falso_si_vacio(const std::function<bool()>& f) { return f && f(); }

std::uint64_t ahora_reacciones() {
    auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

void paso(const VecinosReacciones& v, const char* texto) {
    if (v.anotar_paso) v.anotar_paso(texto);
    else nucleo::anotar_paso(texto);
}

void arrancar(const VecinosReacciones& v, const std::string& nombre, std::function<void(std::stop_token)> cuerpo) {
    if (!v.arrancar) return;
    if (v.arrancar(nombre, cuerpo)) return;
    nucleo::diag("sesiones", "no se pudo crear el hilo {}; se reintenta en la siguiente pasada", nombre);
    v.estado->hilos_pendientes.bloquear()->emplace_back(nombre, std::move(cuerpo));
}

std::optional<biblioteca::Juego> juego(const VecinosReacciones& v, const std::string& id) {
    return v.juego_por_id ? v.juego_por_id(id) : std::nullopt;
}

bool extra(const VecinosReacciones& v, const std::string& nombre) {
    return !v.potato_extra_activo || v.potato_extra_activo(nombre);
}

void potato_plus(const VecinosReacciones& v, const Cambio& c) {
    if (extra(v, "replay")) si(v.avisar_grabador, c.ahora);
    if (extra(v, "copias"))
        for (const auto& [id, segundos] : c.terminadas)
            if (auto j = juego(v, id)) si(v.copia_al_cerrar, *j, segundos);
    si(v.potato_avisar_jugando, c.ahora);
    if (c.ahora.empty()) si(v.potato_volver_tras_juego);
}

void cerrar_interfaz(const VecinosReacciones& v, Estado& e, bool todos_abiertos) {
    if (e.potato_por_juego) {
        // A return from an earlier game had not finished: it is called off.
        *e.hora_de_vuelta.bloquear() = std::nullopt;
        if (falso_si_vacio(v.existe_principal)) si(v.cerrar_principal);
        return;
    }
    const AjustesJuego a = v.ajustes ? v.ajustes() : AjustesJuego{};
    if (!e.en_potato) {
        const std::string eleccion = v.potato_del_perfil_activo ? v.potato_del_perfil_activo() : std::string();
        bool cerrar = eleccion == "plus" || eleccion == "potato" || (eleccion != "no" && a.cerrar_ventana_al_jugar);
        if (!cerrar) return;
    } else {
        return;
    }
    bool cerrar_chats = a.cerrar_chat_al_jugar;
    std::vector<std::string> abiertos = v.chats_abiertos ? v.chats_abiertos() : std::vector<std::string>{};
    std::erase(abiertos, std::string("teamspeak"));
    if (!cerrar_chats) {
        if (abiertos.empty()) cerrar_chats = true;
        else if (falso_si_vacio(v.chat_acoplado)) return;
    }
    if (!falso_si_vacio(v.existe_principal)) return;
    std::optional<bool> visible = v.principal_visible ? v.principal_visible() : std::nullopt;
    const bool se_ve = visible.value_or(true);
    if (todos_abiertos && se_ve) return;
    e.ventana_visible_al_jugar = se_ve;
    e.potato_por_juego = true;
    e.en_potato = true;
    si(v.guardar_posicion);
    if (cerrar_chats) {
        if (!abiertos.empty()) si(v.recordar_chats, abiertos, v.servicio_chat_activo ? v.servicio_chat_activo() : "");
        si(v.cerrar_chats);
    }
    si(v.cerrar_principal);
}

// Returns false when the phase ends here (the application restarts as a launcher only).
bool inicio_de_juego(const VecinosReacciones& v, Estado& e, const Cambio& c) {
    e.volver_a_normal = e.en_potato ? e.potato_por_juego.load() : true;
    bool todos_abiertos = false;
    {
        auto g = e.abiertos_al_arrancar.bloquear();
        todos_abiertos = g->has_value() &&
                         std::all_of(c.ahora.begin(), c.ahora.end(), [&](const std::string& id) { return (*g)->count(id) > 0; });
    }
    const std::string eleccion = v.potato_del_perfil_activo ? v.potato_del_perfil_activo() : std::string();
    bool plus = false;
    if (eleccion.empty()) {
        const AjustesJuego a = v.ajustes ? v.ajustes() : AjustesJuego{};
        plus = a.cerrar_ventana_al_jugar && a.plus_al_jugar;
    } else {
        plus = eleccion == "plus";
    }
    if (plus && !e.en_potato_plus && !todos_abiertos && !falso_si_vacio(v.potato_por_bench)) {
        *e.modo_de_vuelta.bloquear() = e.volver_a_normal ? "normal" : "potato";
        auto volver = v.potato_volver_normal;
        arrancar(v, "potato_plus", [volver](std::stop_token) {
            if (volver) volver(2);
        });
        return false;
    }
    cerrar_interfaz(v, e, todos_abiertos);
    return true;
}

void vuelta_tras_juego(const VecinosReacciones& v, Estado& e) {
    if (!e.potato_por_juego) return;
    *e.hora_de_vuelta.bloquear() = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count());
    if (v.anotar_vuelta_potato) v.anotar_vuelta_potato("juego cerrado: se prepara la interfaz");
    auto estado = v.estado;
    auto crear = [v, estado] {
        if (!estado->potato_por_juego || !estado->en_marcha().empty() || falso_si_vacio(v.existe_principal)) return;
        if (v.crear_principal && v.crear_principal()) {
            si(v.encajar_principal);
            if (v.anotar_vuelta_potato) v.anotar_vuelta_potato("interfaz creada (escondida)");
        }
    };
    if (v.en_hilo_principal) v.en_hilo_principal(crear);
    else crear();
    auto cerrar = v.potato_cerrar_temporal;
    auto prueba = v.prueba_en_curso;
    // A body left pending is kept by the state itself: it holds the state weakly.
    arrancar(v, "vuelta_potato", [debil = std::weak_ptr<Estado>(estado), cerrar, prueba](std::stop_token parada) {
        if (!nucleo::reloj::esperar(parada, 2s)) return;
        auto e = debil.lock();
        if (e && e->en_marcha().empty() && !(prueba && prueba()) && cerrar) cerrar();
    });
}

}  // namespace

Json carga_jugando(const Cambio& c) {
    Json j = Json::object();
    j["en_marcha"] = c.ahora;
    if (c.ultima) j["terminada"] = Json::array({c.ultima->first, c.ultima->second});
    else j["terminada"] = nullptr;
    return j;
}

void reacciones_sesion(const VecinosReacciones& v, const Cambio& c) {
    Estado& e = *v.estado;
    // 1 to 3.
    if (c.antes != c.ahora) si(v.despertar_presencia);
    si(v.perfil_graficos_puesto, c.ahora);
    for (const auto& id : c.antes)
        if (!contiene(c.ahora, id)) si(v.devolver_ajustes_graficos, id);
    // 4.
    if (e.en_potato_plus) {
        potato_plus(v, c);
        return;
    }
    // 5 to 8.
    if (c.ahora.empty()) {
        if (!c.antes.empty()) paso(v, "último juego cerrado");
        vuelta_tras_juego(v, e);
    } else if (c.antes.empty()) {
        paso(v, "juego abierto");
        if (!inicio_de_juego(v, e, c)) return;
    }
    // 9.
    for (const auto& id : c.ahora)
        if (!contiene(c.antes, id))
            if (auto j = juego(v, id)) si(v.vigilar_carpetas, *j);
    // 10 to 12.
    std::optional<biblioteca::Juego> ultimo;
    if (c.ultima) ultimo = juego(v, c.ultima->first);
    if (!c.ahora.empty()) {
        if (c.antes.empty()) *e.inicio_partida.bloquear() = ahora_reacciones();
    } else {
        if (c.ultima) {
            std::optional<std::string> nombre;
            if (ultimo) nombre = ultimo->nombre;
            auto whea = v.whea_tras_partida;
            arrancar(v, "whea_tras_partida", [whea, nombre](std::stop_token) {
                if (whea) whea(nombre);
            });
        }
        si(v.aprender_ubicaciones, ultimo);
    }
    // 13.
    for (const auto& [id, segundos] : c.terminadas)
        if (auto j = juego(v, id)) si(v.copia_al_cerrar, *j, segundos);
    // 14 to 16.
    si(v.fps_medir, c.ahora);
    si(v.avisar_grabador, c.ahora);
    if (c.ultima && c.ahora.empty()) {
        auto contribuir = v.contribuir;
        auto prueba = v.prueba_en_curso;
        arrancar(v, "contribuir_tras_partida",
                 [debil = std::weak_ptr<Estado>(v.estado), contribuir, prueba](std::stop_token parada) {
                     if (!nucleo::reloj::esperar(parada, 30s)) return;
                     auto e = debil.lock();
                     if (e && e->en_marcha().empty() && !(prueba && prueba()) && contribuir) contribuir();
                 });
    }
    si(v.potato_avisar_jugando, c.ahora);
    // 17.
    if (v.emitir) v.emitir("jugando", carga_jugando(c));
    else nucleo::emitir("jugando", carga_jugando(c));
}

}  // namespace sesiones
