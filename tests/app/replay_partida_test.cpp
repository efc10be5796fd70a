// A library game captured through the real start-up: a stand-in game (a window and a tone) runs
// from the game's folder on a private X server and a private PulseAudio server; the running-game
// watcher reports it, the control thread captures it, and `replay_clip_ya` saves a Matroska and
// then an MP4 clip in the game's folder that ffprobe and mkvinfo read; a game the user always
// records is recorded when it starts; streamed with the privacy switch on, another window raised
// over it puts the pause card on the air.
//
// The capture, its sound and the clip's timing are real time by nature: this test runs on the real
// clock. It never assumes how fast the machine is: it waits, with generous limits, until the
// capture's store holds what the next step needs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/rutas.hpp"
#include "apoyo/telefono_prueba.hpp"
#include "movil/servidor.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/sonido.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/ajustes.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/almacen.hpp"
#include "replay/estado.hpp"
#include "replay/marcas.hpp"
#include "replay_directo/pares_reales.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SoloCpu final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> graficas() override { return {}; }
    std::vector<plataforma::CodificadorVideo> software() override { return {{"h264", "libx264"}}; }
};

std::string salida_de(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

// What the running capture's store holds, read under its lock: which store it is, how far its
// video reaches, and, from the newest encoder's first key frame, the seconds of video and of sound
// a clip could take. Nothing while no capture keeps a store.
struct Grabado {
    // Held weakly so that a newer store can never be made at the same address while it is kept.
    std::weak_ptr<replay::almacen::AlmacenCompartido> almacen;
    const void* cual = nullptr;
    double fin_video = 0;
    double video = 0;
    double sonido = 0;
};
std::optional<Grabado> grabado(replay::Grabador& grabador) {
    std::shared_ptr<replay::MedidaAlmacen> medida;
    {
        auto s = grabador.almacen_actual.bloquear();
        if (s.envenenado()) return std::nullopt;
        medida = *s;
    }
    auto almacen = std::dynamic_pointer_cast<replay::almacen::AlmacenCompartido>(medida);
    if (!almacen) return std::nullopt;
    auto a = almacen->cerrojo.bloquear();
    if (a.envenenado()) return std::nullopt;
    Grabado r;
    r.almacen = almacen;
    r.cual = almacen.get();
    std::uint32_t epoca = 0;
    for (const auto& m : a->muestras) epoca = std::max(epoca, m.epoca);
    std::optional<std::int64_t> clave;
    std::int64_t video = 0, sonido = 0;
    for (const auto& m : a->muestras) {
        if (m.pista == 0) r.fin_video = std::max(r.fin_video, static_cast<double>(m.tiempo + m.duracion) / 1e7);
        if (m.epoca != epoca) continue;
        if (!clave && m.pista == 0 && m.clave) clave = m.tiempo;
        if (!clave) continue;
        auto& hasta = m.pista == 0 ? video : sonido;
        hasta = std::max(hasta, m.tiempo + m.duracion - *clave);
    }
    r.video = static_cast<double>(video) / 1e7;
    r.sonido = static_cast<double>(sonido) / 1e7;
    return r;
}

// Waits, looking a few times a second, until the store satisfies `cond`; the machine may be
// loaded, so the limit is far beyond what an idle one needs.
template <class F>
std::optional<Grabado> esperar_grabado(replay::Grabador& grabador, F&& cond, std::chrono::seconds limite = std::chrono::seconds(180)) {
    std::optional<Grabado> ultimo;
    apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ultimo = grabado(grabador);
            return ultimo && cond(*ultimo);
        },
        limite);
    return ultimo && cond(*ultimo) ? ultimo : std::nullopt;
}

// Restores what the test changed in the process, whatever way it ends.
struct Entorno {
    std::optional<std::string> display;
    ~Entorno() {
        plataforma::fijar_sonido(nullptr);
        plataforma::fijar_codificadores(nullptr);
        plataforma::fijar_notificaciones(nullptr);
        if (display)
            setenv("DISPLAY", display->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
};

// The stand-in game, ended with the test.
struct Juego {
    pid_t pid = -1;
    ~Juego() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            apoyo::esperar_programa(pid);
        }
    }
};

