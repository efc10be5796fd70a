// The preview mode's sample answers (web/src/muestras.json) are recorded here from the real
// commands, through the real start-up, on a fixture machine: they are never written by hand, and
// each one fits its command's declaration. The fixture machine has a small Steam library, so the
// reads of one game answer as they do for a real one; what the host would put in an answer (its
// processor count and instruction sets, free memory, disk sizes, cameras) is held fixed through
// the platform's test doubles.
// The checked-in files must equal a fresh recording; KESTRUN_GRABAR_MUESTRAS=1 writes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <set>
#include <utility>
#include <vector>
#include <sstream>
#include <stdexcept>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/bench_forzado.hpp"
#include "apoyo/clip_grabado.hpp"
#include "apoyo/tablon_fixvyr.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/juegos_identificados.hpp"
#include "apoyo/inventario_fijo.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/navegador_falso.hpp"
#include "apoyo/nube_enlazada.hpp"
#include "apoyo/pantalla_quieta.hpp"
#include "apoyo/personajes_dofus.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/servidor_velocidad.hpp"
#include "apoyo/sitios_actualizacion.hpp"
#include "apoyo/teamspeak_falso.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "apoyo/tiendas_falsas.hpp"
#include "apoyo/twitch_falso.hpp"
#include "apoyo/zona_horaria.hpp"
#include "apoyo/rutas.hpp"
#include "app/ventana_principal.hpp"
#include "bench/estado.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "configuracion/configuracion.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/emuladores.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "hw/gpu_extra.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nube/indice.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/instalador.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/captura_pantalla.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/hid.hpp"
#include "plataforma/uso_procesador.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/energia_falsa.hpp"
#include "plataforma/prueba/hid_falso.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"
#include "plataforma/prueba/entrada_falsa.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/teclas_falsas.hpp"
#include "plataforma/teclas_globales.hpp"
#include "plataforma/prueba/unidades_fijas.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/unidades.hpp"
#include "puente/comandos_tabla.hpp"
#include "puente/despachador.hpp"
#include "puente/formas_comprobar.hpp"
#include "replay/codificadores_falsos.hpp"
#include "replay_directo/rtmp_falso.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

// The fixture machine and the outside services it reaches, for the steps between recordings.
struct Alrededor {
    plataforma::prueba::Maquina& maquina;
    apoyo::TeamSpeakFalso& teamspeak;
    apoyo::NubeFalsa& nube;
    // The browser that answers a cloud's sign-in, while one is awaited; the opener it replaced.
    std::optional<apoyo::NavegadorFalso> navegador = std::nullopt;
    std::shared_ptr<plataforma::Acciones> abridor = nullptr;
    // The speed-test service, once a measurement needs one.
    std::optional<apoyo::ServidorVelocidad> velocidad = std::nullopt;
    // The sensor service reading the fixture's processor, while a stress run needs one.
    std::optional<apoyo::ServicioSensoresEnHilo> sensores = std::nullopt;
};

Json estado_teamspeak(apoyo::AplicacionPrueba& a) {
    return nucleo::json::analizar(a.llamar("ts_estado", Json::object()).json).valor_o(Json());
}

// Once the link is up, two friends write in the channel: a web link and a file of the client's own.
// The page is told of them together a moment later.
void teamspeak_conectado(apoyo::AplicacionPrueba& a, Alrededor& al) {
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            const Json e = estado_teamspeak(a);
            return e.is_object() && e.value("estado", "") == "conectado";
        },
        std::chrono::seconds(30)));
    al.teamspeak.avisar("notifytextmessage schandlerid=1 targetmode=2 msg=Mirad\\s[URL]https:\\/\\/vornelle.com\\/parche[\\/URL] invokerid=2 invokername=Luis");
    al.teamspeak.avisar("notifytextmessage schandlerid=1 targetmode=2 msg=Y\\sesto\\s[URL=ts3file:\\/\\/servidor\\/archivo]el\\smapa[\\/URL] invokerid=3 invokername=Marta");
    ASSERT_TRUE(al.maquina.reloj().aguardar_esperas_de(std::chrono::milliseconds(350), 1, std::chrono::seconds(30)));
    al.maquina.reloj().avanzar(std::chrono::milliseconds(350));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado_teamspeak(a)["mensajes"].size() == 2; }, std::chrono::seconds(30)));
}

// The fixture machine runs on the fake clock while the files it writes take the host's: a copy
// just made (or kept before a restore) is dated as the machine's clock says, as on a real machine.
void copias_a_la_hora_de_la_maquina(apoyo::AplicacionPrueba&, Alrededor& al) {
    const fs::path copias = al.maquina.carpeta(plataforma::Carpeta::documentos) / "Vornelle Kestrun" / "Copias";
    const auto ahora = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(apoyo::segundos_de(al.maquina))));
    for (const auto& e : fs::recursive_directory_iterator(copias))
        if (e.is_regular_file()) fs::last_write_time(e.path(), ahora);
}

// The fixture game rewrites its settings file with its shadows at their lowest, as a change made
// in the game's own menu.
void el_juego_baja_las_sombras(apoyo::AplicacionPrueba&, Alrededor& al) {
    apoyo::escribir_ajustes_de_elden_ring(al.maquina, 0);
}

// The copy of a game's settings file taken before a change is dated as the machine's clock says.
void copias_de_graficos_a_la_hora_de_la_maquina(apoyo::AplicacionPrueba&, Alrededor& al) {
    const auto ahora = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(apoyo::segundos_de(al.maquina))));
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(*nucleo::carpeta_datos() / "graficos_originales", ec))
        if (e.is_regular_file()) fs::last_write_time(e.path(), ahora);
}

// The folder dialog the next command opens is answered with a pen drive's folder.
void elegira_memoria_usb(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path usb = al.maquina.raiz() / "media" / "pendrive";
    fs::create_directories(usb);
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(usb.string()));
}

// The save dialog the next command opens is answered with a file on a pen drive.
void guardara_en_memoria_usb(apoyo::AplicacionPrueba& a, Alrededor& al, const char* nombre) {
    const fs::path usb = al.maquina.raiz() / "media" / "pendrive";
    fs::create_directories(usb);
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>((usb / nombre).string()));
}
void guardara_la_imagen(apoyo::AplicacionPrueba& a, Alrededor& al) { guardara_en_memoria_usb(a, al, "benchlab.png"); }

// A stress run's table, as a finished run leaves it, whose CSV the next command saves to a pen drive.
constexpr std::uint64_t kFechaEstres = 1765900800;
void guardara_el_csv_de_una_prueba(apoyo::AplicacionPrueba& a, Alrededor& al) {
    apoyo::escribir(*nucleo::carpeta_datos() / "estres" / (std::to_string(kFechaEstres) + ".csv"),
                    "segundo;cpu_temp;cpu_mhz\n1;61.5;4200\n2;63.0;4180\n");
    guardara_en_memoria_usb(a, al, "estres.csv");
}

// A refresh of the hardware profile answers before its scan: the scan of the fixture inventory
// ends before the next step. A profile may be there already from an earlier scan, so the refresh's
// task is waited for itself: a scan still running would read the sensor service the next steps
// start, and move the fixture's clock while a stress run reads it.
void perfil_escrito(apoyo::AplicacionPrueba&, Alrededor&) {
    ASSERT_TRUE(apoyo::esperar_hasta([] { return fs::exists(*nucleo::carpeta_datos() / "hw.json"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(30)));
}

// The speed-test service the network test and the stream page's upload measurement reach: a
// loopback fake, timed on the fixture's clock. Its figures are those of the host's loopback, so
// the recording fixes them (con_velocidades_fijas).
void con_servicio_de_velocidad(apoyo::AplicacionPrueba&, Alrededor& al) {
    al.velocidad.emplace();
    al.maquina.variable("KESTRUN_RED_HOST", "127.0.0.1");
    al.maquina.variable("KESTRUN_RED_PUERTO", std::to_string(al.velocidad->puerto()));
    al.maquina.variable("KESTRUN_RED_CA", al.velocidad->ca().string());
}

// While a measurement runs, the fixture's clock steps a tick each time the phase waits for one and
// the service has moved more bytes, until the answer comes.
void medir_con_el_reloj(apoyo::AplicacionPrueba&, Alrededor& al, const std::function<bool()>& acabada) {
    using namespace std::chrono_literals;
    for (int intentos = 0; intentos < 3000 && !acabada(); ++intentos) {
        if (!al.maquina.reloj().aguardar_esperas_de(250ms, 1, 100ms)) continue;
        const auto antes = al.velocidad->bajados() + al.velocidad->subidos();
        apoyo::esperar_hasta([&] { return al.velocidad->bajados() + al.velocidad->subidos() > antes; }, 2s);
        al.maquina.reloj().avanzar(250ms);
    }
}

// The measurements answer from the host's loopback and the scheduler: how many bytes moved in each
// tick of the clock. The speeds become fixed figures (those the preview shows); every other field
// stays as the native side answered.
Json con_velocidades_fijas(const std::string& comando, Json v) {
    if (comando == "replay_directo_medir_subida") return v.is_number() ? Json(40.0) : v;
    if (comando != "red_medir" || !v.is_object()) return v;
    for (const auto& [campo, fijo] : {std::pair{"red_bajada_mbps", 300.0}, std::pair{"red_subida_mbps", 40.0}})
        if (v.contains(campo) && v[campo].is_number()) v[campo] = fijo;
    return v;
}

// A disk measurement answers each Steam game folder's creation time, which the file system sets
// when the fixture is written and no test can set: it becomes the fixture clock's start, as if the
// folders were made when the machine was. Every other field stays as the native side answered.
constexpr std::uint64_t kFechaCreacion = 1'750'000'000;
Json con_creacion_fija(const std::string& comando, Json v) {
    if (comando != "diskvyr_medir" || !v.is_object() || !v.contains("bibliotecas")) return v;
    for (auto& b : v["bibliotecas"])
        for (auto& j : b["juegos"])
            if (j.contains("creado") && !j["creado"].is_null()) j["creado"] = kFechaCreacion;
    return v;
}

// The fixture machine has no temperature source: its sensor service's socket names nothing (the
// host's service, if it runs one, is not the fixture machine's).
constexpr const char* kSinSensores = "sin-sensores.sock";

// A stress run watches the processor's temperature and refuses to start without it: the real sensor
// service, on a thread of the recorder, reads a fixture tree whose processor is at 60 °C. The
// reading the application kept from before, without a service, is dropped, as it is once a service
// is installed.
void con_sensores_de_la_maquina(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path raiz = al.maquina.raiz() / "sensores";
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
    const fs::path socket = al.maquina.raiz() / "sensores.sock";
    al.maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    // The client checks the socket is the service's: this process stands in for it.
    al.maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    al.sensores.emplace(socket, raiz);
    ASSERT_TRUE(al.sensores->escuchando());
    gpu_extra::olvidar_datos_sensores(*a->bench().lecturas);
}

// A stress run stopped at once, as the page's Stop button stops it: each time a quarter-second wait
// of the fixture's clock is pending (the run's watch loop's), the stop is asked for and the clock
// moves on, until the run answers. Asked right before each move, the stop is seen at the loop's
// first wake-up, a quarter second into the run: no reading has been taken by then.
void parar_al_empezar(apoyo::AplicacionPrueba& a, Alrededor& al, const std::function<bool()>& acabada) {
    using namespace std::chrono_literals;
    const auto hasta = std::chrono::steady_clock::now() + 60s;
    while (!acabada()) {
        ASSERT_LT(std::chrono::steady_clock::now(), hasta) << "the stress run did not stop";
        if (!al.maquina.reloj().aguardar_esperas_de(250ms, 1, 100ms) || !a->bench().estres_en_marcha.load()) continue;
        ASSERT_TRUE(a.despachar("bench_cancelar").exito);
        al.maquina.reloj().avanzar(250ms);
    }
}

// The run has answered, its worker threads joined before it did: the sensor service goes, and the
// fixture machine is again one without a temperature source.
void sin_sensores_de_la_maquina(apoyo::AplicacionPrueba& a, Alrededor& al) {
    EXPECT_FALSE(a->bench().estres_en_marcha.load()) << "the stress run outlived its answer";
    al.sensores.reset();
    al.maquina.variable("KESTRUN_SENSORES_SOCKET", (al.maquina.raiz() / kSinSensores).string());
    al.maquina.gestor().pid.reset();
    gpu_extra::olvidar_datos_sensores(*a->bench().lecturas);
}

// A stress run answers the work its processor threads got done before the stop reached them, which
// the scheduler alone decides: it becomes a fixed figure, in the answer and in the history that
// keeps the run. Stopped before its first second, the run took no reading of clock speeds or
// temperatures; every other field stays as the native side answered.
constexpr std::uint64_t kTrabajoHecho = 4096;
Json con_trabajo_fijo(const std::string& comando, Json v) {
    const auto fijar = [](Json& e) {
        if (e.is_object() && e.contains("cpu") && e["cpu"].is_object() && e["cpu"].contains("hecho")) e["cpu"]["hecho"] = kTrabajoHecho;
    };
    if (comando == "estres_pasar") fijar(v);
    // The history's reads and changes answer the list they leave.
    if ((comando == "estres_historial" || comando == "estres_etiqueta" || comando == "estres_borrar") && v.is_array())
        for (auto& e : v) fijar(e);
    return v;
}

// An emulated GBA game played with mGBA: beside its ROM, the state slot 1 the emulator wrote, and
// the copy of it the automatic states kept before the slot was written again. The library holds
// it only for the next command.
constexpr const char* kIdEmulado = "emuvyr:gba:000000000002";
std::optional<std::vector<biblioteca::Juego>> biblioteca_sin_emulado;
void estado_de_mgba_guardado(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path mgba = al.maquina.raiz() / "usr/bin/mgba-qt";
    const fs::path rom = al.maquina.raiz() / "Juegos/GBA/Aventura.gba";
    const fs::path estado = rom.parent_path() / "Aventura.ss1";
    apoyo::escribir(mgba, "\x7f" "ELF");
    apoyo::escribir(rom, std::string(192, '\0'));
    apoyo::escribir(estado, "estado-de-mgba");
    biblioteca::Juego j;
    j.id = kIdEmulado;
    j.tienda = biblioteca::Tienda::emuvyr;
    j.id_tienda = rom.string();
    j.nombre = "Aventura (USA)";
    j.instalado = true;
    j.lanzador = biblioteca::Ejecutable{mgba, mgba.parent_path(), {}};
    const auto juegos = a->biblioteca().copia();
    ASSERT_TRUE(juegos);
    biblioteca_sin_emulado = *juegos;
    auto con_emulado = *juegos;
    con_emulado.push_back(j);
    a->biblioteca().reemplazar(con_emulado);
    const auto savevyr = a.llamar("savevyr_estado", Json::object());
    ASSERT_TRUE(savevyr.exito) << savevyr.error;
    const fs::path raiz = nucleo::json::analizar(savevyr.json).valor_o(Json::object()).value("carpeta", "");
    ASSERT_TRUE(emuvyr::partidas::guardar_copia(emuvyr::partidas::carpeta_estados(raiz, j) / "auto-1765900800", 1765900800,
                                                {estado.string()}));
    apoyo::escribir(estado, "estado-posterior");
}
void sin_el_emulado(apoyo::AplicacionPrueba& a, Alrededor&) {
    if (biblioteca_sin_emulado) a->biblioteca().reemplazar(*biblioteca_sin_emulado);
    biblioteca_sin_emulado.reset();
}

// The main window hidden (to the tray): the overlay's reading then reads nothing of the machine.
void ventana_principal_oculta(apoyo::AplicacionPrueba& a, Alrededor&) {
    if (!a.shell->ventana("main")) ASSERT_TRUE(a->crear_ventana(app::ventana::config_principal()));
    ASSERT_TRUE(a.shell->operar_ventana("main", "hide", Json::object()));
}

// What the diagnostics page shows in its folder: the last report sent.
void hubo_un_envio(apoyo::AplicacionPrueba&, Alrededor&) {
    apoyo::escribir(*nucleo::carpeta_datos() / "ultimo_envio.json", R"({"juegos":[]})");
}

// The folder dialog the next command opens is answered with a folder in the user's videos.
void elegira_carpeta_de_clips(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path videos = al.maquina.carpeta(plataforma::Carpeta::videos) / "Partidas";
    fs::create_directories(videos);
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(videos.string()));
}

// The file dialog the next command opens is answered with a small PNG logo.
void elegira_una_imagen(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path logo = al.maquina.raiz() / "Imagenes" / "logo.png";
    apoyo::escribir(logo, apoyo_imagenes::png(40, 20, true));
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(logo.string()));
}

