// The stream session: the start's checks and rules, the equal quality, the stops, the recording
// following the best quality still asked for, the scene switch and one destination's save.
#include "replay/directo/sesion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <fstream>
#include <sstream>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "nucleo/json.hpp"
#include "replay/directo/comandos_sesion.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/directo/salida.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "pares_reales.hpp"
#include "rtmp_falso.hpp"

namespace {

using namespace replay::directo;
namespace aj = replay::ajustes;
namespace fs = std::filesystem;

// The port defaults to 1935, or 443 with TLS, and the path to "app". Slashes around the path are
// trimmed, but the written port is kept: ":+1936" is read as 1936 and stays in the address. The
// scheme must be in lower case, spaces are refused, Unicode ones included, and 70000 does not fit
// a port.
TEST(DireccionDirecto, se_lee_o_se_rechaza) {
    struct Caso {
        const char* texto;
        std::optional<DestinoRtmp> esperado;
    };
    const std::vector<Caso> casos = {
        {"rtmp://host", DestinoRtmp{"rtmp://host/app", "host", "app", 1935, false}},
        {"rtmps://host:8443/live/", DestinoRtmp{"rtmps://host:8443/live", "host", "live", 8443, true}},
        {"rtmps://host", DestinoRtmp{"rtmps://host/app", "host", "app", 443, true}},
        {"rtmp://host:+1936//a/b//", DestinoRtmp{"rtmp://host:+1936/a/b", "host", "a/b", 1936, false}},
        {"RTMP://host/app", std::nullopt},
        {"rtmp://:1935/app", std::nullopt},
        {"rtmp://ho st/app", std::nullopt},
        {"rtmp://ho\xE3\x80\x80st/app", std::nullopt},
        {"rtmp://host:-1/app", std::nullopt},
        {"rtmp://host:70000/app", std::nullopt},
        {"rtmp://host:/app", std::nullopt},
        {"http://host/app", std::nullopt},
    };
    for (const auto& c : casos) {
        const auto r = leer_direccion(c.texto);
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.texto;
        // A refused address has no fields to compare.
        if (!r) continue;
        EXPECT_EQ(r->direccion, c.esperado->direccion) << c.texto;
        EXPECT_EQ(r->host, c.esperado->host) << c.texto;
        EXPECT_EQ(r->app, c.esperado->app) << c.texto;
        EXPECT_EQ(r->puerto, c.esperado->puerto) << c.texto;
        EXPECT_EQ(r->tls, c.esperado->tls) << c.texto;
    }
}

// Zero or a negative number stands for the platform's own default, 6 or 12 here. Other values are
// clamped to 1..100, so 250 gives 100 and 0.2 gives 1. A frame rate of 25 is not offered and
// becomes 60.
TEST(DireccionDirecto, mbps_y_fotogramas) {
    EXPECT_EQ(mbps_de("otro", 0), 6);
    EXPECT_EQ(mbps_de("youtube", -3), 12);
    EXPECT_EQ(mbps_de("otro", 250), 100);
    EXPECT_EQ(mbps_de("otro", 0.2), 1);
    EXPECT_EQ(fps_de(25), 60u);
    EXPECT_EQ(fps_de(30), 30u);
    EXPECT_EQ(fps_de(0), 60u);
}

// With one plan there is nothing to equalise. With more, each field is settled by itself: the
// lowest Mbps, resolution and frame rate, with "nativa" above every number, and h264 unless all
// agree on the format. So av1 at 720 with hevc at native size gives h264 at 720, a mix neither
// asked for.
TEST(DireccionDirecto, calidad_comun) {
    EXPECT_EQ(calidad_comun({{12, "hevc", "1440", 60}}), std::nullopt);
    EXPECT_EQ(calidad_comun({{12, "hevc", "1440", 60}, {6, "h264", "1080", 60}}), (CalidadPlan{6, "h264", "1080", 60}));
    EXPECT_EQ(calidad_comun({{12, "hevc", "nativa", 30}, {8, "hevc", "1440", 60}}), (CalidadPlan{8, "hevc", "1440", 30}));
    EXPECT_EQ(calidad_comun({{12, "av1", "720", 60}, {8, "hevc", "nativa", 60}}), (CalidadPlan{8, "h264", "720", 60}));
}

// A recorder with two scripted servers on a fake machine. `g` is declared last and so destroyed
// first, while the servers, the clock and the context it works with still exist.
struct Sesion {
    Sesion() { plataforma::fijar_notificaciones(avisos); }
    // Stops everything at once, dropping any delayed part, so that no output thread outlives the
    // fixture, even when an assertion has cut the test short.
    ~Sesion() {
        parar(g, std::nullopt, true);
        plataforma::fijar_notificaciones(nullptr);
    }
    // Saves the destination through the same function the interface's command uses. The key is
    // "clave_" plus the id, and an Mbps of 0 leaves the platform's default.
    void destino(const std::string& id, prueba_rtmp::ServidorRtmpFalso& s, double mbps = 0, std::string formato = "",
                 std::string resolucion = "") {
        auto r = guardar_destino(id, "rtmp://127.0.0.1:" + std::to_string(s.puerto()) + "/app", "clave_" + id, mbps,
                                 formato, resolucion, std::nullopt);
        ASSERT_TRUE(r) << r.mensaje();
    }
    // Edits the stored general settings. Call it before `empezar`, which reads them when it sets
    // up the outputs.
    void general(const std::function<void(aj::General&)>& f) {
        ASSERT_TRUE(aj::cambiar_directo([&](aj::Guardado& gu) -> nucleo::Resultado<void> {
            f(gu.general);
            return {};
        }));
    }
    // Returns a copy taken under the lock. Its shared pointers keep an output's statistics and
    // channel readable after the session has removed it.
    std::vector<std::shared_ptr<SalidaDirecto>> salidas() { return *g.salidas_directo.bloquear(); }
    // Looks in the list of states, not of outputs, so it also finds a destination that has already
    // stopped. Copies the state under its lock; empty if the platform was never started.
    std::optional<EstadoDestino> estado(const std::string& id) {
        for (const auto& d : *g.destinos_directo.bloquear()) {
            auto e = *d->bloquear();
            if (e.plataforma == id) return e;
        }
        return std::nullopt;
    }

    prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    plataforma::prueba::NombresLocales nombres;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    prueba_rtmp::ServidorRtmpFalso uno;
    prueba_rtmp::ServidorRtmpFalso dos;
    replay::Grabador g;
};

// Each refusal must leave the recorder as it was: no output, no active flag and no connection.
TEST(SesionDirecto, lo_que_no_puede_empezar_no_empieza_nada) {
    Sesion s;
    struct Caso {
        std::vector<std::string> ids;
        std::function<void()> preparar;
        const char* frase;
    };
    // The order matters, as the settings saved by one case remain for the next: "otro" first has
    // no address at all, then one that does not parse, then a good one with a key made only of
    // spaces.
    const std::vector<Caso> casos = {
        {{}, [] {}, "Elige dónde emitir."},
        {{"nada", "otra"}, [] {}, "Elige dónde emitir."},
        {{"otro"}, [] {}, "Falta la dirección del servidor: cópiala del panel de Otro servidor."},
        {{"otro"}, [] { ASSERT_TRUE(guardar_destino("otro", "rtmp://ho st/app", "k", 0, {}, {}, {})); },
         "La dirección del servidor no vale: tiene que empezar por rtmp:// o rtmps://"},
        {{"otro"}, [] { ASSERT_TRUE(guardar_destino("otro", "rtmp://127.0.0.1/app", "  ", 0, {}, {}, {})); },
         "Falta la clave de emisión de Otro servidor."},
    };
    for (const auto& c : casos) {
        c.preparar();
        const auto r = empezar(s.g, c.ids);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.frase);
        EXPECT_TRUE(s.salidas().empty());
        EXPECT_FALSE(s.g.directo_activo.load());
    }
    // Checked after the loop, so it covers every refused start.
    EXPECT_EQ(s.uno.conexiones(), 0u);
}