// The stand-in game from a library game's folder, seen by the running-game watcher, with the
// real start-up, a private X server, a private sound server and the notices kept.
class ReplayPartida : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "ffprobe", "ffmpeg", "mkvinfo", "pulseaudio"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
        const fs::path cliente = fs::path(apoyo::carpeta_binarios()) / "kestrun_juego_prueba";
        ASSERT_TRUE(fs::exists(cliente)) << cliente;

        if (const char* d = std::getenv("DISPLAY")) entorno_.display = d;
        x_ = std::make_unique<apoyo_x11::Xvfb>(std::nullopt, "320x240x24");
        ASSERT_FALSE(x_->nombre().empty());
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        servidor_ = std::make_unique<apoyo::ServidorPulse>();
        ASSERT_TRUE(servidor_->listo()) << servidor_->error();
        plataforma::fijar_sonido(plataforma::sonido_pulse());
        plataforma::fijar_codificadores(std::make_shared<SoloCpu>());
        plataforma::fijar_notificaciones(avisos);

        m = std::make_unique<plataforma::prueba::Maquina>();
        nucleo::reloj::instalar(nullptr);
        carpeta = m->ruta("C:\\Juegos\\Prueba");
        fs::create_directories(carpeta);
        fs::copy_file(cliente, carpeta / "juego");
        fs::permissions(carpeta / "juego", fs::perms::owner_all);
        // The window stays open while the game runs: the tests ask the pages' commands meanwhile.
        // Left to its default, it closes when the game starts after the program, and whether the
        // watcher's first look at the library came before the game did is the scheduler's choice.
        fs::create_directories(*nucleo::carpeta_datos());
        apoyo::escribir(*nucleo::carpeta_datos() / "general.json", R"({"bienvenida":true,"cerrar_ventana_al_jugar":false})");

        a = std::make_unique<apoyo::AplicacionPrueba>();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
        ajustes = replay::ajustes_por_defecto();
        ajustes["activo"] = true;
        ajustes["codificador"] = "cpu";
        ajustes["fps"] = 30;
        ajustes["audio_discord"] = false;
        ajustes["audio_micro"] = false;
        ajustes["audio_resto"] = false;
        ajustes["contenedor"] = "mkv";
    }

    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json estado() { return ok("replay_estado"); }

    // The game in the library, then running: its real process is put in the fixture machine's
    // process table, which the watcher lists, with its real id and path, which the sound server
    // also knows it by.
    void jugar() {
        biblioteca::Juego j;
        j.id = "prueba:juego";
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "juego";
        j.nombre = "Juego de prueba";
        j.carpeta = carpeta.string();
        j.instalado = true;
        (*a)->biblioteca().reemplazar({j});
        // It lives far longer than the test needs even on a loaded machine; the test ends it.
        juego_.pid = apoyo::lanzar_programa({(carpeta / "juego").string(), "900"});
        ASSERT_GT(juego_.pid, 0);
        m->proceso(juego_.pid, "juego", "C:\\Juegos\\Prueba\\juego");
    }

    // The first notice from `desde` on that starts with one of `inicios`.
    std::optional<std::string> aviso(std::size_t desde, std::initializer_list<std::string_view> inicios) {
        std::string r;
        const bool llego = apoyo::esperar_hasta(
            [&] {
                const auto n = avisos->mostradas();
                for (std::size_t i = desde; i < n.size(); ++i)
                    for (auto inicio : inicios)
                        if (n[i].cuerpo.starts_with(inicio)) {
                            r = n[i].cuerpo;
                            return true;
                        }
                return false;
            },
            180s);
        return llego ? std::optional(r) : std::nullopt;
    }

    // Members go in reverse: the game, the application, the machine, then the servers.
    Entorno entorno_;
    std::unique_ptr<apoyo_x11::Xvfb> x_;
    std::unique_ptr<apoyo::ServidorPulse> servidor_;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos =
        std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    std::unique_ptr<plataforma::prueba::Maquina> m;
    fs::path carpeta;
    std::unique_ptr<apoyo::AplicacionPrueba> a;
    Json ajustes;
    Juego juego_;
};

