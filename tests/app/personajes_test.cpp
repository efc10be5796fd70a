// The characters through the real start-up: the set-up routine starts the characters thread, the
// session watcher's published process list says an `ankama` game runs, the desktop's window list
// shows a character, and the page answers the question the closed session raised.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/servidor_https.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "contribuir/sobre.hpp"
#include "fichas/estado.hpp"
#include "fichas/personajes.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class VentanasFijas final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return lista; }
    std::vector<plataforma::VentanaSuperior> lista;
};

// The desktop's window list for the test's scope.
struct ListaInstalada {
    explicit ListaInstalada(std::shared_ptr<plataforma::ListaVentanas> l) { plataforma::fijar_lista_ventanas(std::move(l)); }
    ~ListaInstalada() { plataforma::fijar_lista_ventanas(nullptr); }
};

TEST(Personajes, partida_y_pregunta) {
    plataforma::prueba::Maquina m;
    auto ventanas = std::make_shared<VentanasFijas>();
    ListaInstalada instalada(ventanas);
    const fs::path carpeta = m.ruta("C:\\Juegos\\Ankama\\Dofus");
    fs::create_directories(carpeta);

    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    biblioteca::Juego j;
    j.id = "ankama:dofus";
    j.tienda = biblioteca::Tienda::ankama;
    j.id_tienda = "dofus";
    j.nombre = "Dofus";
    j.carpeta = carpeta.string();
    j.instalado = true;
    a->biblioteca().reemplazar({j});

    std::mutex m_eventos;
    std::vector<Json> eventos;
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        std::lock_guard g(m_eventos);
        if (n == "personajes") eventos.push_back(c);
    });
    // The game runs in the fixture's process table, which the session watcher lists; the
    // watcher's published list is refreshed here too, in case its thread is not running.
    m.proceso(4242, "Dofus.exe", "C:\\Juegos\\Ankama\\Dofus\\Dofus.exe");
    bool jugando = true;
    auto publicar = [&] {
        auto v = std::make_shared<sesiones::Vistos>();
        if (jugando) {
            plataforma::Proceso p;
            p.pid = 4242;
            p.nombre = "Dofus.exe";
            p.ruta = carpeta / "Dofus.exe";
            v->procesos.push_back(p);
        }
        v->cuando = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        *a->sesiones().procesos_vistos.bloquear() = v;
    };
    // The thread the set-up routine started waits 10 s on the fake clock between rounds; other
    // threads wait on the same clock, so time moves until the round shows its effect.
    auto rondas_hasta = [&](auto condicion) {
        for (int i = 0; i < 6; ++i) {
            publicar();
            m.reloj().avanzar(10s);
            if (apoyo::esperar_hasta(condicion, 3s)) return true;
        }
        return false;
    };
    auto primer_personaje = [&]() -> std::optional<personajes::Personaje> {
        auto g = a->fichas().personajes->bloquear();
        if (!g->sesiones || g->sesiones->empty() || g->sesiones->front().personajes.empty()) return std::nullopt;
        return g->sesiones->front().personajes.front();
    };

    ventanas->lista.push_back({4242, true, u"Kelvar - Warden - 3.1.4.12 - Release", std::nullopt, false});
    ASSERT_TRUE(rondas_hasta([&] { return primer_personaje().has_value(); }));
    ASSERT_TRUE(rondas_hasta([&] {
        auto p = primer_personaje();
        return p && p->segundos > 0;
    }));
    ventanas->lista.clear();
    jugando = false;
    m.procesos().finalizar(4242);
    ASSERT_TRUE(rondas_hasta([&] {
        std::lock_guard g(m_eventos);
        return !eventos.empty();
    }));
    {
        std::lock_guard g(m_eventos);
        ASSERT_EQ(eventos.size(), 1u);
        EXPECT_EQ(eventos[0], 1);
    }

    auto r = a.llamar("personajes_preguntas");
    ASSERT_TRUE(r.exito) << r.error;
    Json preguntas = *nucleo::json::analizar(r.json);
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0]["juego"], "ankama:dofus");
    const Json segundos = preguntas[0]["personajes"][0]["segundos"];
    EXPECT_GT(segundos.get<std::uint64_t>(), 0u);
    EXPECT_EQ(preguntas[0]["propuesto"], nullptr);

    Json args = Json::object();
    args["id"] = preguntas[0]["id"];
    args["juego"] = "ankama:dofus";
    args["servidores"] = Json::object();
    // The refusal reaches the page in the application's language, whichever the test machine gives it.
    EXPECT_EQ(a.error("personajes_asignar", args), idioma::traducir(personajes::kServidorNoVale));
    args["servidores"]["Kelvar#Warden"] = " Tal Kasha ";
    r = a.llamar("personajes_asignar", args);
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(a.error("personajes_asignar", args), idioma::traducir(personajes::kYaAsignada));

    r = a.llamar("personajes_juegos");
    ASSERT_TRUE(r.exito) << r.error;
    Json juegos = *nucleo::json::analizar(r.json);
    ASSERT_EQ(juegos["ankama:dofus"].size(), 1u);
    EXPECT_EQ(juegos["ankama:dofus"][0]["servidor"], "Tal Kasha");
    EXPECT_EQ(juegos["ankama:dofus"][0]["segundos"], segundos);
    EXPECT_TRUE(fs::exists(*nucleo::carpeta_datos() / "personajes.json"));

    r = a.llamar("personajes_mover", Json{{"juego", "ankama:dofus"}, {"nombre", "Kelvar"}, {"clase", "Warden"},
                                          {"desde", "Tal Kasha"}, {"hacia", "Draconiros"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ((*nucleo::json::analizar(r.json))["ankama:dofus"][0]["servidor"], "Draconiros");

    r = a.llamar("personajes_servidores_publicos", Json{{"juego", "ankama:dofus"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"multi":[],"mono":[],"otros":[]})");
    // Contributions are off on a new installation: nothing is proposed.
    r = a.llamar("personajes_proponer_servidor", Json{{"juego", "ankama:dofus"}, {"nombre", "Nuevo"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "false");
}

TEST(Personajes, propuesta_de_servidor_al_servicio_de_contribuciones) {
    plataforma::prueba::Maquina m;
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps servicio;
    servicio.poner("POST", "/contribuir", {200, R"({"ok":true})"});
    m.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", servicio.url("/contribuir"));
    m.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    const fs::path enviados = *nucleo::carpeta_datos() / "servidores_enviados.json";
    auto proponer = [&](const char* nombre) {
        auto r = a.llamar("personajes_proponer_servidor", Json{{"juego", "ankama:Dofus-Retro"}, {"nombre", nombre}});
        EXPECT_TRUE(r.exito) << r.error;
        return r.json;
    };

    apoyo::escribir(*nucleo::carpeta_datos() / "metricas.json", R"({"rutas":false})");
    EXPECT_EQ(proponer("Tal Kasha"), "false");  // contributions off
    ASSERT_TRUE(supabase::poner_contribuir((*a).supabase(), true).ok());
    EXPECT_EQ(proponer("Tal Kasha"), "false");  // paths not shared
    apoyo::escribir(*nucleo::carpeta_datos() / "metricas.json", R"({"rutas":true})");
    EXPECT_EQ(proponer("   "), "false");

    EXPECT_EQ(proponer("  Tal  Kasha "), "true");
    ASSERT_TRUE(servicio.esperar_peticiones(1));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(enviados); }));
    Json sobre = *nucleo::json::analizar(servicio.peticiones()[0].cuerpo);
    EXPECT_EQ(sobre["format"], "vornelle.contribution");
    // The installation goes as its keyed hash, never as the fixes board's credential itself.
    EXPECT_EQ(sobre["installation"], contribuir::instalacion_enviada(supabase::instalacion((*a).supabase())));
    EXPECT_EQ(nucleo::json::escribir(sobre["game_server"]), R"({"game":"retro","name":"Tal  Kasha"})");
    EXPECT_EQ(apoyo::leer(enviados), R"(["retro#tal kasha"])");
    EXPECT_EQ(proponer("tal kasha"), "false");  // the same key, already sent

    // A failed send leaves the file alone, so the name can be proposed again.
    servicio.poner("POST", "/contribuir", {500, R"({"error":"caido"})"});
    EXPECT_EQ(proponer("Boune"), "true");
    ASSERT_TRUE(servicio.esperar_peticiones(2));
    a->cerrar();
    EXPECT_EQ(apoyo::leer(enviados), R"(["retro#tal kasha"])");
}

}  // namespace