TEST(SesionDirecto, empezar_publica_y_lo_que_ya_corre_no_se_repite) {
    Sesion s;
    // 250 Mbps is above the limit and is saved as 100, hence the bitrate of 100,000,000 further
    // down.
    s.destino("otro", s.uno, 250);
    // The id is given twice and yields one output.
    ASSERT_TRUE(empezar(s.g, {"otro", "otro"}));
    ASSERT_EQ(s.salidas().size(), 1u);
    EXPECT_TRUE(s.g.directo_activo.load());
    const auto salida = s.salidas()[0];
    EXPECT_EQ(salida->calidad.bitrate, 100'000'000u);
    EXPECT_EQ(salida->calidad.fps, 60u);
    EXPECT_EQ(salida->calidad.formato, "h264");
    EXPECT_EQ(salida->calidad.resolucion, "nativa");
    // The state's entry may not exist yet, so its presence is tested before its phase is read.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("otro") && s.estado("otro")->fase == "directo"; }));
    EXPECT_EQ(s.estado("otro")->nombre, "Otro servidor");
    EXPECT_EQ(s.estado("otro")->mbps, 100);
    // Asking again for something that is running succeeds, but opens neither an output nor a
    // connection.
    ASSERT_TRUE(empezar(s.g, {"otro"}));
    EXPECT_EQ(s.salidas().size(), 1u);
    EXPECT_EQ(s.uno.conexiones(), 1u);
}

// Each destination is saved with its own quality; the shared setting changes what is asked for at
// the start.
TEST(SesionDirecto, igualar_calidad_da_la_menor_a_las_dos) {
    Sesion s;
    s.destino("youtube", s.uno, 12, "hevc", "1440");
    s.destino("twitch", s.dos, 6, "h264", "1080");
    s.general([](aj::General& ge) { ge.igualar_calidad = true; });
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    const auto salidas = s.salidas();
    ASSERT_EQ(salidas.size(), 2u);
    for (const auto& x : salidas) {
        EXPECT_EQ(x->calidad.bitrate, 6'000'000u) << x->plataforma;
        EXPECT_EQ(x->calidad.formato, "h264") << x->plataforma;
        EXPECT_EQ(x->calidad.resolucion, "1080") << x->plataforma;
    }
    // Equal qualities are merged: both outputs are fed by one encoding.
    EXPECT_EQ(calidades_pedidas(s.g).size(), 1u);
}

// The counterpart of the test above: two different qualities, so two encodings are requested.
TEST(SesionDirecto, sin_igualar_cada_una_pide_la_suya) {
    Sesion s;
    s.destino("youtube", s.uno, 12, "hevc", "1440");
    s.destino("twitch", s.dos, 6, "h264", "1080");
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    EXPECT_EQ(calidades_pedidas(s.g).size(), 2u);
}

TEST(SesionDirecto, parar_una_deja_la_otra_y_sin_plataforma_para_todas) {
    Sesion s;
    s.destino("youtube", s.uno);
    s.destino("twitch", s.dos);
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    // Waits for Twitch to be live so that the stop below acts on a running connection.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.dos.medios() == 0 && s.estado("twitch")->fase == "directo"; }));
    // Stopping a platform that is not running changes nothing.
    parar(s.g, "kick", false);
    EXPECT_EQ(s.salidas().size(), 2u);
    parar(s.g, "twitch", false);
    ASSERT_EQ(s.salidas().size(), 1u);
    EXPECT_EQ(s.salidas()[0]->plataforma, "youtube");
    EXPECT_TRUE(s.g.directo_activo.load());
    // The entry of a stopped destination stays in the list, marked as inactive, while its output
    // is gone.
    EXPECT_FALSE(s.estado("twitch")->activo);
    // A summary belongs to the whole stream, so none is made while another output goes on.
    EXPECT_FALSE(s.g.resumen_directo.bloquear()->has_value());
    parar(s.g, std::nullopt, false);
    EXPECT_TRUE(s.salidas().empty());
    EXPECT_FALSE(s.g.directo_activo.load());
    // Not a frame went out: there is nothing to sum up.
    EXPECT_FALSE(s.g.resumen_directo.bloquear()->has_value());
}