// OBS, installed since the page read its collections, holds one: two scenes whose picture is one
// file, and a microphone, which a stream's scene cannot hold.
void pondra_una_coleccion_de_obs(apoyo::AplicacionPrueba&, Alrededor& al) {
    const fs::path obs = *plataforma::entorno()->carpeta(plataforma::Carpeta::appdata) / "obs-studio" / "basic";
    const fs::path logo = al.maquina.raiz() / "Imagenes" / "logo.png";
    apoyo::escribir(obs / "profiles" / "Perfil" / "basic.ini", "[Video]\nBaseCX=1280\nBaseCY=720\n");
    const Json imagen = {{"id", "image_source"}, {"name", "Logo"}, {"settings", {{"file", logo.string()}}}};
    const Json item = {{"name", "Logo"}, {"pos", {{"x", 640}, {"y", 360}}}, {"align", 5}};
    const Json charla = {{"id", "scene"}, {"name", "Charla"}, {"settings", {{"items", {item, item, {{"name", "Micro"}}}}}}};
    const Json juego = {{"id", "scene"}, {"name", "Juego OBS"}, {"settings", {{"items", Json::array({item})}}}};
    apoyo::escribir(obs / "scenes" / "Directo.json",
                    nucleo::json::escribir(Json{{"name", "Directo"},
                                                {"sources", {charla, juego, imagen, {{"id", "pulse_input_capture"}, {"name", "Micro"}}}}}));
}

// VLC on the PATH; the fixture's process starter only notes what it is asked to start.
void pondra_vlc(apoyo::AplicacionPrueba&, Alrededor& al) {
    const fs::path bin = al.maquina.raiz() / "bin";
    apoyo::escribir(bin / "vlc", "#!/bin/sh\n");
    fs::permissions(bin / "vlc", fs::perms::owner_all);
    al.maquina.variable("PATH", bin.string());
}

// The next sign-in to a cloud is answered by a browser that accepts it at once.
void aceptara_el_navegador(Alrededor& al, const char* proveedor) {
    al.navegador.reset();
    if (!al.abridor) al.abridor = plataforma::acciones();
    al.navegador.emplace(al.nube, proveedor, std::vector<apoyo::NavegadorFalso::Paso>{apoyo::NavegadorFalso::Paso::codigo});
    plataforma::fijar_acciones(al.navegador->acciones());
}
void aceptara_onedrive(apoyo::AplicacionPrueba&, Alrededor& al) { aceptara_el_navegador(al, "onedrive"); }
void aceptara_google(apoyo::AplicacionPrueba&, Alrededor& al) { aceptara_el_navegador(al, "google"); }
void sin_navegador(apoyo::AplicacionPrueba&, Alrededor& al) {
    plataforma::fijar_acciones(al.abridor);
    al.navegador.reset();
}

// Until `hecho` holds, the machine's clock let go in steps for its threads' waits; then moved on
// to exactly `total` after the start. How many steps a wind-down takes depends on the machine's
// pace, and every date the later samples show counts from here: the same total keeps them fixed.
template <class F>
bool soltando_el_reloj(Alrededor& al, F&& hecho, std::chrono::milliseconds total = std::chrono::seconds(20)) {
    auto& reloj = al.maquina.reloj();
    const auto desde = reloj.ahora();
    const auto pasado = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(reloj.ahora() - desde); };
    const bool ok = apoyo::esperar_hasta(
        [&] {
            if (reloj.esperando() > 0 && pasado() + std::chrono::milliseconds(250) <= total)
                reloj.avanzar(std::chrono::milliseconds(250));
            return hecho();
        },
        std::chrono::seconds(30));
    if (ok && pasado() < total) reloj.avanzar(total - pasado());
    return ok;
}

// The stream stopped ends before the next step, its threads' waits on the machine's clock let
// go: none of them outlives the machine.
void directo_acabado(apoyo::AplicacionPrueba& a, Alrededor& al) {
    Json ultimo;
    ASSERT_TRUE(soltando_el_reloj(al, [&] {
        const auto e = nucleo::json::analizar(a.llamar("replay_directo_estado", Json::object()).json);
        ultimo = e ? *e : Json();
        if (!e || (*e)["activo"] != false) return false;
        return std::none_of((*e)["destinos"].begin(), (*e)["destinos"].end(), [](const Json& d) { return d["activo"] == true; });
    })) << ultimo;
}

// Until the recorder's state shows the manual recording running (or, once stopped, saved).
bool grabacion_llega_a(apoyo::AplicacionPrueba& a, Alrededor& al, bool en_marcha) {
    return soltando_el_reloj(al, [&] {
        const auto e = nucleo::json::analizar(a.llamar("replay_estado", Json::object()).json);
        return e && (*e)["grabacion"].is_object() == en_marcha;
    });
}
void grabacion_en_marcha(apoyo::AplicacionPrueba& a, Alrededor& al) { ASSERT_TRUE(grabacion_llega_a(a, al, true)); }
void grabacion_acabada(apoyo::AplicacionPrueba& a, Alrededor& al) { ASSERT_TRUE(grabacion_llega_a(a, al, false)); }
// The genres the store's loopback stand-in gave are kept before the next read.
void generos_guardados_llegan(apoyo::AplicacionPrueba& a, Alrededor&) {
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] { return a.llamar("generos_guardados", Json{{"appids", Json::array({"570"})}}).json != "{}"; },
        std::chrono::seconds(30)));
}

// The file dialog the next command opens is answered with this folder of the fixture home,
// made first.
template <const char* Ruta>
void elegira_carpeta(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path ruta = al.maquina.raiz() / Ruta;
    fs::create_directories(ruta);
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(ruta.string()));
}

// The file dialog the next command opens is answered with this file of the fixture home, made
// first (with these bytes) unless it is already there.
template <const char* Ruta, const char* Contenido>
void elegira_archivo(apoyo::AplicacionPrueba& a, Alrededor& al) {
    const fs::path ruta = al.maquina.raiz() / Ruta;
    if (!fs::exists(ruta)) {
        fs::create_directories(ruta.parent_path());
        if (*Contenido) apoyo::escribir(ruta, Contenido);
    }
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(ruta.string()));
}

// The fixture home's files the dialogs answer with.
constexpr char kCarpetaJuegos[] = "Juegos";
constexpr char kCarpetaPartidas[] = "Partidas";
constexpr char kCarpetaRoms[] = "Roms";
constexpr char kCarpetaCopiasUsb[] = "media/pendrive/Copias";
constexpr char kJuegoSuelto[] = "Juegos/Aventura/aventura.sh";
constexpr char kEmulador[] = "usr/bin/retroarch";
constexpr char kCopiaAjustes[] = "media/pendrive/kestrun.json";
constexpr char kPortada[] = "Imágenes/portada.png";
constexpr char kPrograma[] = "#!/bin/sh\n";
constexpr char kNada[] = "";
// A cover is checked to be an image by its first bytes.
constexpr char kPng[] = "\x89PNG\r\n\x1a\n................................................................";

