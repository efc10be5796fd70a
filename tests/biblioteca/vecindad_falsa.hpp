#pragma once
// Every neighbour of the library in one fake: the answers are plain fields a test sets, and what
// the library asked for is written down under `mu`. The requirements fetch waits while `soltar`
// is false, so a test can hold a worker in the middle of its pass.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "fichas/estado.hpp"
#include "nucleo/tareas.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "tiendas/estado.hpp"

namespace biblioteca::prueba {

class Vecindad final : public Tiendas,
                       public Emulados,
                       public LanzarEmulado,
                       public Graficos,
                       public Vigilar,
                       public ServidorContribuciones,
                       public Contribuir,
                       public Dialogos,
                       public Requisitos,
                       public EntornoLanzamiento,
                       public catalogo::Hilos {
public:
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Juego> escaneo;
    std::vector<Juego> emulados;
    std::vector<std::string> emulados_lanzados;  // ids handed to the emulator area to start
    std::vector<std::string> perfiles;  // ids whose profile was applied
    int graficos = 0;                   // times the pending settings were given back
    bool vigilar = true;
    std::optional<std::string> servidor;
    std::vector<std::vector<Juego>> contribuidos;
    std::vector<bool> contribuidos_ahora;
    std::optional<std::string> elegida;  // nothing: the dialog is cancelled
    std::vector<std::vector<std::string>> pedidos;  // ids of each requirements list, in order
    bool soltar = true;
    bool sin_tiendas = false;  // the fetch reports the stores out of reach
    std::vector<nucleo::Hilo> hilos;
    std::vector<std::string> nombres_hilos;
    std::vector<std::pair<std::string, std::string>> entorno;  // what a started program gets

    ~Vecindad() override { parar(); }
    // Lets a held requirements fetch go and stops every adopted thread.
    void parar() {
        {
            std::lock_guard g(mu);
            soltar = true;
        }
        cv.notify_all();
        std::vector<nucleo::Hilo> fin;
        {
            std::lock_guard g(mu);
            fin = std::move(hilos);
        }
        for (auto& h : fin) h.parar();
    }

    std::vector<Juego> escanear_tiendas() override { return escaneo; }
    std::optional<std::vector<std::string>> lista_game_pass() override { return std::vector<std::string>{}; }
    tiendas::steam::Dudosos juegos_dudosos(Biblioteca&, const std::optional<std::filesystem::path>&,
                                           const tiendas::steam::FuentesDudosos&) override {
        return {};
    }
    std::vector<Juego> juegos_emulados() override { return emulados; }
    nucleo::Resultado<void> lanzar_emulado(const Juego& j) override {
        std::lock_guard g(mu);
        emulados_lanzados.push_back(j.id);
        return nucleo::hecho();
    }
    void aplicar_perfil(const Juego& j) override {
        std::lock_guard g(mu);
        perfiles.push_back(j.id);
    }
    void devolver_graficos() override {
        std::lock_guard g(mu);
        ++graficos;
    }
    bool hace_falta_vigilar() override { return vigilar; }
    std::optional<std::string> servidor_contribuciones() override { return servidor; }
    void contribuir(biblioteca::Lista juegos, bool ahora) override {
        std::lock_guard g(mu);
        contribuidos.push_back(*juegos);
        contribuidos_ahora.push_back(ahora);
    }
    nucleo::Resultado<std::optional<std::string>> elegir(const Dialogo&) override { return elegida; }
    bool requisitos(const std::vector<Juego>& lista, std::stop_token) override {
        std::unique_lock g(mu);
        std::vector<std::string> ids;
        for (const auto& j : lista) ids.push_back(j.id);
        pedidos.push_back(ids);
        cv.wait(g, [this] { return soltar; });
        return !sin_tiendas;
    }
    std::vector<std::pair<std::string, std::string>> entorno_lanzamiento() override { return entorno; }
    void adoptar(nucleo::Hilo h) override {
        std::lock_guard g(mu);
        nombres_hilos.push_back(h.nombre());
        hilos.push_back(std::move(h));
    }
};

// Every neighbour of `v` played by `f`.
inline void poner(Vecinos& v, const std::shared_ptr<Vecindad>& f) {
    v.tiendas = f;
    v.emulados = f;
    v.emulador = f;
    v.graficos = f;
    v.vigilar = f;
    v.servidor = f;
    v.contribuir = f;
    v.dialogos = f;
    v.requisitos = f;
    v.entorno = f;
    v.hilos = f;
    v.fichas = std::make_shared<fichas::Estado>();
    v.estado_tiendas = std::make_shared<tiendas::Estado>();
    v.logros_steam = std::make_shared<savevyr::steam_reglas::CacheLogros>();
}

}  // namespace biblioteca::prueba