// When the output with the best quality stops, the recording has to move to the best one left. The
// decoder needs that quality's header before its first frame, so it must be queued along with the
// change.
TEST(SesionDirecto, la_grabacion_sigue_a_la_mejor_calidad_que_queda) {
    Sesion s;
    s.destino("youtube", s.uno, 12, "h264", "1440");
    s.destino("twitch", s.dos, 6, "h264", "1080");
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    const auto salidas = s.salidas();
    // The outputs keep the order of the ids passed to `empezar`: YouTube first, then Twitch.
    const auto alta = salidas[0]->calidad;
    const auto baja = salidas[1]->calidad;
    const Cabecera cabecera{{1, 2}, "avc1", 1920, 1080, 60};
    // Stands in for the encoder, which has not run here: the header of the lower quality is
    // already known when the switch comes.
    s.g.cabeceras_directo.bloquear()->emplace_back(baja, cabecera);
    auto canal = std::make_shared<CanalDirecto>(4000);
    {
        // Sets the recording up by hand, following the higher quality. The scope frees the lock
        // before `parar`, which needs the same state.
        auto r = s.g.grabacion_directo.bloquear();
        r->canal = canal;
        r->calidad = alta;
    }
    parar(s.g, "youtube", false);
    {
        auto r = s.g.grabacion_directo.bloquear();
        ASSERT_TRUE(r->calidad.has_value());
        EXPECT_EQ(*r->calidad, baja);
        // With the header at hand the switch is complete and the recording is not left waiting for
        // one.
        EXPECT_FALSE(r->resincronizar);
    }
    // A wait of zero: the header must be in the channel by the time `parar` returns.
    auto m = canal->recibir(std::chrono::milliseconds(0));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(std::get<Cabecera>(*m), cabecera);
    parar(s.g, "twitch", false);
    // The last output takes the recording with it: the recorder lets go of the channel, which
    // reads as exhausted for whoever still holds it, and the known headers are cleared.
    EXPECT_FALSE(s.g.grabacion_directo.bloquear()->canal);
    EXPECT_TRUE(canal->agotado());
    EXPECT_TRUE(s.g.cabeceras_directo.bloquear()->empty());
    EXPECT_FALSE(s.g.directo_activo.load());
}

// With a delay, a normal stop only marks the output and it stays until the held part has gone out.
// An immediate stop removes it without waiting.
TEST(SesionDirecto, con_retraso_parar_deja_mandar_y_parar_ya_no) {
    Sesion s;
    s.destino("youtube", s.uno);
    s.destino("twitch", s.dos);
    s.general([](aj::General& ge) { ge.retraso = 30; });
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("twitch")->fase == "retraso" && s.estado("youtube")->fase == "retraso"; }));
    // Exact because nothing moves the fake clock between the start and this line.
    EXPECT_EQ(s.estado("twitch")->empieza, replay::ahora_ms() + 30'000);
    parar(s.g, "twitch", false);
    // Both outputs are still listed; the second one, Twitch, is just flagged as finished.
    ASSERT_EQ(s.salidas().size(), 2u);
    EXPECT_TRUE(s.salidas()[1]->terminada->load());
    // The output's own thread fills in the end time once it notices the flag, hence the wait.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("twitch")->acaba != 0; }));
    // Covers both kinds at once: an output that is already draining and one still in its delay.
    parar(s.g, std::nullopt, true);
    EXPECT_TRUE(s.salidas().empty());
    EXPECT_FALSE(s.g.directo_activo.load());
}

TEST(SesionDirecto, la_escena_siguiente_da_la_vuelta) {
    Sesion s;
    // Without scenes there is nothing to move to, and the error says so.
    EXPECT_EQ(cambiar_escena(s.g, std::nullopt).mensaje(), "sin escenas");
    auto r = replay::escena::cambiar_escenas(s.g, [](aj::Escenas& e) {
        for (const char* id : {"a", "b", "c"}) {
            aj::EscenaPropia p;
            p.id = id;
            p.nombre = id;
            e.propias.push_back(p);
        }
    });
    ASSERT_TRUE(r) << r.mensaje();
    // Saving the scenes does not by itself hand them to the stream; this passes the saved set to
    // the recorder.
    replay::chat::aplicar_escenas(s.g, r->escenas);
    const auto orden = replay::escena::orden_escenas(r->escenas);
    // The order may hold more than the three added here, so the test works with positions and not
    // with the ids "a", "b" and "c".
    ASSERT_GE(orden.size(), 3u);
    ASSERT_TRUE(cambiar_escena(s.g, orden.back()));
    EXPECT_EQ(*s.g.escena_directo.bloquear(), orden.back());
    // No id means the next scene in the order. From the last one it wraps round to the first, and
    // the following call gives the second.
    ASSERT_TRUE(cambiar_escena(s.g, std::nullopt));
    EXPECT_EQ(*s.g.escena_directo.bloquear(), orden[0]);
    ASSERT_TRUE(cambiar_escena(s.g, std::nullopt));
    EXPECT_EQ(*s.g.escena_directo.bloquear(), orden[1]);
    EXPECT_EQ(cambiar_escena(s.g, "z").mensaje(), "escena desconocida");
    // An unknown id is refused without touching the current scene.
    EXPECT_EQ(*s.g.escena_directo.bloquear(), orden[1]);
}

