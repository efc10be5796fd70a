// The contribution pass after a game closes, through the real start-up: a library game with a save
// folder the user added runs and ends under the session watcher, and 30 s later on the fake clock
// one envelope reaches the https fake with only what the switches allow; a switch turned off in
// Options keeps its part out of the next one; and no envelope names the user, their home or a real
// path.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/arranque.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/servidor_https.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "contribuir/bench.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr plataforma::Pid kPid = 4242;

Json metricas(bool rutas, bool hardware, bool aimvyr) {
    return {{"rutas", rutas},       {"hardware", hardware}, {"pantallas", true}, {"perifericos", true}, {"red", true},
            {"pais", true},         {"partidas", true},     {"bench", true},     {"aimvyr", aimvyr}};
}

class AlCerrar : public ::testing::Test {
protected:
    prueba::Maquina m;
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    fs::path carpeta;

    void SetUp() override {
        carpeta = apoyo::carpeta_juego_a_mano(m);
        apoyo::escribir(carpeta / "engranajes.exe", "MZ");
        m.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
        m.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/servidor.json"));
        web.poner("GET", "/servidor.json",
                  {200, R"({"url":")" + web.url("/exec") + R"(","hardware":true,"partidas":true,"bench":true})"});
        web.poner("POST", "/exec", {200, R"({"ok":true})"});
    }

    // A game the user added by hand, its saves in a folder of their own choosing under the home.
    biblioteca::Juego con_guardado(const std::string& id, const std::string& nombre) {
        auto j = apoyo::juego_a_mano(carpeta);
        j.id = id;
        j.id_tienda = id.substr(id.find(':') + 1);
        j.nombre = nombre;
        return j;
    }

    bool jugar_y_cerrar(apoyo::AplicacionPrueba& a) {
        m.proceso(kPid, "engranajes.exe", "C:\\Juegos\\Engranajes\\engranajes.exe");
        if (!apoyo::pasadas_hasta(m.reloj(), a->sesiones(), [&] { return !a->sesiones().juegos_en_marcha.bloquear()->empty(); }))
            return false;
        if (!apoyo::pasada_del_vigilante(m.reloj(), a->sesiones(), 30s) || !apoyo::pasada_del_vigilante(m.reloj(), a->sesiones(), 30s))
            return false;
        m.procesos().finalizar(kPid);
        return apoyo::pasadas_hasta(m.reloj(), a->sesiones(), [&] { return a->sesiones().juegos_en_marcha.bloquear()->empty(); },
                                    12, 5s);
    }

    std::vector<std::string> sobres() {
        std::vector<std::string> r;
        for (const auto& p : web.peticiones())
            if (p.metodo == "POST" && p.camino == "/exec") r.push_back(p.cuerpo);
        return r;
    }
    // The 30 s waits on the fake clock before the game starts (other threads keep some of their own).
    int esperas_de_30_s() {
        int n = 0;
        while (m.reloj().aguardar_esperas_de(30s, n + 1, 0ms)) ++n;
        return n;
    }
    // After the game closed the pass waits 30 s on the fake clock: nothing while that wait is
    // pending, then exactly `n` envelopes once it is over.
    bool llegan_tras_30_s(int esperas_antes, std::size_t n) {
        const auto antes = sobres().size();
        if (!m.reloj().aguardar_esperas_de(30s, esperas_antes + 1) || sobres().size() != antes) return false;
        m.reloj().avanzar(30s);
        return apoyo::esperar_hasta([&] { return sobres().size() >= antes + n; }, 30s) && sobres().size() == antes + n;
    }
    const Json* juego_en(const Json& sobre, const std::string& nombre) {
        for (const auto& g : sobre["games"])
            if (g["name"] == nombre) return &g;
        return nullptr;
    }
};

}  // namespace

