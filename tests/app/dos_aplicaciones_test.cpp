// Two application objects with their own data folders, side by side in one process, built by the
// real start-up: each keeps its own events, runtime, network state, data files and caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

#include "../tiendas/generador_steam.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "app/esquemas.hpp"
#include "app/ventana_principal.hpp"
#include "bench/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "emuvyr/emuladores.hpp"
#include "emuvyr/estado_area.hpp"
#include "fichas/estado.hpp"
#include "fps/bateria.hpp"
#include "fps/red.hpp"
#include "graficos/estado.hpp"
#include "hw/estado.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/hw.hpp"
#include "idioma/idioma.hpp"
#include "nube/estado.hpp"
#include "nube/nube.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/estado.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/estado.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DosAplicaciones : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CarpetaTemporal otra;
    std::optional<apoyo::AplicacionPrueba> a;
    std::optional<apoyo::AplicacionPrueba> b;
    fs::path datos_a, datos_b;

    void SetUp() override {
        datos_a = *nucleo::carpeta_datos();
        fs::create_directories(datos_a);
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        // The second application's data folder comes from another APPDATA; the first keeps its own.
        maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, otra.ruta());
        datos_b = *nucleo::carpeta_datos_del_entorno();
        ASSERT_NE(datos_a, datos_b);
        fs::create_directories(datos_b);
        b.emplace();
        ASSERT_TRUE(b->aplicacion);
        // Each with its window "main", whose page calls the commands and hears the events.
        ASSERT_TRUE(a->shell->crear_ventana(app::ventana::config_principal()));
        ASSERT_TRUE(b->shell->crear_ventana(app::ventana::config_principal()));
    }
    void TearDown() override {
        b.reset();
        a.reset();
    }

    // Runs `f` as work of application `x` on the test's thread.
    template <class F>
    auto como(apoyo::AplicacionPrueba& x, F f) {
        nucleo::Ambito ambito(x->contexto_nucleo());
        return f();
    }
};

TEST_F(DosAplicaciones, cada_una_tiene_su_carpeta_de_datos) {
    EXPECT_EQ(como(*a, [] { return nucleo::carpeta_datos(); }), datos_a);
    EXPECT_EQ(como(*b, [] { return nucleo::carpeta_datos(); }), datos_b);
}

TEST_F(DosAplicaciones, los_eventos_de_una_no_llegan_a_la_otra) {
    std::atomic<int> oidos_a{0}, oidos_b{0};
    auto sus_a = como(*a, [&] {
        return std::make_unique<nucleo::Suscripcion>([&](const std::string& n, const Json&) {
            if (n == "solo_a") ++oidos_a;
            if (n == "solo_b") oidos_a += 100;
        });
    });
    auto sus_b = como(*b, [&] {
        return std::make_unique<nucleo::Suscripcion>([&](const std::string& n, const Json&) {
            if (n == "solo_b") ++oidos_b;
            if (n == "solo_a") oidos_b += 100;
        });
    });
    // From a task of each runtime, as areas emit.
    como(*a, [] { nucleo::lanzar("emitir_a", [] { nucleo::emitir("solo_a", Json{{"x", 1}}); }); });
    como(*b, [] { nucleo::lanzar("emitir_b", [] { nucleo::emitir("solo_b", Json{{"x", 2}}); }); });
    ASSERT_TRUE(como(*a, [] { return nucleo::esperar_tareas(120s); }));
    ASSERT_TRUE(como(*b, [] { return nucleo::esperar_tareas(120s); }));
    EXPECT_EQ(oidos_a.load(), 1);
    EXPECT_EQ(oidos_b.load(), 1);

    // And each shell forwards only its own application's events to its windows.
    a->shell->procesar_pendientes();
    b->shell->procesar_pendientes();
    auto recibidos = [](app::ShellSinVentana& s) {
        std::vector<std::string> n;
        auto v = s.ventana(app::ventana::kPrincipal);
        if (!v) return n;
        for (const auto& [nombre, carga] : v->eventos) n.push_back(nombre);
        return n;
    };
    EXPECT_EQ(recibidos(*a->shell), std::vector<std::string>{"solo_a"});
    EXPECT_EQ(recibidos(*b->shell), std::vector<std::string>{"solo_b"});
}

