#pragma once
// A fixture machine for the cloud area: a temporary data folder, an environment of only the
// given variables pointing every service at a loopback fake of the three providers, a protection
// double, the fake clock and captured diagnostics and events (each test has a fresh context).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "configuracion/configuracion.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "nube/nube.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "supabase/supabase.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_nube {

namespace fs = std::filesystem;
using supabase::Proveedor;
using supabase::Token;

class Maquina : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    apoyo::NubeFalsa nube;
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<plataforma::prueba::ProteccionFalsa> proteccion =
        std::make_shared<plataforma::prueba::ProteccionFalsa>();
    std::vector<std::string> lineas;
    std::vector<std::pair<std::string, Json>> eventos;
    std::mutex m_;
    // The cloud area's flags and queues, as the application owns them.
    std::shared_ptr<nube::Estado> propio = std::make_shared<nube::Estado>();
    // The settings state (general.json), as the application owns it.
    std::shared_ptr<configuracion::Estado> ajustes = std::make_shared<configuracion::Estado>();

    void fijar_variables(std::map<std::string, std::string> extra = {}) {
        auto v = nube.variables();
        v["APPDATA"] = (tmp / "roaming").string();
        v["LOCALAPPDATA"] = (tmp / "local").string();
        for (auto& [k, x] : extra) v[k] = x;
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(v));
    }

    void SetUp() override {
        fijar_variables();
        plataforma::fijar_proteccion(proteccion);
        nucleo::tomar_danados();
        anterior_ = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m_);
            lineas.push_back(l);
        });
        suscripcion_.emplace([this](const std::string& nombre, const Json& carga) {
            std::lock_guard g(m_);
            eventos.emplace_back(nombre, carga);
        });
    }

    void TearDown() override {
        suscripcion_.reset();
        nucleo::capturar_diag(anterior_);
        plataforma::prueba::fijar_renombrar(nullptr);
        plataforma::fijar_proteccion(nullptr);
        plataforma::fijar_entorno(nullptr);
    }

    // A new run of the program: nothing of this one's memory is kept.
    void otro_proceso() {
        suscripcion_.reset();
        apoyo::contexto_nuevo();
        *ajustes->general.bloquear() = std::nullopt;
        propio->cache_local = nube::nueva_cache_local();
        propio->ranuras = nube::nuevas_ranuras();
        suscripcion_.emplace([this](const std::string& nombre, const Json& carga) {
            std::lock_guard g(m_);
            eventos.emplace_back(nombre, carga);
        });
    }

    fs::path datos() const { return tmp / "roaming" / nucleo::kIdentificador; }
    fs::path ruta_nube() const { return datos() / "nube.json"; }
    Json archivo_nube() const { return *nucleo::json::analizar(apoyo::leer(ruta_nube())); }

    std::int64_t ahora() const { return nucleo::reloj::segundos_utc(); }

    static Token token(Proveedor p, std::string acceso, std::string renovar, std::uint64_t caduca) {
        return Token{p, std::move(acceso), std::move(renovar), caduca};
    }

    // The token a stored field holds, read back as the program reads it.
    static std::optional<Token> token_guardado(const Json& campo) {
        if (!campo.is_string()) return std::nullopt;
        auto texto = supabase::desproteger(campo.get<std::string>());
        if (!texto) return std::nullopt;
        auto t = nucleo::json::registro_de_texto<Token>(*texto);
        if (!t) return std::nullopt;
        return *t;
    }

    // Links the main (or clips) account as linking does: the token stored and the slot's
    // generation raised in one locked change.
    void vincular(nube::Ranura r, const Token& t) {
        auto b = nube::bloquear_local(*propio);
        if (r == nube::Ranura::principal) b->token = t;
        else b->token_clips = t;
        nube::nueva_generacion(*propio, b, r);
        b.guardar();
    }
    void desvincular(nube::Ranura r) {
        auto b = nube::bloquear_local(*propio);
        if (r == nube::Ranura::principal) b->token.reset();
        else b->token_clips.reset();
        nube::nueva_generacion(*propio, b, r);
        b.guardar();
    }

    std::vector<std::string> lineas_con(std::string_view texto) {
        std::lock_guard g(m_);
        std::vector<std::string> r;
        for (auto& l : lineas)
            if (l.find(texto) != std::string::npos) r.push_back(l);
        return r;
    }
    std::vector<Json> eventos_nube() {
        std::lock_guard g(m_);
        std::vector<Json> r;
        for (auto& [n, c] : eventos)
            if (n == "nube") r.push_back(c);
        return r;
    }

private:
    nucleo::CapturaDiag anterior_;
    std::optional<nucleo::Suscripcion> suscripcion_;
};

}  // namespace prueba_nube