// Saving normalises every field by the platform's rules and never writes the key as it was typed.
TEST(SesionDirecto, guardar_destino_guarda_la_clave_protegida) {
    Sesion s;
    EXPECT_EQ(guardar_destino("nada", "", std::nullopt, 0, {}, {}, {}).mensaje(), "plataforma desconocida");
    auto r = guardar_destino("twitch", " rtmps://live.twitch.tv/app ", " live_secreta_99 ", 250, "hevc", "720", 25);
    ASSERT_TRUE(r) << r.mensaje();
    const auto gu = aj::leer_directo();
    const auto& d = gu.destinos.at("twitch");
    // Twitch's address is not the user's to set, so the one given here is not stored.
    EXPECT_EQ(d.servidor, "");
    // 250 is clamped to 100, hevc is replaced by h264 for this platform, 720 is kept and 25 frames
    // become 60.
    EXPECT_EQ(d.mbps, 100);
    EXPECT_EQ(d.formato, "h264");
    EXPECT_EQ(d.resolucion, "720");
    EXPECT_EQ(d.fps, 60u);
    EXPECT_FALSE(d.clave.empty());
    // Looks for the key in the loaded settings, and below in the raw text of the file on disk.
    EXPECT_EQ(d.clave.find("live_secreta_99"), std::string::npos);
    std::ifstream f(*aj::ruta_directo());
    std::stringstream texto;
    texto << f.rdbuf();
    EXPECT_EQ(texto.str().find("live_secreta_99"), std::string::npos);
    // Null keeps the key; empty deletes it.
    ASSERT_TRUE(guardar_destino("twitch", "", std::nullopt, 6, {}, {}, {}));
    // `d` points into the copy read earlier, so this compares the stored key with what it was
    // before the second save.
    EXPECT_EQ(aj::leer_directo().destinos.at("twitch").clave, d.clave);
    ASSERT_TRUE(guardar_destino("twitch", "", "", 6, {}, {}, {}));
    EXPECT_EQ(aj::leer_directo().destinos.at("twitch").clave, "");
}

}  // namespace

namespace {

TEST(EstadoDirecto, el_registro_y_el_atasco_de_mas_de_dos_segundos) {
    Sesion s;
    s.destino("otro", s.uno);
    ASSERT_TRUE(empezar(s.g, {"otro"}));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("otro")->fase == "directo"; }));
    auto e = estado_directo(s.g);
    EXPECT_EQ(e["activo"], Json(true));
    // The start is stamped with the fake clock, which has not moved, so it equals the present
    // time.
    EXPECT_EQ(e["desde"], Json(replay::ahora_ms()));
    // Counts encodings, not destinations.
    EXPECT_EQ(e["codificados"], Json(1));
    ASSERT_EQ(e["destinos"].size(), 1u);
    const auto d = e["destinos"][0];
    EXPECT_EQ(d["id"], Json("otro"));
    EXPECT_EQ(d["fase"], Json("directo"));
    EXPECT_EQ(d["aviso"], Json(nullptr));
    // The whole state is searched as text, so the key may not appear in any field, present or
    // added later.
    EXPECT_EQ(e.dump().find("clave_otro"), std::string::npos);
    EXPECT_EQ(e["resumen"], Json(nullptr));

    // Shared with the running output, so writing a stall here is seen by the next call that builds
    // the state.
    const auto est = s.salidas()[0]->estadisticas;
    // `atasco` holds the moment at which the stall began. Exactly 2000 ms is still tolerated; 2001
    // turns the health to "mal" and brings the warning.
    est->atasco = replay::ahora_ms() - 2000;
    EXPECT_NE(estado_directo(s.g)["destinos"][0]["salud"], Json("mal"));
    est->atasco = replay::ahora_ms() - 2001;
    const auto mal = estado_directo(s.g)["destinos"][0];
    EXPECT_EQ(mal["salud"], Json("mal"));
    EXPECT_EQ(mal["aviso"], Json("Tu subida no da para estos Mbps: baja los Mbps del directo."));
    // Zero means no stall.
    est->atasco = 0;

    parar(s.g, std::nullopt, true);
    e = estado_directo(s.g);
    EXPECT_EQ(e["activo"], Json(false));
    // After the stop the destination is still reported, as inactive.
    EXPECT_EQ(e["destinos"][0]["activo"], Json(false));
    EXPECT_FALSE(e.contains("resumen") && e["resumen"].is_object());
}

}  // namespace