TEST_F(DosAplicaciones, cerrar_una_no_para_las_tareas_ni_la_red_de_la_otra) {
    (*a)->cerrar();
    std::atomic<bool> corrio_a{false}, corrio_b{false};
    como(*a, [&] { nucleo::lanzar("tras_cerrar", [&] { corrio_a = true; }); });
    como(*b, [&] { nucleo::lanzar("sigue", [&] { corrio_b = true; }); });
    ASSERT_TRUE(como(*b, [] { return nucleo::esperar_tareas(120s); }));
    EXPECT_TRUE(corrio_b.load());
    EXPECT_FALSE(corrio_a.load()) << "a closed runtime is never reopened";
    EXPECT_TRUE(como(*a, [] { return nucleo::http::todo_cancelado(); }));
    EXPECT_FALSE(como(*b, [] { return nucleo::http::todo_cancelado(); }));
    // The other one still answers its pages.
    EXPECT_TRUE(b->llamar("general_estado").exito);
    EXPECT_FALSE(a->llamar("general_estado").exito);
}

TEST_F(DosAplicaciones, los_archivos_y_las_caches_son_de_cada_una) {
    auto r = a->llamar("potato_al_iniciar", {{"activo", true}, {"plus", nullptr}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(fs::exists(datos_a / "general.json"));
    EXPECT_FALSE(fs::exists(datos_b / "general.json"));

    auto estado = [](apoyo::AplicacionPrueba& x) {
        auto e = x.llamar("general_estado");
        EXPECT_TRUE(e.exito) << e.error;
        auto j = nucleo::json::analizar(e.json);
        EXPECT_TRUE(j) << e.json;
        return j && j->value("potato_al_iniciar", false);
    };
    EXPECT_TRUE(estado(*a));
    EXPECT_FALSE(estado(*b)) << "the settings read by one are not the other's";
}

TEST_F(DosAplicaciones, la_copia_en_memoria_de_general_json_es_de_cada_una) {
    auto general = [](apoyo::AplicacionPrueba& x) {
        auto e = x.llamar("general_estado");
        EXPECT_TRUE(e.exito) << e.error;
        auto j = nucleo::json::analizar(e.json);
        EXPECT_TRUE(j && j->is_object()) << e.json;
        return j && j->is_object() ? *j : Json::object();
    };
    // Both have read their file once; A's record, changed from a thread working for B, is what
    // A's commands answer from then on, and B's keeps what B read.
    EXPECT_EQ(general(*a)["discord"], true);
    EXPECT_EQ(general(*b)["discord"], true);
    como(*b, [&] {
        auto g = configuracion::bloquear_general((*a)->configuracion());
        configuracion::cargado(g).discord = false;
    });
    EXPECT_EQ(general(*a)["discord"], false);
    EXPECT_EQ(general(*b)["discord"], true);
    EXPECT_FALSE(configuracion::leer_general((*a)->configuracion()).discord);
    EXPECT_TRUE(configuracion::leer_general((*b)->configuracion()).discord);
    // The next change through B's page writes B's record whole: A's change stays out of it.
    ASSERT_TRUE(b->llamar("actualizacion_auto", {{"si", false}}).exito);
    auto en_disco_b = configuracion::leer_ajustes(datos_b / "general.json");
    EXPECT_TRUE(en_disco_b.discord);
    EXPECT_FALSE(en_disco_b.actualizar_solo);
    EXPECT_TRUE(configuracion::leer_general((*a)->configuracion()).actualizar_solo);
}

TEST_F(DosAplicaciones, el_interruptor_de_envio_y_la_configuracion_remota_son_de_cada_una) {
    auto activado = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("contribuir_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() && j->value("activado", false);
    };
    EXPECT_FALSE(activado(*a));
    EXPECT_FALSE(activado(*b));
    // contribuir.json's record and the remote notice, set for A from a thread working for B.
    como(*b, [&] {
        supabase::Ajustes envio;
        envio.activado = true;
        envio.instalacion = "0123456789abcdef";
        *(*a)->supabase().ajustes.bloquear() = envio;
        *(*a)->supabase().remoto.bloquear() = Json{{"aviso", {{"es", "Solo para A"}}}};
    });
    EXPECT_TRUE(activado(*a));
    EXPECT_FALSE(activado(*b));
    EXPECT_EQ(supabase::instalacion((*a)->supabase()), "0123456789abcdef");
    EXPECT_EQ(supabase::instalacion((*b)->supabase()), "") << "no identifier is made while B's sending is off";
    auto aviso = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("aviso_remoto", {{"idioma", "es"}});
        EXPECT_TRUE(r.exito) << r.error;
        return r.json;
    };
    EXPECT_NE(aviso(*a).find("Solo para A"), std::string::npos) << aviso(*a);
    EXPECT_EQ(aviso(*b), "null");
}

TEST_F(DosAplicaciones, cada_una_habla_su_idioma) {
    ASSERT_TRUE(a->llamar("idioma_cambiar", {{"idioma", "de"}}).exito);
    ASSERT_TRUE(b->llamar("idioma_cambiar", {{"idioma", "fr"}}).exito);
    EXPECT_EQ(como(*a, [] { return idioma::codigo_actual(); }), "de");
    EXPECT_EQ(como(*b, [] { return idioma::codigo_actual(); }), "fr");
    // A refusal written deep in the dispatcher comes back in each one's own language: both are
    // closing, so neither runs the command.
    (*a)->despachador().cerrar();
    (*b)->despachador().cerrar();
    auto a_dice = a->llamar("version_app");
    auto b_dice = b->llamar("version_app");
    EXPECT_EQ(a_dice.error, "„version_app“ konnte nicht abgeschlossen werden: Die Anwendung wird beendet.");
    EXPECT_EQ(b_dice.error, "Impossible de terminer « version_app » : l'application est en train de se fermer.");
    // A third application's running state still starts in the source language.
    nucleo::Ambito otra_aplicacion(nucleo::Contexto::crear(datos_a));
    EXPECT_EQ(idioma::codigo_actual(), "es");
}

TEST_F(DosAplicaciones, cada_una_sirve_sus_esquemas_desde_su_carpeta) {
    // Each one's image provider hears of its own data folder; a clip provider set on one is not
    // the other's.
    auto eco = [](std::optional<fs::path> datos, app::esquemas::Peticion, app::esquemas::Responder r) {
        app::esquemas::RespuestaEsquema x;
        x.cuerpo = datos ? datos->string() : "";
        r(std::move(x));
    };
    (*a)->esquemas().fijar_proveedor_imagenes(eco);
    (*b)->esquemas().fijar_proveedor_imagenes(eco);
    (*a)->esquemas().fijar_proveedor_clips([](app::esquemas::Peticion p, app::esquemas::Responder r) {
        r(app::esquemas::responder_bytes(p, "clip de a", "video/mp4"));
    });
    (*b)->esquemas().fijar_proveedor_clips(nullptr);

    auto pedir = [](apoyo::AplicacionPrueba& x, const char* esquema) {
        std::mutex m;
        std::condition_variable cv;
        std::optional<app::esquemas::RespuestaEsquema> r;
        app::esquemas::Peticion p;
        p.webview = "main";
        p.ruta = "/algo";
        // Asked from the test's own thread, as the web engine calls with no application set.
        x->esquemas().manejador(esquema)(p, [&](app::esquemas::RespuestaEsquema y) {
            std::lock_guard g(m);
            r = std::move(y);
            cv.notify_all();
        });
        std::unique_lock l(m);
        EXPECT_TRUE(cv.wait_for(l, 120s, [&] { return r.has_value(); }));
        return r.value_or(app::esquemas::RespuestaEsquema{});
    };
    EXPECT_EQ(pedir(*a, "imagenes").cuerpo, datos_a.string());
    EXPECT_EQ(pedir(*b, "imagenes").cuerpo, datos_b.string());
    EXPECT_EQ(pedir(*a, "clips").cuerpo, "clip de a");
    EXPECT_EQ(pedir(*b, "clips").estado, 404);
}

TEST_F(DosAplicaciones, el_perfil_del_equipo_y_el_vigia_del_conector_son_de_cada_una) {
    auto perfil = [](const fs::path& datos, const char* cpu) {
        hw::Hw h;
        h.cpu_modelo = cpu;
        apoyo::escribir(datos / "hw.json", hw::texto_hw(h));
    };
    perfil(datos_a, "Procesador A");
    perfil(datos_b, "Procesador B");
    auto cpu = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("hw_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? j->value("cpu_modelo", "") : std::string("?");
    };
    EXPECT_EQ(cpu(*a), "Procesador A");
    EXPECT_EQ(cpu(*b), "Procesador B");
    // The cached profile is the application object's own, whichever application the calling
    // thread works for: a change to one's cache is what its command answers, and the other's
    // answer stays.
    como(*b, [&] {
        auto g = hw::bloquear_hw((*a)->hw());
        (*g)->cpu_modelo = "Cambiado en A";
    });
    EXPECT_EQ(cpu(*a), "Cambiado en A");
    EXPECT_EQ(cpu(*b), "Procesador B");
    EXPECT_EQ(como(*b, [&] { return hw::leer_hw((*b)->hw())->cpu_modelo; }), "Procesador B");

    // The connector watch's settings, once read, are each one's own too.
    ASSERT_TRUE(a->llamar("conector_cambiar", {{"activo", false}, {"cargada", true}, {"sonido", true}}).exito);
    EXPECT_FALSE(conector::leer_ajustes(*(*a)->hw().conector).activo);
    EXPECT_TRUE(conector::leer_ajustes(*(*b)->hw().conector).activo);
    EXPECT_EQ(b->llamar("conector_ajustes").json, R"({"activo":true,"cargada":true,"sonido":true,"ultimo":null})");
}

// nube.json's cached record and the account slots are each application's own: changes to A's,
// made from a thread working for B, are what A's page reads, while B keeps its record and slots.
// (The file itself is found through the calling thread's application, so nothing is written
// from B's thread here.)
TEST_F(DosAplicaciones, la_cuenta_de_la_nube_y_sus_ranuras_son_de_cada_una) {
    auto estado = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("nube_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? *j : Json::object();
    };
    auto generacion = [](apoyo::AplicacionPrueba& x, nube::Ranura r) { return nube::generacion(x->estado_nube(), r); };
    // Each record read once by its own application first: A's cache is then A's file.
    const Json antes_a = estado(*a), antes_b = estado(*b);
    ASSERT_TRUE(antes_b.value("sincronizar", false));
    ASSERT_NE(antes_a.value("equipo_id", ""), antes_b.value("equipo_id", ""));
    const auto g_a = generacion(*a, nube::Ranura::principal), g_b = generacion(*b, nube::Ranura::principal);
    const auto c_a = generacion(*a, nube::Ranura::clips), c_b = generacion(*b, nube::Ranura::clips);

    como(*b, [&] {
        auto l = nube::bloquear_local((*a)->estado_nube());
        l->sincronizar = false;
        l->equipo_id = "00112233aabbccdd";
        nube::nueva_generacion((*a)->estado_nube(), l, nube::Ranura::principal);
        nube::nueva_generacion((*a)->estado_nube(), l, nube::Ranura::clips);
    });
    const Json ja = estado(*a);
    EXPECT_FALSE(ja.value("sincronizar", true));
    EXPECT_EQ(ja.value("equipo_id", ""), "00112233aabbccdd");
    EXPECT_EQ(generacion(*a, nube::Ranura::principal), g_a + 1);
    EXPECT_EQ(generacion(*a, nube::Ranura::clips), c_a + 1);

    const Json jb = estado(*b);
    EXPECT_TRUE(jb.value("sincronizar", false));
    EXPECT_EQ(jb.value("equipo_id", ""), antes_b.value("equipo_id", "?"));
    EXPECT_NE(jb.value("equipo_id", ""), "00112233aabbccdd");
    EXPECT_EQ(generacion(*b, nube::Ranura::principal), g_b);
    EXPECT_EQ(generacion(*b, nube::Ranura::clips), c_b);
    EXPECT_EQ(nube::local((*b)->estado_nube()).equipo_id, antes_b.value("equipo_id", "?"));
}

// The rules database in memory is each application's own: the tables one loads, even from a
// thread working for the other, are what its save settings count, and the other has none.
TEST_F(DosAplicaciones, las_reglas_cargadas_son_de_cada_una) {
    apoyo::crear_bd_reglas(datos_a / savevyr::bd_vornelle::kArchivoBd, apoyo::SteamConProton::kReglas);
    como(*b, [&] { savevyr::bd_vornelle::cargar_reglas((*a)->contexto_bd().tablas(), datos_a); });
    auto juegos_con_reglas = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("savevyr_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? j->value("bd_vornelle", Json(-1)) : Json(-1);
    };
    EXPECT_EQ(juegos_con_reglas(*a), Json(2));
    EXPECT_EQ(juegos_con_reglas(*b), Json(nullptr));
}

// The games waiting for the user's answer are each application's own record, read from its data
// folder once and then kept.
TEST_F(DosAplicaciones, los_juegos_descubiertos_son_de_cada_una) {
    apoyo::escribir(datos_a / "descubiertos.json",
                    R"({"pendientes":[{"exe":"C:\\Juegos\\faro.exe","nombre":"Faro","tienda":"","carpeta":"C:\\Juegos",)"
                    R"("seguro":false,"fuente":"carpeta"}],"descartados":[]})");
    auto pendientes = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("descubiertos_pendientes");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_array() ? j->size() : std::size_t{99};
    };
    EXPECT_EQ(como(*b, [&] { return pendientes(*a); }), 1u);
    EXPECT_EQ(pendientes(*b), 0u);
    // A's record is kept: the file written now is not read again.
    apoyo::escribir(datos_a / "descubiertos.json", "{}");
    EXPECT_EQ(pendientes(*a), 1u);
}

