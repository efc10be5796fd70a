#pragma once
// A fixture machine for the community: the fixes board as a loopback fake (KESTRUN_FIXVYR_URL),
// emulated games whose identities are already in emuvyr_claves.json and whose official names
// are in emuvyr_nombres.json, and the installed emulators as the last search kept them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/juegos_identificados.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "comunidad/conectar.hpp"
#include "supabase/supabase.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/emuladores.hpp"
#include "fichas/capacidades.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_comunidad {

namespace fs = std::filesystem;

inline const char* kClaveTablon = "clave_publica_del_tablon_de_prueba";

// The user as the emulator community sees them: a nickname, the sharing choice and this PC.
class UsuarioFijo final : public emuvyr::comunidad::Usuario {
public:
    std::string apodo;
    bool compartir = false;
    std::optional<Modelos> modelos;
    std::string apodo_comunidad() override { return apodo; }
    bool con_hardware() override { return compartir; }
    std::optional<Modelos> modelos_equipo() override { return modelos; }
    std::string instalacion() override { return ""; }
};

// Scores by model name; an unknown model has none.
class PuntosFijos final : public comunidad::Comparacion {
public:
    std::map<std::string, std::uint32_t> puntos;
    std::optional<std::uint32_t> puntuar_pieza(const std::string& m) override { return buscar(m); }
    std::optional<std::uint32_t> puntuar_cpu(const std::string& m) override { return buscar(m); }
    std::string veredicto_requisitos(const comunidad::PerfilEquipo&, const comunidad::Entrada&) override { return "sin_datos"; }
    std::optional<comunidad::Detalle> comparar_requisitos(const std::string&) override { return std::nullopt; }

private:
    std::optional<std::uint32_t> buscar(const std::string& m) const {
        auto it = puntos.find(m);
        if (it == puntos.end()) return std::nullopt;
        return it->second;
    }
};

class Tablon : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp servidor{4};
    std::shared_ptr<UsuarioFijo> usuario = std::make_shared<UsuarioFijo>();
    std::shared_ptr<PuntosFijos> puntos = std::make_shared<PuntosFijos>();
    // The backend client's state the board's nickname call takes the installation from.
    std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
    emuvyr::comunidad::Vecinos v;

    void SetUp() override {
        m.variable("KESTRUN_FIXVYR_URL", servidor.url("/rest/v1/"));
        m.variable("KESTRUN_FIXVYR_CLAVE", kClaveTablon);
        v.estado = apoyo::estado_emuvyr_compartido();
        v.biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v.tablon = std::make_shared<fixvyr::TablonDeFixvyr>(envio);
        v.usuario = usuario;
        v.puntuar = puntos;
        emuvyr::guardar_busqueda(apoyo::estado_emuvyr(), {});
    }

    fs::path datos() const { return *nucleo::carpeta_datos(); }

    apoyo::JuegosIdentificados identificados{m.raiz() / "juegos", datos()};
    biblioteca::Juego juego(const std::string& id, std::optional<std::string> clave,
                            std::optional<std::string> nombre = std::nullopt, std::optional<std::string> serie = std::nullopt) {
        return identificados.juego(id, std::move(clave), std::move(nombre), std::move(serie));
    }
    void fijar_juegos() { identificados.fijar(); }

    // The board answers one procedure with this.
    void responder(const std::string& procedimiento, int estado, std::string cuerpo) {
        servidor.responder("POST", "/rest/v1/rpc/" + procedimiento, estado, std::move(cuerpo));
    }

    // The bodies the board got for one procedure, as sent (text, so the key order shows).
    std::vector<std::string> cuerpos(const std::string& procedimiento) const {
        std::vector<std::string> r;
        for (const auto& p : servidor.peticiones())
            if (p.camino == "/rest/v1/rpc/" + procedimiento) r.push_back(p.cuerpo);
        return r;
    }
};

}  // namespace prueba_comunidad