namespace {

// Two platforms on two real receivers at two qualities, the stream recorded: one stops and the
// other stays live; the end leaves a recording that ffprobe and mkvinfo read.
TEST(DirectoReal, dos_receptores_dos_calidades_y_la_grabacion) {
    Sesion s;
    apoyo::CarpetaTemporal tmp;
    // A two-second test clip, split into the same packets that the encoders would hand over.
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(tmp.ruta(), 2));
    const auto p1 = pares::puerto_libre();
    auto nginx = pares::nginx_rtmp(tmp.ruta() / "nginx", p1);
    const auto p2 = pares::puerto_libre();
    const auto recibido = tmp.ruta() / "recibido.flv";
    // Listens for a single publisher and copies what it gets into a file without encoding again,
    // so the codec found there is the one that was sent.
    pares::Hijo ffmpeg({"ffmpeg", "-hide_banner", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                        "rtmp://127.0.0.1:" + std::to_string(p2) + "/app/clave_twitch", "-c", "copy", recibido.string()},
                       tmp.ruta() / "ffmpeg.salida");
    // The process takes a moment to open its port; starting earlier could find the connection
    // refused.
    ASSERT_TRUE(pares::esperar_escucha(p2));
    ASSERT_TRUE(guardar_destino("youtube", "rtmp://127.0.0.1:" + std::to_string(p1) + "/app", "clave_youtube", 4, "h264", "1080", {}));
    ASSERT_TRUE(guardar_destino("twitch", "rtmp://127.0.0.1:" + std::to_string(p2) + "/app", "clave_twitch", 2, "h264", "720", {}));
    s.general([](aj::General& ge) { ge.grabar_directo = true; });
    ASSERT_TRUE(empezar(s.g, {"youtube", "twitch"}));
    const auto calidades = calidades_pedidas(s.g);
    ASSERT_EQ(calidades.size(), 2u);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.g.grabacion_estado.bloquear()->has_value(); }));
    // The recording keeps what the viewers saw: it starts once a destination is live.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.g.directo_desde->load() > 0; }));

    // Counts each video frame once, although it is handed out at both qualities, because each
    // output should send that many.
    std::size_t total = 0;
    for (const auto& p : paquetes) {
        if (std::holds_alternative<Sonido>(p)) {
            // Without a quality the packet goes to every output: sound is shared. Headers and
            // video are sent once for each quality.
            repartir(s.g, std::nullopt, p);
            continue;
        }
        if (std::holds_alternative<Video>(p)) ++total;
        for (const auto& c : calidades) repartir(s.g, c, p);
    }
    const auto salidas = s.salidas();
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        // Allows two frames fewer. The 2 is added on the left because the counters are unsigned
        // and `total - 2` could wrap.
        return salidas[0]->estadisticas->enviadas.load() + 2 >= total && salidas[1]->estadisticas->enviadas.load() + 2 >= total;
    }));
    parar(s.g, "twitch", false);
    EXPECT_TRUE(s.g.directo_activo.load());
    ASSERT_EQ(s.salidas().size(), 1u);
    // The output that remains is the better one, so the recording keeps its quality.
    EXPECT_EQ(*s.g.grabacion_directo.bloquear()->calidad, calidades[0]);
    // ffmpeg ends by itself when its only publisher disconnects, and its file is complete only
    // then.
    ASSERT_TRUE(ffmpeg.esperar_fin(std::chrono::seconds(60)));
    EXPECT_NE(pares::sondear(recibido).find("\"codec_name\": \"h264\""), std::string::npos);

    parar(s.g, std::nullopt, false);
    EXPECT_FALSE(s.g.directo_activo.load());
    // The recording is closed on another thread; its notice is the sign that the file can be read.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !s.avisos->mostradas().empty(); }));
    // The prefix accepts any length from 0:00 to 0:09, as the clip lasts two seconds but the
    // measured time may vary.
    EXPECT_TRUE(s.avisos->mostradas()[0].cuerpo.starts_with("Directo guardado (0:0")) << s.avisos->mostradas()[0].cuerpo;
    const auto resumen = *s.g.resumen_directo.bloquear();
    ASSERT_TRUE(resumen.has_value());
    // Twitch is included although it stopped before the end.
    EXPECT_EQ(resumen->destinos.size(), 2u);

    std::vector<fs::path> grabados;
    // Searches the whole recordings folder, so a second file created when Twitch stopped would
    // also be found and fail the count.
    for (const auto& e : fs::recursive_directory_iterator(replay::carpeta_grabaciones(replay::leer_ajustes())))
        if (e.path().extension() == ".mkv") grabados.push_back(e.path());
    ASSERT_EQ(grabados.size(), 1u);
    EXPECT_EQ(grabados[0].parent_path().filename(), "Grabaciones");
    EXPECT_EQ(grabados[0].parent_path().parent_path().filename(), "Directos");
    const auto info = pares::sondear(grabados[0]);
    EXPECT_NE(info.find("\"codec_name\": \"h264\""), std::string::npos);
    EXPECT_NE(info.find("\"codec_name\": \"aac\""), std::string::npos);
    // mkvinfo must exit with 0, a check of the container's structure that does not depend on
    // ffprobe. The path is quoted for the shell.
    EXPECT_EQ(std::system(("mkvinfo '" + grabados[0].string() + "' > /dev/null").c_str()), 0);
}

}  // namespace