TEST_F(DosAplicaciones, los_ajustes_y_la_busqueda_de_emuladores_son_de_cada_una) {
    apoyo::escribir(datos_a / "emuvyr.json", R"({"carpetas":["/juegos/a"]})");
    apoyo::escribir(datos_b / "emuvyr.json", R"({"carpetas":["/juegos/b"]})");
    auto estado = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("emuvyr_estado", {{"buscar", false}});
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? *j : Json::object();
    };
    auto con_mesen = [](const Json& e) {
        const Json instalados = e.value("instalados", Json::array());
        return std::any_of(instalados.begin(), instalados.end(),
                           [](const Json& i) { return i.is_object() && i.value("exe", "") == "/x/mesen"; });
    };
    // Each reads its own settings file into its own cache.
    EXPECT_EQ(estado(*a)["carpetas"], Json::array({"/juegos/a"}));
    EXPECT_EQ(estado(*b)["carpetas"], Json::array({"/juegos/b"}));

    // Changed from a thread that works for B, A's cached settings and last emulator search are
    // what A's command answers; B's answer stays its own.
    como(*b, [&] {
        auto& e = (*a)->emuvyr();
        {
            std::lock_guard g(e.ajustes.m);
            ASSERT_TRUE(e.ajustes.valor);
            e.ajustes.valor->carpetas = {"/cambiada/en/a"};
        }
        emuvyr::guardar_busqueda(e, {{"/x/mesen", {"nes"}, "0.9", "mesen", "Mesen", false}});
    });
    const Json de_a = estado(*a), de_b = estado(*b);
    EXPECT_EQ(de_a["carpetas"], Json::array({"/cambiada/en/a"}));
    EXPECT_TRUE(con_mesen(de_a));
    EXPECT_EQ(de_b["carpetas"], Json::array({"/juegos/b"}));
    EXPECT_FALSE(con_mesen(de_b));
    const auto busqueda_b = emuvyr::busqueda_guardada((*b)->emuvyr());
    ASSERT_TRUE(busqueda_b);  // the search B's own command made
    EXPECT_TRUE(std::none_of(busqueda_b->begin(), busqueda_b->end(),
                             [](const emuvyr::EmuladorInstalado& i) { return i.exe == "/x/mesen"; }));
}