// What the preview answers from a recording: (key in the samples file, command, arguments, store
// build, the step between it and the next). A key differs from its command where one command is
// recorded in two situations (after a ":") or again later, a read after the actions or an action
// undone (after a "@"). The commands run in this order on one machine, reads first: the preview's
// test plays the actions in the same order on its own state.
enum class Situacion { normal, tienda, windows, nube, nube_caducada, ajustes_en_nube, actualizacion, emucomunidad, clips_en_nube, directo, graficos, personajes, fixvyr };
struct Muestra {
    const char* clave;
    const char* comando;
    const char* argumentos;
    Situacion situacion = Situacion::normal;
    void (*despues)(apoyo::AplicacionPrueba&, Alrededor&) = nullptr;
    // What the command finds ready on the machine, made right before it (what a dialog answers).
    void (*antes)(apoyo::AplicacionPrueba&, Alrededor&) = nullptr;
    // What moves the machine on while the command runs (the clock a measurement is timed on),
    // until it has answered.
    void (*durante)(apoyo::AplicacionPrueba&, Alrededor&, const std::function<bool()>& acabada) = nullptr;
};
const Muestra kMuestras[] = {
    {"sistema_info", "sistema_info", "{}"},
    {"sistema_info:tiendams", "sistema_info", "{}", Situacion::tienda},
    {"sistema_info:windows", "sistema_info", "{}", Situacion::windows},
    // A Google Drive account linked before the start (apoyo::enlazar_drive), on a loopback fake of
    // the service, shared with SOBREMESA, whose five-day-old copy of the fixture game is its last
    // upload (apoyo::poner_copia_de_sobremesa): the card's reads, the game's cloud copy read,
    // asked of before a launch (older than this PC's saves) and restored, SOBREMESA forgotten (this
    // machine stays), uploads switched off and the account unlinked.
    // A Dropbox account whose session expired and whose storage is overfull
    // (apoyo::enlazar_dropbox_caducada): the card as it opens, then the account unlinked.
    {"nube_estado:nubecaducada", "nube_estado", "{}", Situacion::nube_caducada},
    {"nube_desconectar:nubecaducada", "nube_desconectar", "{}", Situacion::nube_caducada},
    {"nube_estado@desconectada:nubecaducada", "nube_estado", "{}", Situacion::nube_caducada},
    // SOBREMESA's settings waiting in a OneDrive account (apoyo::preparar_nube): the offer, two of
    // its sections brought, the copy read back, and the choice asked again.
    {"configuracion_pendiente:nube", "configuracion_pendiente", "{}", Situacion::ajustes_en_nube},
    {"configuracion_elegir:nube", "configuracion_elegir", R"({"opcion":"traer","apartados":["opciones","savevyr"]})", Situacion::ajustes_en_nube},
    {"configuracion_pendiente@elegida:nube", "configuracion_pendiente", "{}", Situacion::ajustes_en_nube},
    {"configuracion_recuperar:nube", "configuracion_recuperar", "{}", Situacion::ajustes_en_nube},
    {"configuracion_volver_a_elegir:nube", "configuracion_volver_a_elegir", "{}", Situacion::ajustes_en_nube},
    {"configuracion_pendiente@otra_vez:nube", "configuracion_pendiente", "{}", Situacion::ajustes_en_nube},
    // An emulated game the community knows by its checksum (kJuegoEmulado), with Mesen installed,
    // against a loopback fixes board holding one report: the page's summary, the game's reports,
    // a report sent, a vote, a translation and the report removed.
    {"emuvyr_comunidad_inicio:emucomunidad", "emuvyr_comunidad_inicio", "{}", Situacion::emucomunidad},
    {"emuvyr_comunidad_juego:emucomunidad", "emuvyr_comunidad_juego", R"({"id":"emuvyr:nes:000000000001"})", Situacion::emucomunidad},
    {"emuvyr_comunidad_opinar:emucomunidad", "emuvyr_comunidad_opinar",
     R"({"id":"emuvyr:nes:000000000001","emulador":"mesen","va":4,"ajustes":"Vulkan, sin filtros","idioma":"es"})", Situacion::emucomunidad},
    {"emuvyr_comunidad_votar:emucomunidad", "emuvyr_comunidad_votar", R"({"informe":7,"si":true})", Situacion::emucomunidad},
    {"emuvyr_comunidad_traducir:emucomunidad", "emuvyr_comunidad_traducir", R"({"informe":7,"idioma":"en"})", Situacion::emucomunidad},
    {"emuvyr_comunidad_borrar:emucomunidad", "emuvyr_comunidad_borrar", R"({"informe":8})", Situacion::emucomunidad},
    // The fixture game keeps Unreal Engine settings that the search finds by its name
    // (apoyo::escribir_ajustes_de_elden_ring), read in Spanish: its summary and page, an empty set
    // of changes, the settings kept as a profile, the game lowering its shadows itself, the profile
    // put back, a setting changed, and the profile removed. The way back (from a profile or to the
    // file the game wrote) would answer the game's own change, which the preview never sees.
    {"graficos_juego:graficos", "graficos_juego", R"({"id":"steam:1245620"})", Situacion::graficos},
    {"graficos_ajustes:graficos", "graficos_ajustes", R"({"id":"steam:1245620"})", Situacion::graficos},
    {"graficos_perfiles:graficos", "graficos_perfiles", R"({"id":"steam:1245620"})", Situacion::graficos},
    {"graficos_guardar:graficos", "graficos_guardar", R"({"id":"steam:1245620","cambios":{}})", Situacion::graficos},
    {"graficos_perfil_guardar:graficos", "graficos_perfil_guardar", R"({"id":"steam:1245620","nombre":"Épico"})", Situacion::graficos,
     el_juego_baja_las_sombras},
    {"graficos_perfil_poner:graficos", "graficos_perfil_poner", R"({"id":"steam:1245620","nombre":"Épico"})", Situacion::graficos,
     copias_de_graficos_a_la_hora_de_la_maquina},
    {"graficos_guardar@cambiado:graficos", "graficos_guardar", R"({"id":"steam:1245620","cambios":{"sg.ShadowQuality":"2"}})", Situacion::graficos},
    {"graficos_perfil_borrar:graficos", "graficos_perfil_borrar", R"({"id":"steam:1245620","nombre":"Épico"})", Situacion::graficos},
    // Dofus's characters and the session waiting for its server (apoyo::escribir_personajes_de_dofus):
    // the reads, the session said to be on a server no list knows, which is offered for the public
    // list (not sent: contributions are off), and one day of a character's hours moved to another
    // server.
    {"personajes_juegos:personajes", "personajes_juegos", "{}", Situacion::personajes},
    {"personajes_preguntas:personajes", "personajes_preguntas", "{}", Situacion::personajes},
    {"personajes_servidores_publicos:personajes", "personajes_servidores_publicos", R"({"juego":"ankama:dofus-main"})", Situacion::personajes},
    {"personajes_asignar:personajes", "personajes_asignar", R"({"id":1749996400,"juego":"ankama:dofus-main","servidores":{"Kelvar#Sram":"  Nuevo Mundo "}})",
     Situacion::personajes},
    {"personajes_proponer_servidor:personajes", "personajes_proponer_servidor", R"({"juego":"ankama:dofus-main","nombre":"Nuevo Mundo"})",
     Situacion::personajes},
    {"personajes_preguntas@asignada:personajes", "personajes_preguntas", "{}", Situacion::personajes},
    {"personajes_juegos@asignada:personajes", "personajes_juegos", "{}", Situacion::personajes},
    {"personajes_mover:personajes", "personajes_mover",
     R"({"juego":"ankama:dofus-main","nombre":"Kelvar","clase":"Sram","desde":"Tylezia","hacia":"Draconiros","dias":["2025-06-12"]})", Situacion::personajes},
    // The fixes board as the loopback fake of tests/apoyo/tablon_fixvyr.hpp, in the order a user
    // meets it: the page's load (no board nickname yet), the nickname set, the lists, ELDEN RING's
    // faults, then a translation, a vote the board did not count, a report, and a fault posted,
    // given a fix, edited, and the fix deleted; last the game card's counts.
    {"fixvyr_inicio:fixvyr", "fixvyr_inicio", "{}", Situacion::fixvyr},
    {"fixvyr_numeros:fixvyr", "fixvyr_numeros", R"({"claves":["counterstrike2","dota2","eldenring"]})", Situacion::fixvyr},
    {"fixvyr_apodo_sincronizar:fixvyr", "fixvyr_apodo_sincronizar", "{}", Situacion::fixvyr},
    {"fixvyr_apodo:fixvyr", "fixvyr_apodo", R"({"apodo":"Ana"})", Situacion::fixvyr},
    {"fixvyr_ultimos:fixvyr", "fixvyr_ultimos", "{}", Situacion::fixvyr},
    {"fixvyr_buscar:fixvyr", "fixvyr_buscar", R"({"texto":"hollow"})", Situacion::fixvyr},
    {"fixvyr_juego:fixvyr", "fixvyr_juego", R"({"clave":"eldenring","claves":["eldenring"]})", Situacion::fixvyr},
    {"fixvyr_traducir:fixvyr", "fixvyr_traducir", R"({"tipo":"fallo","id":21,"idioma":"es"})", Situacion::fixvyr},
    {"fixvyr_votar:fixvyr", "fixvyr_votar", R"({"arreglo":31,"si":true})", Situacion::fixvyr},
    {"fixvyr_avisar:fixvyr", "fixvyr_avisar", R"({"tipo":"arreglo","id":32})", Situacion::fixvyr},
    {"fixvyr_fallo:fixvyr", "fixvyr_fallo", R"({"nombre":"ELDEN RING","titulo":"Se congela en la pantalla de carga","texto":"","idioma":"es"})",
     Situacion::fixvyr},
    {"fixvyr_arreglo:fixvyr", "fixvyr_arreglo", R"({"fallo":41,"texto":"Baja las sombras a medio.","idioma":"es"})", Situacion::fixvyr},
    {"fixvyr_editar:fixvyr", "fixvyr_editar", R"({"tipo":"fallo","id":41,"titulo":"Se congela al cargar","texto":"Con DirectX 12.","idioma":"es"})",
     Situacion::fixvyr},
    {"fixvyr_borrar:fixvyr", "fixvyr_borrar", R"({"tipo":"arreglo","id":42})", Situacion::fixvyr},
    {"fixvyr_ficha:fixvyr", "fixvyr_ficha", R"({"nombre":"ELDEN RING","id":"steam:1245620"})", Situacion::fixvyr},
    // The download site and the rules database's site on loopback (apoyo::SitiosDeActualizacion),
    // offering 26.12.0 to a program of version 26.11.3 and the database already installed.
    {"version_app:actualizacion", "version_app", "{}", Situacion::actualizacion},
    {"actualizacion_pendiente:actualizacion", "actualizacion_pendiente", "{}", Situacion::actualizacion},
    {"actualizacion_buscar:actualizacion", "actualizacion_buscar", "{}", Situacion::actualizacion},
    {"actualizacion_pendiente@encontrada:actualizacion", "actualizacion_pendiente", "{}", Situacion::actualizacion},
    {"buscar_novedades:actualizacion", "buscar_novedades", "{}", Situacion::actualizacion},
    {"test_bd_publica:actualizacion", "test_bd_publica", "{}", Situacion::actualizacion},
    {"actualizacion_instalar:actualizacion", "actualizacion_instalar", "{}", Situacion::actualizacion},
    {"actualizacion_canal_cambiar:actualizacion", "actualizacion_canal_cambiar", R"({"estables":true})", Situacion::actualizacion},
    {"nube_estado:nubeconectada", "nube_estado", "{}", Situacion::nube},
    {"nube_detalles:nubeconectada", "nube_detalles", "{}", Situacion::nube},
    {"nube_remota:nubeconectada", "nube_remota", R"({"id":"steam:1245620"})", Situacion::nube},
    {"nube_antes_de_jugar:nubeconectada", "nube_antes_de_jugar", R"({"id":"steam:1245620"})", Situacion::nube},
    {"nube_restaurar:nubeconectada", "nube_restaurar", R"({"id":"steam:1245620"})", Situacion::nube},
    {"nube_quitar_equipo:nubeconectada", "nube_quitar_equipo", R"({"id":"a1b2c3d4e5f60718"})", Situacion::nube},
    {"nube_detalles@quitado:nubeconectada", "nube_detalles", "{}", Situacion::nube},
    {"nube_sincronizar:nubeconectada", "nube_sincronizar", R"({"si":false})", Situacion::nube},
    {"nube_estado@sin_subir:nubeconectada", "nube_estado", "{}", Situacion::nube},
    {"nube_desconectar:nubeconectada", "nube_desconectar", "{}", Situacion::nube},
    {"nube_estado@desconectada:nubeconectada", "nube_estado", "{}", Situacion::nube},
    // A Google Drive account linked for clips alone (apoyo::enlazar_drive_de_clips), on the
    // loopback cloud fake, holding the edited clip: the card, the clips in the cloud, another clip
    // uploaded (Drive answers its link) and the first one removed, then a OneDrive account linked
    // for clips and a Google Drive one for the saves, each through a browser that accepts at once.
    {"nube_clips:clipsnube", "nube_clips", "{}", Situacion::clips_en_nube},
    {"replay_clips_en_nube:clipsnube", "replay_clips_en_nube", "{}", Situacion::clips_en_nube},
    {"replay_subir_clip:clipsnube", "replay_subir_clip", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Counter-Strike 2/As con la AWP.mkv"})", Situacion::clips_en_nube},
    {"replay_clips_en_nube@subido:clipsnube", "replay_clips_en_nube", "{}", Situacion::clips_en_nube},
    {"replay_borrar_de_nube:clipsnube", "replay_borrar_de_nube", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Clips/Malenia a la primera.mp4"})", Situacion::clips_en_nube},
    {"replay_clips_en_nube@borrado:clipsnube", "replay_clips_en_nube", "{}", Situacion::clips_en_nube, aceptara_onedrive},
    {"nube_clips_conectar:clipsnube", "nube_clips_conectar", R"({"proveedor":"onedrive"})", Situacion::clips_en_nube, aceptara_google},
    {"nube_conectar:clipsnube", "nube_conectar", R"({"proveedor":"google"})", Situacion::clips_en_nube, sin_navegador},
    // Twitch and Kick faked on loopback (apoyo::TwitchFalso, apoyo::KickFalso), so both sign-ins
    // are offered: each card, the sign-in started (Twitch's code to type, Kick's page opened in the
    // browser), opened again and cancelled.
    {"replay_directo_twitch:directo", "replay_directo_twitch", "{}", Situacion::directo},
    {"replay_directo_twitch_entrar:directo", "replay_directo_twitch_entrar", "{}", Situacion::directo},
    {"replay_directo_twitch_abrir:directo", "replay_directo_twitch_abrir", "{}", Situacion::directo},
    {"replay_directo_twitch_cancelar:directo", "replay_directo_twitch_cancelar", "{}", Situacion::directo},
    {"replay_directo_kick:directo", "replay_directo_kick", "{}", Situacion::directo},
    {"replay_directo_kick_entrar:directo", "replay_directo_kick_entrar", "{}", Situacion::directo},
    {"replay_directo_kick_abrir:directo", "replay_directo_kick_abrir", "{}", Situacion::directo},
    {"replay_directo_kick_cancelar:directo", "replay_directo_kick_cancelar", "{}", Situacion::directo},
    // A stream to another server, the loopback RTMP fake, of a still screen: its server and key
    // saved, the stream started and stopped at once.
    {"replay_directo_guardar:directo", "replay_directo_guardar",
     R"({"plataforma":"otro","servidor":"rtmp://127.0.0.1:1935/app","clave":"clave-de-prueba","mbps":2})", Situacion::directo},
    {"replay_directo_empezar:directo", "replay_directo_empezar", R"({"plataformas":["otro"]})", Situacion::directo},
    {"replay_directo_parar_ya:directo", "replay_directo_parar_ya", "{}", Situacion::directo, directo_acabado},
    // A recording of the desktop, no game open, started and stopped by hand.
    {"replay_grabar:directo", "replay_grabar", "{}", Situacion::directo, grabacion_en_marcha},
    {"replay_grabar@parada:directo", "replay_grabar", "{}", Situacion::directo, grabacion_acabada},
    {"general_estado", "general_estado", "{}"},
    {"savevyr_estado", "savevyr_estado", "{}"},
    {"contribuir_estado", "contribuir_estado", "{}"},
    {"sueltos_estado", "sueltos_estado", "{}"},
    {"datos_danados", "datos_danados", "{}"},
    {"actualizacion_canal", "actualizacion_canal", "{}"},
    {"actualizacion_pendiente", "actualizacion_pendiente", "{}"},
    {"savevyr_grandes", "savevyr_grandes", "{}"},
    // The library's and settings' reads of a fresh machine: no copy running, no notice from the
    // backend, the library as it was kept.
    {"copias_en_marcha", "copias_en_marcha", "{}"},
    {"aviso_remoto", "aviso_remoto", R"({"idioma":"es"})"},
    {"idioma_pedido", "idioma_pedido", "{}"},
    {"horas_jugadas", "horas_jugadas", "{}"},
    {"sesion_corta", "sesion_corta", "{}"},
    {"portadas_propias", "portadas_propias", "{}"},
    {"nube_estado", "nube_estado", "{}"},
    {"sensores_avanzados", "sensores_avanzados", "{}"},
    {"bench_limites", "bench_limites", "{}"},
    {"diskvyr_estado", "diskvyr_estado", "{}"},
    {"estados_actualizacion", "estados_actualizacion", "{}"},
    {"caja_dia", "caja_dia", "{}"},
    {"caja_memoria", "caja_memoria", "{}"},
    {"suerte_logros", "suerte_logros", "{}"},
    {"steam_dudosos", "steam_dudosos", "{}"},
    {"xbox_game_pass", "xbox_game_pass", "{}"},
    {"descubiertos_pendientes", "descubiertos_pendientes", "{}"},
    {"hud_pantallas", "hud_pantallas", "{}"},
    {"fps_estado", "fps_estado", "{}"},
    {"fps_whea", "fps_whea", "{}"},
    {"bateria_registro", "bateria_registro", "{}"},
    {"conector_estado", "conector_estado", "{}"},
    {"conector_ajustes", "conector_ajustes", "{}"},
    {"metricas_estado", "metricas_estado", "{}"},
    {"hw_estado", "hw_estado", "{}"},
    {"chat_estado", "chat_estado", "{}"},
    {"chat_integrado", "chat_integrado", "{}"},
    {"chat_activo", "chat_activo", "{}"},
    {"ts_estado", "ts_estado", "{}"},
    {"clasificar_ocultos", "clasificar_ocultos", "{}"},
    {"fechas_salida", "fechas_salida", "{}"},
    {"requisitos_niveles", "requisitos_niveles", "{}"},
    {"personajes_juegos", "personajes_juegos", "{}"},
    {"personajes_preguntas", "personajes_preguntas", "{}"},
    {"savevyr_resumen", "savevyr_resumen", "{}"},
    {"informe_estado", "informe_estado", "{}"},
    {"configuracion_pendiente", "configuracion_pendiente", "{}"},
    {"listar_juegos", "listar_juegos", "{}"},
    {"listar_juegos_guardados", "listar_juegos_guardados", "{}"},
    {"replay_mando_botones", "replay_mando_botones", "{}"},
    {"replay_hay_vlc", "replay_hay_vlc", "{}"},
    {"replay_clips", "replay_clips", "{}"},
    {"replay_clips_en_nube", "replay_clips_en_nube", "{}"},
    {"nube_clips", "nube_clips", "{}"},
    {"completar_portadas", "completar_portadas", "{}"},
    // No TV server runs: the idle state, a kick that finds nobody, a stop with nothing to stop.
    {"tvvyr_web_estado", "tvvyr_web_estado", "{}"},
    {"tvvyr_web_echar", "tvvyr_web_echar", R"({"ip":"192.168.1.30"})"},
    {"tvvyr_web_parar", "tvvyr_web_parar", "{}"},
    // The fixture machine's monitors: none.
    {"tvvyr_web_monitores", "tvvyr_web_monitores", "{}"},
    // The file dialog cancelled: the idle state, nothing started.
    {"tvvyr_archivo_elegir", "tvvyr_archivo_elegir", "{}"},
    // A Linux PC with no Wi-Fi and no firewall running: nothing projected, nobody found, the way
    // open; the notice seen and the page's choices stored.
    {"tvvyr_estado", "tvvyr_estado", "{}"},
    {"tvvyr_aviso_visto", "tvvyr_aviso_visto", "{}"},
    {"tvvyr_guardar", "tvvyr_guardar",
     R"({"ajustes":{"tv":null,"a_la_primera":false,"calidad_web":"alta","sonido_web":"tv","monitor_web":""}})"},
    {"tvvyr_conectada", "tvvyr_conectada", "{}"},
    {"tvvyr_miracast_info", "tvvyr_miracast_info", "{}"},
    {"tvvyr_buscar", "tvvyr_buscar", "{}"},
    {"tvvyr_desconectar", "tvvyr_desconectar", "{}"},
    {"tvvyr_panel", "tvvyr_panel", R"({"que":"cortafuegos"})"},
    {"tvvyr_red_publica", "tvvyr_red_publica", "{}"},
    // No cast: the idle state, a stop with nothing to stop.
    {"tvvyr_cast_estado", "tvvyr_cast_estado", "{}"},
    {"tvvyr_cast_parar", "tvvyr_cast_parar", "{}"},
    // A game of the fixture library: the answers the game's pages read.
    {"shopvyr_generos", "shopvyr_generos", "{}"},
    // The owned mark of the fixture library's Elden Ring; the store link handed to the recording opener.
    {"shopvyr_buscar", "shopvyr_buscar", R"({"tienda":"gog","filtros":{"texto":"ring"},"pagina":0})"},
    {"shopvyr_abrir", "shopvyr_abrir", R"({"tienda":"steam","ruta":"1245620","enApp":false})"},
    // The wishlist before and after a wish: no Steam account on the fixture machine.
    {"shopvyr_deseados_claves", "shopvyr_deseados_claves", "{}"},
    {"shopvyr_deseados", "shopvyr_deseados", "{}"},
    {"shopvyr_desear", "shopvyr_desear", R"({"juegos":[{"nombre":"Dota 2","tienda":"steam","ruta":"570","appid":570,"portada":null}],"si":true})"},
    {"shopvyr_ficha", "shopvyr_ficha", R"({"nombre":"Dota 2","enEpic":false})"},
    // No deals feed on the fixture machine: an empty list, nothing stale, nothing to open or mark.
    {"lootvyr_lista", "lootvyr_lista", "{}"},
    {"lootvyr_lista_vieja", "lootvyr_lista_vieja", "{}"},
    {"lootvyr_nuevos", "lootvyr_nuevos", "{}"},
    {"lootvyr_visto", "lootvyr_visto", "{}"},
    {"lootvyr_ajustes", "lootvyr_ajustes", "{}"},
    {"lootvyr_cambiar", "lootvyr_cambiar", R"({"avisos":false})"},
    {"lootvyr_detalle", "lootvyr_detalle", R"({"carpeta":"epic-cielo-abierto"})"},
    {"lootvyr_revisar", "lootvyr_revisar", "{}"},
    {"lootvyr_actualizar", "lootvyr_actualizar", "{}"},
    {"ficha_juego", "ficha_juego", R"({"id":"steam:1245620"})"},
    {"requisitos_detalle", "requisitos_detalle", R"({"id":"steam:1245620"})"},
    {"fps_estimados", "fps_estimados", R"({"id":"steam:1245620"})"},
    {"estadisticas_hw", "estadisticas_hw", "{}"},
    {"perfil_juego", "perfil_juego", R"({"id":"steam:1245620"})"},
    {"opciones_lanzar", "opciones_lanzar", R"({"id":"steam:1245620"})"},
    {"savevyr_partidas", "savevyr_partidas", R"({"id":"steam:1245620"})"},
    {"huecos_estado", "huecos_estado", R"({"id":"steam:1245620"})"},
    {"graficos_ajustes", "graficos_ajustes", R"({"id":"steam:1245620"})"},
    {"graficos_perfiles", "graficos_perfiles", R"({"id":"steam:1245620"})"},
    {"savevyr_auto", "savevyr_auto", R"({"id":"steam:1245620"})"},
    {"nube_remota", "nube_remota", R"({"id":"steam:1245620"})"},
    {"nube_antes_de_jugar", "nube_antes_de_jugar", R"({"id":"steam:1245620"})"},
    {"fps_juego", "fps_juego", R"({"id":"steam:1245620"})"},
    {"iconos_juegos", "iconos_juegos", R"({"ids":["steam:570","steam:730","steam:1245620"]})"},
    {"generos_guardados", "generos_guardados", R"({"appids":["570","730","1245620"]})"},
    {"emuvyr_regiones", "emuvyr_regiones", "{}"},
    {"vista_al_volver", "vista_al_volver", "{}"},
    {"replay_estado", "replay_estado", "{}"},
    {"emuvyr_estado", "emuvyr_estado", R"({"buscar":false})"},
    {"emuvyr_mando", "emuvyr_mando", "{}"},
    {"replay_registro", "replay_registro", "{}"},
    {"emuvyr_estados", "emuvyr_estados", R"({"id":"steam:1245620"})"},
    // A game's compatibility tool and graphics summary: neither applies on this machine.
    {"proton_juego", "proton_juego", R"({"id":"steam:1245620"})"},
    {"graficos_juego", "graficos_juego", R"({"id":"steam:1245620"})"},
    // The streaming page of a fresh install: its set-up, its idle status and both sign-in cards.
    {"replay_directo_ajustes", "replay_directo_ajustes", "{}"},
    {"replay_directo_estado", "replay_directo_estado", "{}"},
    {"replay_directo_twitch", "replay_directo_twitch", "{}"},
    {"replay_directo_kick", "replay_directo_kick", "{}"},
    // The benchmark and stress pages of a machine that never ran one: empty histories, no nickname,
    // no community hall yet, and the stress tests this fixture processor offers.
    {"benchlab_historial", "benchlab_historial", "{}"},
    {"estres_historial", "estres_historial", "{}"},
    {"bench_apodo", "bench_apodo", "{}"},
    {"bench_comunidad", "bench_comunidad", "{}"},
    {"estres_capacidades", "estres_capacidades", "{}"},
    {"emuvyr_comunidad_inicio", "emuvyr_comunidad_inicio", "{}"},
    // A hardware panel nobody published.
    {"hw_panel", "hw_panel", R"({"codigo":"ninguno","panel":"cpu"})"},
    // The recorder at rest: every audio level silent.
    {"replay_niveles", "replay_niveles", "{}"},
    // The streaming page's reads on a machine without cameras or OBS, and its advice for a 40 Mbps
    // upload with no platform chosen yet.
    {"replay_directo_camaras", "replay_directo_camaras", "{}"},
    {"replay_directo_obs", "replay_directo_obs", "{}"},
    {"replay_directo_chat", "replay_directo_chat", "{}"},
    {"replay_directo_recomendar", "replay_directo_recomendar", R"({"subida":40})"},
    // The estimate of the recorder's default settings on this fixture screen and memory.
    {"replay_calcular", "replay_calcular", R"({"ajustes":{},"segundos":30})"},
    // What one game's folder holds, as the disk page opens it: the fixture game's folder is empty.
    {"diskvyr_dentro", "diskvyr_dentro", R"({"ruta":"/home/jugador/C/Steam/steamapps/common/ELDEN RING"})"},
    // The disk page's measurement of the fixture library: its game folders are empty.
    {"diskvyr_medir", "diskvyr_medir", "{}"},
    // Changes of settings whose answer is the state they leave, last so the reads above see a fresh
    // machine: the preview's own state must answer them alike.
    {"conector_cambiar", "conector_cambiar", R"({"activo":true,"cargada":false,"sonido":true})"},
    {"graficos_perfiles_activar", "graficos_perfiles_activar", R"({"activo":false})"},
    {"perfiles_juego_activar", "perfiles_juego_activar", R"({"activo":false})"},
    {"bench_limites_cambiar", "bench_limites_cambiar", R"({"limites":{"cpu":90}})"},
    {"fps_activar", "fps_activar", R"({"activado":false})"},
    {"opciones_lanzar_guardar", "opciones_lanzar_guardar", R"({"id":"steam:1245620","opciones":[{"texto":"-novid","activa":true}]})"},
    {"replay_directo_elegir", "replay_directo_elegir", R"({"plataformas":["twitch","youtube"]})"},
    {"replay_directo_general", "replay_directo_general",
     R"({"general":{"retraso":2,"reintentos":0,"avisar_corte":true,"aviso_subida":true,"aviso_mbps":true,"aviso_twitch":true,"clips_en_directo":true,"grabar_directo":false,"repeticion_en_escena":false,"igualar_calidad":false,"codificador":""}})"},
    {"replay_directo_guardar", "replay_directo_guardar", R"({"plataforma":"youtube","servidor":"rtmp://b.rtmp.youtube.com/live2","mbps":10})"},
    {"replay_directo_escena", "replay_directo_escena", R"({"escena":"vuelvo"})"},
    {"replay_directo_probar", "replay_directo_probar", R"({"si":false})"},
    {"replay_directo_twitch_salir", "replay_directo_twitch_salir", "{}"},
    {"replay_directo_kick_cancelar", "replay_directo_kick_cancelar", "{}"},
    // Before the game's profile: the recorder's settings take every field from the call, so one
    // left out (a game's own replay length) goes back to its default.
    {"replay_guardar", "replay_guardar", R"({"ajustes":{"segundos":45}})"},
    {"perfil_juego_guardar", "perfil_juego_guardar",
     R"({"id":"steam:1245620","perfil":{"hud":null,"mirilla":null,"potato":"","graficos":""},"replay":60})"},
    {"estres_borrar", "estres_borrar", R"({"fecha":1})"},
    {"benchlab_etiqueta", "benchlab_etiqueta", R"({"fecha":1,"etiqueta":"Con el ventilador nuevo"})"},
    {"opciones_lanzar_cpu", "opciones_lanzar_cpu", R"({"id":"steam:1245620","cpu":{"prioridad":"alta","hilos":[]}})"},
    {"graficos_perfil_borrar", "graficos_perfil_borrar", R"({"id":"steam:1245620","nombre":"Alto"})"},
    {"informe_cambiar", "informe_cambiar", R"({"partida":false,"semanal":true})"},
    // TeamSpeak's client, a loopback stand-in with the key the link is given: the link starts,
    // then its switches and a channel message go through it (before the chat options switch it off).
    {"ts_iniciar", "ts_iniciar", R"({"clave":"7QX2-ABCD-EFGH"})", Situacion::normal, teamspeak_conectado},
    {"ts_estado:conectado", "ts_estado", "{}"},
    {"ts_micro", "ts_micro", R"({"silenciado":true})"},
    {"ts_cascos", "ts_cascos", R"({"silenciados":false})"},
    {"ts_enviar", "ts_enviar", R"({"texto":"¡Vamos!"})"},
    // What the backend, a loopback stand-in, takes: a language request, then a suggestion.
    {"idioma_pedir", "idioma_pedir", R"({"pedido":"otro: Euskera","idioma":"es"})"},
    {"sugerencia_enviar", "sugerencia_enviar", R"({"tipo":"sugerencia","texto":"Un tema más oscuro","contacto":"","idioma":"es"})"},
    // A nickname for the benchmark board, a loopback stand-in that takes it.
    {"bench_apodo_cambiar", "bench_apodo_cambiar", R"({"apodo":"  Red   Fox!! "})"},
    // The fixture game's saves (escribir_partidas): its folder opened, then a second slot made,
    // named, left and removed.
    {"savevyr_abrir_ruta", "savevyr_abrir_ruta", R"({"id":"steam:1245620","ruta":"/home/jugador/C/Users/jugador/AppData/Roaming/EldenRing"})"},
    {"huecos_cambiar", "huecos_cambiar", R"({"id":"steam:1245620","n":2,"modo":"vacio"})"},
    {"huecos_renombrar", "huecos_renombrar", R"({"id":"steam:1245620","n":2,"nombre":"Mago puro"})"},
    {"huecos_cambiar@de_vuelta", "huecos_cambiar", R"({"id":"steam:1245620","n":1,"modo":"cargar"})"},
    {"huecos_borrar", "huecos_borrar", R"({"id":"steam:1245620","n":2})"},
    // A copy of them made by hand, pinned, shown in its folder and put back (which keeps the saves
    // it replaces in a copy of their own), the copies read and copied to a pen drive, then the first
    // one removed.
    {"savevyr_respaldar", "savevyr_respaldar", R"({"id":"steam:1245620"})", Situacion::normal, copias_a_la_hora_de_la_maquina},
    {"savevyr_fijar", "savevyr_fijar", R"({"id":"steam:1245620","archivo":"2025-06-15 15-06-40 manual.zip","fijar":true})"},
    {"savevyr_mostrar_copia", "savevyr_mostrar_copia", R"({"id":"steam:1245620","archivo":"2025-06-15 15-06-40 manual.zip"})"},
    {"savevyr_restaurar", "savevyr_restaurar", R"({"id":"steam:1245620","archivo":"2025-06-15 15-06-40 manual.zip"})",
     Situacion::normal, copias_a_la_hora_de_la_maquina},
    {"savevyr_partidas@copias", "savevyr_partidas", R"({"id":"steam:1245620"})", Situacion::normal, elegira_memoria_usb},
    {"savevyr_exportar", "savevyr_exportar", R"({"modo":"juego","id":"steam:1245620"})"},
    {"savevyr_borrar", "savevyr_borrar", R"({"id":"steam:1245620","archivo":"2025-06-15 15-06-40 manual.zip"})"},
    // The copies moved to a pen drive's folder.
    {"savevyr_elegir_carpeta", "savevyr_elegir_carpeta", "{}", Situacion::normal, nullptr, elegira_carpeta<kCarpetaCopiasUsb>},
    // The fixture machine's clips (kClipGrabado, kClipsListados): the recorded one opened in the editor, a
    // still of it saved, a cut of it exported; the others renamed, shown in their folder and
    // sent to the trash.
    {"replay_abrir_clip", "replay_abrir_clip", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv"})"},
    {"replay_guardar_imagen", "replay_guardar_imagen",
     R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv","segundo":12.5,"datos":"iVBORw0KGgo="})"},
    {"replay_exportar", "replay_exportar",
     R"({"exportar":{"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv","desde":15,"hasta":20,"pistas":[{"activa":true,"volumen":1},{"activa":false,"volumen":1}],"juntar":false,"vertical":null}})"},
    {"replay_renombrar", "replay_renombrar", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Counter-Strike 2/As con la AWP.mkv","nombre":"Jefe final"})"},
    {"replay_mostrar_clip", "replay_mostrar_clip", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Clips/Malenia a la primera.mp4"})"},
    {"replay_borrar_clip", "replay_borrar_clip", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Elden Ring 2026-12-08 18-05-30.mkv"})"},
    // Switches whose answer is nothing: what they change is read back by the reads above.
    {"general_cambiar", "general_cambiar", R"({"bandeja":true,"conWindows":false})"},
    {"savevyr_cambiar", "savevyr_cambiar", R"({"alCerrar":true,"config":true})"},
    {"contribuir_cambiar", "contribuir_cambiar", R"({"activado":false})"},
    {"discord_cambiar", "discord_cambiar", R"({"activo":false})"},
    {"actualizacion_auto", "actualizacion_auto", R"({"si":false})"},
    {"idioma_cambiar", "idioma_cambiar", R"({"idioma":"en"})"},
    {"potato_al_iniciar", "potato_al_iniciar", R"({"activo":false})"},
    {"potato_al_jugar", "potato_al_jugar", R"({"cerrarVentana":false,"cerrarChat":false})"},
    {"chat_cambiar", "chat_cambiar", R"({"mantenerAlCerrar":true,"abrirAlIniciar":false,"teamspeak":false})"},
    {"chat_silenciar", "chat_silenciar", R"({"servicio":"steam","silencio":true})"},
    {"replay_volumen", "replay_volumen", R"({"fuente":0,"porcentaje":80})"},
    // Before the log is emptied: a new test of the stream writes a line to it.
    {"replay_directo_reprobar", "replay_directo_reprobar", "{}"},
    {"replay_registro_borrar", "replay_registro_borrar", "{}"},
    {"emuvyr_estados_ajustar", "emuvyr_estados_ajustar", R"({"id":"steam:1245620","cada":0,"maximo":10})"},
    {"diskvyr_parar", "diskvyr_parar", "{}"},
    {"red_parar", "red_parar", "{}"},
    {"bench_cancelar", "bench_cancelar", "{}"},
    {"replay_directo_twitch_cancelar", "replay_directo_twitch_cancelar", "{}"},
    {"replay_directo_kick_salir", "replay_directo_kick_salir", "{}"},
    {"estres_etiqueta", "estres_etiqueta", R"({"fecha":1,"etiqueta":"Con el ventilador nuevo"})"},
    {"benchlab_borrar", "benchlab_borrar", R"({"fecha":1})"},
    {"savevyr_extra", "savevyr_extra", R"({"cambio":{"id":"steam:1245620","auto":false}})"},
    {"caja_dia_guardar", "caja_dia_guardar", R"({"dia":{"dia":"2026-12-01","usadas":1,"retos":["steam:570"],"ayer":null}})"},
    {"caja_memoria_guardar", "caja_memoria_guardar",
     R"({"memoria":{"filtros":[],"quitados":[],"historial":[{"id":"steam:570","dia":"2026-12-01"}]}})"},
    {"metricas_cambiar", "metricas_cambiar",
     R"({"metricas":{"rutas":true,"hardware":true,"pantallas":true,"perifericos":true,"red":false,"pais":true,"partidas":true,"bench":true,"aimvyr":true}})"},
    {"clasificar_devolver", "clasificar_devolver", R"({"id":"steam:1070560"})"},
    {"clasificar_quitar", "clasificar_quitar", R"({"id":"steam:570","esJuego":true})"},
    // Folders and files the dialogs answer with, added before the removals below take them away:
    // a folder of games installed by hand and a game of its own, a folder of ROMs and an emulator,
    // a folder of the fixture game's saves, and a cover for Dota 2.
    {"sueltos_anadir_carpeta", "sueltos_anadir_carpeta", "{}", Situacion::normal, nullptr, elegira_carpeta<kCarpetaJuegos>},
    {"sueltos_anadir_juego", "sueltos_anadir_juego", "{}", Situacion::normal, nullptr, elegira_archivo<kJuegoSuelto, kPrograma>},
    {"emuvyr_anadir_carpeta", "emuvyr_anadir_carpeta", "{}", Situacion::normal, nullptr, elegira_carpeta<kCarpetaRoms>},
    {"emuvyr_anadir_emulador", "emuvyr_anadir_emulador", "{}", Situacion::normal, nullptr, elegira_archivo<kEmulador, kPrograma>},
    {"savevyr_anadir_carpeta", "savevyr_anadir_carpeta", R"({"id":"steam:1245620"})", Situacion::normal, nullptr, elegira_carpeta<kCarpetaPartidas>},
    {"portada_propia_elegir", "portada_propia_elegir", R"({"id":"steam:570"})", Situacion::normal, nullptr, elegira_archivo<kPortada, kPng>},
    // A compatibility tool chosen and a download cancelled (neither exists here), a large save
    // folder not copied, an emulator's web page (only noted), the fixture game launched through
    // Steam (only noted), and the genres of Dota 2 fetched from a loopback store.
    {"proton_elegir", "proton_elegir", R"({"id":"steam:1245620","nombre":null})"},
    {"protonvyr_cancelar", "protonvyr_cancelar", "{}"},
    {"savevyr_grande_decidir", "savevyr_grande_decidir", R"({"id":"steam:730","decision":"no"})"},
    {"emuvyr_web", "emuvyr_web", R"({"id":"retroarch"})"},
    {"lanzar_juego", "lanzar_juego", R"({"id":"steam:1245620"})"},
    {"generos_completar", "generos_completar", R"({"appids":["570"]})", Situacion::normal, generos_guardados_llegan},
    {"generos_guardados@completados", "generos_guardados", R"({"appids":["570","730","1245620"]})"},
    {"sueltos_quitar_carpeta", "sueltos_quitar_carpeta", R"({"ruta":"/home/jugador/Juegos"})"},
    {"chat_tapar", "chat_tapar", R"({"tapado":false})"},
    {"chat_zona", "chat_zona", R"({"x":0,"y":0,"ancho":0.3,"alto":0.4})"},
    {"configuracion_interfaz", "configuracion_interfaz", R"({"ajustes":{"tema":"bosque"}})"},
    {"imagenes_precargar", "imagenes_precargar", "{}"},
    {"emuvyr_quitar_carpeta", "emuvyr_quitar_carpeta", R"({"ruta":"/home/jugador/Roms"})"},
    {"emuvyr_quitar_emulador", "emuvyr_quitar_emulador", R"({"exe":"/home/jugador/usr/bin/retroarch"})"},
    {"emuvyr_elegir", "emuvyr_elegir", R"({"consola":"snes","emulador":"retroarch"})"},
    {"emuvyr_elegir_nucleo", "emuvyr_elegir_nucleo", R"({"consola":"snes","nucleo":"snes9x"})"},
    {"savevyr_quitar_carpeta", "savevyr_quitar_carpeta", R"({"id":"steam:1245620","ruta":"/home/jugador/Partidas"})"},
    {"savevyr_no_es_del_juego", "savevyr_no_es_del_juego", R"({"id":"steam:1245620","ruta":"/home/jugador/Partidas"})"},
    {"descubierto_responder", "descubierto_responder", R"({"exe":"/home/jugador/Juegos/juego.exe","esJuego":false,"nombre":"","tienda":""})"},
    {"replay_directo_parar", "replay_directo_parar", "{}"},
    {"estres_no_apagar", "estres_no_apagar", "{}"},
    {"ventana_pantalla_completa", "ventana_pantalla_completa", R"({"activa":false})"},
    {"ventana_sala_3d", "ventana_sala_3d", R"({"activa":false})"},
    {"bienvenida_terminar", "bienvenida_terminar", R"({"conWindows":false,"contribuir":false})"},
    {"replay_directo_parar_ya", "replay_directo_parar_ya", "{}"},
    {"replay_directo_alerta_probar", "replay_directo_alerta_probar", "{}"},
    {"replay_directo_previa", "replay_directo_previa", "{}"},
    {"nube_cancelar_conectar", "nube_cancelar_conectar", "{}"},
    {"nube_clips_desconectar", "nube_clips_desconectar", "{}"},
    {"chat_cerrar_panel", "chat_cerrar_panel", "{}"},
    {"chat_desconectar_todo", "chat_desconectar_todo", "{}"},
    {"test_bienvenida", "test_bienvenida", "{}"},
    {"estres_sensores_limpiar", "estres_sensores_limpiar", "{}"},
    {"savevyr_carpeta_copiar", "savevyr_carpeta_copiar", R"({"id":"steam:1245620","ruta":"/home/jugador/Partidas","copiar":false})"},
    {"memoria_soltar", "memoria_soltar", "{}"},
    {"sueltos_pendiente", "sueltos_pendiente", R"({"ruta":"/home/jugador/Juegos/juego","anadir":false})"},
    {"replay_probar", "replay_probar", R"({"activo":false})"},
    {"replay_pausar", "replay_pausar", "{}"},
    // The settings saved to a pen drive and brought back from it.
    {"configuracion_exportar", "configuracion_exportar", "{}", Situacion::normal, nullptr, elegira_archivo<kCopiaAjustes, kNada>},
    {"configuracion_importar", "configuracion_importar", "{}", Situacion::normal, nullptr, elegira_archivo<kCopiaAjustes, kNada>},
    // Opening with the user's programs, which the fixture only notes.
    {"abrir_web", "abrir_web", R"({"url":"https://kestrun.vornelle.com/"})"},
    {"abrir_datos", "abrir_datos", "{}"},
    {"abrir_carpeta", "abrir_carpeta", R"({"id":"steam:1245620"})"},
    {"abrir_descargas", "abrir_descargas", R"({"tienda":"steam"})"},
    {"savevyr_abrir_copias", "savevyr_abrir_copias", "{}"},
    {"replay_abrir_carpeta", "replay_abrir_carpeta", "{}"},
    {"diskvyr_abrir", "diskvyr_abrir", R"({"ruta":"/home/jugador/C/Steam/steamapps/common/ELDEN RING"})"},
    {"chat_abrir_enlace", "chat_abrir_enlace", R"({"url":"https://vornelle.com"})"},
    {"portada_propia_quitar", "portada_propia_quitar", R"({"id":"steam:570"})"},
    // Last of the actions, as they open windows and views: the store's page of a video format (only
    // noted), the chat's windows and options, a chat's sign-out, the chat taken out of the main
    // window, the extras of the light mode, the page's fault reports, sent to the backend, and the
    // chat view just opened, closed again.
    {"replay_abrir_extension", "replay_abrir_extension", R"({"formato":"AV1"})"},
    {"potato_plus_extras", "potato_plus_extras", R"({"extras":["replay","horas","otro"]})"},
    {"fallo_interfaz", "fallo_interfaz", R"({"mensaje":"x is undefined","donde":"biblioteca","pila":"at Biblioteca biblioteca.tsx:1:1"})"},
    {"fallo_pantalla", "fallo_pantalla", R"({"pantalla":"biblioteca"})"},
    {"chat_cerrar_sesion", "chat_cerrar_sesion", R"({"servicio":"steam"})"},
    {"chat_acoplar", "chat_acoplar", R"({"acoplado":false})"},
    {"abrir_opciones_chat", "abrir_opciones_chat", "{}"},
    {"abrir_chats", "abrir_chats", R"({"servicio":"discord"})"},
    {"chat_cerrar", "chat_cerrar", R"({"servicio":"discord"})"},
    // Reads again after the actions: what the native side kept of them, which the preview's own
    // state must show alike.
    {"conector_ajustes@cambiados", "conector_ajustes", "{}"},
    {"bench_limites@cambiados", "bench_limites", "{}"},
    {"fps_estado@cambiado", "fps_estado", "{}"},
    {"metricas_estado@cambiadas", "metricas_estado", "{}"},
    {"graficos_perfiles@cambiados", "graficos_perfiles", R"({"id":"steam:1245620"})"},
    {"perfil_juego@guardado", "perfil_juego", R"({"id":"steam:1245620"})"},
    {"opciones_lanzar@guardadas", "opciones_lanzar", R"({"id":"steam:1245620"})"},
    {"replay_directo_ajustes@cambiados", "replay_directo_ajustes", "{}"},
    {"replay_directo_estado@parado", "replay_directo_estado", "{}"},
    {"replay_directo_twitch@fuera", "replay_directo_twitch", "{}"},
    {"replay_registro@borrado", "replay_registro", "{}"},
    {"savevyr_auto@cambiado", "savevyr_auto", R"({"id":"steam:1245620"})"},
    {"caja_dia@guardado", "caja_dia", "{}"},
    {"caja_memoria@guardada", "caja_memoria", "{}"},
    {"emuvyr_estados@ajustados", "emuvyr_estados", R"({"id":"steam:1245620"})"},
    {"idioma_pedido@pedido", "idioma_pedido", "{}"},
    {"bench_apodo@cambiado", "bench_apodo", "{}"},
    // The recorder's own actions last, after the reads above. A clip asked for while nothing is
    // recorded (only a notice), whether this machine plays AV1, a folder for the clips and a
    // picture for a scene chosen in their dialogs, the chat put on the stream's screen, an OBS
    // scene collection imported, a clip opened with a VLC on the PATH, and uploading clips
    // switched off.
    {"replay_clip_ya", "replay_clip_ya", "{}"},
    {"replay_extensiones", "replay_extensiones", "{}", Situacion::normal, elegira_carpeta_de_clips},
    {"replay_elegir_carpeta", "replay_elegir_carpeta", "{}", Situacion::normal, elegira_una_imagen},
    {"replay_directo_imagen", "replay_directo_imagen", "{}"},
    {"replay_directo_miniatura", "replay_directo_miniatura",
     R"({"ruta":"/home/jugador/C/Users/jugador/AppData/Roaming/com.vornelle.kestrun/replayvyr_escenas/1750000000350-0.png"})"},
    {"replay_directo_escenas", "replay_directo_escenas",
     R"({"escenas":{"version":2,"propias":[{"id":"juego","conjunto":"","base":"","nombre":"Game","vertical":false,)"
     R"("fondo":"#0d0b1a","fondo_imagen":"","elementos":[{"tipo":"pantalla","on":true,"x":0.0,"y":0.0,"ancho":1.0,)"
     R"("alto":1.0,"recortar":false,"recorte":[0.0,0.0,0.0,0.0],"camara":"","imagen":"","texto":"","color":"#ffffff",)"
     R"("tam":0.06,"negrita":true,"alinear":1,"redonda":false,"marco":"","fondo":true,"opacidad":0.45,"burbujas":false,)"
     R"("logo":true,"color_nombres":true,"segundos":0,"mensaje":"","minutos":0,"marca":true,"tecla":null}]},)"
     R"({"id":"vuelvo","conjunto":"","base":"","nombre":"Be right back","vertical":false,"fondo":"#0d0b1a",)"
     R"("fondo_imagen":"","elementos":[{"tipo":"vuelvo","on":true,"x":0.0,"y":0.0,"ancho":1.0,"alto":1.0,)"
     R"("recortar":false,"recorte":[0.0,0.0,0.0,0.0],"camara":"","imagen":"","texto":"","color":"#ffffff","tam":0.06,)"
     R"("negrita":true,"alinear":1,"redonda":false,"marco":"","fondo":true,"opacidad":0.45,"burbujas":false,"logo":true,)"
     R"("color_nombres":true,"segundos":0,"mensaje":"","minutos":0,"marca":true,"tecla":null}]}],"pausa":"vuelvo",)"
     R"("silencio":true,"privacidad":true,"por_plataforma":{},"conjuntos":{},"copias":[],"chat":{"twitch":"","kick":"",)"
     R"("etiquetas":{},"en_pantalla":true,"x":0.015,"y":0.35,"ancho":0.27,"alto":0.4,"tam":0.024,"color":"#ffffff",)"
     R"("fondo":true,"filtro":{"comandos":false,"enlaces":false,"bots":false,"personas":"","palabras":""}},)"
     R"("orden":["juego","vuelvo"],"teclas":{},"alertas":{"seguidores":true,"suscripciones":true,"segundos":6}}})", Situacion::normal, pondra_una_coleccion_de_obs},
    {"replay_directo_obs_importar", "replay_directo_obs_importar", R"({"archivo":"Directo.json"})", Situacion::normal, pondra_vlc},
    {"replay_abrir_con_vlc", "replay_abrir_con_vlc", R"({"ruta":"/home/jugador/C/Users/jugador/Videos/Replayvyr/Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv"})"},
    {"nube_clips_subir", "nube_clips_subir", R"({"si":false})"},
    // The measuring and system pages, after the rest (a load measured over a second of the clock
    // would move the save copies' names): a quiet fixture machine with no game open and no
    // battery, the stress test's lengths for its four cores, no temperature source, a graphics
    // card the GPU tests can use (the probe's child is scripted), no aim results yet, the default
    // hotkeys, a PC that sleeps but has nowhere to write a hibernation image, and the overlay's
    // reading while the main window is hidden.
    {"bench_entorno", "bench_entorno", "{}"},
    {"bench_duracion", "bench_duracion", "{}"},
    {"estres_temperatura", "estres_temperatura", "{}"},
    {"bench_vulkan", "bench_vulkan", "{}"},
    {"baterias_play_vyr", "baterias_play_vyr", "{}"},
    {"aimvyr_resultados", "aimvyr_resultados", "{}"},
    {"aimvyr_hall", "aimvyr_hall", "{}"},
    {"aimvyr_ajustes", "aimvyr_ajustes", "{}"},
    {"aimvyr_ranking", "aimvyr_ranking", "{}"},
    {"aimvyr_sensibilidades", "aimvyr_sensibilidades", "{}"},
    {"aimvyr_guardar", "aimvyr_guardar",
     R"({"resultado":{"modo":"flick","completa":true,"fecha":1766188800000,"partes":[{"modo":"flick","puntos":4210,"aciertos":52,"disparos":61,"precision":85.24590163934427,"ms_diana":576.9,"tiempos":[512,640],"completa":true,"segundos":30}],"duracion":30,"crudo":true,"hz":144,"fps":240}})"},
    {"aimvyr_borrar", "aimvyr_borrar", R"({"fecha":1})"},
    {"aimvyr_compartir", "aimvyr_compartir", R"({"si":true})"},
    {"aimvyr_ajustes_guardar", "aimvyr_ajustes_guardar", R"({"ajustes":{"cm":30,"dpi":800}})"},
    {"atajos_estado", "atajos_estado", "{}"},
    {"puede_suspender", "puede_suspender", "{}"},
    {"puede_hibernar", "puede_hibernar", "{}", Situacion::normal, ventana_principal_oculta},
    {"hud_lectura", "hud_lectura", "{}"},
    {"hud_estado", "hud_estado", "{}"},
    {"mirilla_estado", "mirilla_estado", "{}"},
    {"mirilla_de_cs2", "mirilla_de_cs2", "{}"},
    // The live streams of the user's games with no social script: nothing yet, the refresh started.
    {"socialvyr_juegos", "socialvyr_juegos", "{}"},
    // The platforms' picture hosts the page draws from: the built ones on this machine.
    {"socialvyr_imagenes", "socialvyr_imagenes", "{}"},
    // The phone remote switched off, no phone paired yet.
    {"movil_estado", "movil_estado", "{}"},
    // Then their actions: the stress page's sensors asked for, the overlay's hotkey set again, no
    // aim session ticket while sharing is off, the frame-rate layer allowed, a game's uninstall
    // opened, a benchmark's image and a stress run's CSV saved to a pen drive, a lab run with
    // every test off, the hardware profile refreshed from the fixture inventory, the advanced
    // sensors installed (the administrator's step accepted; no service answers on the fixture)
    // and removed, the PC put to sleep (only noted), the overlay focused, the last report shown
    // in its folder, the caches emptied, and last the application restarted (its new process only
    // noted).
    {"estres_sensores", "estres_sensores", "{}"},
    {"atajos_cambiar", "atajos_cambiar", R"({"cual":"hud","atajo":{"mods":3,"tecla":72}})"},
    // The HUD page's changes: a layout saved and switched on, the warning's graphics card at 90 °C,
    // the preview ended, the aim trainer's own frame rate, a layout saved by name and renamed, the
    // replaced one deleted, a share code made and read, and the recorder's own line.
    {"hud_guardar", "hud_guardar", R"({"hud":{"tam":20},"activo":true,"siempre":false})"},
    {"hud_aviso_temp", "hud_aviso_temp", R"({"aviso":{"gpu":90}})"},
    {"hud_probar", "hud_probar", R"({"hud":null})"},
    {"hud_fps_propios", "hud_fps_propios", R"({"fps":144.5,"ms":6.9})"},
    {"hud_guardar_nombre", "hud_guardar_nombre", R"({"nombre":"Carreras","hud":{"horizontal":true}})"},
    {"hud_renombrar", "hud_renombrar", R"({"lista":"guardados","indice":0,"nombre":"Rally"})"},
    {"hud_borrar", "hud_borrar", R"({"lista":"anteriores","indice":0})"},
    // The social page hides a game and filters its streams by language.
    {"socialvyr_juegos_guardar", "socialvyr_juegos_guardar",
     R"({"ajustes":{"ocultos":["Elden Ring"],"categorias":[{"id":"509658","nombre":"Just Chatting"}],"idiomas":["es"],"por_juego":{}}})"},
    // A pasted Twitch link followed (no social script in this build: unconfirmed, no picture), its
    // notices switched off, then unfollowed.
    {"socialvyr_anadir", "socialvyr_anadir", R"({"texto":"https://www.twitch.tv/ElDiablo_99"})"},
    {"socialvyr_avisos", "socialvyr_avisos", R"({"plataforma":"twitch","id":"eldiablo_99","si":false})"},
    {"socialvyr_quitar", "socialvyr_quitar", R"({"plataforma":"twitch","id":"eldiablo_99"})"},
    // The list with nothing followed, a refresh, a channel page and the player window.
    {"socialvyr_lista", "socialvyr_lista", "{}"},
    {"socialvyr_actualizar", "socialvyr_actualizar", "{}"},
    {"socialvyr_abrir", "socialvyr_abrir", R"({"plataforma":"twitch","id":"eldiablo_99"})"},
    {"socialvyr_ver", "socialvyr_ver", R"({"plataforma":"twitch","id":"eldiablo_99","nombre":"ElDiablo_99"})"},
    // The phone remote's switches while it is off, and a rename and removal of a phone it does not
    // have (the pairing QR holds a new random code each time: it is not recorded).
    {"movil_raton", "movil_raton", R"({"si":true})"},
    {"movil_vibracion", "movil_vibracion", R"({"si":false})"},
    {"movil_mando", "movil_mando", R"({"si":false})"},
    {"movil_renombrar", "movil_renombrar", R"({"id":"0000000000000000","nombre":"Tablet"})"},
    {"movil_quitar", "movil_quitar", R"({"id":"0000000000000000"})"},
    {"movil_encender", "movil_encender", R"({"si":false})"},
    {"hud_exportar", "hud_exportar", R"({"hud":{"tam":20}})"},
    {"hud_importar", "hud_importar", R"({"codigo":"VRNQ-HUD-e30"})"},
    // The crosshair's: a thicker one saved and switched on, the preview ended, one saved by name
    // and renamed, the replaced one deleted, a share code made and read.
    {"mirilla_guardar", "mirilla_guardar", R"({"mirilla":{"grosor":3},"activa":true})"},
    {"mirilla_probar", "mirilla_probar", R"({"mirilla":null})"},
    {"mirilla_guardar_nombre", "mirilla_guardar_nombre", R"({"nombre":"Verde","mirilla":{"color":"#00ff00"}})"},
    {"mirilla_renombrar", "mirilla_renombrar", R"({"lista":"guardadas","indice":0,"nombre":"Lima"})"},
    {"mirilla_borrar", "mirilla_borrar", R"({"lista":"anteriores","indice":0})"},
    {"mirilla_exportar", "mirilla_exportar", R"({"mirilla":{"grosor":3}})"},
    {"mirilla_importar", "mirilla_importar", R"({"codigo":"VRNQ-MIRA-e30"})"},
    {"replay_hud", "replay_hud", R"({"datos":["directo","grabando","libre"]})"},
    {"aimvyr_ticket", "aimvyr_ticket", R"({"modo":"flick","duracion":60})"},
    {"fps_permiso", "fps_permiso", "{}"},
    {"diskvyr_desinstalar", "diskvyr_desinstalar", R"({"id":"steam:730"})", Situacion::normal, guardara_la_imagen},
    {"bench_guardar_imagen", "bench_guardar_imagen", R"({"nombre":"benchlab.png","datos":"iVBORw0KGgo="})", Situacion::normal,
     guardara_el_csv_de_una_prueba},
    {"estres_csv", "estres_csv", R"({"fecha":1765900800})"},
    {"benchlab_pasar", "benchlab_pasar", R"({"opciones":{"cpu":false,"ram":false,"gpu":false,"repeticiones":0,"etiqueta":"ci"}})"},
    {"hw_refrescar", "hw_refrescar", "{}", Situacion::normal, perfil_escrito},
    // A stress run of the processor alone, one worker, on the fixture's processor at 60 °C, stopped
    // at once as the page's Stop button stops it (once the hardware profile names the processor),
    // and the history that keeps it: the run labelled, then removed (by its start second on the
    // fixture's clock).
    {"estres_pasar", "estres_pasar",
     R"({"opciones":{"cpu":true,"minutos":1,"cpu_pruebas":["primos"],"cpu_hilos":"n","cpu_n":1,"al_acabar":"nada","aviso":true}})",
     Situacion::normal, sin_sensores_de_la_maquina, con_sensores_de_la_maquina, parar_al_empezar},
    {"estres_historial@pasada", "estres_historial", "{}"},
    {"estres_etiqueta@pasada", "estres_etiqueta", R"({"fecha":1750000004,"etiqueta":"  Con el ventilador nuevo  "})"},
    {"estres_borrar@pasada", "estres_borrar", R"({"fecha":1750000004})"},
    // The network test and the stream page's upload measurement, against a loopback speed service
    // on the fixture's clock, once the hardware profile is written.
    {"red_medir", "red_medir", "{}", Situacion::normal, nullptr, con_servicio_de_velocidad, medir_con_el_reloj},
    {"replay_directo_medir_subida", "replay_directo_medir_subida", "{}", Situacion::normal, nullptr, nullptr, medir_con_el_reloj},
    // A stored state of an emulated game put back over the slot its emulator wrote since.
    {"emuvyr_estado_poner", "emuvyr_estado_poner", R"({"id":"emuvyr:gba:000000000002","nombre":"auto-1765900800"})", Situacion::normal,
     sin_el_emulado, estado_de_mgba_guardado},
    {"sensores_avanzados_activar", "sensores_avanzados_activar", "{}"},
    {"sensores_avanzados_quitar", "sensores_avanzados_quitar", "{}"},
    {"sistema_energia", "sistema_energia", R"({"accion":"suspender"})"},
    {"play_vyr_enfocar", "play_vyr_enfocar", "{}", Situacion::normal, hubo_un_envio},
    {"test_ultimo_envio", "test_ultimo_envio", "{}"},
    {"test_enviar_ahora", "test_enviar_ahora", "{}"},
    {"test_borrar_caches", "test_borrar_caches", "{}"},
    {"reiniciar_kestrun", "reiniciar_kestrun", "{}"},
    {"potato_entrar", "potato_entrar", "{}"},
    {"potato_plus_entrar", "potato_plus_entrar", "{}"},
};

// Commands this build always refuses, recorded as the refusal's text (web/src/muestras_rechazos.json):
// the preview refuses them with it. The Proton manager answers only on the Linux build of the
// store's program.
struct Rechazo {
    const char* comando;
    const char* argumentos;
};
const Rechazo kRechazos[] = {
    {"protonvyr_estado", "{}"},
    {"protonvyr_releases", "{}"},
    {"protonvyr_tamanos", "{}"},
    {"protonvyr_descargar", R"({"tag":null})"},
    {"protonvyr_borrar", R"({"ruta":"/home/jugador/.steam/steam/compatibilitytools.d/GE-Proton9-20"})"},
    {"protonvyr_borrar_prefijo", R"({"ruta":"/home/jugador/.steam/steam/steamapps/compatdata/1245620"})"},
    {"protonvyr_abrir", R"({"ruta":"/home/jugador/.steam/steam/compatibilitytools.d"})"},
    // Without the social script's address (a build setting left empty) a search finds nothing.
    {"socialvyr_buscar", R"({"texto":"tetris"})"},
    // Linux has no wireless projection; the test machine has no /dev/uinput, so the driver
    // installer says what Linux needs instead.
    {"tvvyr_conectar", R"({"id":"x"})"},
    {"tvvyr_atajo", "{}"},
    {"movil_vigem_instalar", "{}"},
};

// The clips in the fixture machine's recordings folder, by path inside it: the one recorded
// (30 s, two tracks, a key frame every 3 s, two markers) and three files the library only lists.
constexpr const char* kClipGrabado = "Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv";
constexpr const char* kClipsListados[] = {
    "Elden Ring/Clips/Malenia a la primera.mp4",
    "Elden Ring/Elden Ring 2026-12-08 18-05-30.mkv",
    "Counter-Strike 2/As con la AWP.mkv",
};

// The fixture game's saves, in a folder the user added to it.
void escribir_partidas(plataforma::prueba::Maquina& maquina) {
    const fs::path elden = maquina.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing");
    apoyo::escribir(elden / "ER0000.sl2", std::string(64 * 1024, 'e'));
    const Json manuales = {{"steam:1245620", Json::array({elden.string()})}};
    apoyo::escribir(*nucleo::carpeta_datos() / "savevyr.json", nucleo::json::escribir(Json{{"manuales", manuales}}));
}

void escribir_clips(plataforma::prueba::Maquina& maquina, const fs::path& grabado) {
    const fs::path carpeta = maquina.carpeta(plataforma::Carpeta::videos) / "Replayvyr";
    fs::create_directories((carpeta / kClipGrabado).parent_path());
    fs::copy_file(grabado, carpeta / kClipGrabado);
    apoyo::escribir(fs::path(carpeta / kClipGrabado).replace_extension("marcas"), "[7.5,18]");
    for (const char* c : kClipsListados) {
        fs::create_directories((carpeta / c).parent_path());
        apoyo::escribir(carpeta / c, "clip");
    }
    // Fixed times: the list's dates come from the files.
    for (const auto& e : fs::recursive_directory_iterator(carpeta))
        fs::last_write_time(e.path(), fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::sys_days{std::chrono::December / 13 / 2026})));
}

// The fixture library: a Steam client with three installed games, the ids the preview's own
// library uses for them.
std::string manifiesto_steam(const std::string& id, const std::string& nombre, long long tamano) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nombre +
           "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + nombre + "\"\n\t\"SizeOnDisk\"\t\t\"" +
           std::to_string(tamano) + "\"\n}\n";
}

void escribir_biblioteca(plataforma::prueba::Maquina& maquina) {
    const fs::path steam = maquina.ruta("C:\\Steam");
    maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    const std::pair<const char*, const char*> juegos[] = {
        {"570", "Dota 2"}, {"730", "Counter-Strike 2"}, {"1245620", "ELDEN RING"}};
    for (const auto& [id, nombre] : juegos) {
        apoyo::escribir(steam / "steamapps" / (std::string("appmanifest_") + id + ".acf"),
                        manifiesto_steam(id, nombre, 12'000'000'000));
        fs::create_directories(steam / "steamapps" / "common" / nombre);
    }
}

// What an answer takes from where the test ran becomes one fixed text, so a recording does not
// depend on it: the fixture machine's folders a fixed home, a loopback service's address the real
// one, the program's version the preview's.
using Cambios = std::vector<std::pair<std::string, std::string>>;
Json con_textos_fijos(const Json& v, const Cambios& cambios) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        for (const auto& [de, a] : cambios)
            for (std::size_t p = 0; !de.empty() && (p = s.find(de, p)) != std::string::npos; p += a.size()) s.replace(p, de.size(), a);
        return s;
    }
    if (v.is_array()) {
        Json r = Json::array();
        for (const auto& x : v) r.push_back(con_textos_fijos(x, cambios));
        return r;
    }
    if (v.is_object()) {
        Json r = Json::object();
        for (const auto& [k, x] : v.items()) r[k] = con_textos_fijos(x, cambios);
        return r;
    }
    return v;
}

// A recording's arguments name a loopback service by the fixed text its answers are recorded
// with; the call takes the service's real address.
Cambios a_la_inversa(const Cambios& cambios) {
    Cambios r;
    for (std::size_t i = 1; i < cambios.size(); ++i) r.emplace_back(cambios[i].second, cambios[i].first);
    return r;
}

// A sign-in address carries a challenge and a state drawn at random for each attempt: fixed
// texts take their place.
Json con_retos_fijos(const Json& v) {
    if (v.is_string()) {
        static const std::regex kAzar("(code_challenge|state)=[A-Za-z0-9_~.-]+");
        return std::regex_replace(v.get<std::string>(), kAzar, "$1=al-azar");
    }
    if (!v.is_object()) return v;
    Json r = Json::object();
    for (const auto& [k, x] : v.items()) r[k] = con_retos_fijos(x);
    return r;
}

// A recording's arguments name the fixture machine's files from that fixed home; the call takes
// them where they really are.
Json con_rutas_de_la_maquina(const Json& v, const std::string& raiz) {
    static constexpr std::string_view kCasa = "/home/jugador";
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.starts_with(kCasa)) s.replace(0, kCasa.size(), raiz);
        return s;
    }
    if (!v.is_object()) return v;
    Json r = Json::object();
    for (const auto& [k, x] : v.items()) r[k] = con_rutas_de_la_maquina(x, raiz);
    return r;
}

std::string leer_archivo_muestras(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A processor 2.5 % busy over any window, all of it the system's: no other program shows.
class UsoSereno final : public plataforma::UsoProcesador {
public:
    plataforma::MuestraUso muestra() override {
        const std::uint64_t n = ++muestras_;
        return {n * 25, n * 1000, {}};
    }
    std::uint32_t procesadores() override { return 8; }
    std::optional<std::uint32_t> permitidos() override { return 8; }
    std::optional<std::string> perfil_energia() override { return std::nullopt; }

private:
    std::atomic<std::uint64_t> muestras_{0};
};

// What answers would take from the host (its processor count and instruction sets, free memory,
// disk sizes, screens, cameras, video encoders, the keys other programs hold) is held fixed, so a
// recording is the same on every machine, with or without a display; what a command would open
// with the user's programs is only noted.
class EquipoDeLasMuestras {
public:
    EquipoDeLasMuestras() {
        codificadores_->lista_graficas = {
            {0x300, "Radeon", true, {{"av1", "av1_vaapi"}, {"hevc", "hevc_vaapi"}, {"h264", "h264_vaapi"}}}};
        codificadores_->lista_software = {{"av1", "libsvtav1"}, {"hevc", "libx265"}, {"h264", "libx264"}};
        plataforma::fijar_codificadores(codificadores_);
        plataforma::fijar_teclas_globales_aparte(std::make_shared<plataforma::prueba::TeclasFalsas>());
        plataforma::fijar_entrada_global(std::make_shared<plataforma::prueba::EntradaFalsa>());
        plataforma::fijar_equipo(std::make_shared<plataforma::prueba::EquipoFalso>());
        plataforma::fijar_unidades(std::make_shared<plataforma::prueba::UnidadesFijas>(
            plataforma::Espacio{512'000'000'000, 180'000'000'000}));
        plataforma::fijar_monitores(std::make_shared<plataforma::prueba::MonitoresFalsos>());
        plataforma::fijar_camaras(std::make_shared<plataforma::prueba::CamarasFalsas>());
        // What a command opens with the user's programs is noted, not opened.
        plataforma::fijar_acciones(std::make_shared<plataforma::prueba::AccionesGrabadas>());
        // A PC that sleeps and has nowhere to write a hibernation image; what it is asked to do is
        // only noted.
        energia_->capacidades_fijas = plataforma::CapacidadesEnergia{.suspender = true, .hibernar = true, .archivo_hibernacion = false};
        plataforma::fijar_energia(energia_);
        // The graphics probe's child answers as a card the GPU tests can use does.
        hijos_->guion({plataforma::prueba::linea(R"({"info":{"adaptador":"Radeon","tipo":"dedicada"}})"), plataforma::prueba::colgar()});
        plataforma::fijar_hijos(hijos_);
        // A quiet processor (2.5 % busy, no other program), a desktop with no battery and no
        // paired or plugged-in device.
        plataforma::fijar_uso_procesador(std::make_shared<UsoSereno>());
        plataforma::fijar_alimentacion(plataforma::alimentacion_linux(sin_baterias_.ruta()));
        plataforma::fijar_bluetooth(std::make_shared<plataforma::prueba::BluetoothFalso>());
        plataforma::hid::fijar_acceso(std::make_shared<plataforma::prueba::HidFalso>());
        // A refreshed hardware profile is the fixture desktop's.
        plataforma::fijar_inventario(std::make_shared<apoyo::InventarioFijo>(
            nucleo::json::analizar(apoyo::leer(fs::path(apoyo::carpeta_fixtures()) / "hw" / "linux_escritorio.consulta.json")).valor_o(Json())));
        // A notice (a clip asked for while nothing is recorded) is noted, not shown on the host.
        plataforma::fijar_notificaciones(std::make_shared<plataforma::prueba::NotificacionesGrabadas>());
    }
    ~EquipoDeLasMuestras() {
        plataforma::fijar_inventario(nullptr);
        plataforma::hid::fijar_acceso(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_uso_procesador(nullptr);
        plataforma::fijar_hijos(nullptr);
        plataforma::fijar_energia(nullptr);
        plataforma::fijar_equipo(nullptr);
        plataforma::fijar_unidades(nullptr);
        plataforma::fijar_monitores(nullptr);
        plataforma::fijar_camaras(nullptr);
        plataforma::fijar_acciones(nullptr);
        plataforma::fijar_notificaciones(nullptr);
        plataforma::fijar_codificadores(nullptr);
        plataforma::fijar_teclas_globales_aparte(nullptr);
        plataforma::fijar_entrada_global(nullptr);
        emuvyr::fijar_carpetas_anfitrion(std::nullopt);
    }
    // Only the software H.264 encoder, quick to open and to close, for a machine that streams.
    void solo_h264(bool si) {
        codificadores_->lista_graficas = {};
        if (!si) codificadores_->lista_graficas = {
            {0x300, "Radeon", true, {{"av1", "av1_vaapi"}, {"hevc", "hevc_vaapi"}, {"h264", "h264_vaapi"}}}};
        codificadores_->lista_software = {{"h264", "libx264"}};
        if (!si) codificadores_->lista_software = {{"av1", "libsvtav1"}, {"hevc", "libx265"}, {"h264", "libx264"}};
    }
    EquipoDeLasMuestras(const EquipoDeLasMuestras&) = delete;
    EquipoDeLasMuestras& operator=(const EquipoDeLasMuestras&) = delete;

private:
    // A processor with AVX2 and no AVX-512, whatever the host has.
    apoyo::bench_forzado::CpuidForzado cpuid_{bench::Cpuid{.avx2 = true, .fma = true, .avx = true, .xcr0 = 0x7}};
    std::shared_ptr<prueba_replay::CodificadoresFalsos> codificadores_ = std::make_shared<prueba_replay::CodificadoresFalsos>();
    std::shared_ptr<plataforma::prueba::EnergiaFalsa> energia_ = std::make_shared<plataforma::prueba::EnergiaFalsa>();
    std::shared_ptr<plataforma::prueba::HijosFalsos> hijos_ = std::make_shared<plataforma::prueba::HijosFalsos>();
    apoyo::CarpetaTemporal sin_baterias_;
};

// The fixture machine's root, always the same folder: a save copy signs the paths it was made
// from, so its compressed size would change with a random root's name. Recorders running at once
// (parallel test runs) take the folder in turn.
class RaizFija {
public:
    RaizFija() : raiz_(fs::temp_directory_path() / "kestrun-muestras") {
        const std::string cerrojo = raiz_.string() + ".cerrojo";
        fd_ = ::open(cerrojo.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + cerrojo);
    }
    ~RaizFija() {
        std::error_code ec;
        fs::remove_all(raiz_, ec);
        ::close(fd_);  // lets the next recorder in
    }
    RaizFija(const RaizFija&) = delete;
    RaizFija& operator=(const RaizFija&) = delete;
    const fs::path& raiz() const { return raiz_; }

private:
    fs::path raiz_;
    int fd_ = -1;
};

// The file in web/src must equal a fresh recording; with KESTRUN_GRABAR_MUESTRAS=1 it becomes one.
void comparar_o_grabar(const std::string& nombre, const Json& grabado) {
    const std::string texto = nucleo::json::escribir(grabado, nucleo::json::Formato::bonito) + "\n";
    const fs::path en_repo = fs::path(apoyo::carpeta_raiz()) / "web/src" / nombre;
    {
        std::ofstream(fs::path(apoyo::carpeta_binarios()) / "generado" / nombre, std::ios::binary) << texto;
    }
    if (const char* g = std::getenv("KESTRUN_GRABAR_MUESTRAS"); g && std::string(g) == "1") {
        std::ofstream(en_repo, std::ios::binary) << texto;
    }
    EXPECT_EQ(leer_archivo_muestras(en_repo), texto) << "web/src/" << nombre << " differs from a fresh recording: run test_app with "
                                                         "KESTRUN_GRABAR_MUESTRAS=1 --gtest_filter=Muestras.*";
}

TEST(Muestras, las_de_la_vista_previa_son_las_respuestas_grabadas_y_encajan_en_su_declaracion) {
    idioma::poner_idioma("es");
    // Made once, before the host's encoders are replaced by the listing's stand-ins.
    apoyo::CarpetaTemporal temporal;
    apoyo::ClipGrabado clip;
    clip.segundos = 30;
    clip.segundos_por_clave = 3;
    clip.sin_cortes = true;
    clip.tonos = {440, 660};
    clip.nombres = {"Juego", "Micro"};
    ASSERT_TRUE(apoyo::grabar_clip(temporal / "clip.mkv", clip).ok());
    EquipoDeLasMuestras equipo;
    RaizFija recorrido;
    // Copies are named from the local time.
    apoyo::ZonaHoraria zona("UTC0");
    Json grabadas = Json::object();
    // The arguments each recording was made with, where it took any: the preview's test calls
    // its own answer with them.
    Json argumentos = Json::object();
    Json rechazos = Json::object();
    for (Situacion situacion :
         {Situacion::normal, Situacion::tienda, Situacion::windows, Situacion::nube, Situacion::nube_caducada,
          Situacion::ajustes_en_nube, Situacion::actualizacion, Situacion::emucomunidad, Situacion::clips_en_nube, Situacion::directo,
          Situacion::graficos, Situacion::personajes, Situacion::fixvyr}) {
        plataforma::prueba::Maquina maquina(recorrido.raiz());
        if (situacion == Situacion::windows) maquina.entorno().fijar_sistema("windows");
        fs::create_directories(*nucleo::carpeta_datos());
        // A fixed machine id: a fresh cloud state draws a new one.
        apoyo::escribir(*nucleo::carpeta_datos() / "nube.json", R"({"equipo_id":"5f0c2a9e41d7b386"})");
        // A fixed key to sign save copies with: a fresh install draws one, and the signature would
        // change a copy's compressed size.
        apoyo::escribir(*nucleo::carpeta_datos() / "savevyr.llave", std::string(32, 'k'));
        // Files other tests of this process set aside are not this fresh machine's.
        nucleo::tomar_danados();
        escribir_biblioteca(maquina);
        escribir_clips(maquina, temporal / "clip.mkv");
        escribir_partidas(maquina);
        if (situacion == Situacion::graficos) apoyo::escribir_ajustes_de_elden_ring(maquina);
        if (situacion == Situacion::personajes) apoyo::escribir_personajes_de_dofus(maquina, apoyo::segundos_de(maquina));
        // The outside services the actions reach, on loopback.
        apoyo::TeamSpeakFalso::Estado ts;
        ts.claves = {"7QX2-ABCD-EFGH"};
        ts.usuarios = {{"Luis", "2", true, false}, {"Marta", "3", false, false}, {"Pau", "4", false, false}};
        ts.cascos = true;
        apoyo::TeamSpeakFalso teamspeak(ts);
        maquina.variable("KESTRUN_TS_PUERTO", std::to_string(teamspeak.puerto()));
        apoyo::ServidorHttp backend;
        backend.prefijo("POST", "/rest/v1/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{201, {}, ""}; });
        // The free-games feed: a list with no entry, so the page's refresh renews it.
        backend.prefijo("GET", "/rest/v1/publico", [](const apoyo::PeticionRecibida& p) {
            if (p.consulta.find("clave=eq.gratis") == std::string::npos) return apoyo::RespuestaFalsa{404, {}, ""};
            return apoyo::RespuestaFalsa{200, {}, R"([{"datos":{"ofertas":[],"actualizado":"2026-12-01T00:00:00Z"}}])"};
        });
        maquina.variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        // The store's data of Dota 2, and of no other game.
        apoyo::TiendaSteamFalsa tienda;
        tienda.ficha(570, apoyo::TiendaSteamFalsa::datos({"Acción", "Estrategia"}, "Un MOBA"));
        // Steam's popular tags, named for a few of the store page's genres.
        tienda.servidor.prefijo("GET", "/tagdata/populartags/", [](const apoyo::PeticionRecibida&) {
            return apoyo::RespuestaFalsa{200, {}, R"([{"tagid":19,"name":"Acción"},{"tagid":122,"name":"Rol"},{"tagid":492,"name":"Indie"}])"};
        });
        maquina.variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base());
        // The GOG catalogue, searched alone by the store page.
        apoyo::TiendasFalsas catalogo;
        catalogo.fijar("gog", {{{"ELDEN RING", 5999, "EUR", 1645747200}, {"The Witcher 3: Wild Hunt", 999, "EUR", 1431993600}}, 2});
        maquina.variable("KESTRUN_CATALOGO_GOG_URL", catalogo.servidor.base());
        // A store card of Dota 2: found by name, with its item; no price service answers.
        tienda.busqueda("Dota 2", {{"Dota 2", 570}});
        tienda.activos(570, apoyo::RespuestaFalsa{200, {}, R"({"response":{"store_items":[{"appid":570,"success":1,)"
                                                          R"("screenshots":{"all_ages_screenshots":[{"filename":"steam/apps/570/ss_1.1920x1080.jpg"}]},)"
                                                          R"("supported_languages":[{"elanguage":0,"supported":true,"full_audio":true},)"
                                                          R"({"elanguage":5,"supported":true,"full_audio":true}],)"
                                                          R"("reviews":{"summary_filtered":{"review_count":2401953,"percent_positive":81,)"
                                                          R"("review_score":8,"review_score_label":"Very Positive"}}}]}})"});
        maquina.variable("KESTRUN_API_STEAM_URL", tienda.servidor.base());
        maquina.variable("KESTRUN_ACTIVOS_STEAM_URL", "https://shared.akamai.steamstatic.com");
        maquina.variable("KESTRUN_PRECIOS_URL", "http://127.0.0.1:1");
        apoyo::ServidorHttp tablon;
        tablon.responder("POST", "/rest/v1/rpc/fix_apodo", 200, "null");
        maquina.variable("KESTRUN_FIXVYR_URL", tablon.url("/rest/v1/"));
        std::optional<apoyo::TablonFixvyr> tablon_fixvyr;
        if (situacion == Situacion::fixvyr) maquina.variable("KESTRUN_FIXVYR_URL", tablon_fixvyr.emplace().url());
        // The program beside the recorder is this build's, so the advanced sensors' installer it
        // carries is there, and the administrator's step is accepted.
        maquina.procesos().fijar_actual(4242, fs::path(apoyo::carpeta_binarios()) / "kestrun");
        maquina.elevacion().responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> { return 0; };
        // The host's sensor service, if it runs one, is not the fixture machine's.
        maquina.variable("KESTRUN_SENSORES_SOCKET", (maquina.raiz() / kSinSensores).string());
        apoyo::NubeFalsa nube;
        Alrededor alrededor{maquina, teamspeak, nube};
        apoyo::JuegosIdentificados identificados{maquina.raiz() / "Juegos", *nucleo::carpeta_datos()};
        std::optional<biblioteca::Juego> emulado;
        if (situacion == Situacion::emucomunidad) {
            emulado = identificados.juego("emuvyr:nes:000000000001", "nes:h:abc", "Aventura (USA)");
            identificados.fijar();
            tablon.responder("POST", "/rest/v1/rpc/emu_resumen", 200, R"({"nes:h:abc":[1,"mesen",4.0]})");
            tablon.responder("POST", "/rest/v1/rpc/fix_yo", 200, R"({"apodo":"Ana"})");
            tablon.responder("POST", "/rest/v1/rpc/emu_juego", 200,
                             R"([{"id":7,"emulador":"mesen","nucleo":null,"version":"0.9","va":4,"ajustes":"Sin saltos de fotogramas",)"
                             R"("idioma":"es","votos":2,"votado":false,"mio":false,"apodo":"Lucía","gpu":null,"cpu":null}])");
            tablon.responder("POST", "/rest/v1/rpc/emu_informe", 200, R"({"id":8})");
            tablon.responder("POST", "/rest/v1/rpc/emu_votar", 200, "3");
            tablon.responder("POST", "/rest/v1/rpc/emu_traducir", 200, R"({"texto":"No frame skipping","servicio":"deepl"})");
            tablon.responder("POST", "/rest/v1/rpc/emu_borrar", 200, "");
        }
        std::optional<prueba_rtmp::ServidorRtmpFalso> rtmp;
        if (situacion == Situacion::directo) {
            rtmp.emplace();
            plataforma::fijar_captura_pantalla(std::make_shared<apoyo::PantallaQuieta>());
            equipo.solo_h264(true);
        }
        std::optional<apoyo::TwitchFalso> twitch;
        std::optional<apoyo::KickFalso> kick;
        const std::uint16_t puerto_kick = apoyo::puerto_libre();
        if (situacion == Situacion::directo) {
            for (const auto& [k, v] : twitch.emplace().variables()) maquina.variable(k, v);
            for (const auto& [k, v] : kick.emplace().variables(puerto_kick)) maquina.variable(k, v);
        }
        std::optional<apoyo::SitiosDeActualizacion> sitios;
        if (situacion == Situacion::actualizacion) sitios.emplace(maquina);
        if (situacion == Situacion::nube) apoyo::enlazar_drive(nube, maquina);
        if (situacion == Situacion::nube_caducada) apoyo::enlazar_dropbox_caducada(nube, maquina);
        if (situacion == Situacion::ajustes_en_nube) apoyo::preparar_nube(nube, maquina);
        if (situacion == Situacion::clips_en_nube)
            apoyo::enlazar_drive_de_clips(nube, maquina, maquina.carpeta(plataforma::Carpeta::videos) / "Replayvyr" / kClipsListados[0]);
        // The host's emulators are not the fixture machine's: it has none installed.
        emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{maquina.raiz() / "usr/bin"}, maquina.raiz() / "libretro", {}});
        {
            apoyo::AplicacionPrueba::Config c;
            c.tienda_ms = situacion == Situacion::tienda;
            apoyo::AplicacionPrueba a(std::move(c));
            ASSERT_TRUE(a.aplicacion);
            Cambios cambios = {{maquina.raiz().string(), "/home/jugador"}};
            // A lab run names the program's version: the preview's, so a release does not change it.
            if (!sitios) cambios.emplace_back(a->contexto().configuracion.version, "26.11.3");
            if (sitios) {
                a->contexto().configuracion.actualizador.pubkey = sitios->claves_paquete.publica_base64();
                sitios->publicar(a->contexto().configuracion.version);
                // The stable channel has nothing newer than this beta.
                const Json estable = {
                    {"version", "26.11.2"},
                    {"notes", "## 26.11.2\nArreglos."},
                    {"pub_date", "2026-11-01T00:00:00Z"},
                    {"platforms",
                     {{plataforma::instalador()->clave_paquete(), {{"url", sitios->sitio.url("/descargas/kestrun-26.11.2.AppImage")}, {"signature", "x"}}}}}};
                sitios->sitio.responder("GET", "/descargas/latest-estable.json", 200, nucleo::json::escribir(estable));
                cambios.emplace_back(sitios->sitio.url("/descargas/"), "https://vornelle.app/descargas/");
                cambios.emplace_back(a->contexto().configuracion.version, "26.11.3");
            }
            if (kick) {
                // Kick's own sign-in address and the listener's usual port.
                cambios.emplace_back(maquina.entorno().variable("KESTRUN_KICK_OAUTH").value_or(""), "https://id.kick.com/oauth");
                cambios.emplace_back("localhost%3A" + std::to_string(puerto_kick), "localhost%3A47615");
            }
            if (rtmp) cambios.emplace_back("rtmp://127.0.0.1:" + std::to_string(rtmp->puerto()) + "/", "rtmp://127.0.0.1:1935/");
            ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
            if (situacion == Situacion::directo) {
                // What streams and records is the still screen alone: the host's sound is not heard.
                const Json callado = {{"audio_juego", false}, {"audio_discord", false}, {"audio_micro", false}, {"audio_resto", false}};
                ASSERT_TRUE(a.llamar("replay_guardar", Json{{"ajustes", callado}}).exito);
            }
            if (situacion == Situacion::nube) {
                // SOBREMESA's copy of the fixture game, five days old, is the game's last upload.
                ASSERT_TRUE(a.llamar("listar_juegos", Json::object()).exito);
                const auto juegos = a->biblioteca().copia();
                ASSERT_TRUE(juegos);
                const auto elden = std::find_if(juegos->begin(), juegos->end(), [](const auto& j) { return j.id == "steam:1245620"; });
                ASSERT_NE(elden, juegos->end());
                apoyo::poner_copia_de_sobremesa(nube, a, maquina, *elden, maquina.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing"), false);
            }
            if (situacion == Situacion::ajustes_en_nube) {
                // Offered once the welcome is over, after the cloud has been read.
                ASSERT_TRUE(a.llamar("bienvenida_terminar", Json{{"conWindows", false}, {"contribuir", false}}).exito);
                ASSERT_TRUE(apoyo::esperar_hasta([&] { return a.llamar("configuracion_pendiente", Json::object()).json != "null"; },
                                                 std::chrono::seconds(30)));
            }
            // The graphics page is read in Spanish, the language its sample is written in, once the
            // library is found, as the page asks first.
            if (situacion == Situacion::graficos) {
                ASSERT_TRUE(a.llamar("idioma_cambiar", Json{{"idioma", "es"}}).exito);
                ASSERT_TRUE(a.llamar("listar_juegos", Json::object()).exito);
            }
            if (situacion == Situacion::fixvyr) ASSERT_TRUE(a.llamar("listar_juegos", Json::object()).exito);
            if (emulado) {
                a->biblioteca().reemplazar({*emulado});
                emuvyr::guardar_busqueda(a->emuvyr(), {{(maquina.raiz() / "usr/bin/mesen").string(), {"nes"}, "0.9", "mesen", "Mesen", false}});
            }
            for (const auto& m : kMuestras) {
                if (m.situacion != situacion) continue;
                SCOPED_TRACE(m.clave);
                if (m.antes) m.antes(a, alrededor);
                const Json args = con_textos_fijos(con_rutas_de_la_maquina(Json::parse(m.argumentos), maquina.raiz().string()),
                                                   a_la_inversa(cambios));
                const auto llamar = [&] { return a.llamar(m.comando, args); };
                auto r = m.durante ? [&] {
                    auto llamada = std::async(std::launch::async, llamar);
                    m.durante(a, alrededor, [&] { return llamada.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
                    return llamada.get();
                }()
                                   : llamar();
                EXPECT_TRUE(r.exito) << r.error;
                if (!r.exito) continue;
                Json valor = con_trabajo_fijo(m.comando, con_creacion_fija(m.comando, con_velocidades_fijas(m.comando, con_retos_fijos(con_textos_fijos(Json::parse(r.json), cambios)))));
                auto fallos = puente::formas::comprobar_respuesta(m.comando, valor);
                EXPECT_TRUE(fallos.empty()) << ::testing::PrintToString(fallos);
                grabadas[m.clave] = std::move(valor);
                if (Json args = Json::parse(m.argumentos); !args.empty()) argumentos[m.clave] = std::move(args);
                if (m.despues) m.despues(a, alrededor);
            }
            if (situacion == Situacion::normal) {
                for (const auto& r : kRechazos) {
                    SCOPED_TRACE(r.comando);
                    auto respuesta = a.llamar(r.comando, con_rutas_de_la_maquina(Json::parse(r.argumentos), maquina.raiz().string()));
                    EXPECT_FALSE(respuesta.exito) << respuesta.json;
                    if (respuesta.exito) continue;
                    rechazos[r.comando] = con_textos_fijos(Json(respuesta.error), cambios);
                    if (Json args = Json::parse(r.argumentos); !args.empty()) argumentos[r.comando] = std::move(args);
                }
            }
        }
        plataforma::fijar_captura_pantalla(nullptr);
        equipo.solo_h264(false);
    }

    comparar_o_grabar("muestras.json", grabadas);
    comparar_o_grabar("muestras_argumentos.json", argumentos);
    comparar_o_grabar("muestras_rechazos.json", rechazos);
}

// Built commands the preview answers by hand, as none can be now. A command may be listed here only
// with the reason it cannot be recorded, in a comment beside it. A command with a handler that is
// neither recorded nor listed fails the test below.
const std::set<std::string> kSinGrabar = {
    // The fixture machine has no deals feed, so no entry can be opened or marked there;
    // tests/app/lootvyr_comandos_test.cpp does both on a feed from a fake backend.
    "lootvyr_abrir",
    "lootvyr_marcar",
    // Pairing answers a QR made of a new random code and this machine's own home address.
    "movil_vincular",
    // Each answer carries a fresh random access code and the port that was free on this machine;
    // the TV page that shows them is not built yet.
    "tvvyr_web_empezar",
    "tvvyr_web_codigo",
    // The font families are this host's own fonts: every machine answers its own list.
    "hud_fuentes",
    // A Chromecast search listens to the recording machine's home network, which a test must not
    // send to; what it hears there is that network's own.
    "tvvyr_cast_buscar",
    // A cast needs a Chromecast on the recording machine's home network and starts a session there.
    "tvvyr_cast_enviar",
    // The fixture machine has no emulated game, so none is missing to be looked for or taken off
    // the list; tests/app/emuvyr_desaparecidos_test.cpp does both after a game's file went.
    "emuvyr_localizar_juego",
    "emuvyr_quitar_juego",
};

// Every command the real start-up gives a handler has an answer recorded from it, so the preview
// never makes up what the native side would answer.
TEST(Muestras, cada_comando_con_manejador_tiene_su_respuesta_grabada) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(a.aplicacion);
    const Json grabadas = Json::parse(leer_archivo_muestras(fs::path(apoyo::carpeta_raiz()) / "web/src/muestras.json"));
    std::set<std::string> con_grabacion;
    for (const auto& [clave, _] : grabadas.items()) con_grabacion.insert(clave.substr(0, clave.find_first_of(":@")));
    // A command that always refuses has its refusal recorded instead.
    const Json rechazos = Json::parse(leer_archivo_muestras(fs::path(apoyo::carpeta_raiz()) / "web/src/muestras_rechazos.json"));
    for (const auto& [comando, _] : rechazos.items()) con_grabacion.insert(comando);
    std::vector<std::string> sin_grabar, sobran;
    for (const auto& e : puente::tabla_comandos()) {
        const std::string nombre(e.nombre);
        const bool manejado = a->despachador().registrado(e.nombre);
        if (manejado && !con_grabacion.count(nombre) && !kSinGrabar.count(nombre)) sin_grabar.push_back(nombre);
        if (kSinGrabar.count(nombre) && (!manejado || con_grabacion.count(nombre))) sobran.push_back(nombre);
    }
    EXPECT_TRUE(sin_grabar.empty()) << "commands with a handler and no recorded answer: " << ::testing::PrintToString(sin_grabar);
    EXPECT_TRUE(sobran.empty()) << "listed as hand-written, but recorded or with no handler: " << ::testing::PrintToString(sobran);
}

}  // namespace
