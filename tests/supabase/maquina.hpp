#pragma once
// A fixture machine for the backend client: a temporary data folder, an environment of only the
// given variables, a loopback fake of the backend, a protection double, an empty registry, the
// fake clock, UTC local time and captured diagnostics.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/despacho.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "biblioteca/biblioteca.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "plataforma/registro.hpp"
#include "supabase/supabase.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_supabase {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const char* kClave = "clave_publica_de_prueba_0123456789abcdefghijklm";

// The bound of a wait on the client's own threads (apoyo::esperar_hasta), above the default: they talk to
// the fake backend over loopback.
inline constexpr std::chrono::milliseconds kEspera = 10s;


class Maquina : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    apoyo::ServidorHttp servidor;
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<plataforma::prueba::ProteccionFalsa> proteccion =
        std::make_shared<plataforma::prueba::ProteccionFalsa>();
    std::vector<std::string> lineas;
    std::mutex m_lineas;
    // The backend client's state as the application owns it.
    std::shared_ptr<supabase::Estado> propio = std::make_shared<supabase::Estado>();

    std::map<std::string, std::string> variables() const {
        return {{"APPDATA", (tmp / "roaming").string()},
                {"LOCALAPPDATA", (tmp / "local").string()},
                {"KESTRUN_BACKEND_URL", servidor.url("/rest/v1/")},
                {"KESTRUN_BACKEND_CLAVE", kClave}};
    }

    void fijar_variables(std::map<std::string, std::string> extra) {
        auto v = variables();
        for (auto& [k, x] : extra) v[k] = x;
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(v));
    }

    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        fijar_variables({});
        plataforma::fijar_proteccion(proteccion);
        plataforma::fijar_registro(*plataforma::registro_en_memoria(Json::object()));
        nucleo::tomar_danados();
        anterior_ = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m_lineas);
            lineas.push_back(l);
        });
    }

    void TearDown() override {
        ASSERT_TRUE(nucleo::esperar_tareas(10s));
        nucleo::capturar_diag(anterior_);
        plataforma::prueba::fijar_renombrar(nullptr);
        plataforma::fijar_registro(nullptr);
        plataforma::fijar_proteccion(nullptr);
        plataforma::fijar_entorno(nullptr);
    }

    fs::path datos() const { return tmp / "roaming" / nucleo::kIdentificador; }
    fs::path archivo(std::string_view nombre) const { return datos() / std::string(nombre); }

    std::vector<std::string> lineas_con(std::string_view prefijo) {
        std::lock_guard g(m_lineas);
        std::vector<std::string> r;
        for (auto& l : lineas)
            if (l.find(prefijo) != std::string::npos) r.push_back(l);
        return r;
    }

    // The user allows sending.
    void consentir() { ASSERT_TRUE(supabase::poner_contribuir(*propio, true)); }

    // A new run of the program: nothing read by this one is kept.
    void otra_ejecucion() {
        apoyo::contexto_nuevo();
        *propio->remoto.bloquear() = std::nullopt;
        *propio->ajustes.bloquear() = std::nullopt;
    }

    // Every request the fake backend got at a path below /rest/v1/.
    std::vector<apoyo::PeticionRecibida> recibidas(std::string_view recurso) const {
        std::vector<apoyo::PeticionRecibida> r;
        for (auto& p : servidor.peticiones())
            if (p.camino == "/rest/v1/" + std::string(recurso)) r.push_back(p);
        return r;
    }

    static Json cuerpo(const apoyo::PeticionRecibida& p) { return *nucleo::json::analizar(p.cuerpo); }

private:
    nucleo::CapturaDiag anterior_;
};

// The module's commands through the dispatcher, as the front end calls them.
class Comandos : public Maquina, protected apoyo::Despacho {
protected:
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    // The contributions area as these commands see it: the passes it was asked for.
    class PasadasFalsas final : public supabase::Contribuciones {
    public:
        std::function<void(std::vector<biblioteca::Juego>)> pasada;  // none: nothing happens
        void pasada_contribucion(std::vector<biblioteca::Juego> juegos) override {
            if (pasada) pasada(std::move(juegos));
        }
        bool destino = true;
        bool hay_destino() override { return destino; }
    };
    std::shared_ptr<PasadasFalsas> contribuciones = std::make_shared<PasadasFalsas>();
    // The contributions area's answer: sending on and the user's own switch for the results.
    class AimvyrFalso final : public supabase::CompartirAimvyr {
    public:
        explicit AimvyrFalso(std::shared_ptr<supabase::Estado> e) : e_(std::move(e)) {}
        bool resultados = true;
        bool compartir_aimvyr() override { return supabase::estado_envio(*e_).activado && resultados; }

    private:
        std::shared_ptr<supabase::Estado> e_;
    };
    std::shared_ptr<AimvyrFalso> aimvyr = std::make_shared<AimvyrFalso>(propio);

    void SetUp() override {
        Maquina::SetUp();
        supabase::registrar_comandos(
            d, std::make_shared<const supabase::Vecinos>(supabase::Vecinos{bib, contribuciones, propio, aimvyr}));
    }

    // The answer as compact JSON text; the error sentence when rejected.
    std::string valor(const std::string& comando, Json argumentos = Json::object()) {
        auto r = llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? r.json : r.error;
    }
};

}  // namespace prueba_supabase