TEST_F(DosAplicaciones, el_estado_del_grabador_es_de_cada_una) {
    // A level written into A's recorder from a thread working for B is what A's page reads, and
    // B's page still reads silence.
    como(*b, [&] { (*a)->grabador().niveles_audio[1].store(5'000); });
    EXPECT_EQ(a->llamar("replay_niveles").json, "[0.0,0.5,0.0,0.0]");
    EXPECT_EQ(b->llamar("replay_niveles").json, "[0.0,0.0,0.0,0.0]");

    // A command of one reaches only its own recorder: the volume, and the stream's test alert
    // (registered by the live area, not the recorder's page).
    ASSERT_TRUE(a->llamar("replay_volumen", {{"fuente", 2}, {"porcentaje", 150}}).exito);
    EXPECT_EQ((*a)->grabador().volumenes_audio[2].load(), 150u);
    EXPECT_EQ((*b)->grabador().volumenes_audio[2].load(), 100u);
    ASSERT_TRUE(b->llamar("replay_directo_alerta_probar").exito);
    EXPECT_TRUE((*a)->grabador().cola_alertas.bloquear()->esperando.empty());
    EXPECT_EQ((*b)->grabador().cola_alertas.bloquear()->esperando.size(), 1u);

    // A live chat line kept by A's chat connections is in A's chat box only.
    como(*b, [&] { replay::chat::guardar_mensaje((*a)->grabador(), {"twitch", "ana", "", "hola", {}}); });
    auto mensajes = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("replay_directo_chat");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? (*j)["mensajes"].size() : 99u;
    };
    EXPECT_EQ(mensajes(*a), 1u);
    EXPECT_EQ(mensajes(*b), 0u);
}

TEST_F(DosAplicaciones, la_lista_de_game_pass_y_la_medicion_del_disco_son_de_cada_una) {
    // A's stores state changed from a thread working for B: what A's commands answer, never B's.
    como(*b, [&] { *(*a)->tiendas().game_pass.bloquear() = {"xbox:9HALO"}; });
    EXPECT_EQ(a->llamar("xbox_game_pass").json, R"(["xbox:9HALO"])");
    EXPECT_EQ(b->llamar("xbox_game_pass").json, "[]");

    auto midiendo = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("diskvyr_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() && j->value("midiendo", false);
    };
    como(*b, [&] { (*a)->tiendas().disco->midiendo = true; });
    EXPECT_TRUE(midiendo(*a));
    EXPECT_FALSE(midiendo(*b));
    auto r = a->llamar("diskvyr_medir");
    EXPECT_FALSE(r.exito) << "A's run is under way";
    EXPECT_NE(r.error.find("midiendo"), std::string::npos) << r.error;
    EXPECT_TRUE(b->llamar("diskvyr_medir").exito) << "B has no run under way";

    // Stopping B's run leaves A's alone.
    ASSERT_TRUE(b->llamar("diskvyr_parar", {{"dentro", false}}).exito);
    EXPECT_FALSE((*a)->tiendas().disco->parar_pedido);
    EXPECT_TRUE((*b)->tiendas().disco->parar_pedido);
    (*a)->tiendas().disco->midiendo = false;
}

TEST_F(DosAplicaciones, la_cache_de_appinfo_de_steam_es_de_cada_una) {
    // One Steam client on the machine both run on, whose app cache dates app 570.
    maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    generador::AppInfo g(0x29);
    g.app(570, generador::app_comun("game", "Dota", {generador::txt("steam_release_date", "1600000000")}));
    apoyo::escribir(maquina.ruta("C:\\Steam") / "appcache" / "appinfo.vdf", g.bytes());
    biblioteca::Juego dota;
    dota.id = "steam:570";
    dota.tienda = biblioteca::Tienda::steam;
    dota.id_tienda = "570";
    dota.nombre = "Dota";
    (*a)->biblioteca().reemplazar({dota});
    (*b)->biblioteca().reemplazar({dota});
    auto fechas = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("fechas_salida");
        EXPECT_TRUE(r.exito) << r.error;
        return r.json;
    };

    EXPECT_EQ(fechas(*a), R"({"steam:570":1600000000})");
    ASSERT_TRUE((*a)->tiendas().apps_steam.bloquear()->tabla) << "A's release dates parsed the file into A's state";

    // A's parsed table changed from a thread working for B, the file's time left as it was: A
    // answers from its table, B parses the file for itself.
    como(*b, [&] {
        auto c = (*a)->tiendas().apps_steam.bloquear();
        auto tabla = *c->tabla;
        tabla[570].lanzamiento = 5;
        c->tabla = std::make_shared<const tiendas::TablaApps>(std::move(tabla));
    });
    EXPECT_EQ(fechas(*a), R"({"steam:570":5})");
    EXPECT_EQ(fechas(*b), R"({"steam:570":1600000000})");
    EXPECT_EQ(fechas(*a), R"({"steam:570":5})") << "B's reading replaced nothing of A's";
}

TEST_F(DosAplicaciones, los_personajes_y_la_cache_de_requisitos_son_de_cada_una) {
    // Both stores loaded from their own (empty) folders first.
    EXPECT_EQ(a->llamar("personajes_juegos").json, "{}");
    EXPECT_EQ(b->llamar("personajes_juegos").json, "{}");
    // A's character store changed from a thread working for B.
    como(*b, [&] {
        auto g = (*a)->fichas().personajes->bloquear();
        personajes::Personaje p;
        p.nombre = "Kelvar";
        p.clase = "Warden";
        p.segundos = 60;
        g->personajes["ankama:dofus"] = {p};
    });
    EXPECT_NE(a->llamar("personajes_juegos").json.find("Kelvar"), std::string::npos);
    EXPECT_EQ(b->llamar("personajes_juegos").json, "{}");

    como(*b, [&] { requisitos::cache_requisitos((*a)->fichas())->mapa["steam:570"].fecha = 5; });
    EXPECT_EQ(como(*a, [&] { return requisitos::cache_requisitos((*b)->fichas())->mapa.size(); }), 0u);
    EXPECT_EQ(requisitos::cache_requisitos((*a)->fichas())->mapa.count("steam:570"), 1u);
}

TEST_F(DosAplicaciones, la_lectura_guardada_del_servicio_de_sensores_es_de_cada_una) {
    // One real sensor service for the machine, whose processor reads 47.5 °C at first.
    const fs::path socket = otra.ruta() / "s.sock";
    const fs::path raiz = otra.ruta() / "maquina";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    maquina.procesos().fijar_actual(4242, fs::path(apoyo::carpeta_binarios()) / "kestrun");
    maquina.elevacion().responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> {
        return 0;
    };
    apoyo::ServicioEnHilo servicio(socket, raiz);
    // The benchmarks read through their application's hardware memory, not one of their own.
    EXPECT_EQ((*a)->bench().lecturas.get(), (*a)->hw().lecturas.get());
    EXPECT_NE((*a)->hw().lecturas.get(), (*b)->hw().lecturas.get());

    // Each one's reading, taken from a thread working for the other application.
    auto temp = [&](apoyo::AplicacionPrueba& de, apoyo::AplicacionPrueba& hilo) -> std::optional<float> {
        return como(hilo, [&]() -> std::optional<float> {
            auto d = gpu_extra::datos_sensores(*de->hw().lecturas);
            if (!d || !d->cpu) return std::nullopt;
            return d->cpu->temp;
        });
    };
    // A start-up thread may have asked before the service listened: each step lets that go stale.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        maquina.reloj().avanzar(1s);
        return temp(*a, *b) == 47.5f && temp(*b, *a) == 47.5f;
    }));
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
    // Installing the service through B forgets B's kept answer only: A keeps its own for its moment.
    ASSERT_TRUE(b->shell->operar_ventana("main", "show", Json::object()));
    auto r = b->llamar("sensores_avanzados_activar");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(temp(*b, *a), 60.0f);
    EXPECT_EQ(temp(*a, *b), 47.5f);
}