namespace {

// The health line's lost frames are what the viewers miss: frames the capture never gave (three
// in a row, then one) are counted as the gaps nginx's recording has on the stream's grid.
TEST(DirectoReal, las_perdidas_del_resumen_son_los_huecos_que_recibe_el_servidor) {
    Sesion s;
    apoyo::CarpetaTemporal tmp;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(tmp.ruta(), 2));
    const auto puerto = pares::puerto_libre();
    auto nginx = pares::nginx_rtmp(tmp.ruta() / "nginx", puerto);
    ASSERT_TRUE(guardar_destino("otro", "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app", "huecos", 2, "h264", "720", 30));
    ASSERT_TRUE(empezar(s.g, {"otro"}));
    const auto calidades = calidades_pedidas(s.g);
    ASSERT_EQ(calidades.size(), 1u);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.g.directo_desde->load() > 0; }));
    // Positions among the video frames, counted from 0.
    const std::set<int> faltan = {10, 11, 12, 40};
    int cuadro = 0;
    std::size_t dados = 0;
    for (const auto& p : paquetes) {
        if (std::holds_alternative<Sonido>(p)) {
            repartir(s.g, std::nullopt, p);
            continue;
        }
        // The counter advances in the right-hand operand, which is evaluated only for video, so
        // headers do not shift the positions. Left out frames are never handed to the session, as
        // if the capture had not produced them.
        if (std::holds_alternative<Video>(p) && faltan.count(cuadro++)) continue;
        if (std::holds_alternative<Video>(p)) ++dados;
        repartir(s.g, calidades[0], p);
    }
    const auto salidas = s.salidas();
    // Waits for every frame given, so that none is still queued when the stop comes and the holes
    // are the chosen ones.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return salidas[0]->estadisticas->enviadas.load() >= dados; }));
    parar(s.g, std::nullopt, false);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.g.resumen_directo.bloquear()->has_value(); }));
    const auto resumen = *s.g.resumen_directo.bloquear();
    ASSERT_EQ(resumen->destinos.size(), 1u);
    nginx.reset();  // nginx closes its recording

    std::vector<std::int64_t> recibidos;
    for (const auto& p : pares::paquetes_flv(tmp.ruta() / "nginx" / "grabado" / "huecos.flv"))
        if (const auto* v = std::get_if<Video>(&p)) recibidos.push_back(v->tiempo / 10'000);
    ASSERT_GE(recibidos.size(), 2u);
    std::uint64_t huecos = 0;
    for (std::size_t i = 1; i < recibidos.size(); ++i) {
        // Rounds the distance to frames at 30 per second. Three frames missing leave about 133 ms,
        // 133 * 30 / 1000 = 3.99, so 4 steps and 3 holes; one missing leaves about 67 ms, 2 steps
        // and 1 hole. Rounding absorbs the millisecond precision of the FLV times.
        const auto ticks = std::llround(static_cast<double>(recibidos[i] - recibidos[i - 1]) * 30 / 1000);
        if (ticks > 1) huecos += static_cast<std::uint64_t>(ticks - 1);
    }
    EXPECT_EQ(huecos, faltan.size());
    const auto perdidas = resumen->destinos[0].perdidas;
    // The difference is taken as the larger minus the smaller since both are unsigned. One frame
    // of disagreement is allowed.
    EXPECT_LE(std::max(perdidas, huecos) - std::min(perdidas, huecos), 1u) << perdidas << " perdidas, " << huecos << " huecos";
}