TEST_F(AlCerrar, tras_la_partida_va_un_sobre_con_lo_consentido_y_nada_personal) {
    const fs::path guardado = casa / "Saved Games" / "Engranajes";
    apoyo::escribir(guardado / "jugador.sav", "x");
    const fs::path otro = casa / "Documents" / "Faro";
    apoyo::escribir(otro / "perfil.cfg", "x");
    apoyo::escribir(datos / "savevyr.json",
                    nucleo::json::escribir(Json{{"manuales",
                                                 {{"manual:engranajes", Json::array({guardado.string()})},
                                                  {"manual:faro", Json::array({otro.string()})}}}}));
    apoyo::escribir(datos / "metricas.json", nucleo::json::escribir(metricas(true, false, false)));
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Zorro"})");

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({con_guardado("manual:engranajes", "Engranajes")});
    // An aim run the user keeps to themselves.
    auto r = a.despachar("aimvyr_guardar",
                         {{"resultado",
                           {{"modo", "flick"},
                            {"duracion", 60},
                            {"completa", true},
                            {"ticket", "t"},
                            {"fecha", 1700000000000},
                            {"partes", Json::array({{{"modo", "flick"}, {"puntos", 500}}})}}}});
    ASSERT_TRUE(r.exito) << r.error;
    ASSERT_TRUE(supabase::poner_contribuir(a->supabase(), true).ok());

    int esperas = esperas_de_30_s();
    ASSERT_TRUE(jugar_y_cerrar(a));
    ASSERT_TRUE(llegan_tras_30_s(esperas, 1)) << sobres().size();
    const Json primero = *nucleo::json::analizar(sobres().at(0));
    const Json* engranajes = juego_en(primero, "Engranajes");
    ASSERT_NE(engranajes, nullptr) << primero.dump();
    ASSERT_EQ((*engranajes)["save_paths"].size(), 1u) << engranajes->dump();
    EXPECT_EQ((*engranajes)["save_paths"][0]["template"], "<home>/Saved Games/Engranajes");
    EXPECT_EQ((*engranajes)["save_paths"][0]["origin"], "manual");
    EXPECT_TRUE((*engranajes)["save_paths"][0].contains("contents"));
    EXPECT_TRUE(primero["hardware"].is_null()) << "the hardware switch is off";
    EXPECT_TRUE(primero["aimvyr"].empty()) << "the aim trainer's switch is off";
    EXPECT_EQ(primero["bench_nickname"], "Zorro");

    // Options turns the save places off; the next game brings another game's folder and a new
    // nickname: the nickname goes, the folder stays home.
    r = a.despachar("metricas_cambiar", {{"metricas", metricas(false, false, false)}});
    ASSERT_TRUE(r.exito) << r.error;
    a->biblioteca().reemplazar({con_guardado("manual:engranajes", "Engranajes"), con_guardado("manual:faro", "Faro")});
    esperas = esperas_de_30_s();
    ASSERT_TRUE(jugar_y_cerrar(a));
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Zorra","enviado":"Zorro"})");
    ASSERT_TRUE(llegan_tras_30_s(esperas, 1)) << sobres().size();
    const Json segundo = *nucleo::json::analizar(sobres().at(1));
    EXPECT_TRUE(segundo["games"].empty()) << segundo["games"].dump();
    EXPECT_EQ(segundo["bench_nickname"], "Zorra");
    // Taken by the server: the nickname is remembered as sent.
    EXPECT_TRUE(apoyo::esperar_hasta([] { return !contribuir::apodo_pendiente(); }, 30s));

    std::vector<std::string> textos = sobres();
    textos.push_back(apoyo::leer(datos / "ultimo_envio.json"));
    for (const auto& t : textos) {
        EXPECT_EQ(t.find("_ruta"), std::string::npos);
        EXPECT_EQ(t.find("jugador"), std::string::npos) << t;
        EXPECT_EQ(t.find(casa.string()), std::string::npos);
        EXPECT_EQ(t.find(carpeta.string()), std::string::npos);
        EXPECT_EQ(t.find(datos.string()), std::string::npos);
    }
}