TEST_F(DosAplicaciones, los_atajos_la_pantalla_la_cancelacion_y_el_idioma_pedido_son_de_cada_una) {
    // The shortcuts' cache, filled for A from a thread working for B: A's command answers it,
    // B's keeps the defaults.
    como(*b, [&] { *(*a)->configuracion().atajos.bloquear() = configuracion::Atajos{{2, 49}, {3, 88}}; });
    auto texto_hud = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("atajos_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? (*j)["hud"].value("texto", "") : std::string("?");
    };
    EXPECT_EQ(texto_hud(*a), "Ctrl+1");
    EXPECT_EQ(texto_hud(*b), "Ctrl+Alt+H");

    // The screen a page reports goes to its own application's fault report.
    ASSERT_TRUE(a->llamar("fallo_pantalla", {{"pantalla", "biblioteca"}}).exito);
    EXPECT_EQ(configuracion::pantalla_actual((*a)->configuracion()), "biblioteca");
    EXPECT_EQ(configuracion::pantalla_actual((*b)->configuracion()), "");

    // Cancelling the cloud sign-in in one leaves the other's waiting sign-in alone.
    ASSERT_TRUE(a->llamar("nube_cancelar_conectar").exito);
    EXPECT_TRUE((*a)->estado_nube().cancelar_conexion.load());
    EXPECT_FALSE((*b)->estado_nube().cancelar_conexion.load());

    // A language request in flight for A, marked from B's thread, refuses A's next one before
    // anything is sent; B's mark stays down.
    como(*b, [&] { (*a)->supabase().pidiendo_idioma = true; });
    auto r = a->llamar("idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "ya pedido");
    EXPECT_FALSE((*b)->supabase().pidiendo_idioma);
}

// The Kick and Twitch sign-ins are each application's own: a Kick sign-in waiting in A and a
// Twitch sign-in's message, both set from a thread working for B, are what A's streaming page
// reads; B's page reads neither, and B's cancel or "try again" leaves A's alone.
TEST_F(DosAplicaciones, los_inicios_de_sesion_de_kick_y_twitch_son_de_cada_una) {
    como(*b, [&] {
        auto& kick = (*a)->grabador().sesion_kick;
        std::lock_guard g(kick.m_pendiente);
        kick.enlace = "https://id.kick.com/oauth/authorize?state=de-a";
        kick.caduca = nucleo::reloj::monotono() + 5min;
    });
    como(*b, [&] { replay::twitch::poner_error((*a)->grabador().sesion_twitch, nucleo::fallo("solo de A")); });
    auto estado = [](apoyo::AplicacionPrueba& x, const std::string& plataforma) {
        auto r = x.llamar("replay_directo_" + plataforma);
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? *j : Json::object();
    };
    EXPECT_EQ(estado(*a, "kick").value("estado", ""), "esperando");
    EXPECT_EQ(estado(*a, "kick").value("enlace", ""), "https://id.kick.com/oauth/authorize?state=de-a");
    EXPECT_EQ(estado(*b, "kick").value("estado", ""), "fuera");
    EXPECT_EQ(estado(*a, "twitch").value("error", ""), "solo de A");
    EXPECT_EQ(estado(*b, "twitch").value("error", "?"), "");

    ASSERT_TRUE(b->llamar("replay_directo_kick_cancelar").exito);
    ASSERT_TRUE(b->llamar("replay_directo_twitch_cancelar").exito);
    EXPECT_EQ(estado(*a, "kick").value("estado", ""), "esperando");
    EXPECT_EQ(estado(*a, "twitch").value("error", ""), "solo de A");
    ASSERT_TRUE(a->llamar("replay_directo_kick_cancelar").exito);
    EXPECT_EQ(estado(*a, "kick").value("estado", ""), "fuera");

    // "Try again" forgets when its own application last fetched the stream keys, not the other's.
    const auto ahora = nucleo::reloj::monotono();
    for (auto* x : {&*a, &*b}) {
        auto& g = (**x).grabador();
        std::scoped_lock l(g.sesion_twitch.m_sesion, g.sesion_kick.m_clave);
        g.sesion_twitch.ultima_sesion = ahora;
        g.sesion_kick.ultima_clave = ahora;
    }
    ASSERT_TRUE(b->llamar("replay_directo_reprobar").exito);
    auto pedidas = [](apoyo::AplicacionPrueba& x) {
        auto& g = x->grabador();
        std::scoped_lock l(g.sesion_twitch.m_sesion, g.sesion_kick.m_clave);
        return std::pair(g.sesion_twitch.ultima_sesion.has_value(), g.sesion_kick.ultima_clave.has_value());
    };
    EXPECT_EQ(pedidas(*a), std::pair(true, true));
    EXPECT_EQ(pedidas(*b), std::pair(false, false));
}

// The graphics locks, the network test's marks, the battery readings and the windows' marks are
// each application's own.
TEST_F(DosAplicaciones, los_cerrojos_de_graficos_la_prueba_de_red_las_baterias_y_las_marcas_de_ventana_son_de_cada_una) {
    // A's presets and per-game profiles locks, held here, do not hold up B's switches. Each of
    // B's calls runs apart with a bound, so a shared lock fails the test instead of hanging it.
    for (const auto& [cerrojo, comando] : {std::pair{&(*a)->estado_graficos().perfiles, "graficos_perfiles_activar"},
                                           std::pair{&(*a)->estado_graficos().perfiles_juego, "perfiles_juego_activar"}}) {
        SCOPED_TRACE(comando);
        std::unique_lock tomado(*cerrojo);
        auto en_b = std::async(std::launch::async, [&, comando = comando] { return b->llamar(comando, {{"activo", false}}); });
        const bool a_tiempo = en_b.wait_for(20s) == std::future_status::ready;
        tomado.unlock();
        EXPECT_TRUE(a_tiempo) << "B's switch waited for A's lock";
        EXPECT_TRUE(en_b.get().exito);
        // Free again, A's own goes through.
        EXPECT_TRUE(a->llamar(comando, {{"activo", false}}).exito);
    }

    // The network test: "stop" asked of A stops A's only, and a test A runs (marked from a thread
    // working for B) makes A's upload measurement refuse, while B has none running.
    ASSERT_TRUE(a->llamar("red_parar").exito);
    EXPECT_TRUE((*a)->prueba_red().parar.load());
    EXPECT_FALSE((*b)->prueba_red().parar.load());
    como(*b, [&] { (*a)->prueba_red().midiendo = true; });
    EXPECT_EQ(a->error("replay_directo_medir_subida"), "Ya se está midiendo la velocidad");
    EXPECT_FALSE((*b)->prueba_red().midiendo.load());
    (*a)->prueba_red().midiendo = false;

    // A phone's report kept in A's battery readings is in A's gamepad list only.
    como(*b, [&] {
        bateria::EstadoMovil m;
        m.nombre = "Teléfono";
        m.ultimo = nucleo::reloj::monotono();
        m.mando = std::pair<std::uint8_t, bool>{37, false};
        bateria::anotar_movil((*a)->baterias(), "tel", m);
    });
    auto con_mando = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("baterias_play_vyr");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        if (!j || !j->is_array()) return false;
        return std::any_of(j->begin(), j->end(), [](const Json& f) { return f.value("nivel", Json()) == Json(37); });
    };
    EXPECT_TRUE(con_mando(*a));
    EXPECT_FALSE(con_mando(*b));

    // The web view's memory level: A's release moves A's count, and a rest marked in B keeps B's
    // release from acting while A's still acts.
    const auto antes_a = (*a)->marcas_ventana().contador_reposo.load();
    const auto antes_b = (*b)->marcas_ventana().contador_reposo.load();
    ASSERT_TRUE(a->llamar("memoria_soltar").exito);
    EXPECT_EQ((*a)->marcas_ventana().contador_reposo.load(), antes_a + 1);
    EXPECT_EQ((*b)->marcas_ventana().contador_reposo.load(), antes_b);
    como(*a, [&] { (*b)->marcas_ventana().reposo = true; });
    ASSERT_TRUE(b->llamar("memoria_soltar").exito);
    EXPECT_EQ((*b)->marcas_ventana().contador_reposo.load(), antes_b);
    ASSERT_TRUE(a->llamar("memoria_soltar").exito);
    EXPECT_EQ((*a)->marcas_ventana().contador_reposo.load(), antes_a + 2);
}

}  // namespace