TEST_F(ReplayPartida, un_juego_de_la_biblioteca_se_captura_y_clip_ya_guarda_mkv_y_mp4_en_su_carpeta) {
    ok("replay_guardar", {{"ajustes", ajustes}});
    ASSERT_NO_FATAL_FAILURE(jugar());

    auto capturando_desde = [&]() -> std::optional<std::uint64_t> {
        const Json e = estado();
        if (!e["grabando"].is_object() || e["grabando"]["juego"] != "prueba:juego") return std::nullopt;
        return e["grabando"]["desde"].get<std::uint64_t>();
    };
    // The clip's path and the seconds its notice announced. The order goes, as the page sends it,
    // once the store of a capture other than `antes` holds five seconds of the game's picture and
    // sound.
    auto clip = [&](std::size_t avisos_antes, const void* antes) -> std::optional<std::pair<fs::path, int>> {
        const auto listo =
            esperar_grabado((*a)->grabador(), [&](const Grabado& g) { return g.cual != antes && g.video >= 5 && g.sonido >= 5; });
        EXPECT_TRUE(listo) << "the capture never held five seconds";
        if (!listo) return std::nullopt;
        EXPECT_EQ(ok("replay_clip_ya"), Json(nullptr));
        // Other notices (the watchdog's) may come between: the clip's own is looked for.
        const auto dicho = aviso(avisos_antes, {"Clip guardado", "No se pudo guardar el clip"});
        if (!dicho) return std::nullopt;
        const std::string inicio = "Clip guardado: Juego de prueba (";
        EXPECT_TRUE(dicho->starts_with(inicio) && dicho->ends_with(" s)")) << *dicho;
        const Json e = estado();
        if (!e["ultimo_clip"].is_string()) return std::nullopt;
        return std::pair{fs::path(e["ultimo_clip"].get<std::string>()), std::atoi(dicho->c_str() + inicio.size())};
    };

    ASSERT_TRUE(apoyo::esperar_hasta([&] { return capturando_desde().has_value(); }, 180s)) << estado().dump();
    const auto mkv = clip(0, nullptr);
    ASSERT_TRUE(mkv) << estado().dump();

    // Another container restarts the capture with the new settings: the next clip comes from the
    // new capture's store.
    const auto primero = grabado((*a)->grabador());
    ASSERT_TRUE(primero);
    ajustes["contenedor"] = "mp4";
    ok("replay_guardar", {{"ajustes", ajustes}});
    const auto mp4 = clip(avisos->mostradas().size(), primero->cual);
    ASSERT_TRUE(mp4) << estado().dump();

    // The game's own folder, named safely from the game's name.
    const fs::path esperada = m->carpeta(plataforma::Carpeta::videos) / "Replayvyr" / "Juego de prueba";
    EXPECT_EQ(mkv->first.parent_path(), esperada);
    EXPECT_EQ(mkv->first.extension(), ".mkv");
    EXPECT_EQ(mp4->first.parent_path(), esperada);
    EXPECT_EQ(mp4->first.extension(), ".mp4");
    EXPECT_NE(mp4->first, mkv->first) << "the second clip's notice came with the first clip's path";

    for (const auto& [ruta, segundos] : {*mkv, *mp4}) {
        SCOPED_TRACE(ruta.string());
        ASSERT_TRUE(fs::is_regular_file(ruta));
        const std::string q = "'" + ruta.string() + "'";
        EXPECT_EQ(salida_de("ffprobe -v error -show_entries "
                            "stream=codec_type,codec_name -of csv=p=0 " +
                            q + " 2>&1"),
                  "h264,video\naac,audio\n");
        const std::string formato = salida_de("ffprobe -v error -show_streams -show_format " + q + " 2>&1");
        EXPECT_NE(formato.find("width=320"), std::string::npos) << formato;
        EXPECT_NE(formato.find("height=240"), std::string::npos) << formato;
        const double largo =
            std::atof(salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q).c_str());
        // The notice announces the clip's length rounded to whole seconds.
        EXPECT_GE(segundos, 3);
        EXPECT_NEAR(largo, segundos, 1.0);
        const std::string primera = salida_de(
            "ffprobe -v error -select_streams v -show_packets "
            "-show_entries packet=flags -of csv=p=0 " +
            q + " | head -n 1");
        EXPECT_EQ(primera.substr(0, 1), "K") << primera;
        const std::string decodificado = salida_de("ffmpeg -v error -i " + q + " -f null - 2>&1");
        EXPECT_EQ(decodificado, "");
        if (!decodificado.empty()) {
            // A clip ffmpeg objects to is kept beside the test logs, with its packet table, for a look.
            const fs::path guardado = fs::path(apoyo::carpeta_binarios()) / "pruebas" / "clips_rechazados";
            std::error_code ec;
            fs::create_directories(guardado, ec);
            fs::copy_file(ruta, guardado / ruta.filename(), fs::copy_options::overwrite_existing, ec);
            salida_de("ffprobe -v error -show_entries packet=stream_index,pts,dts,duration,flags -of csv=p=0 " + q +
                      " > '" + (guardado / ruta.filename()).string() + ".paquetes' 2>&1");
        }
        // The game's tone is in its track: far louder than silence.
        const std::string volumen = salida_de("ffmpeg -v info -i " + q + " -map 0:a:0 -af volumedetect -f null - 2>&1");
        const auto at = volumen.find("max_volume: ");
        ASSERT_NE(at, std::string::npos) << volumen;
        EXPECT_GT(std::atof(volumen.c_str() + at + 12), -20.0) << volumen;
    }
    const std::string info = salida_de("mkvinfo '" + mkv->first.string() + "' 2>&1");
    EXPECT_NE(info.find("V_MPEG4/ISO/AVC"), std::string::npos) << info;
    EXPECT_NE(info.find("A_AAC"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;

    // The editor opens both of the recorder's clips and exports a cut of each beside them, in the
    // game's "Clips"; the MKV also as a vertical MP4.
    for (const auto& [ruta, segundos] : {*mkv, *mp4}) {
        SCOPED_TRACE(ruta.string());
        const Json abierto = ok("replay_abrir_clip", {{"ruta", ruta.string()}});
        EXPECT_EQ(abierto["ancho"], 320);
        EXPECT_EQ(abierto["alto"], 240);
        EXPECT_EQ(abierto["codec"], "H.264");
        ASSERT_FALSE(abierto["claves"].empty());
        ASSERT_FALSE(abierto["pistas"].empty());
        EXPECT_NEAR(abierto["duracion"].get<double>(), segundos, 1.0);
        Json e = {{"ruta", ruta.string()}, {"desde", 0}, {"hasta", abierto["duracion"]},
                  {"pistas", Json::array({Json{{"activa", true}, {"volumen", 1}}})}, {"juntar", false}};
        const fs::path llano = ok("replay_exportar", {{"exportar", e}}).get<std::string>();
        EXPECT_EQ(llano.parent_path(), esperada / "Clips");
        EXPECT_EQ(llano.extension(), ruta.extension());
        EXPECT_EQ(salida_de("ffmpeg -v error -i '" + llano.string() + "' -f null - 2>&1"), "");
        if (ruta.extension() != ".mkv") continue;
        e["vertical"] = 0.5;
        const fs::path vertical = ok("replay_exportar", {{"exportar", e}}).get<std::string>();
        EXPECT_EQ(vertical.extension(), ".mp4");
        EXPECT_EQ(salida_de("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                            vertical.string() + "' 2>&1"),
                  "h264,1080,1920\n");
    }

    // A recording of the same capture, paused for a while and marked, as the page and the marker
    // key send it.
    // Its steps are timed by the video the capture has taken, not by the wall clock: 3 s recorded,
    // 5 s paused, 3 s more, the marker, 1 s more.
    const auto segundo = grabado((*a)->grabador());
    ASSERT_TRUE(segundo);
    ajustes["contenedor"] = "mkv";
    ok("replay_guardar", {{"ajustes", ajustes}});
    ASSERT_TRUE(esperar_grabado((*a)->grabador(), [&](const Grabado& g) { return g.cual != segundo->cual && g.video >= 2; }))
        << estado().dump();
    auto fin_video = [&] { return grabado((*a)->grabador()).value_or(Grabado{}).fin_video; };
    auto video_hasta = [&](double hasta) {
        return esperar_grabado((*a)->grabador(), [&](const Grabado& g) { return g.fin_video >= hasta; }).has_value();
    };
    const auto antes = avisos->mostradas().size();
    const double inicio = fin_video();
    auto pausada = [&](bool si) {
        return apoyo::esperar_hasta(
            [&] {
                const Json e = estado();
                return e["grabacion"].is_object() && e["grabacion"]["pausada"] == si;
            },
            180s);
    };
    EXPECT_EQ(ok("replay_grabar"), Json(nullptr));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado()["grabacion"].is_object(); }, 180s)) << estado().dump();
    const fs::path grabacion = estado()["grabacion"]["ruta"].get<std::string>();
    EXPECT_EQ(grabacion.parent_path(), esperada / "Grabaciones");
    ASSERT_TRUE(video_hasta(inicio + 3));
    EXPECT_EQ(ok("replay_pausar"), Json(nullptr));
    ASSERT_TRUE(pausada(true)) << estado().dump();
    ASSERT_TRUE(video_hasta(fin_video() + 5));
    EXPECT_EQ(ok("replay_pausar"), Json(nullptr));
    ASSERT_TRUE(pausada(false)) << estado().dump();
    ASSERT_TRUE(video_hasta(fin_video() + 3));
    replay::enviar_orden((*a)->grabador(), replay::orden::Marcar{});
    ASSERT_TRUE(video_hasta(fin_video() + 1));
    // The video the capture took from the order to record until the order to stop.
    const double transcurrido = fin_video() - inicio;
    EXPECT_EQ(ok("replay_grabar"), Json(nullptr));
    const auto fin = aviso(antes, {"Grabación guardada", "No se pudo guardar la grabación"});
    ASSERT_TRUE(fin);
    EXPECT_TRUE(fin->starts_with("Grabación guardada: Juego de prueba (0:0")) << *fin;
    const std::string q = "'" + grabacion.string() + "'";
    EXPECT_EQ(salida_de("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " + q + " 2>&1"),
              "h264,video\naac,audio\n");
    const double largo = std::atof(salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q).c_str());
    // About 7 s recorded of the 12 s or more captured: the 5 s pause is not in the file.
    EXPECT_GT(largo, 4.5);
    EXPECT_LT(largo, transcurrido - 3.5) << transcurrido;
    EXPECT_EQ(salida_de("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");
    // The sound, mixed seconds behind the picture, still reaches the recording's last picture.
    auto fin_pista = [&](const std::string& tipo) {
        const std::string ultimo = salida_de("ffprobe -v error -select_streams " + tipo +
                                             " -show_entries packet=pts_time,duration_time -of csv=p=0 " + q + " | tail -n 1");
        const auto coma = ultimo.find(',');
        return coma == std::string::npos ? -1.0 : std::atof(ultimo.c_str()) + std::atof(ultimo.c_str() + coma + 1);
    };
    EXPECT_NEAR(fin_pista("a"), fin_pista("v"), 0.2);
    const auto marcas = replay::leer_marcas(grabacion);
    ASSERT_EQ(marcas.size(), 1u);
    EXPECT_GT(marcas[0], 4.0);
    EXPECT_LT(marcas[0], largo);
}

