/*
 * A test shares one Vecindad with the code it drives and hands it to the two functions at the end,
 * which put that same object in the neighbour slots of the watcher and of the reactions. Since one
 * object plays these roles, `hecho` keeps calls to different interfaces in one sequence, so their
 * order can be compared. Changes and priority calls land in typed vectors instead, and some calls
 * leave no trace. No thread is started here: a request is noted and answered, and work for the
 * main thread runs on the caller's.
 */
#pragma once
// Every neighbour of the session watcher and its reactions in one fake: each call is written to
// `hecho` as a line a test can look for, and the answers are plain fields a test sets.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/prioridad.hpp"
#include "biblioteca/sesiones/reacciones.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "savevyr/capacidades.hpp"

namespace sesiones::prueba {

class Vecindad final : public Hilos,
                       public PrioridadPropia,
                       public AlCambiar,
                       public LeerCpu,
                       public AjustesAlJugar,
                       public Chats,
                       public VentanaPrincipal,
                       public Presencia,
                       public Graficos,
                       public Potato,
                       public savevyr::PruebaEnCurso,
                       public Aprendizaje,
                       public CopiaAlCerrar,
                       public Fps,
                       public Grabador,
                       public Whea,
                       public Contribuir,
                       public Superposiciones {
public:
    std::vector<std::string> hecho;
    std::vector<Cambio> cambios;
    std::vector<bool> prioridades;  // each prioridad_propia call: jugando
    // What arrancar answers for every name except "prioridad"; false plays a thread that could not
    // be created.
    bool crea_hilos = true;
    bool crea_prioridad = true;  // the "prioridad" thread alone
    std::map<std::string, opciones_lanzar::Cpu> cpu;
    AjustesJuego ajustes;
    std::string eleccion;  // the active profile's potato choice
    bool acoplado = false;
    std::vector<std::string> chats;
    bool principal = true;
    // An optional, so that a test can also give no answer, which is neither true nor false.
    std::optional<bool> visible = true;
    // Atomic because a test may flip it while another thread reads it through prueba_en_curso; the
    // other fields have no such protection.
    std::atomic<bool> en_prueba{false};
    bool crea_principal = true;
    bool anota = true;

    // Compares whole lines: after vigilar_carpetas for steam:1, hubo("vigilar steam:1") is true
    // and hubo("vigilar") is false.
    bool hubo(const std::string& x) const { return std::find(hecho.begin(), hecho.end(), x) != hecho.end(); }

    // The bodies of the threads asked for, by name (the last one of each), for a test to run;
    // kept only when asked, since a body may hold this neighbourhood itself (the test clears it).
    bool guardar_cuerpos = false;
    std::map<std::string, std::function<void(std::stop_token)>> cuerpos;

    // The request is noted before the answer is chosen, so refused starts are counted too. A kept
    // body is stored even when the answer is false, and it never runs from here.
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) override {
        hecho.push_back("hilo " + nombre);
        if (guardar_cuerpos) cuerpos[nombre] = std::move(cuerpo);
        return nombre == "prioridad" ? crea_prioridad : crea_hilos;
    }
    void prioridad_propia(bool jugando) override { prioridades.push_back(jugando); }
    void cambio(const Cambio& c) override { cambios.push_back(c); }
    std::map<std::string, opciones_lanzar::Cpu> leer_cpu() override { return cpu; }
    AjustesJuego ajustes_juego() override { return ajustes; }

    bool chat_acoplado() override { return acoplado; }
    std::vector<std::string> chats_abiertos() override { return chats; }
    std::string servicio_chat_activo() override { return "twitch"; }
    // Notes just the first chat: {"a", "b"} with "twitch" gives "recordar a twitch". An empty list
    // makes at(0) throw std::out_of_range.
    void recordar_chats(const std::vector<std::string>& l, const std::string& s) override {
        hecho.push_back("recordar " + l.at(0) + " " + s);
    }
    void cerrar_chats() override { hecho.push_back("cerrar_chats"); }