// With a 5 s delay, a stop right after the stream went in still hands ffmpeg the held part.
TEST(DirectoReal, con_retraso_el_receptor_recibe_lo_retenido_tras_parar) {
    Sesion s;
    apoyo::CarpetaTemporal tmp;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(tmp.ruta(), 2));
    const auto puerto = pares::puerto_libre();
    const auto recibido = tmp.ruta() / "recibido.flv";
    pares::Hijo ffmpeg({"ffmpeg", "-hide_banner", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                        "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/clave_otro", "-c", "copy", recibido.string()},
                       tmp.ruta() / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    ASSERT_TRUE(guardar_destino("otro", "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app", "clave_otro", 2, {}, {}, {}));
    // In seconds. It must be stored before the start, because the output takes its delay then.
    s.general([](aj::General& ge) { ge.retraso = 5; });
    ASSERT_TRUE(empezar(s.g, {"otro"}));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("otro")->fase == "retraso"; }));
    std::size_t total = 0;
    for (const auto& p : paquetes) {
        if (std::holds_alternative<Video>(p)) ++total;
        // There is a single output, so everything can go without a quality.
        repartir(s.g, std::nullopt, p);
    }
    // Held here because the session drops the output when it finishes, and its statistics are read
    // after that.
    const auto salida = s.salidas()[0];
    // Until the channel is empty, part of the clip has not reached the relay's hold.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return salida->canal->pendientes() == 0; }));
    const auto parada = replay::ahora_ms();
    parar(s.g, "otro", false);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return s.estado("otro")->acaba != 0; }));
    // The last frame came in before the stop, so five seconds after it nothing is left to send.
    EXPECT_EQ(s.estado("otro")->acaba, parada + 5000);
    // The stream still counts as active while the held part is going out.
    EXPECT_TRUE(s.g.directo_activo.load());
    // Moves the clock 250 ms for each 20 ms of real time, so that frames come due in small groups,
    // until the session switches itself off.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (!s.g.directo_activo.load()) return true;
        s.maquina.reloj().avanzar(std::chrono::milliseconds(250));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    }));
    EXPECT_GE(salida->estadisticas->enviadas.load() + 2, total);
    ASSERT_TRUE(ffmpeg.esperar_fin(std::chrono::seconds(60)));
    EXPECT_NE(pares::sondear(recibido).find("\"codec_name\": \"h264\""), std::string::npos);
    // The summary is made by the output's own end and not by the call to `parar`, which had
    // returned long before.
    const auto resumen = *s.g.resumen_directo.bloquear();
    ASSERT_TRUE(resumen.has_value());
    ASSERT_EQ(resumen->destinos.size(), 1u);
    EXPECT_EQ(resumen->destinos[0].id, "otro");
}

}  // namespace