// A phone paired with the app records from the sofa: its order starts the recording of the game
// being captured, its status shows it, and a second order ends it.
TEST_F(ReplayPartida, el_movil_empieza_y_acaba_una_grabacion_y_su_estado_la_muestra) {
    const std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    ASSERT_NE(base, 0);
    auto& e = (*a)->movil();
    e.opciones.primer_puerto = base;
    ASSERT_TRUE(movil::arrancar_web(e));
    apoyo::TelefonoPrueba t(*movil::puerto(e), movil::nuevo_codigo(e.vinculo, true));
    ASSERT_TRUE(t.vinculado());

    // The PC's sound as the phone shows it: the default output's volume and mute, nothing playing.
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-volume", "nulo", "42%"}), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return t.estado()["video"]["volumen"] == 42; }, 30s)) << t.estado().dump();
    EXPECT_EQ(t.estado()["video"]["hay"], false);
    EXPECT_EQ(t.estado()["video"]["mudo"], false);

    ok("replay_guardar", {{"ajustes", ajustes}});
    ASSERT_NO_FATAL_FAILURE(jugar());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return t.estado()["clips"] == true; }, 180s)) << estado().dump();
    EXPECT_TRUE(t.estado()["grabacion"].is_null());

    EXPECT_EQ(t.orden(R"({"orden":"grabar"})"), apoyo::TelefonoPrueba::Respuesta("200 OK", "{}"));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return t.estado()["grabacion"].is_object(); }, 180s)) << estado().dump();
    const Json g = t.estado()["grabacion"];
    EXPECT_EQ(g["pausada"], false);
    EXPECT_TRUE(g["segundos"].is_number());
    EXPECT_EQ(t.orden(R"({"orden":"marca"})").first, "200 OK");
    // The phone's clock of the recording moves with what has been recorded.
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            const Json s = t.estado()["grabacion"]["segundos"];
            return s.is_number() && s.get<double>() >= 2;
        },
        180s))
        << t.estado().dump();

    const auto antes = avisos->mostradas().size();
    EXPECT_EQ(t.orden(R"({"orden":"grabar"})").first, "200 OK");
    const auto fin = aviso(antes, {"Grabación guardada", "No se pudo guardar la grabación"});
    ASSERT_TRUE(fin);
    EXPECT_TRUE(fin->starts_with("Grabación guardada")) << *fin;
    EXPECT_TRUE(t.estado()["grabacion"].is_null());
    EXPECT_EQ(t.orden(R"({"orden":"marca"})"),
              apoyo::TelefonoPrueba::Respuesta("400 Bad Request", R"({"error":"No estás grabando: no hay dónde poner el marcador"})"));
    movil::parar_servidor(e);
}