    bool existe_principal() override { return principal; }
    std::optional<bool> principal_visible() override { return visible; }
    void guardar_posicion() override { hecho.push_back("guardar_posicion"); }
    void cerrar_principal() override { hecho.push_back("cerrar_principal"); }
    bool crear_principal() override {
        hecho.push_back("crear_principal");
        return crea_principal;
    }
    void encajar_principal() override { hecho.push_back("encajar_principal"); }
    void mostrar_principal() override { hecho.push_back("mostrar_principal"); }
    // Runs f before returning, so its lines in `hecho` come before whatever the caller does next.
    void en_hilo_principal(std::function<void()> f) override { f(); }

    void despertar_presencia() override { hecho.push_back("presencia"); }
    void despertar_superposiciones() override { hecho.push_back("superposiciones"); }
    // Like the other empty bodies below, it leaves no line, so `hecho` cannot show whether it was
    // called.
    void perfil_graficos_puesto(const std::vector<std::string>&) override {}
    void devolver_ajustes_graficos(const std::string& id) override { hecho.push_back("devolver " + id); }
    std::string potato_del_perfil_activo() override { return eleccion; }

    bool anotar_permitido() override { return anota; }
    void volver_normal(int modo) override { hecho.push_back("volver_normal " + std::to_string(modo)); }
    void avisar_jugando(const std::vector<std::string>&) override {}
    void cerrar_temporal() override { hecho.push_back("cerrar_temporal"); }
    // The two lines differ, so hubo("entrar_temporal") stays false after a call with v true.
    void entrar_temporal(bool v) override { hecho.push_back(v ? "entrar_temporal visible" : "entrar_temporal"); }
    void volver_tras_juego() override { hecho.push_back("volver_tras_juego"); }
    bool extra_activo(const std::string&) override { return true; }
    bool por_bench() override { return false; }
    void anotar_vuelta(const char* texto) override { hecho.push_back(std::string("vuelta ") + texto); }
    bool prueba_en_curso() override { return en_prueba; }

    void vigilar_carpetas(const biblioteca::Juego& j) override { hecho.push_back("vigilar " + j.id); }
    void aprender_ubicaciones(const std::optional<biblioteca::Juego>&) override {}
    void copia_al_cerrar(const biblioteca::Juego& j, std::uint64_t s) override {
        hecho.push_back("copia " + j.id + " " + std::to_string(s));
    }
    void fps_medir(const std::vector<std::string>&) override {}
    void avisar_grabador(const std::vector<std::string>&) override {}
    // Absent values become "-": 600 and "Foo" give "whea 600 Foo", neither gives "whea - -".
    void whea_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& nombre) override {
        hecho.push_back("whea " + (inicio ? std::to_string(*inicio) : std::string("-")) + " " + nombre.value_or("-"));
    }
    void contribuir() override {}
};

// The reactions with every neighbour played by `f`.
inline VecinosReacciones reacciones(const std::shared_ptr<Vecindad>& f, std::shared_ptr<Estado> estado,
                                    std::shared_ptr<biblioteca::Biblioteca> biblioteca) {
    // The order counts here: estado and biblioteca first, then f once per neighbour, each time
    // converted to the interface of that slot.
    return VecinosReacciones{std::move(estado), std::move(biblioteca), f, f, f, f, f, f, f, f, f, f, f, f, f, f, f};
}

// The watcher with every neighbour played by `f`.
inline Vecinos vigilante(const std::shared_ptr<Vecindad>& f, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
                         std::shared_ptr<horas::Horas> horas, std::shared_ptr<Estado> estado,
                         std::shared_ptr<plataforma::Procesos> procesos, std::optional<std::filesystem::path> datos) {
    Vecinos v;
    v.biblioteca = std::move(biblioteca);
    v.horas = std::move(horas);
    v.estado = std::move(estado);
    v.procesos = std::move(procesos);
    v.carpeta_datos = std::move(datos);
    v.prioridad_propia = f;
    v.potato = f;
    v.hilos = f;
    // With f in this place a change ends in `cambios`, and the real reactions do not run.
    v.reacciones = f;
    v.cpu = f;
    return v;
}

}  // namespace sesiones::prueba