// A game the user always records, with the replay buffer off: its recording starts with the game,
// and once the user stops it, no other starts while the game keeps running.
TEST_F(ReplayPartida, un_juego_que_siempre_se_graba_se_graba_al_empezar_y_no_otra_vez_tras_pararlo) {
    ajustes["activo"] = false;
    ajustes["grabar_siempre"] = true;
    ajustes["grabar_siempre_juegos"] = {"prueba:juego"};
    ok("replay_guardar", {{"ajustes", ajustes}});
    ASSERT_NO_FATAL_FAILURE(jugar());

    const auto grabando = [&] { return estado()["grabacion"].is_object(); };
    ASSERT_TRUE(apoyo::esperar_hasta(grabando, 180s)) << estado().dump();
    const fs::path grabacion = estado()["grabacion"]["ruta"].get<std::string>();
    EXPECT_EQ(grabacion.parent_path(),
              m->carpeta(plataforma::Carpeta::videos) / "Replayvyr" / "Juego de prueba" / "Grabaciones");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado()["grabacion"].value("segundos", 0.0) >= 2; }, 180s))
        << estado().dump();

    // The user stops it, as the page's button or the recording key does.
    const auto antes = avisos->mostradas().size();
    EXPECT_EQ(ok("replay_grabar"), Json(nullptr));
    const auto fin = aviso(antes, {"Grabación guardada", "No se pudo guardar la grabación"});
    ASSERT_TRUE(fin);
    EXPECT_TRUE(fin->starts_with("Grabación guardada: Juego de prueba (")) << *fin;
    const std::string q = "'" + grabacion.string() + "'";
    EXPECT_GT(std::atof(salida_de("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q).c_str()), 1.0);
    EXPECT_EQ(salida_de("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");

    // The watcher keeps reporting the running game; the control thread sees it many times over
    // and starts nothing.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(250ms);
        ASSERT_FALSE(grabando()) << "recorded again after the user stopped it: " << estado().dump();
    }
    EXPECT_FALSE(estado()["grabando"].is_object()) << "the buffer is off: no capture without a recording";
}

// Streaming the followed game with the privacy switch on: while the game is in front the stream
// shows its scene; another program's window raised over it turns `tapado` on and the stream over
// to the pause card, and the game brought back in front turns it off again. The switch off leaves
// a covered game on the air.
TEST_F(ReplayPartida, en_directo_una_ventana_sobre_el_juego_pone_el_cartel_de_pausa) {
    for (const char* p : {"openbox", "xev", "xdotool"})
        if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
    // The window manager keeps the active window, which the watchdog asks for.
    apoyo_x11::Openbox openbox(x_->nombre());
    apoyo::CarpetaTemporal t;

    // The game's scene (its screen over the whole picture) and the pause card.
    replay::ajustes::Escenas e;
    replay::ajustes::EscenaPropia juego;
    juego.id = "juego";
    juego.nombre = "Juego";
    const auto entero = [](const char* tipo) {
        replay::ajustes::Elemento e;
        e.tipo = tipo;
        e.x = e.y = 0;
        e.ancho = e.alto = 1;
        return e;
    };
    juego.elementos = {entero("pantalla")};
    replay::ajustes::EscenaPropia vuelvo;
    vuelvo.id = "vuelvo";
    vuelvo.nombre = "Ahora vuelvo";
    auto cartel = entero("vuelvo");
    cartel.minutos = 5;
    vuelvo.elementos = {cartel};
    e.propias = {juego, vuelvo};
    e.pausa = "vuelvo";
    Json escenas = Json(e);
    escenas["version"] = 2;
    const auto privacidad = [&](bool si) {
        escenas["privacidad"] = si;
        ok("replay_directo_escenas", {{"escenas", escenas}});
    };
    privacidad(true);

    ok("replay_guardar", {{"ajustes", ajustes}});
    ASSERT_NO_FATAL_FAILURE(jugar());
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            const Json g = estado()["grabando"];
            return g.is_object() && g["juego"] == "prueba:juego";
        },
        180s))
        << estado().dump();

    const auto puerto = pares::puerto_libre();
    const fs::path recibido = t / "directo.flv";
    auto receptor = std::make_unique<pares::Hijo>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                                 "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/k", "-c", "copy", recibido.string()},
        t / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app"},
                                  {"clave", "k"}, {"mbps", 2.0}, {"formato", nullptr}, {"resolucion", nullptr}, {"fps", 30}});
    EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"otro"}}}), Json(nullptr));
    Json d;
    const auto directo_hasta = [&](auto&& cond) {
        return apoyo::esperar_hasta(
            [&] {
                std::this_thread::sleep_for(100ms);
                d = ok("replay_directo_estado");
                return cond(d);
            },
            120s);
    };
    ASSERT_TRUE(directo_hasta([](const Json& j) { return j["destinos"].size() == 1 && j["destinos"][0]["fase"] == "directo"; }))
        << d.dump();

    // The game in front: not covered, for well over the watchdog's 300 ms.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "search --name \"juego de prueba\" windowactivate"));
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(ok("replay_directo_estado")["tapado"], Json(false));
    }

    // Another program's window over the game.
    apoyo_x11::Xev encima(x_->nombre(), "320x240+0+0", (t / "xev.salida").string());
    ASSERT_GT(encima.pid(), 0);
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] { return apoyo_x11::xdotool(x_->nombre(), "search --sync --name \"Event Tester\" windowactivate"); }, 60s));
    ASSERT_TRUE(directo_hasta([](const Json& j) { return j["tapado"] == Json(true); })) << d.dump();
    // Some seconds of the pause card on the air.
    const auto enviadas = [](const Json& j) { return j["destinos"][0]["enviadas"].get<std::uint64_t>(); };
    const auto al_taparse = enviadas(d);
    EXPECT_TRUE(directo_hasta([&](const Json& j) { return enviadas(j) >= al_taparse + 120; })) << d.dump();
    EXPECT_EQ(ok("replay_directo_estado")["tapado"], Json(true));

    // Without the privacy switch the covered game stays on the air; with it again, it is covered.
    privacidad(false);
    EXPECT_EQ(ok("replay_directo_estado")["tapado"], Json(false));
    privacidad(true);
    EXPECT_EQ(ok("replay_directo_estado")["tapado"], Json(true));
    // The card back on the air for two seconds of frames sent before the stream ends.
    const auto de_nuevo = enviadas(ok("replay_directo_estado"));
    EXPECT_TRUE(directo_hasta([&](const Json& j) { return enviadas(j) >= de_nuevo + 60; })) << d.dump();
    EXPECT_EQ(ok("replay_directo_parar_ya", {{"plataforma", nullptr}}), Json(nullptr));
    EXPECT_TRUE(receptor->esperar_fin(60s));

    const auto color = [](const std::vector<std::uint8_t>& cuadro, int x, int y) { return pares::color_en(cuadro, 320, x, y); };
    const auto cerca = [](std::uint32_t a, std::uint32_t b) { return pares::cerca(a, b, 30); };
    // The first frames received: the game's window, one colour from the card's place to the
    // bottom right. The last ones: the pause card's dark panel in that place and across.
    const auto cuadros = pares::cuadros_rgb(recibido, 320, 240, 10);
    ASSERT_GE(cuadros.size(), 2u) << apoyo::leer(t / "ffmpeg.salida");
    const auto ve_el_juego = [&](const std::vector<std::uint8_t>& c) { return cerca(color(c, 60, 90), color(c, 260, 200)); };
    const auto primer_segundo = cuadros.begin() + std::ptrdiff_t(std::min<std::size_t>(cuadros.size(), 10));
    EXPECT_TRUE(std::any_of(cuadros.begin(), primer_segundo, ve_el_juego))
        << std::hex << color(cuadros[0], 60, 90) << " " << color(cuadros[0], 260, 200);
    const auto& pausa = cuadros.back();
    for (const auto& [x, y] : {std::pair{60, 90}, std::pair{260, 150}})
        EXPECT_TRUE(cerca(color(pausa, x, y), 0x07060F)) << x << "," << y << ": " << std::hex << color(pausa, x, y);
}

}  // namespace
