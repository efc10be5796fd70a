// The native side for the front end's browser tests: the real application object on the headless
// shell and a fixture machine, reached by the page through the loopback channel of
// tests/apoyo/canal.hpp. It lives in a test program on purpose (no build of the program carries
// it), and serves only when the browser tests start it:
//
//   KESTRUN_CANAL_PRUEBAS=1 test_app --gtest_filter=CanalPruebas.servir
//
// KESTRUN_CANAL_ESCENARIO may hold words that change the fixture machine (see preparar_maquina).
// With "requisitos" the application gets a fixture PC and comparison (tests/apoyo/requisitos_fijos.hpp)
// and stored requirements for the Steam games; its fixture step (POST /prueba/requisitos
// {id, minimo_gb}) stores new minimum requirements for a game, as the requirements worker would.
// With "grande" Elden Ring's saves grow far past the automatic copy's limit and a session of it
// ends before the page opens, so its copy waits for the user's decision.
// With "actualizacion" a loopback download site offers a signed 26.12.0 package (the check runs
// before the page opens, so the update is pending) and a loopback database site signs the rules
// database installed here ("BD-2026.12.1") as current. Otherwise both sites are a refused port.
// With "nube" the machine is linked to a OneDrive account (a loopback fake) holding the settings
// another PC uploaded and none chosen here yet; its fixture step (POST /prueba/archivo {nombre})
// answers a data-folder file as it is on disk (null when there is none).
// With "nubeespera" the cloud services are the loopback fake and no account is linked: a link
// waits for the browser until it is cancelled, the fixture clock never reaching its deadline.
// With "nubecaducada" a Dropbox account is linked whose session the service no longer accepts and
// whose storage is over its allocation.
// With "nubeconectada" the machine is linked to a Google Drive account (a loopback fake) whose
// index names two machines, this one and SOBREMESA, and holds SOBREMESA's last copy of Elden
// Ring, made by the save engine from SOBREMESA's user folder; "nubenueva" makes that copy newer
// than this PC's saves, otherwise it is older. Its fixture step (POST /prueba/partidas) answers
// Elden Ring's save files here and the entries of each of its local copies, as SHA-256 digests.
// With "windows" the frame-rate tool and the sensors' service are the built ones beside this
// program, the consent prompt accepts, and with "sinpermiso" the capture layer's folder cannot be
// made, so the frame-rate permission is refused.
// With "disco" Dota 2's folder holds a small tree of files to measure, and Proton, Steam's Linux
// runtime and an old game's folder lie beside it; "jugando" adds Elden Ring
// running when the page opens (so a measurement waits), and "lanzar" puts the Steam client's
// program in the Steam folder, so Steam games start through it with their launch options. Their
// fixture steps: POST /prueba/reloj {ms} moves the machine's clock, POST /prueba/iniciados answers
// every program the application started, as {programa, argumentos}.
// With "vista_sensores" the live sensor view's fixture steps answer (see paso_sensores).
// With "tvdirecto" the TV server has ports of its own and a live stream to serve once the page
// started it: POST /prueba/tv_emitir feeds it a keyframe fragment every half second (the fixture
// clock moving with them), /prueba/tv_sonido adds its sound apart, /prueba/tv_saltar drops the numbers being read (the player gets a 410),
// /prueba/tv_reiniciar restarts the stream under a new number, /prueba/tv_video records a clip the
// recorder's way and makes it the next file dialog's answer, /prueba/tv_dialogos answers the file
// dialogs shown.
// With "tvcast" the whole machine lives in the PC's side of two network namespaces the test makes,
// at 192.168.77.1, with the TV server capturing a small X server of its own; on the TV's side a
// Chromecast: the fake receiver at 192.168.77.2:8009 and avahi-daemon publishing it as "Sala".
// Only the channel to the walk listens in the host's namespace, on loopback. POST /prueba/cast_ver
// plays the receiver's part of a cast that reaches playing, /prueba/cast_recibidos answers the
// types of the messages the PC sent it.
// With "tvpagina" the TV server captures a small X server of its own (as with "tvpantalla") from a
// fake home adapter, 192.168.77.10, and /prueba/tv_video and /prueba/tv_dialogos answer as above.
// With "gpu" the GPU children are this build's program on Mesa's software card, which its switch
// accepts.
// With "apagado" the power actions go to logind's mock on a private bus; its fixture steps: POST
// /prueba/apagar {accion} starts the power-off countdown a finished stress test starts, POST
// /prueba/cuenta {segundos} moves the machine's clock that far a countdown check at a time, POST
// /prueba/acciones answers the power actions logind was asked for.
// With "estres" a stress test runs for real: the real clock, the real sensor service on a fixture
// tree whose processor reads 60 °C, the GPU children on Mesa's software card, and the power actions
// on logind's mock on a private bus; its fixture step POST /prueba/acciones answers the power
// actions logind was asked for.
// With "extras" the library has release dates, icons, a family-shared Steam game, two programs
// waiting for the is-it-a-game question and a learned save folder (see preparar_extras); its
// fixture step (POST /prueba/archivo {nombre}) answers a data-folder file as it is on disk.
// With "emuvyr" the user's console folder holds a NES game for Debian's RetroArch and a GBA game
// for Debian's mGBA, with the saves and the state their emulators wrote
// (tests/apoyo/juegos_emulados.hpp); its fixture step (POST /prueba/emulados) answers each game's
// id, its save files and the entries of each of its copies, as SHA-256 digests; POST
// /prueba/apartar_mario takes Mario's file out of the folder (or deletes that copy, {"borrar": true}).
// With "emuvyr emuestados" Mario's state slot was also copied an hour ago as an automatic state,
// and the slot written since; its fixture step (POST /prueba/estados_emuvyr) answers the slot's
// text, each "antes-" copy's text of it, and emuvyr.json.
// With "emupagina" the same console folder is not yet named in emuvyr.json and also holds
// "Tetris (Europe).gb" and "Mundo (USA).sfc"; the program folder holds portable PCSX2 (its
// PCSX2.ini with CRLF line ends and a keyboard binding), portable Dolphin (a Config folder without
// GCPadNew.ini) and a RetroArch with the snes9x, bsnes and mgba cores; its fixture step (POST
// /prueba/archivos_emuvyr) answers those INI files' texts (null when missing), whether their copies
// exist, and emuvyr.json.
// With "resumen" the machine holds the summary page's sample library and play time (see
// preparar_resumen), on 15 December 2026.
// With "emuvyr emucomunidad" Mario is identified by its checksum, the user's community nickname
// is "Ana" in bench_ajustes.json, and the fixes board is a loopback fake holding three reports of
// Mario (one in English, one whose nickname and settings are markup) that keeps the reports sent,
// votes and deletes them and translates; its fixture step (POST /prueba/tablon) answers the
// bodies the board got, by procedure, as sent.
// With "fixvyr" the fixes board is the loopback fake of tests/apoyo/tablon_fixvyr.hpp (Elden Ring's
// faults, no board nickname yet); its fixture steps answer the bodies the board got, by procedure
// (POST /prueba/tablon), and take the board off the network or bring it back (POST
// /prueba/tablon_caer {si}).
// With "contribuciones" the contributions' descriptor and script are an https fake on loopback
// (the test's own authority), sending is on and a community nickname is waiting to go; its fixture
// steps answer the envelopes the script got, as sent (POST /prueba/sobres), a data-folder file as
// it is on disk (POST /prueba/archivo {nombre}) and what the shell was asked to open or show
// (POST /prueba/acciones).
#include <fmt/format.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <unistd.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <zip.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "../biblioteca/pe_iconos.hpp"
#include "../plataforma/x11_apoyo.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/solo_cpu.hpp"
#include "../tiendas/generador_steam.hpp"
#include "apoyo/aplicacion.hpp"
#include "plataforma/codificadores.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/servidor.hpp"
#include "tvvyr/web/emision.hpp"
#include "replay/fragmentos_tv.hpp"
#include "apoyo/canal.hpp"
#include "apoyo/avahi_en_espacio.hpp"
#include "apoyo/espacios_red.hpp"
#include "tvvyr/receptor_falso.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "apoyo/tiendas_falsas.hpp"
#include "apoyo/tablon_fixvyr.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/script_social.hpp"
#include "apoyo/clip_grabado.hpp"
#include "apoyo/dbusmock.hpp"
#include "bench/estado.hpp"
#include "bench/estres_fin.hpp"
#include "plataforma/energia.hpp"
#include "apoyo/firmas.hpp"
#include "apoyo/galaxy.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/twitch_falso.hpp"
#include "apoyo/juegos_identificados.hpp"
#include "apoyo/limite_escritura.hpp"
#include "apoyo/notificaciones_dbus.hpp"
#include "apoyo/nube_enlazada.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/systemd_dbus.hpp"
#include "apoyo/requisitos_fijos.hpp"
#include "apoyo/tienda_steam.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/servidor_https.hpp"
#include "apoyo/sitios_actualizacion.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/teamspeak_falso.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/personajes_dofus.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/icono_pe.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/copia.hpp"
#include "contribuir/ajustes.hpp"
#include "fichas/estado.hpp"
#include "fichas/requisitos.hpp"
#include "shopvyr/lootvyr.hpp"
#include "fps/bateria.hpp"
#include "fps/estadisticas.hpp"
#include "fps/permiso.hpp"
#include "fps/sesion.hpp"
#include "nucleo/reloj.hpp"
#include "hw/hw.hpp"
#include "nube/indice.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/instalador.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/fotogramas.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/servicio_sensores.hpp"
#include "plataforma/servicios.hpp"
#include "replay/ajustes.hpp"
#include "replay/carpeta.hpp"
#include "plataforma/acciones.hpp"
#include "graficos/graficos_perfiles.hpp"
#include "replay/estado.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam_cuenta.hpp"

namespace {

namespace fs = std::filesystem;

std::set<std::string> palabras_escenario() {
    std::set<std::string> r;
    const char* e = std::getenv("KESTRUN_CANAL_ESCENARIO");
    std::istringstream s(e ? e : "");
    for (std::string p; s >> p;) r.insert(p);
    return r;
}

// A Steam game's manifest; `jugado` is when it was last played (0: never).
std::string manifiesto_steam(const std::string& id, const std::string& nombre, const std::string& dir, std::int64_t jugado) {
    std::string t = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + nombre +
                    "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
                    "\"\n\t\"SizeOnDisk\"\t\t\"12000000000\"\n";
    if (jugado > 0) t += "\t\"LastPlayed\"\t\t\"" + std::to_string(jugado) + "\"\n";
    return t + "}\n";
}

// An installed Steam game in the library at `steam`, its program a stand-in.
void instalar_en_steam(const fs::path& steam, const std::string& id, const std::string& nombre, std::int64_t jugado) {
    const std::string dir = "Juego" + id;
    apoyo::escribir(steam / "steamapps" / ("appmanifest_" + id + ".acf"), manifiesto_steam(id, nombre, dir, jugado));
    apoyo::escribir(steam / "steamapps" / "common" / dir / "juego.exe", "MZ");
}

// An installed Epic game: its launcher's manifest and a stand-in program in `carpeta` (a Windows path).
void instalar_en_epic(plataforma::prueba::Maquina& m, const std::string& app, const std::string& nombre, const std::string& carpeta,
                      const std::string& programa, const std::string& espacio, const std::string& articulo) {
    const fs::path local = m.ruta(carpeta);
    apoyo::escribir(local / programa, "MZ");
    Json item = {{"AppName", app}, {"DisplayName", nombre}, {"InstallLocation", local.string()}, {"LaunchExecutable", programa},
                 {"CatalogNamespace", espacio}, {"CatalogItemId", articulo}, {"bIsIncompleteInstall", false}};
    apoyo::escribir(m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\" + nucleo::texto::minusculas_ascii(app) + ".item"),
                    nucleo::json::escribir(item));
}

// The machine the walks find: a Steam library with three games and a program the user hid from
// the library, an Epic game, two of the Steam games played (two and forty days before the
// machine's clock) with saves in folders the save settings name, one of which cannot be backed
// up; and a stick to copy saves to. The welcome is over unless the scenario says "bienvenida";
// "windows" makes it a Windows machine.
// TeamSpeak 3 on the machine: "teamspeak" has its client on a server with three friends in the
// channel (its key in the client's settings, the speakers muted), "sinclave" has it installed
// without a key the program can find (and refusing any key given).
std::unique_ptr<apoyo::TeamSpeakFalso> preparar_teamspeak(plataforma::prueba::Maquina& m, const std::set<std::string>& escenario) {
    if (!escenario.count("teamspeak") && !escenario.count("sinclave")) return nullptr;
    const fs::path ts3 = fs::path(*plataforma::entorno()->variable("APPDATA")) / "TS3Client";
    fs::create_directories(ts3);
    apoyo::TeamSpeakFalso::Estado e;
    if (escenario.count("teamspeak")) {
        e.claves = {"7QX2-ABCD-EFGH"};
        apoyo::escribir(ts3 / "clientquery.ini", "[General]\r\napi_key=7QX2-ABCD-EFGH\r\n");
    }
    e.usuarios = {{"Luis", "2", true, false}, {"Marta", "3", false, false}, {"Pau", "4", false, false}};
    e.cascos = true;
    auto ts = std::make_unique<apoyo::TeamSpeakFalso>(e);
    m.variable("KESTRUN_TS_PUERTO", std::to_string(ts->puerto()));
    return ts;
}

// Starts the link as the main window does, and, when the client is on a server, lets two friends
// write in the channel: one sends a web link, the other a file of the client's own.
void arrancar_teamspeak(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m, apoyo::TeamSpeakFalso& ts,
                        bool en_servidor) {
    auto r = a.llamar("ts_iniciar", Json{{"clave", nullptr}});
    ASSERT_TRUE(r.exito) << r.error;
    const std::string esperado = en_servidor ? "conectado" : "sin_clave";
    auto estado = [&] { return nucleo::json::analizar(a.llamar("ts_estado", Json::object()).json).valor_o(Json()); };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { auto e = estado(); return e.is_object() && e["estado"] == esperado; }, std::chrono::seconds(30)));
    if (!en_servidor) return;
    ts.avisar("notifytextmessage schandlerid=1 targetmode=2 msg=Mirad\\s[URL]https:\\/\\/vornelle.com\\/parche[\\/URL] invokerid=2 invokername=Luis");
    ts.avisar("notifytextmessage schandlerid=1 targetmode=2 msg=Y\\sesto\\s[URL=ts3file:\\/\\/servidor\\/archivo]el\\smapa[\\/URL] invokerid=3 invokername=Marta");
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(350), 1, std::chrono::seconds(30)));
    m.reloj().avanzar(std::chrono::milliseconds(350));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado()["mensajes"].size() == 2; }, std::chrono::seconds(30)));
}

// The Xbox app's caches: Halo Infinite comes with Game Pass, Forza Horizon 5 was bought.
void escribir_caches_xbox() {
    const fs::path tienda_xbox = fs::path(*plataforma::entorno()->variable("LOCALAPPDATA")) / "Packages" /
                                 "Microsoft.WindowsStore_8wekyb3d8bbwe" / "LocalCache";
    const Json pase = {{"ProductId", "9NGAMEPASS"}, {"ProductKind", "Pass"}, {"Status", "Active"}};
    const Json halo = {{"ProductId", "9PHALOINF"}, {"ProductKind", "Game"}, {"Status", "Active"},
                       {"SatisfyingProducts", {{{"ProductId", "9NGAMEPASS"}, {"Title", "PC Game Pass"}}}}};
    const Json forza = {{"ProductId", "9PFORZA5"}, {"ProductKind", "Game"}, {"Status", "Active"}};
    apoyo::escribir(tienda_xbox / "jugador_PersistentEntitlementsCache.json",
                    nucleo::json::escribir(Json{{"Entitlements", {pase, halo, forza}}}));
    apoyo::escribir(tienda_xbox / "jugador_MinimalLibraryCache.json",
                    nucleo::json::escribir(Json{{"Items", {{{"ProductId", "9PHALOINF"}, {"Title", "Halo Infinite"}},
                                                           {{"ProductId", "9PFORZA5"}, {"Title", "Forza Horizon 5"}}}}}));
}

// "extras": what the library knows beside its list. Steam's app cache gives every game its
// release date and lists two more games of the account, not installed: Portal 2, which the
// account owns (the owned list kept today), and The Witcher 3, neither owned nor played: a
// family-shared one. Counter-Strike 2's and Fortnite's programs carry a green icon; Elden Ring's
// comes from Steam's desktop shortcut, an orange one in the icon theme, as does that of Nebula
// Drift, a native program added by hand, from its menu entry. Two programs played full screen
// wait for the user's answer, Dota 2 has a learned save folder and two measured plays, and the
// PC has a monitor without a panel type. The Xbox app's caches list a Game Pass game and a
// bought one.
void preparar_extras(plataforma::prueba::Maquina& m, const fs::path& steam) {
    using namespace generador;
    AppInfo info(0x29);
    const std::tuple<std::uint32_t, const char*, const char*> apps[] = {
        {570, "Dota 2", "1373328000"},          {730, "Counter-Strike 2", "1345507200"},
        {1245620, "Elden Ring", "1645747200"},  {431960, "Wallpaper Engine", "1539734400"},
        {620, "Portal 2", "1303171200"},        {292030, "The Witcher 3: Wild Hunt", "1431993600"}};
    for (const auto& [id, nombre, fecha] : apps) info.app(id, app_comun("game", nombre, {txt("steam_release_date", fecha)}));
    apoyo::escribir(steam / "appcache" / "appinfo.vdf", info.bytes());
    for (const char* id : {"620", "292030"}) fs::create_directories(steam / "appcache" / "librarycache" / id);
    constexpr std::uint32_t kCuenta = 4242;
    m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", kCuenta));
    const auto ahora = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
    const fs::path datos = *nucleo::carpeta_datos();
    apoyo::escribir(datos / tiendas::steam::kArchivoPropios,
                    nucleo::json::escribir(Json{{"cuenta", kCuenta}, {"fecha", ahora}, {"apps", {570, 730, 1245620, 431960, 620}}, {"error", ""}}));

    const std::string verde = apoyo_pe::pe_con_iconos({{1, 16, 32, apoyo_pe::dib(16, 32, [](std::uint32_t, std::uint32_t) {
                                                            return std::array<std::uint8_t, 4>{40, 200, 60, 255};
                                                        })}});
    apoyo::escribir(steam / "steamapps" / "common" / "Juego730" / "juego.exe", verde);
    apoyo::escribir(m.ruta("D:\\Epic\\Fortnite") / "FortniteLauncher.exe", verde);
    const fs::path escritorio = *plataforma::entorno()->variable("XDG_DATA_HOME");
    m.variable("XDG_DATA_DIRS", (m.raiz() / "sin_datos").string());
    apoyo::escribir(escritorio / "applications" / "Elden Ring.desktop",
                    "[Desktop Entry]\nName=Elden Ring\nExec=steam steam://rungameid/1245620\nIcon=steam_icon_1245620\nType=Application\n");
    biblioteca::icono_pe::Imagen naranja{64, 64, {}};
    for (int i = 0; i < 64 * 64; ++i) naranja.rgba.insert(naranja.rgba.end(), {255, 140, 0, 255});
    const std::string png_naranja = *biblioteca::icono_pe::codificar_png(naranja);
    apoyo::escribir(escritorio / "icons" / "hicolor" / "64x64" / "apps" / "steam_icon_1245620.png", png_naranja);
    // Nebula Drift, a native program added by hand, whose menu entry names its icon.
    const fs::path nebula = m.ruta("C:\\Juegos\\Nebula\\nebula");
    apoyo::escribir(nebula, std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(64, '\0'));
    fs::permissions(nebula, fs::perms::owner_exec, fs::perm_options::add);
    apoyo::escribir(escritorio / "applications" / "nebula.desktop",
                    "[Desktop Entry]\nName=Nebula Drift\nExec=\"" + nebula.string() + "\" %U\nIcon=nebula\nType=Application\n");
    apoyo::escribir(escritorio / "icons" / "hicolor" / "128x128" / "apps" / "nebula.png", png_naranja);
    apoyo::escribir(datos / "sin_launcher.json",
                    nucleo::json::escribir(Json{{"juegos", {{{"id", "sinlauncher:nebula"}, {"nombre", "Nebula Drift"}, {"exe", nebula.string()}}}}}));

    const fs::path celeste = m.ruta("C:\\Juegos\\Celeste\\Celeste.exe");
    const fs::path grabador = m.ruta("C:\\Programas\\Grabador\\grabador.exe");
    apoyo::escribir(celeste, "MZ");
    apoyo::escribir(grabador, "MZ");
    Json pendientes = Json::array();
    for (const auto& [exe, nombre] : {std::pair{celeste, "Celeste"}, std::pair{grabador, "Grabador"}})
        pendientes.push_back(Json{{"exe", exe.string()}, {"nombre", nombre}, {"tienda", ""}, {"carpeta", exe.parent_path().string()},
                                  {"seguro", false}, {"fuente", "pantalla completa"}});
    apoyo::escribir(datos / "descubiertos.json", nucleo::json::escribir(Json{{"pendientes", pendientes}, {"descartados", Json::array()}}));

    const fs::path aprendida = m.ruta("C:\\Users\\jugador\\Saved Games\\Dota 2 Extra");
    apoyo::escribir(aprendida / "perfil.dat", "perfil");
    const Json dota = {{"sesiones", 4}, {"carpetas", {{aprendida.string(), 4}}}, {"con_partida", {aprendida.string()}}};
    apoyo::escribir(datos / "aprendido.json", nucleo::json::escribir(Json{{"juegos", {{"steam:570", dota}}}}));

    // Two measured plays of Dota 2, the later one a week ago with one hardware error; and a
    // monitor whose panel type no one chose yet; a battery reader's log holds one line.
    std::vector<fps::Sesion> sesiones(2);
    for (std::size_t i = 0; i < sesiones.size(); ++i) {
        auto& s = sesiones[i];
        s.id = "steam:570";
        s.nombre = "Dota 2";
        s.fecha = ahora - (i == 0 ? 20 : 7) * 86400;
        s.segundos = i == 0 ? 1800 : 3720;
        s.frames = s.segundos * 140;
        s.fps_media = i == 0 ? 121.4f : 143.6f;
        s.fps_mediana = s.fps_media;
        s.fps_1_bajo = i == 0 ? 64.2f : 88.7f;
    }
    sesiones[1].whea = whea::Whea{1, 1, 0, 0, 0};
    fps::guardar_sesiones(sesiones);
    hw::Hw equipo;
    equipo.cpu_modelo = "Ryzen 7 7800X3D";
    equipo.gpu_modelo = "RX 7800 XT";
    hw::Monitor monitor;
    monitor.codigo = "GSM5B7F";
    monitor.modelo = "LG 27GP850";
    monitor.principal = true;
    equipo.monitores.push_back(monitor);
    apoyo::escribir(datos / "hw.json", nucleo::json::escribir(Json(equipo)));
    escribir_caches_xbox();
    // A Razer headset that did not answer, in its reader's log.
    if (auto registros = bateria::carpeta_registros())
        apoyo::escribir(*registros / "VornelleKestrun-razer.txt", "2026-12-01 10:00:00 BlackShark V2 Pro: sin respuesta\n");
}

// "resumen": the summary page's machine, the preview's sample library and play time as near as
// this machine's stores hold them. Beside the games every scenario has: The Witcher 3 and Portal 2
// on Steam, Hades on Epic, Disco Elysium installed from GOG, God of War in GOG Galaxy's library
// (from the linked PlayStation account), Forza Horizon 5 in the Xbox app's caches and Tetris
// Effect added by hand. Steam never lists its redistributables as games, so the two minutes the
// preview gives Steamworks Common Redistributables are Portal 2's here. Each game's play time is
// the preview's, month by month, counted back from the machine's clock; Steam's genres come from
// the store's loopback stand-in (kGenerosResumen).
const std::pair<std::uint32_t, std::vector<std::string>> kGenerosResumen[] = {
    {570, {"Acción", "Estrategia", "Gratuito", "Multijugador masivo"}},
    {730, {"Acción", "Gratuito", "Competitivo"}},
    {1245620, {"Acción", "Rol", "Aventura"}},
    {292030, {"Rol", "Aventura", "Mundo abierto"}},
    {620, {"Casual", "Simulación"}},
};

// The preview's day: mid-month, so "this month" and the twelve months hold whatever day a walk runs.
void llevar_reloj_al_resumen(plataforma::prueba::Maquina& m) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const auto objetivo = std::chrono::system_clock::from_time_t(std::mktime(&t));
    m.reloj().avanzar(std::chrono::duration_cast<std::chrono::milliseconds>(objetivo - m.reloj().ahora()));
}

// Midnight, local time, of the second day of the month `atras` months before the one of `ahora`.
std::uint64_t segundo_dia_del_mes(std::int64_t ahora, int atras) {
    const std::time_t t0 = static_cast<std::time_t>(ahora);
    std::tm t{};
    ::localtime_r(&t0, &t);
    t.tm_mon -= atras;
    t.tm_mday = 2;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    return static_cast<std::uint64_t>(std::mktime(&t));
}

void preparar_resumen(plataforma::prueba::Maquina& m, const fs::path& steam, std::int64_t ahora) {
    // The community's figures of the statistics page, as the preview's sample has them.
    sqlite3* bd = nullptr;
    sqlite3_open((*nucleo::carpeta_datos() / "VornelleKestrun.db").c_str(), &bd);
    sqlite3_exec(bd,
                 "CREATE TABLE hardware_stats(category, value, installations, percent, position);"
                 "INSERT INTO hardware_stats VALUES('gpu','NVIDIA GeForce RTX 4070',310,25.0,1),('gpu','AMD Radeon RX 6600',186,15.0,2);"
                 "CREATE TABLE meta(key TEXT, value);"
                 "INSERT INTO meta VALUES('hw_installations','1240'),('hw_days','180'),('generated_at','2026-12-01T00:00:00Z');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(bd);
    instalar_en_steam(steam, "292030", "The Witcher 3: Wild Hunt", 0);
    instalar_en_steam(steam, "620", "Portal 2", 0);
    instalar_en_epic(m, "Hades", "Hades", "D:\\Epic\\Hades", "Hades.exe", "min", "6c0bd0b1");
    const std::string gog = "HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207664643";
    apoyo::escribir(m.ruta("D:\\GOG Games\\Disco Elysium\\disco.exe"), "MZ");
    for (const auto& [nombre, valor] : {std::pair{"gameName", "Disco Elysium"}, std::pair{"gameID", "1207664643"},
                                        std::pair{"path", "D:\\GOG Games\\Disco Elysium"}, std::pair{"exe", "D:\\GOG Games\\Disco Elysium\\disco.exe"}})
        m.registro(gog, nombre, valor);
    {
        apoyo::Galaxy galaxy(m.ruta("C:\\ProgramData\\GOG.com\\Galaxy\\storage\\galaxy-2.0.db"));
        galaxy.juego("psn_gow", apoyo::titulo_galaxy("God of War"));
    }
    escribir_caches_xbox();
    const fs::path datos = *nucleo::carpeta_datos();
    const fs::path tetris = m.ruta("D:\\Tetris\\TetrisEffect.exe");
    apoyo::escribir(tetris, "MZ");
    const std::string id_tetris = biblioteca::id_sin_launcher(tetris.string());
    apoyo::escribir(datos / "sin_launcher.json",
                    nucleo::json::escribir(Json{{"juegos", {{{"id", id_tetris}, {"nombre", "Tetris Effect"}, {"exe", tetris.string()}}}}}));

    // Play time by months back from this one; the game of four months ago has left the library,
    // and Counter-Strike 2's was counted before months were kept.
    constexpr std::uint64_t H = 3600, M = 60;
    const std::tuple<std::string, std::uint32_t, std::map<int, std::uint64_t>> jugados[] = {
        {"steam:570", 95, {{0, 6 * H}, {1, 14 * H}, {2, 22 * H}, {3, 9 * H}, {5, 30 * H}, {6, 12 * H}, {8, 18 * H}, {10, 25 * H}, {11, 7 * H}}},
        {"steam:1245620", 31, {{0, 12 * H + 40 * M}, {1, 20 * H}, {2, 8 * H}}},
        {"gog:1207664643", 9, {{0, 3 * H + 5 * M}}},
        {"epic:Fortnite", 14, {{0, 45 * M}, {1, 5 * H}}},
        {"steam:292030", 40, {{5, 26 * H}, {6, 31 * H}}},
        {"epic:Hades", 22, {{2, 9 * H + 15 * M}, {3, 6 * H}}},
        {"xbox:9PFORZA5", 12, {{1, 7 * H + 30 * M}}},
        {id_tetris, 6, {{3, 2 * H + 10 * M}}},
        {"galaxy:psn_gow", 18, {{8, 15 * H}}},
        {"steam:620", 1, {{6, 2 * M}}},
        {"steam:9000001", 3, {{4, 4 * H}}},
    };
    horas::Mapa h;
    for (const auto& [id, sesiones, meses] : jugados) {
        horas::Registro r;
        r.sesiones = sesiones;
        for (const auto& [atras, segundos] : meses) {
            r.segundos += segundos;
            r.meses[horas::mes_local(segundo_dia_del_mes(ahora, atras))] = segundos;
        }
        r.ultima_vez = segundo_dia_del_mes(ahora, meses.begin()->first);
        h[id] = std::move(r);
    }
    h["steam:730"] = horas::Registro{15 * H, static_cast<std::uint64_t>(ahora) - 40 * 86400, 20, {}, {}};
    horas::guardar_horas(datos / horas::kArchivo, h);
}

// The genres of the summary's Steam games, fetched from the store's stand-in by the application's
// own fetch before the page opens, so the page finds them stored and no late event races the
// walk. The cards are kept per store language, so the page's language (the walk's, Spanish) is
// chosen first, as the page chooses it. The fetch pauses 1.5 s on the machine's clock after each
// request: each pause is let go until its thread has ended.
void guardar_generos_del_resumen(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    using namespace std::chrono_literals;
    auto idioma = a.llamar("idioma_cambiar", Json{{"idioma", "es"}});
    ASSERT_TRUE(idioma.exito) << idioma.error;
    Json appids = Json::array();
    for (const auto& [id, generos] : kGenerosResumen) appids.push_back(std::to_string(id));
    auto r = a.llamar("generos_completar", Json{{"appids", appids}});
    ASSERT_TRUE(r.exito) << r.error;
    auto buscando = [&] {
        const auto hilos = a->hilos().en_marcha();
        return std::find(hilos.begin(), hilos.end(), "fichas") != hilos.end();
    };
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            if (m.reloj().aguardar_esperas_de(1500ms, 1, 0ms)) m.reloj().avanzar(1500ms);
            return !buscando();
        },
        60s))
        << "the genre fetch never ended";
    auto g = nucleo::json::analizar(a.llamar("generos_guardados", Json{{"appids", appids}}).json);
    ASSERT_TRUE(g && g->is_object() && g->size() == appids.size()) << "the store's genres were not all stored";
}

// The emulator page's machine (see "emupagina" above).
constexpr const char* kPcsx2Ini = "[UI]\r\nTheme = dark\r\n\r\n[Pad1]\r\nCross = Keyboard/X\r\n";
fs::path ini_pcsx2(plataforma::prueba::Maquina& m) { return m.carpeta(plataforma::Carpeta::programfiles) / "PCSX2/inis/PCSX2.ini"; }
fs::path ini_dolphin(plataforma::prueba::Maquina& m) {
    return m.carpeta(plataforma::Carpeta::programfiles) / "Dolphin/User/Config/GCPadNew.ini";
}

void preparar_emupagina(plataforma::prueba::Maquina& m) {
    const apoyo::JuegosEmulados e(m);
    apoyo::escribir(e.juegos / "Tetris (Europe).gb", std::string(2048, 'g'));
    apoyo::escribir(e.juegos / "Mundo (USA).sfc", std::string(2048, 's'));
    apoyo::escribir(*nucleo::carpeta_datos() / "emuvyr.json", "{}");
    const fs::path pf = m.carpeta(plataforma::Carpeta::programfiles);
    apoyo::escribir(pf / "PCSX2/pcsx2-qt.exe", "");
    apoyo::escribir(pf / "PCSX2/portable.ini", "");
    apoyo::escribir(ini_pcsx2(m), kPcsx2Ini);
    apoyo::escribir(pf / "Dolphin/Dolphin.exe", "");
    apoyo::escribir(pf / "Dolphin/portable.txt", "");
    fs::create_directories(ini_dolphin(m).parent_path());
    apoyo::escribir(pf / "RetroArch/retroarch.exe", "");
    for (const char* n : {"snes9x", "bsnes", "mgba"}) apoyo::escribir(pf / "RetroArch/cores" / (std::string(n) + "_libretro.dll"), "");
}

nucleo::Resultado<Json> archivos_emuvyr(plataforma::prueba::Maquina& m) {
    Json r = Json::object();
    for (const auto& [clave, ruta] : {std::pair{"pcsx2", ini_pcsx2(m)}, std::pair{"dolphin", ini_dolphin(m)}}) {
        r[clave] = fs::exists(ruta) ? Json(apoyo::leer(ruta)) : Json(nullptr);
        r[std::string(clave) + "_copia"] = fs::exists(ruta.string() + ".antes-de-kestrun");
    }
    r["ajustes"] = *nucleo::json::analizar(apoyo::leer(*nucleo::carpeta_datos() / "emuvyr.json"));
    return r;
}

// The emulator community's machine (see "emucomunidad" above).
constexpr const char* kClaveMario = "nes:h:9f3c2a71";

void preparar_emucomunidad(plataforma::prueba::Maquina& m) {
    const apoyo::JuegosEmulados e(m);
    apoyo::JuegosIdentificados identificados(e.juegos, *nucleo::carpeta_datos());
    identificados.registrar(e.id_mario, e.mario, kClaveMario);
    identificados.fijar();
    contribuir::cambiar_ajustes_comunidad([](contribuir::Ajustes& a) { a.apodo = "Ana"; });
}

// "hall": the published database with the hall's tables, the backend's newer live copy of the
// hall and the fixes board's nickname procedure, the last two on one loopback server.
void preparar_hall(apoyo::ServidorHttp& s, plataforma::prueba::Maquina& m) {
    sqlite3* bd = nullptr;
    sqlite3_open((*nucleo::carpeta_datos() / "VornelleKestrun.db").c_str(), &bd);
    sqlite3_exec(bd,
                 "CREATE TABLE meta(key TEXT, value);"
                 "INSERT INTO meta VALUES('bench_cpu_version','4'),('bench_gpu_version','2'),('lab_version','3'),"
                 "('generated_at','2024-05-01T00:00:00Z');"
                 "CREATE TABLE bench_runs(position INTEGER, nickname TEXT, score REAL, parts TEXT);"
                 "INSERT INTO bench_runs VALUES(1,'Ana',1000.5,'{\"cpu\":\"Ryzen\"}');"
                 "CREATE TABLE lab_runs(position INTEGER, nickname TEXT, total INTEGER);"
                 "INSERT INTO lab_runs VALUES(1,'Cris',5000);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(bd);
    s.ruta("GET", "/rest/v1/publico", [](const apoyo::PeticionRecibida& p) {
        Json f = {{"actualizado", "v2"}};
        if (p.consulta.find("datos") != std::string::npos)
            f["datos"] = {{"generado", "2024-06-01T00:00:00Z"},
                          {"version_lab", 4},
                          {"lab", Json::array({{{"position", 1}, {"nickname", "Live"}, {"total", 6000}}})}};
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, nucleo::json::escribir(Json::array({f}))};
    });
    s.responder("POST", "/tablon/rpc/fix_apodo", 200, "null", "application/json");
    m.variable("KESTRUN_BACKEND_URL", s.url("/rest/v1/"));
    m.variable("KESTRUN_FIXVYR_URL", s.url("/tablon/"));
}

// "lootvyr": the backend's public row of free games on loopback, with four games of three stores:
// Cielo Abierto (Epic, its card already complete with requirements this PC exceeds, a description
// and genres), Torre Gris (GOG, ending within a day), Faro Lejano (GOG, no end) and Bosque Hondo
// (itch.io). Every store a card would ask answers nothing from the same fake. The feed is fetched
// once before the page connects, as the first periodic refresh would, so the sidebar counts four
// unseen games.
void preparar_lootvyr(apoyo::ServidorHttp& s, plataforma::prueba::Maquina& m) {
    const auto ahora = std::chrono::system_clock::to_time_t(m.reloj().ahora());
    auto fecha = [](std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char b[32];
        std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
        return std::string(b);
    };
    auto oferta = [](const char* id, const char* nombre, const char* tienda, const char* enlace, std::optional<std::string> fin) {
        Json o = {{"id", id}, {"nombre", nombre}, {"tienda", tienda}, {"enlace", enlace}, {"fuente", "GamerPower"}};
        o["fin"] = fin ? Json(*fin) : Json(nullptr);
        return o;
    };
    const Json ofertas = Json::array({
        oferta("epic:cielo-abierto", "Cielo Abierto", "Epic Games", "https://tienda.example/cielo-abierto", fecha(ahora + 5 * 86400)),
        oferta("gp:torre-gris", "Torre Gris", "GOG", "https://gog.example/torre-gris", fecha(ahora + 20 * 3600)),
        oferta("gp:faro-lejano", "Faro Lejano", "GOG", "https://gog.example/faro-lejano", std::nullopt),
        oferta("gp:bosque-hondo", "Bosque Hondo", "itch.io", "https://itch.example/bosque-hondo", fecha(ahora + 10 * 86400)),
    });
    const Json fila = {{"datos", {{"ofertas", ofertas}, {"actualizado", fecha(ahora)}}}};
    s.prefijo("GET", "/rest/v1/publico", [fila](const apoyo::PeticionRecibida& p) {
        if (p.consulta.find("clave=eq.gratis") == std::string::npos) return apoyo::RespuestaFalsa{200, {}, "[]"};
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, Json::array({fila}).dump()};
    });
    m.variable("KESTRUN_BACKEND_URL", s.url("/rest/v1/"));
    m.variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
    for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL", "KESTRUN_IMAGENES_URL", "KESTRUN_TIENDA_EPIC_URL",
                          "KESTRUN_GRAPHQL_EPIC_URL", "KESTRUN_ACTIVOS_STEAM_URL"})
        m.variable(v, s.url("/nada"));
    lootvyr::Ficha f;
    f.oferta = ofertas[0].get<lootvyr::Oferta>();
    f.descripcion = "Un mundo abierto sobre las nubes.";
    f.generos = {"Aventura", "Acción"};
    f.desarrolladores = {"Estudio Norte"};
    f.minimo = requisitos::leer_requisitos_html("Memory: 8 GB<br>Graphics: NVIDIA GeForce GTX 1050<br>Processor: Intel Core i5-4460");
    f.recomendado = requisitos::leer_requisitos_html("Memory: 16 GB<br>Graphics: NVIDIA GeForce GTX 1660<br>Processor: Intel Core i7-8700");
    f.completa = true;
    if (!lootvyr::escribir_ficha(*lootvyr::carpeta_gratis() / lootvyr::carpeta_oferta(f.oferta), f))
        ADD_FAILURE() << "the deals card could not be written";
}

// "aimvyr": the backend of the aim trainer's hall of fame on loopback. Its ranking has two runs of
// the 30-second grid, one by a player whose nickname is markup, one by a player who shares a
// configuration; the ticket service fails, so no run of the walk goes to the hall.
void preparar_aimvyr(apoyo::ServidorHttp& s, plataforma::prueba::Maquina& m) {
    s.ruta("GET", "/rest/v1/publico", [](const apoyo::PeticionRecibida& p) {
        Json f = {{"actualizado", "a1"}};
        if (p.consulta.find("datos") != std::string::npos)
            f["datos"] = Json::parse(R"({"categorias":{"rejilla:30":{"top":[
                {"apodo":"<img src=x onerror=alert(1)>","clave":1,"fecha":1765000000000,"valor":9100,"precision":91,"ms_diana":480,"config":null,"creador":false},
                {"apodo":"Ana","clave":2,"fecha":1765100000000,"valor":8400,"precision":88,"ms_diana":510,"creador":true,
                 "config":{"game":"cs2","sens":1.25,"cm360":41.563,"dpi":800,"vertical":1,"fov":106.3,"crosshair":null,"screen":"43e","hz":144,"fps":240}}],
                "valores":[9100,8400,5000]}}})");
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, nucleo::json::escribir(Json::array({f}))};
    });
    s.responder("POST", "/rest/v1/rpc/aimvyr_ticket", 503, R"({"message":"fuera de servicio"})", "application/json");
    m.variable("KESTRUN_BACKEND_URL", s.url("/rest/v1/"));
}

// The fixes board: reports of one game kept in memory, changed by the calls as the board would.
class TablonFalso {
public:
    TablonFalso() {
        informes_ = Json::parse(R"([
            {"id":11,"emulador":"retroarch","nucleo":"nestopia","version":"1.19","va":4,"ajustes":"Vídeo en Vulkan, sin filtros",
             "idioma":"es","votos":2,"votado":false,"mio":false,"apodo":"Lucía","gpu":null,"cpu":null},
            {"id":12,"emulador":"retroarch","nucleo":"fceumm","version":"1.18","va":3,"ajustes":"<img src=x onerror=alert(1)>",
             "idioma":"es","votos":0,"votado":false,"mio":false,"apodo":"<b>Intruso</b>","gpu":null,"cpu":null},
            {"id":13,"emulador":"mesen","nucleo":null,"version":"0.9","va":2,"ajustes":"Needs frame skip 1 on a laptop",
             "idioma":"en","votos":5,"votado":false,"mio":false,"apodo":"Sam","gpu":null,"cpu":null}])");
        responder("emu_juego", [this](const Json&) { return informes_; });
        responder("emu_informe", [this](const Json& c) {
            const std::int64_t id = ++ultimo_;
            informes_.push_back(Json{{"id", id}, {"emulador", c.value("p_emulador", "")}, {"nucleo", c.value("p_nucleo", "")},
                                     {"version", c.value("p_version", "")}, {"va", c.value("p_va", 0)}, {"ajustes", c.value("p_ajustes", "")},
                                     {"idioma", c.value("p_idioma", "")}, {"votos", 0}, {"votado", false}, {"mio", true},
                                     {"apodo", "Ana"}, {"gpu", nullptr}, {"cpu", nullptr}});
            return Json{{"id", id}};
        });
        responder("emu_votar", [this](const Json& c) -> Json {
            for (auto& i : informes_)
                if (i["id"] == c.value("p_informe", Json())) {
                    i["votos"] = i["votos"].get<int>() + (c.value("p_si", false) ? 1 : -1);
                    return i["votos"];
                }
            return nullptr;
        });
        responder("emu_borrar", [this](const Json& c) {
            for (auto it = informes_.begin(); it != informes_.end(); ++it)
                if ((*it)["id"] == c.value("p_id", Json()) && (*it)["mio"] == true) {
                    informes_.erase(it);
                    break;
                }
            return Json(nullptr);
        });
        responder("emu_traducir", [](const Json&) { return Json{{"texto", "Necesita saltar 1 fotograma en un portátil"}, {"servicio", "deepl"}}; });
        responder("emu_resumen", [this](const Json&) {
            return Json{{kClaveMario, Json::array({static_cast<int>(informes_.size()), "retroarch", 3.5})}};
        });
        responder("fix_yo", [](const Json&) { return Json{{"apodo", "Ana"}}; });
    }

    std::string url() const { return servidor_.url("/rest/v1/"); }

    // The bodies received, by procedure, as sent.
    Json cuerpos() const {
        Json r = Json::object();
        for (const auto& p : servidor_.peticiones()) {
            const auto nombre = p.camino.substr(p.camino.rfind('/') + 1);
            if (!r.contains(nombre)) r[nombre] = Json::array();
            r[nombre].push_back(p.cuerpo);
        }
        return r;
    }

private:
    void responder(const std::string& procedimiento, std::function<Json(const Json&)> f) {
        servidor_.ruta("POST", "/rest/v1/rpc/" + procedimiento, [this, f = std::move(f)](const apoyo::PeticionRecibida& p) {
            apoyo::RespuestaFalsa r;
            r.cabeceras = {{"Content-Type", "application/json"}};
            auto cuerpo = nucleo::json::analizar(p.cuerpo);
            std::lock_guard g(cerrojo_);
            r.cuerpo = nucleo::json::escribir(f(cuerpo && cuerpo->is_object() ? *cuerpo : Json::object()));
            return r;
        });
    }

    apoyo::ServidorHttp servidor_{4};
    std::mutex cerrojo_;
    Json informes_;
    std::int64_t ultimo_ = 13;
};

void preparar_maquina(plataforma::prueba::Maquina& m, const std::set<std::string>& escenario) {
    if (escenario.count("windows")) {
        m.entorno().fijar_sistema("windows");
        m.procesos().fijar_actual(::getpid(), fs::read_symlink("/proc/self/exe"));
        m.elevacion().responder = [](const fs::path&, const std::vector<std::string>&) -> nucleo::Resultado<int> { return 0; };
        if (escenario.count("sinpermiso")) {
            const auto capas = plataforma::carpeta_capas_vulkan();
            if (capas) apoyo::escribir(capas->parent_path(), "");
        }
    }
    if (escenario.count("resumen")) llevar_reloj_al_resumen(m);
    // The TV server on a free block of ports of its own, so parallel runs do not meet on 8765.
    if (escenario.count("tv") || escenario.count("tvdirecto") || escenario.count("tvpantalla") || escenario.count("tvpagina") ||
        escenario.count("tvcast"))
        m.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    // Measuring on Linux: the capture program comes from beside this program, as it does beside
    // the application.
    if (escenario.count("medir")) m.procesos().fijar_actual(::getpid(), fs::read_symlink("/proc/self/exe"));
    // The stores' data (cards, covers, requirements), the update check and the rules database's
    // check never leave the machine: a refused port, unless a scenario serves them.
    for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_TIENDA_EPIC_URL", "KESTRUN_TIENDA_GOG_URL",
                          "KESTRUN_DESCARGAS_URL", "KESTRUN_BD_SITIO", "KESTRUN_BD_ESPEJO"})
        m.variable(v, "http://127.0.0.1:9");
    const std::int64_t ahora = std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count();
    const fs::path steam = m.ruta("C:\\Steam");
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    const std::tuple<const char*, const char*, std::int64_t> juegos[] = {
        {"570", "Dota 2", 0}, {"730", "Counter-Strike 2", ahora - 40 * 86400}, {"1245620", "Elden Ring", ahora - 2 * 86400},
        {"431960", "Wallpaper Engine", 0}};
    for (const auto& [id, nombre, jugado] : juegos) instalar_en_steam(steam, id, nombre, jugado);
    instalar_en_epic(m, "Fortnite", "Fortnite", "D:\\Epic\\Fortnite", "FortniteLauncher.exe", "fn", "4fe75bbc");
    const fs::path elden = m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing");
    apoyo::escribir(elden / "ER0000.sl2", std::string(64 * 1024, 'e'));
    apoyo::escribir(elden / "steam_autocloud.vdf", "\"autocloud\" {}");
    const fs::path cs2 = m.ruta("C:\\Users\\jugador\\Documents\\Counter-Strike 2");
    apoyo::escribir(cs2 / "config.cfg", "sensitivity 1.2");
    const fs::path datos = *nucleo::carpeta_datos();
    Json manuales = {{"steam:1245620", Json::array({elden.string()})}, {"steam:730", Json::array({cs2.string()})}};
    apoyo::escribir(datos / "savevyr.json", nucleo::json::escribir(Json{{"manuales", manuales}}));
    // A file where Counter-Strike 2's folder of copies belongs: its backups fail, as on a full disk.
    apoyo::escribir(m.ruta("C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias\\Counter-Strike 2"), "");
    fs::create_directories(m.raiz() / "pendrive");
    // "horas": play time of the last months as the session watcher keeps it, with this week's plays.
    // Counter-Strike 2's was counted before months were kept; the only game of three months ago
    // has left the library.
    if (escenario.count("horas")) {
        const auto u = static_cast<std::uint64_t>(ahora);
        constexpr std::uint64_t kHora = 3600, kDia = 86400;
        horas::Mapa h;
        horas::sumar_sesion(h, "steam:570", 14 * kHora, u - 35 * kDia);
        horas::sumar_sesion(h, "steam:570", 6 * kHora, u - 3 * kDia);
        horas::sumar_sesion(h, "steam:1245620", 5 * kHora, u - 33 * kDia);
        horas::sumar_sesion(h, "steam:1245620", 2 * kHora, u - 2 * kDia);
        horas::sumar_sesion(h, "steam:9000001", 4 * kHora, u - 100 * kDia);
        h["steam:730"] = horas::Registro{15 * kHora, u - 40 * kDia, 20, {}, {}};
        horas::guardar_horas(datos / horas::kArchivo, h);
        // This week's two plays, as the watcher appends them; both reports keep their defaults.
        informe::Datos d;
        d.jugadas = {{"steam:570", "Dota 2", u - 3 * kDia, 6 * kHora}, {"steam:1245620", "Elden Ring", u - 2 * kDia, 2 * kHora}};
        informe::guardar_datos(datos / informe::kArchivo, d);
    }
    if (escenario.count("disco")) {
        const fs::path dota = steam / "steamapps" / "common" / "Juego570";
        apoyo::escribir(dota / "dota.vpk", std::string(300'000, 'd'));
        apoyo::escribir(dota / "game" / "bin" / "dota2", std::string(123'457, 'b'));
        apoyo::escribir(dota / "game" / "core" / "pak01.vpk", std::string(2'000'001, 'p'));
        apoyo::escribir(dota / "game" / "core" / "vacio.txt", "");
        fs::create_directories(dota / "game" / "vacia");
        // Beside the games, what Steam's Windows games run with, and an old game's leftover.
        const fs::path comun = steam / "steamapps" / "common";
        apoyo::escribir(comun / "Proton 9.0" / "toolmanifest.vdf", "\"manifest\" {}");
        apoyo::escribir(comun / "SteamLinuxRuntime_sniper" / "toolmanifest.vdf", "\"manifest\" {}");
        apoyo::escribir(comun / "Juego Viejo" / "datos.pak", std::string(1000, 'v'));
    }
    if (escenario.count("lanzar")) apoyo::escribir(steam / "steam.exe", "MZ");
    if (escenario.count("extras")) preparar_extras(m, steam);
    if (escenario.count("resumen")) preparar_resumen(m, steam, ahora);
    if (escenario.count("emuvyr") || escenario.count("emupagina")) apoyo::JuegosEmulados(m).escribir();
    if (escenario.count("emupagina")) preparar_emupagina(m);
    if (escenario.count("emucomunidad")) preparar_emucomunidad(m);
    // "ramjusta": the recorder's buffer in memory wants more than half of the 150 MB left free.
    if (escenario.count("ramjusta")) {
        auto equipo = std::make_shared<plataforma::prueba::EquipoFalso>();
        equipo->libre = 150'000'000;
        plataforma::fijar_equipo(equipo);
    }
    // "clips": seven clips of three games, one edited and one recorded, a day apart each, newest
    // first; "seisclips": six replays of one game. Their bytes stand in for video, except with
    // "editor", which holds the seven clips as the recorder writes them: thirty seconds each, a key
    // frame every three, a game and a microphone track.
    const bool editor = escenario.count("editor") > 0;
    if (escenario.count("clips") || escenario.count("seisclips") || editor) {
        const fs::path carpeta = replay::carpeta_grabaciones(replay::Ajustes{});
        std::vector<std::tuple<std::string, std::string, std::string>> clips;  // folder, name, extension
        if (escenario.count("seisclips")) {
            for (int n = 1; n <= 6; ++n) clips.emplace_back("Elden Ring", fmt::format("Elden Ring 2026-12-0{} 20-00-00", n), "mkv");
        } else {
            clips = {{"Elden Ring/Clips", "Malenia a la primera", "mp4"},
                     {"Elden Ring", "Elden Ring 2026-12-13 22-10-05", "mkv"},
                     {"Counter-Strike 2", "Counter-Strike 2 2026-12-12 19-40-11", "mkv"},
                     {"Elden Ring/Grabaciones", "Elden Ring 2026-12-11 21-00-00", "mkv"},
                     {"Counter-Strike 2", "As con la AWP", "mkv"},
                     {"Baldur's Gate 3", "Baldur's Gate 3 2026-12-09 23-15-42", "mkv"},
                     {"Elden Ring", "Elden Ring 2026-12-08 18-05-30", "mkv"}};
        }
        std::map<std::string, std::string> grabados;  // by extension
        if (editor) {
            apoyo::CarpetaTemporal temporal;
            apoyo::ClipGrabado g;
            g.segundos = 30;
            g.segundos_por_clave = 3;
            g.sin_cortes = true;
            g.tonos = {440, 660};
            g.nombres = {"Juego", "Micro"};
            for (const std::string ext : {"mkv", "mp4"}) {
                g.mkv = ext == "mkv";
                if (auto r = apoyo::grabar_clip(temporal / ("clip." + ext), g); !r) ADD_FAILURE() << r.mensaje();
                grabados[ext] = apoyo::leer(temporal / ("clip." + ext));
            }
        }
        std::int64_t hace = 0;
        for (const auto& [juego, nombre, ext] : clips) {
            hace += 86400;
            const fs::path clip = carpeta / juego / (nombre + "." + ext);
            apoyo::escribir(clip, editor ? grabados[ext] : std::string(4096, 'v'));
            const auto cuando = std::chrono::sys_seconds(std::chrono::seconds(ahora - hace));
            fs::last_write_time(clip, std::chrono::file_clock::from_sys(cuando));
        }
    }
    // "clipreal": a clip of two seconds the recorder's own encoders made, with two tracks, the
    // newest of Elden Ring's.
    if (escenario.count("clipreal")) {
        const fs::path clip = replay::carpeta_grabaciones(replay::Ajustes{}) / "Elden Ring" / "Elden Ring 2026-12-15 21-00-00.mkv";
        fs::create_directories(clip.parent_path());
        apoyo::ClipGrabado g;
        g.tonos = {440, 1000};
        g.nombres = {"Juego", "Micro"};
        if (auto r = apoyo::grabar_clip(clip, g); !r) ADD_FAILURE() << r.mensaje();
        fs::last_write_time(clip, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(ahora))));
    }
    // With "horas" as well, for the summary page to show its week:
    // "informelento": a week of nine plays, 17 h 25 min in all (Elden Ring 12 h 40 min, Disco Elysium
    // 3 h 5 min and 80 min of a game the library no longer names), one of them measured at 87 FPS
    // with the graphics card at 71.6 °C; the page's first ask for it is held until POST /soltar.
    // "resumen" has the same week, answered at once.
    if (escenario.count("informelento") || escenario.count("resumen")) {
        const auto u = static_cast<std::uint64_t>(ahora);
        constexpr std::uint64_t kMin = 60, kDia = 86400;
        informe::Datos d;
        for (std::uint64_t i = 0; i < 4; ++i) d.jugadas.push_back({"steam:1245620", "Elden Ring", u - (6 - i) * kDia, 150 * kMin});
        d.jugadas.push_back({"steam:1245620", "Elden Ring", u - 2 * kDia, 160 * kMin});
        for (std::uint64_t i = 0; i < 3; ++i)
            d.jugadas.push_back({"gog:1207664643", "Disco Elysium", u - kDia - i * 3600, (i == 2 ? 65 : 60) * kMin});
        d.jugadas.push_back({"sinlauncher:0f3a", "", u - 3600, 80 * kMin});
        std::stable_sort(d.jugadas.begin(), d.jugadas.end(), [](const informe::Jugada& a, const informe::Jugada& b) { return a.fin < b.fin; });
        informe::guardar_datos(*nucleo::carpeta_datos() / informe::kArchivo, d);
        fps::Sesion medida;
        medida.id = "steam:1245620";
        medida.nombre = "Elden Ring";
        medida.fecha = u - 2 * kDia;
        medida.segundos = 160 * kMin;
        medida.frames = 160 * kMin * 87;
        medida.fps_media = medida.fps_mediana = 87;
        medida.fps_1_bajo = 61;
        medida.gpu_temp_max = 71.6f;
        fps::guardar_sesiones({medida});
    } else if (escenario.count("semanavacia")) {
        // "semanavacia": no play in the last seven days, whatever else was played.
        informe::guardar_datos(*nucleo::carpeta_datos() / informe::kArchivo, informe::Datos{});
    }
    // "presets": Elden Ring keeps two graphics presets, "Alto" and "Bajo".
    if (escenario.count("presets")) {
        graficos_perfiles::Datos presets;
        const auto fecha = static_cast<std::uint64_t>(ahora);
        presets.juegos["steam:1245620"].perfiles = {{"Alto", fecha, {{"sg.ShadowQuality", "3"}}}, {"Bajo", fecha, {{"sg.ShadowQuality", "0"}}}};
        if (auto r = graficos_perfiles::guardar(presets); !r) ADD_FAILURE() << r.mensaje();
    }
    // "vlc": VLC is on the path; what it is asked to open is the fake process list's to record.
    if (escenario.count("vlc")) {
        const fs::path bin = m.raiz() / "opt" / "vlc";
        apoyo::escribir(bin / "vlc", "#!/bin/sh\n");
        ::chmod((bin / "vlc").c_str(), 0755);
        m.variable("PATH", bin.string() + ":/usr/bin:/bin");
    }
    // "graficos": Elden Ring keeps a settings file of its own.
    if (escenario.count("graficos")) apoyo::escribir_ajustes_de_elden_ring(m);
    // "personajes": Dofus's characters and a session waiting for its server.
    if (escenario.count("personajes")) apoyo::escribir_personajes_de_dofus(m, ahora);
}

// Elden Ring is played for 100 s on the machine's clock beside a save twelve times the automatic
// copy's limit (sparse, so it costs no disk); returns once the copy at its close was held.
// The session watcher sees a game only on a pass: with none running it waits 5 s on the fake
// clock, which moves only when told, so each step moves time and waits for the pass it causes.
// Steps stay under a minute apart, or the watcher would take the gap for a machine asleep.
void jugar_con_partida_grande(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    using namespace std::chrono_literals;
    const fs::path partida = m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing") / "capturas.dat";
    { std::ofstream(partida, std::ios::binary); }
    fs::resize_file(partida, 12 * savevyr::kUmbralGrande);

    auto segundos = [&] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
    };
    auto pasada_al_dia = [&] {
        auto v = *a->sesiones().procesos_vistos.bloquear();
        return v && v->cuando >= segundos();
    };
    auto jugando = [&] { return a->sesiones().en_marcha() == sesiones::Lista{"steam:1245620"}; };
    m.proceso(7001, "juego.exe", "C:\\Steam\\steamapps\\common\\Juego1245620\\juego.exe");
    bool visto = false;
    for (int i = 0; i < 12 && !visto; ++i) {
        m.reloj().avanzar(5s);
        visto = apoyo::esperar_hasta(jugando, 3s);
    }
    ASSERT_TRUE(visto) << "the session watcher never saw Elden Ring running";
    // While a game runs the watcher waits on the clock between passes. A pass that read the clock
    // just before a step publishes the older time and then waits its whole interval from the new
    // one: a few seconds more bring the next pass.
    for (int i = 0; i < 2; ++i) {
        m.reloj().avanzar(50s);
        bool al_dia = apoyo::esperar_hasta(pasada_al_dia, 10s);
        for (int k = 0; k < 3 && !al_dia; ++k) {
            m.reloj().avanzar(2s);
            al_dia = apoyo::esperar_hasta(pasada_al_dia, 10s);
        }
        ASSERT_TRUE(al_dia) << "the session watcher made no pass after the clock moved";
    }
    m.procesos().finalizar(7001);
    auto retenida = [&] {
        auto r = a.llamar("savevyr_grandes", Json::object());
        auto l = nucleo::json::analizar(r.json).valor_o(Json());
        return r.exito && l.is_array() && l.size() == 1 && l[0]["id"] == "steam:1245620";
    };
    ASSERT_TRUE(apoyo::esperar_hasta(retenida, 30s)) << "the copy at Elden Ring's close was not held";
    ASSERT_TRUE(a->sesiones().en_marcha().empty());
}

// "jugando": Elden Ring is seen running, and stays so while the page is open.
void jugar_elden_ring(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    using namespace std::chrono_literals;
    m.proceso(7002, "juego.exe", "C:\\Steam\\steamapps\\common\\Juego1245620\\juego.exe");
    auto jugando = [&] { return a->sesiones().en_marcha() == sesiones::Lista{"steam:1245620"}; };
    bool visto = false;
    for (int i = 0; i < 12 && !visto; ++i) {
        m.reloj().avanzar(5s);
        visto = apoyo::esperar_hasta(jugando, 3s);
    }
    ASSERT_TRUE(visto) << "the session watcher never saw Elden Ring running";
}

// "vista_sensores": the live sensor view's steps. POST /prueba/reloj {ms} moves the machine's clock,
// POST /prueba/hilos answers the names of the application's running threads.
nucleo::Resultado<Json> paso_sensores(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m, const std::string& que,
                                      const Json& cuerpo) {
    if (que == "reloj" && cuerpo.contains("ms") && cuerpo["ms"].is_number_integer()) {
        m.reloj().avanzar(std::chrono::milliseconds(cuerpo["ms"].get<std::int64_t>()));
        return Json(nullptr);
    }
    if (que == "hilos") return Json(a->hilos().en_marcha());
    return nucleo::fallo("unknown fixture step");
}

// ---- "tvdirecto": a live stream for the TV server ----------------------------------------------

// What the live capture would publish, cut from an ffmpeg-made fragmented MP4: a keyframe every
// half second, each fragment's decode time moved on by the loops already fed, so the stream runs
// on without repeating its times. The fixture clock moves with each fragment, so the store's
// ages are those of a live stream.
class EmisionTvFalsa {
public:
    EmisionTvFalsa(app::Aplicacion& a, plataforma::prueba::Maquina& m) : a_(a), m_(m) {}
    ~EmisionTvFalsa() { parar(); }

    nucleo::Resultado<Json> paso(const std::string& que) {
        if (que == "tv_emitir") return emitir();
        if (que == "tv_saltar") {
            // The numbers the player is reading leave the queue: its next request is a 410.
            std::lock_guard g(m_hilo_);
            if (!c_) return nucleo::fallo("no stream");
            std::lock_guard l(c_->emision.cerrojo);
            auto& q = c_->emision.colas;
            for (int k : {tvvyr::web::kFragmentos, tvvyr::web::kSoloVideo}) {
                q[static_cast<std::size_t>(k)].trozos.clear();
                q[static_cast<std::size_t>(k)].secuencia += 100;
            }
            return Json(true);
        }
        if (que == "tv_sonido") {
            // The stream carries its sound apart from now on: 20 ms packets of a quiet tone.
            std::lock_guard g(m_hilo_);
            if (!c_) return nucleo::fallo("no stream");
            {
                std::lock_guard l(c_->emision.cerrojo);
                c_->emision.pcm = true;
            }
            sonido_ = true;
            return Json(true);
        }
        if (que == "tv_reiniciar") {
            // A capture restart: the store emptied, a new stream number, the init segment again.
            std::lock_guard g(m_hilo_);
            if (!c_) return nucleo::fallo("no stream");
            tvvyr::web::vaciar_almacen(c_->emision);
            c_->numero.store(tvvyr::web::nuevo_numero(a_.tv_web()));
            poner_inicio(*c_);
            tvvyr::web::avisar(c_->emision);
            return Json(c_->numero.load());
        }
        return nucleo::fallo("unknown fixture step");
    }

private:
    void parar() {
        fin_ = true;
        if (hilo_.joinable()) hilo_.join();
    }

    void poner_inicio(tvvyr::web::Compartido& c) {
        std::lock_guard l(c.emision.cerrojo);
        c.emision.inicio = std::make_shared<const std::vector<std::uint8_t>>(inicio_);
        c.emision.inicio_imagen = c.emision.inicio;
        c.emision.codecs = codecs_;
        c.emision.codecs_imagen = codecs_;
        c.emision.codificador = "libx264";
        c.emision.alto = 180;
        c.emision.dur = 1.0 / 30;
        c.emision.extra = 0.1;
    }

    nucleo::Resultado<Json> emitir() {
        if (inicio_.empty()) {
            apoyo::CarpetaTemporal tmp;
            const auto ruta = tmp / "f.mp4";
            if (std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=320x180:rate=30 -t 6 -c:v libx264 -pix_fmt yuv420p "
                             "-profile:v high -g 15 -keyint_min 15 -sc_threshold 0 -video_track_timescale 10000000 "
                             "-movflags frag_keyframe+empty_moov+default_base_moof -f mp4 -y " + ruta.string())
                                .c_str()) != 0)
                return nucleo::fallo("ffmpeg failed");
            const auto texto = apoyo::leer(ruta);
            const std::vector<std::uint8_t> b(texto.begin(), texto.end());
            const auto cajas = tvvyr::web::leer_cajas(b, 0, b.size());
            if (cajas.size() < 4) return nucleo::fallo("no fragments");
            inicio_.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cajas[1].fin));
            for (std::size_t i = 2; i + 1 < cajas.size(); i += 2)
                trozos_.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(cajas[i].datos - 8),
                                     b.begin() + static_cast<std::ptrdiff_t>(cajas[i + 1].fin));
            const auto avcc = texto.find("avcC");
            if (avcc == std::string::npos) return nucleo::fallo("no avcC");
            codecs_ = tvvyr::web::cadena_codecs(replay::mkv::CodecVideo::H264,
                                                std::span<const std::uint8_t>(inicio_).subspan(avcc + 4), false);
        }
        parar();
        std::shared_ptr<tvvyr::web::Compartido> c;
        {
            std::lock_guard g(a_.tv_web().cerrojo_servidor);
            if (!a_.tv_web().servidor) return nucleo::fallo("the TV server is not running");
            c = a_.tv_web().servidor->compartido;
        }
        poner_inicio(*c);
        {
            std::lock_guard g(m_hilo_);
            c_ = c;
        }
        fin_ = false;
        hilo_ = std::thread([this, c] {
            for (std::uint64_t i = 0; !fin_ && !c->parar.load(); ++i) {
                auto f = trozos_[i % trozos_.size()];
                mover_tiempo(f, (i / trozos_.size()) * 6 * 10'000'000ull);
                m_.reloj().avanzar(std::chrono::milliseconds(500));
                {
                    std::lock_guard g(m_hilo_);
                    replay::fmp4::publicar_trozo(c->emision, tvvyr::web::kFragmentos, f, true);
                    replay::fmp4::publicar_trozo(c->emision, tvvyr::web::kSoloVideo, f, true);
                    for (int k = 0; sonido_ && k < 25; ++k) replay::fmp4::publicar_trozo(c->emision, tvvyr::web::kSonido, paquete(), true);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        return Json{{"codecs", codecs_}};
    }

    // Adds `mas` to track 1's decode time in the fragment's tfdt (version 1: 64 bits).
    static void mover_tiempo(std::vector<std::uint8_t>& f, std::uint64_t mas) {
        namespace tw = tvvyr::web;
        for (const auto& moof : tw::leer_cajas(f, 0, f.size())) {
            if (moof.tipo != "moof") continue;
            for (const auto& traf : tw::leer_cajas(f, moof.datos, moof.fin))
                for (const auto& h : tw::leer_cajas(f, traf.datos, traf.fin)) {
                    if (h.tipo != "tfdt" || h.fin - h.datos < 12 || f[h.datos] != 1) continue;
                    std::uint64_t t = 0;
                    for (int i = 0; i < 8; ++i) t = t << 8 | f[h.datos + 4 + static_cast<std::size_t>(i)];
                    t += mas;
                    for (int i = 7; i >= 0; --i, t >>= 8) f[h.datos + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(t);
                }
        }
    }

    // One sound packet: frame count, first frame's position (low, high), then stereo 16-bit frames.
    std::vector<std::uint8_t> paquete() {
        constexpr std::uint32_t n = 960;
        std::vector<std::uint8_t> b(12 + 4 * n);
        auto poner = [&](std::size_t i, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) b[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
        };
        poner(0, n);
        poner(4, static_cast<std::uint32_t>(posicion_));
        poner(8, static_cast<std::uint32_t>(posicion_ >> 32));
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(800 * std::sin(2 * M_PI * 440 * double(posicion_ + i) / 48000)));
            for (int lado = 0; lado < 2; ++lado) {
                b[12 + 4 * i + 2 * static_cast<std::size_t>(lado)] = static_cast<std::uint8_t>(v);
                b[12 + 4 * i + 2 * static_cast<std::size_t>(lado) + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
        posicion_ += n;
        return b;
    }

    app::Aplicacion& a_;
    plataforma::prueba::Maquina& m_;
    std::uint64_t posicion_ = 0;
    std::atomic<bool> sonido_{false};
    std::vector<std::uint8_t> inicio_;
    std::vector<std::vector<std::uint8_t>> trozos_;
    std::string codecs_;
    std::mutex m_hilo_;
    std::shared_ptr<tvvyr::web::Compartido> c_;
    std::atomic<bool> fin_{false};
    std::thread hilo_;
};

nucleo::Resultado<Json> paso_disco(plataforma::prueba::Maquina& m, const std::string& que, const Json& cuerpo) {
    if (que == "reloj" && cuerpo.contains("ms") && cuerpo["ms"].is_number_integer()) {
        m.reloj().avanzar(std::chrono::milliseconds(cuerpo["ms"].get<std::int64_t>()));
        return Json(nullptr);
    }
    if (que == "iniciados") {
        Json r = Json::array();
        for (const auto& o : m.procesos().iniciados()) r.push_back(Json{{"programa", o.programa.string()}, {"argumentos", o.argumentos}});
        return r;
    }
    return nucleo::fallo("unknown fixture step");
}

using apoyo::SitiosDeActualizacion;

using apoyo::preparar_nube;

nucleo::Resultado<Json> archivo_de_datos(const Json& cuerpo) {
    if (!cuerpo.contains("nombre") || !cuerpo["nombre"].is_string()) return nucleo::fallo("unknown fixture step");
    const fs::path nombre = cuerpo["nombre"].get<std::string>();
    // Only a file directly in the data folder: a walk has no business anywhere else.
    if (nombre.empty() || nombre.has_parent_path() || nombre == "." || nombre == "..") return nucleo::fallo("not a data file");
    const fs::path ruta = *nucleo::carpeta_datos() / nombre;
    if (!fs::exists(ruta)) return Json(nullptr);
    auto j = nucleo::json::analizar(apoyo::leer(ruta));
    if (!j) return nucleo::fallo("not JSON: " + ruta.string());
    return *j;
}

// "nubeconectada": the Drive account is linked before the application starts; SOBREMESA's copy
// and the index go to the cloud once the fixture's own steps and their uploads are over, so no
// upload of this machine replaces them.
using apoyo::enlazar_drive;
using apoyo::kEsteEquipo;
using apoyo::kSobremesa;
using apoyo::segundos_de;
constexpr const char* kEldenRing = "steam:1245620";

using apoyo::enlazar_dropbox_caducada;

std::optional<biblioteca::Juego> juego_de(apoyo::AplicacionPrueba& a, const std::string& id) {
    auto juegos = a->biblioteca().copia();
    if (!juegos) return std::nullopt;
    for (const auto& j : *juegos)
        if (j.id == id) return j;
    return std::nullopt;
}

// SOBREMESA's saves differ from this PC's in every file; the copy is written by the save engine
// from a user folder of another name, as that PC would, then only its bytes stay (in the cloud).
// This PC's Elden Ring saves were last changed two days before the machine's clock; SOBREMESA
// uploaded an hour before it ("nubenueva") or five days before it.
void subir_copia_de_sobremesa(apoyo::NubeFalsa& nube, apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m,
                              bool nueva) {
    const auto elden = juego_de(a, kEldenRing);
    ASSERT_TRUE(elden);
    // The fixture's own steps made copies of Elden Ring that go to the cloud. An upload counts
    // as in flight only once its thread runs, so the wait is for each copy's file in the cloud
    // and then for no upload in flight: only then can no late index write replace SOBREMESA's.
    const std::string carpeta = savevyr::carpeta_copias_juego(a->savevyr(), *elden).filename().string();
    std::vector<std::string> locales;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(savevyr::carpeta_copias_juego(a->savevyr(), *elden), ec))
        if (e.path().extension() == ".zip") locales.push_back(e.path().filename().string());
    // The slot switches also start slot uploads, which rewrite the index too and are not among
    // the copies in flight: one still running would put back the index it read before
    // SOBREMESA's entry was placed, and the walks would find no cloud copy.
    auto subidas = [&] {
        for (const auto& l : locales)
            if (!nube.contenido("google", carpeta + "/" + l)) return false;
        if (a.llamar("copias_en_marcha", Json::object()).json != "false") return false;
        const auto hilos = a->hilos().en_marcha();
        return std::find(hilos.begin(), hilos.end(), "nube_huecos") == hilos.end();
    };
    ASSERT_TRUE(apoyo::esperar_hasta(subidas, std::chrono::seconds(60))) << "this machine's uploads never ended";

    apoyo::poner_copia_de_sobremesa(nube, a, m, *elden, m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing"), nueva);
}

// Every entry of a copy but its index, by its file name.
nucleo::Resultado<Json> entradas_de_copia(const fs::path& archivo) {
    int err = 0;
    zip_t* z = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
    if (!z) return nucleo::fallo("not a copy: " + archivo.string());
    Json r = Json::object();
    const auto n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
        const std::string nombre = st.name;
        if (nombre == savevyr::copias::kIndice || nombre.ends_with("/")) continue;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        std::string datos(static_cast<std::size_t>(st.size), '\0');
        const auto leidos = zip_fread(f, datos.data(), datos.size());
        zip_fclose(f);
        if (leidos != static_cast<zip_int64_t>(datos.size())) {
            zip_discard(z);
            return nucleo::fallo("unreadable entry: " + nombre);
        }
        r[fs::path(nombre).filename().string()] = nucleo::http::sha256(datos);
    }
    zip_discard(z);
    return r;
}

nucleo::Resultado<Json> partidas_de_elden_ring(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    const auto elden = juego_de(a, kEldenRing);
    if (!elden) return nucleo::fallo("Elden Ring is not in the library");
    Json partidas = Json::object();
    for (const auto& e : fs::directory_iterator(m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\EldenRing")))
        if (e.is_regular_file()) partidas[e.path().filename().string()] = nucleo::http::sha256(apoyo::leer(e.path()));
    Json copias = Json::array();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(savevyr::carpeta_copias_juego(a->savevyr(), *elden), ec)) {
        if (!e.is_regular_file()) continue;
        const std::string nombre = e.path().filename().string();
        Json copia = {{"archivo", nombre}};
        if (nombre.ends_with(".zip")) {
            auto entradas = entradas_de_copia(e.path());
            if (!entradas) return entradas.error();
            copia["entradas"] = *entradas;
        }
        copias.push_back(std::move(copia));
    }
    return Json{{"partidas", partidas}, {"copias", copias}};
}

// A copy of files only, its entries as the paths they were copied from (its index names each
// numbered part), with their SHA-256 digests.
nucleo::Resultado<Json> originales_de_copia(const fs::path& archivo) {
    auto entradas = entradas_de_copia(archivo);
    if (!entradas) return entradas.error();
    int err = 0;
    zip_t* z = zip_open(archivo.c_str(), ZIP_RDONLY, &err);
    if (!z) return nucleo::fallo("not a copy: " + archivo.string());
    std::string texto;
    if (zip_file_t* f = zip_fopen(z, savevyr::copias::kIndice, 0)) {
        char trozo[4096];
        for (zip_int64_t n; (n = zip_fread(f, trozo, sizeof trozo)) > 0;) texto.append(trozo, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_discard(z);
    const Json partes = nucleo::json::analizar(texto).valor_o(Json::object()).value("partes", Json::array());
    Json r = Json::object();
    for (const auto& [nombre, sha] : entradas->items()) {
        if (nombre.empty() || nombre.find_first_not_of("0123456789") != std::string::npos)
            return nucleo::fallo("not a file part: " + nombre);
        const auto parte = std::strtoul(nombre.c_str(), nullptr, 10);
        if (parte >= partes.size() || !partes[parte].is_object()) return nucleo::fallo("an entry of no part: " + nombre);
        r[partes[parte].value("original", "")] = sha;
    }
    return r;
}

// The emulated games of "emuvyr": for each, its id, its save files and its copies' entries.
// Mario's file taken out of the console folder to "Respaldo" under the machine's root, as a player
// tidying their disk does, or that copy deleted ({"borrar": true}); answers the file's path.
nucleo::Resultado<Json> apartar_mario(plataforma::prueba::Maquina& m, const Json& cuerpo) {
    const apoyo::JuegosEmulados e(m);
    const fs::path fuera = m.raiz() / "Respaldo" / e.mario.filename();
    std::error_code ec;
    if (cuerpo.value("borrar", false)) {
        if (!fs::remove(fuera, ec)) return nucleo::fallo("no copy to delete");
        return Json(fuera.string());
    }
    fs::create_directories(fuera.parent_path(), ec);
    fs::rename(e.mario, fuera, ec);
    if (ec) return nucleo::fallo(ec.message());
    return Json(fuera.string());
}

nucleo::Resultado<Json> emulados(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    const apoyo::JuegosEmulados e(m);
    Json r = Json::object();
    for (const auto& [clave, id, partidas] : {std::tuple{"mario", e.id_mario, std::vector{e.srm, e.estado}},
                                               std::tuple{"pokemon", e.id_pokemon, std::vector{e.sav}}}) {
        const auto juego = juego_de(a, id);
        if (!juego) return nucleo::fallo(id + " is not in the library");
        Json archivos = Json::object();
        for (const auto& p : partidas) archivos[p.string()] = nucleo::http::sha256(apoyo::leer(p));
        Json copias = Json::array();
        std::error_code ec;
        for (const auto& c : fs::directory_iterator(savevyr::carpeta_copias_juego(a->savevyr(), *juego), ec)) {
            if (!c.is_regular_file() || c.path().extension() != ".zip") continue;
            auto entradas = originales_de_copia(c.path());
            if (!entradas) return entradas.error();
            copias.push_back(Json{{"archivo", c.path().filename().string()}, {"entradas", *entradas}});
        }
        r[clave] = Json{{"id", id}, {"partidas", archivos}, {"copias", copias}};
    }
    return r;
}

// Mario's folder of stored states, where the save engine keeps its backups.
nucleo::Resultado<fs::path> carpeta_estados_mario(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    const auto juego = juego_de(a, apoyo::JuegosEmulados(m).id_mario);
    if (!juego) return nucleo::fallo("Mario is not in the library");
    auto estado = a.llamar("savevyr_estado", Json::object());
    if (!estado.exito) return nucleo::fallo(estado.error);
    const fs::path raiz = nucleo::json::analizar(estado.json).valor_o(Json::object()).value("carpeta", "");
    return emuvyr::partidas::carpeta_estados(raiz, *juego);
}

void guardar_estado_mario(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    const apoyo::JuegosEmulados e(m);
    const auto carpeta = carpeta_estados_mario(a, m);
    ASSERT_TRUE(carpeta) << carpeta.error().mensaje;
    const auto hace_una_hora = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count() - 3600);
    ASSERT_TRUE(emuvyr::partidas::guardar_copia(*carpeta / ("auto-" + std::to_string(hace_una_hora)), hace_una_hora, {e.estado.string()}));
    apoyo::escribir(e.estado, "estado-nuevo");
}

nucleo::Resultado<Json> estados_emuvyr(apoyo::AplicacionPrueba& a, plataforma::prueba::Maquina& m) {
    const apoyo::JuegosEmulados e(m);
    const auto carpeta = carpeta_estados_mario(a, m);
    if (!carpeta) return carpeta.error();
    Json antes = Json::object();
    std::error_code ec;
    for (const auto& c : fs::directory_iterator(*carpeta, ec)) {
        const std::string nombre = c.path().filename().string();
        if (nombre.rfind("antes-", 0) == 0) antes[nombre] = apoyo::leer(c.path() / e.estado.filename());
    }
    return Json{{"estado", apoyo::leer(e.estado)},
                {"antes", antes},
                {"ajustes", *nucleo::json::analizar(apoyo::leer(*nucleo::carpeta_datos() / "emuvyr.json"))}};
}

requisitos::Req req_de(float gb, const char* gpu, const char* cpu) { return requisitos::Req{gb, std::nullopt, std::nullopt, std::nullopt, gpu, cpu}; }

// The fixture PC has 16 GB: Dota 2 runs with room to spare, Counter-Strike 2 runs, Elden Ring
// falls short and Wallpaper Engine's requirements are unknown; Fortnite has no entry at all.
void guardar_requisitos_fijos(std::uint64_t ahora) {
    comunidad::Entrada dota, cs2, elden, wallpaper;
    dota.minimo = req_de(4, "NVIDIA GeForce 8600 GT", "Intel Core 2 Duo E6600");
    dota.recomendado = req_de(8, "NVIDIA GeForce GTX 960", "Intel Core i5-4460");
    cs2.minimo = req_de(8, "NVIDIA GeForce GTX 1060", "Intel Core i5-750");
    cs2.recomendado = req_de(32, "NVIDIA GeForce RTX 3070", "Intel Core i7-12700K");
    elden.minimo = req_de(24, "NVIDIA GeForce GTX 1060 3 GB", "Intel Core i5-8400");
    for (auto* e : {&dota, &cs2, &elden, &wallpaper}) e->fecha = ahora;
    apoyo::escribir(*nucleo::ruta_datos("requisitos.json"),
                    requisitos::escribir_requisitos({{"steam:570", dota}, {"steam:730", cs2}, {"steam:1245620", elden}, {"steam:431960", wallpaper}}));
}

nucleo::Resultado<Json> paso_requisitos(plataforma::prueba::Maquina& m, fichas::Estado& fichas, const std::string& que,
                                        const Json& cuerpo) {
    if (que != "requisitos" || !cuerpo.contains("id") || !cuerpo["id"].is_string() || !cuerpo.contains("minimo_gb") ||
        !cuerpo["minimo_gb"].is_number())
        return nucleo::fallo("unknown fixture step");
    auto g = requisitos::cache_requisitos(fichas);
    auto& e = g->mapa[cuerpo["id"].get<std::string>()];
    e.minimo = req_de(cuerpo["minimo_gb"].get<float>(), "", "");
    e.fecha = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
    return Json(nullptr);
}

// The machine's recorded shell actions, except that the trash is the machine's own freedesktop
// trash: a clip sent there leaves the recordings folder, as on a desktop.
class AccionesConPapelera final : public plataforma::Acciones {
public:
    AccionesConPapelera(std::shared_ptr<plataforma::Acciones> resto, fs::path papelera)
        : resto_(std::move(resto)), papelera_(std::move(papelera)) {}
    nucleo::Resultado<void> abrir(std::string_view direccion) override { return resto_->abrir(direccion); }
    nucleo::Resultado<void> mostrar_en_carpeta(const fs::path& ruta) override { return resto_->mostrar_en_carpeta(ruta); }
    nucleo::Resultado<void> a_la_papelera(const fs::path& ruta) override {
        auto r = plataforma::mover_a_papelera(ruta, papelera_);
        if (!r) return r.error();
        return nucleo::hecho();
    }

private:
    std::shared_ptr<plataforma::Acciones> resto_;
    fs::path papelera_;
};

// An older build of the sensor service, as far as its answers go: a socket that answers every
// request with a reading of service version 16 and a processor at 52 °C, until it stops.
class ServicioSensoresViejo {
public:
    explicit ServicioSensoresViejo(fs::path socket) : socket_(std::move(socket)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un d{};
        d.sun_family = AF_UNIX;
        std::snprintf(d.sun_path, sizeof d.sun_path, "%s", socket_.c_str());
        fs::create_directories(socket_.parent_path());
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0 || ::listen(fd_, 8) != 0) {
            ADD_FAILURE() << "the older sensor service could not listen on " << socket_;
            return;
        }
        hilo_ = std::jthread([this](std::stop_token parar) {
            while (!parar.stop_requested()) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                char peticion[4096];
                (void)::read(c, peticion, sizeof peticion);
                const std::string r = R"({"version":16,"pawnio":true,"cpu":{"marca":"AMD","temp":52.1}})";
                (void)::write(c, r.data(), r.size());
                ::close(c);
            }
        });
    }
    ~ServicioSensoresViejo() {
        hilo_ = {};
        if (fd_ >= 0) ::close(fd_);
        std::error_code ec;
        fs::remove(socket_, ec);
    }
    ServicioSensoresViejo(const ServicioSensoresViejo&) = delete;
    ServicioSensoresViejo& operator=(const ServicioSensoresViejo&) = delete;

private:
    fs::path socket_;
    int fd_ = -1;
    std::jthread hilo_;
};

// "sensores": the advanced sensors' service manager on a private bus and the administrator's step
// faked; an install loads the unit, whose start runs the real service on fixture sensors (a
// processor at 47.5 °C), and a removal stops it. "sensoresfallo": the install ends with the Linux
// installer's code for system folders it may not write. "sensoresviejos": the unit is installed
// and its start runs an older service, which an install replaces with the real one.
class SensoresFalsos {
public:
    SensoresFalsos(plataforma::prueba::Maquina& m, bool fallo, bool viejo) : systemd_(bus_.direccion()), viejo_(viejo) {
        const fs::path raiz = m.raiz() / "sensores";
        socket_ = raiz / "s.sock";
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "47500\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
        m.variable("KESTRUN_SENSORES_SOCKET", socket_.string());
        // The service program is found beside this one, as beside the application.
        m.procesos().fijar_actual(::getpid(), fs::read_symlink("/proc/self/exe"));
        plataforma::fijar_gestor_servicios(plataforma::gestor_systemd(bus_.direccion()));
        systemd_.al_arrancar([this, raiz](const std::string&) {
            std::lock_guard g(m_);
            if (viejo_) {
                if (!antiguo_) antiguo_.emplace(socket_);
            } else {
                arrancar_real(raiz);
            }
            return static_cast<std::uint32_t>(::getpid());
        });
        if (viejo_) systemd_.cargar(kUnidad, true);
        m.elevacion().responder = [this, fallo, raiz](const fs::path&, const std::vector<std::string>& args) -> nucleo::Resultado<int> {
            if (args.back() == "--instalar") {
                if (fallo) return 5;
                systemd_.cargar(kUnidad, true);
                // An update restarts the running unit on the new program.
                std::lock_guard g(m_);
                if (antiguo_) {
                    antiguo_.reset();
                    arrancar_real(raiz);
                }
                viejo_ = false;
                return 0;
            }
            {
                std::lock_guard g(m_);
                servicio_.reset();
                antiguo_.reset();
            }
            systemd_.cargar(kUnidad, false);
            return 0;
        };
    }
    ~SensoresFalsos() {
        std::lock_guard g(m_);
        servicio_.reset();
        antiguo_.reset();
    }

private:
    // Under m_.
    void arrancar_real(const fs::path& raiz) {
        if (servicio_) return;
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket_;
        o.raiz = raiz;
        servicio_.emplace([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        for (int i = 0; i < 500 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    static constexpr const char* kUnidad = "vornelle-sensores.service";
    apoyo::BusPrivado bus_;
    apoyo::SystemdFalso systemd_;
    fs::path socket_;
    std::mutex m_;
    std::optional<std::jthread> servicio_;
    bool viejo_;
    std::optional<ServicioSensoresViejo> antiguo_;
};

// "opengl": a copy of glxgears in the library as a game added by hand, started for real on a
// private X server with whatever the launch adds to its environment (the frame preload). Frames
// count only after a minute of the game's own frame time: its presents after the first reach the
// capture stamped a minute and a second later, as after a loading screen, so that minute passes in
// one frame and the ones after it count as they come. It ends by itself 15 s later, time for the
// session watcher to see it run; its end reaches the process table as a game's exit would.
// The fake clock moves only through the "reloj" step, so the session watcher passes when the walk
// says. Without glxgears or Xvfb the machine is not made: the walk fails, it does not skip.
class JuegoOpenGl {
public:
    static constexpr int kSegundos = 15;
    static constexpr const char* kGlxgears = "/usr/bin/glxgears";

    JuegoOpenGl(plataforma::prueba::Maquina& m) : m_(m) {
        if (!fs::exists(kGlxgears) || !apoyo_x11::hay_programa("Xvfb")) {
            ADD_FAILURE() << "the OpenGL walk needs glxgears and Xvfb";
            return;
        }
        x_.emplace();
        if (x_->nombre().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return;
        }
        // The preload and the capture program meet in the user's private runtime folder.
        const fs::path run = m.raiz() / "run";
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) runtime_antes_ = v;
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        programa_ = m.ruta("C:\\Juegos\\Engranajes") / "engranajes";
        fs::create_directories(programa_.parent_path());
        fs::copy_file(fs::canonical(kGlxgears), programa_);
        m.procesos().al_iniciar([this](const plataforma::Orden& o) -> std::optional<plataforma::Pid> {
            if (o.programa != programa_) return std::nullopt;
            return arrancar(o);
        });
        listo_ = true;
    }
    ~JuegoOpenGl() {
        m_.procesos().al_iniciar({});
        {
            std::lock_guard g(mx_);
            for (pid_t p : pids_) ::kill(p, SIGKILL);
        }
        recogedores_.clear();
        if (runtime_antes_) ::setenv("XDG_RUNTIME_DIR", runtime_antes_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    JuegoOpenGl(const JuegoOpenGl&) = delete;
    JuegoOpenGl& operator=(const JuegoOpenGl&) = delete;

    bool listo() const { return listo_; }
    const fs::path& programa() const { return programa_; }

private:
    plataforma::Pid arrancar(const plataforma::Orden& o) {
        std::vector<std::pair<std::string, std::string>> v = {
            {"DISPLAY", x_->nombre()}, {"vblank_mode", "0"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        v.insert(v.end(), o.entorno.begin(), o.entorno.end());
        apoyo::limitar_fotogramas(v);
        v.emplace_back("KESTRUN_SALTO_INICIAL_MS", std::to_string(static_cast<long>(fps::kCalentamientoMs) + 1000));
        apoyo::Entorno entorno(v);
        char* argv[] = {const_cast<char*>(programa_.c_str()), nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int nulo = ::open("/dev/null", O_WRONLY);
            ::dup2(nulo, STDOUT_FILENO);
            ::dup2(nulo, STDERR_FILENO);
            // The alarm outlives exec: the game ends by itself, as a player closing it would.
            ::alarm(kSegundos);
            ::execve(programa_.c_str(), argv, entorno.get());
            ::_exit(127);
        }
        std::lock_guard g(mx_);
        pids_.push_back(pid);
        recogedores_.emplace_back([this, pid] {
            ::waitpid(pid, nullptr, 0);
            {
                std::lock_guard g2(mx_);
                std::erase(pids_, pid);
            }
            m_.procesos().finalizar(static_cast<plataforma::Pid>(pid));
        });
        return static_cast<plataforma::Pid>(pid);
    }

    plataforma::prueba::Maquina& m_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<std::string> runtime_antes_;
    fs::path programa_;
    bool listo_ = false;
    std::mutex mx_;
    std::vector<pid_t> pids_;
    std::vector<std::jthread> recogedores_;
};

// The OpenGL walk's steps: the fake clock, and what the user's Vulkan folder holds.
nucleo::Resultado<Json> paso_opengl(plataforma::prueba::Maquina& m, const std::string& que, const Json& cuerpo) {
    if (que == "capa") {
        const auto carpeta = plataforma::carpeta_capas_vulkan();
        if (!carpeta) return Json(nullptr);
        const fs::path manifiesto = *carpeta / fps::kManifiestoCapa;
        if (!fs::exists(manifiesto)) return Json(nullptr);
        auto j = nucleo::json::analizar(apoyo::leer(manifiesto));
        return j ? Json{{"ruta", manifiesto.string()}, {"manifiesto", *j}} : Json(nullptr);
    }
    return paso_disco(m, que, cuerpo);
}

nucleo::Resultado<Json> paso_apagado(app::Aplicacion& a, plataforma::prueba::Maquina& m, apoyo::MockDbus& logind,
                                     const std::string& que, const Json& cuerpo) {
    if (que == "apagar" && cuerpo.contains("accion") && cuerpo["accion"].is_string()) {
        a.bench().apagado->apagar_al_acabar(cuerpo["accion"].get<std::string>());
        return Json(nullptr);
    }
    if (que == "cuenta" && cuerpo.contains("segundos") && cuerpo["segundos"].is_number_integer()) {
        // Each step waits for the countdown's check, if one still runs (a cancelled one has ended).
        for (std::int64_t i = 0; i < cuerpo["segundos"].get<std::int64_t>() * 4; ++i) {
            m.reloj().aguardar_esperas_de(std::chrono::milliseconds(250), 1, std::chrono::milliseconds(500));
            m.reloj().avanzar(std::chrono::milliseconds(250));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // an action at the deadline is sent
        return Json(nullptr);
    }
    if (que == "en_cuenta") return Json(a.bench().apagado->en_cuenta());
    if (que == "acciones") {
        Json r = Json::array();
        for (const auto& l : logind.llamadas("/org/freedesktop/login1"))
            if (l == "PowerOff" || l == "Suspend") r.push_back(l);
        return r;
    }
    return nucleo::fallo("unknown fixture step");
}

// ---- "tvcast": a Chromecast in a namespace of the test's -----------------------------------------

struct CastEnCasa {
    std::optional<apoyo::CasaConTv> casa;
    std::optional<apoyo::CarpetaTemporal> carpeta;
    std::unique_ptr<prueba_cast::Receptor> receptor;
    std::optional<apoyo::AvahiEnEspacio> avahi;
    int anfitrion = -1;  // the host's namespace, where the walk's channel listens

    ~CastEnCasa() {
        plataforma::fijar_adaptadores(nullptr);
        if (anfitrion >= 0) {
            // The namespaces go before this thread would be left in one that no longer exists.
            (void)::setns(anfitrion, CLONE_NEWNET);
            ::close(anfitrion);
        }
    }

    // Called first, before the machine makes any thread: every thread the application starts is
    // born on the PC's side, so its sockets (the search's multicast among them) stay there.
    void montar() {
        using plataforma::prueba::AdaptadoresFijos;
        casa.emplace("wc");
        ASSERT_TRUE(casa->posible()) << "the cast walk needs network namespaces (root and ip netns)";
        ASSERT_TRUE(casa->lista());
        ASSERT_TRUE(apoyo::orden_ip("-n " + casa->pc + " link set lo up"));
        carpeta.emplace();
        ASSERT_EQ(prueba_cast::certificado(carpeta->ruta(), "sala").size(), 64u);
        receptor = apoyo::en_espacio(casa->tv, [this] {
                       return std::make_unique<prueba_cast::Receptor>(carpeta->ruta(), "sala", 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
                   }).get();
        avahi.emplace(*casa, carpeta->ruta());
        ASSERT_EQ(avahi->fallo(), "");
        const auto propio = espacio_de("/proc/thread-self/ns/net");
        anfitrion = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(anfitrion, 0);
        ASSERT_TRUE(apoyo::entrar_en_espacio(casa->pc));
        for (const auto& t : fs::directory_iterator("/proc/self/task"))
            ASSERT_NE(espacio_de(t.path() / "ns" / "net"), propio) << "thread " << t.path().filename() << " would search the host's network";
        plataforma::fijar_adaptadores(std::make_shared<AdaptadoresFijos>(
            std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)}));
    }

    static std::string espacio_de(const fs::path& enlace) {
        std::error_code ec;
        return fs::read_symlink(enlace, ec).string();
    }

    // Waits (bounded) for a message of this type from the PC.
    bool llega(const std::string& tipo) {
        for (std::size_t n = 1; n < 64; ++n) {
            const auto vistos = receptor->esperar(n);
            for (const auto& m : vistos)
                if (m.carga.is_object() && m.carga.value("type", "") == tipo) return true;
            if (vistos.size() < n) return false;
        }
        return false;
    }

    // The receiver's part of a cast that plays: its player opened once the PC asked for it, then
    // playing once the PC loaded the stream.
    nucleo::Resultado<Json> ver() {
        if (!llega("LAUNCH")) return nucleo::fallo("the PC asked for no player");
        receptor->enviar("receiver-0", tvvyr::cast::kEspacioReceptor,
                         {{"type", "RECEIVER_STATUS"},
                          {"requestId", 1},
                          {"status", {{"applications", Json::array({{{"appId", tvvyr::cast::kAppReproductor}, {"transportId", "web-7"}, {"sessionId", "ses-1"}}})}}}});
        if (!llega("LOAD")) return nucleo::fallo("the PC loaded nothing");
        receptor->enviar("web-7", tvvyr::cast::kEspacioMedios,
                         {{"type", "MEDIA_STATUS"}, {"status", Json::array({{{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 0.5}}})}});
        return Json(true);
    }

    Json recibidos() {
        Json r = Json::array();
        for (const auto& m : receptor->esperar(0)) r.push_back(m.carga.is_object() ? m.carga.value("type", "") : "");
        return r;
    }
};

TEST(CanalPruebas, servir) {
    const char* activo = std::getenv("KESTRUN_CANAL_PRUEBAS");
    if (!activo || std::string(activo) != "1") GTEST_SKIP() << "only for the front end's browser tests";

    const auto escenario = palabras_escenario();
    CastEnCasa cast_en_casa;
    if (escenario.count("tvcast")) {
        cast_en_casa.montar();
        if (::testing::Test::HasFatalFailure()) return;
    }
    plataforma::prueba::Maquina maquina;
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
    plataforma::fijar_monitores(monitores);
    fs::create_directories(*nucleo::carpeta_datos());
    preparar_maquina(maquina, escenario);
    // The potato interface is not part of this build: its mode ends at once, which a lab run's
    // handover of the screen takes for the user closing the interface, and cancels. A scripted
    // interface, this program's own (GuionPotato.interfaz, as the potato tests use), takes the
    // screen instead and stays until the application ends it.
    apoyo::CarpetaTemporal guiones_potato;
    for (int n = 1; n <= 16; ++n) apoyo::escribir(guiones_potato.ruta() / (std::to_string(n) + ".guion"), "esperar_fin\n");
    plataforma::fijar_interlocutores(plataforma::interlocutores_linux(
        fs::read_symlink("/proc/self/exe"), {"KESTRUN_GUION_POTATO=" + guiones_potato.ruta().string(), "ASAN_OPTIONS=detect_leaks=0"},
        {"--gtest_filter=GuionPotato.interfaz"}));
    // A benchmark a walk runs is the shortest kind: every step, each on a small part of its work.
    maquina.variable("KESTRUN_BENCH_BREVE", "1");
    // "limite": the suggestions service answers that this machine sent too many.
    std::optional<apoyo::ServidorHttp> servicio;
    if (escenario.count("limite")) {
        servicio.emplace();
        servicio->responder("POST", "/sugerencias", 429, R"({"message":"demasiados envíos"})", "application/json");
        maquina.variable("KESTRUN_BACKEND_URL", servicio->url("/"));
    }
    // "bienvenida": this build has somewhere to send what the user may share (a loopback stand-in
    // that takes nothing), so the welcome asks, as it does in the preview; "sindestino": it has not.
    if (escenario.count("bienvenida") && !escenario.count("sindestino")) {
        if (!servicio) servicio.emplace();
        maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", servicio->url("/exec"));
    }
    std::optional<apoyo::ServidorHttp> hall;
    if (escenario.count("hall")) {
        hall.emplace();
        preparar_hall(*hall, maquina);
    }
    std::optional<apoyo::ServidorHttp> feed_gratis;
    if (escenario.count("lootvyr")) {
        feed_gratis.emplace();
        preparar_lootvyr(*feed_gratis, maquina);
    }
    std::optional<apoyo::ServidorHttp> aimvyr;
    if (escenario.count("aimvyr")) {
        aimvyr.emplace();
        preparar_aimvyr(*aimvyr, maquina);
    }
    // "social": the social script as a loopback fake. Its snapshot, made a minute ago, has live
    // streams of Elden Ring and of a game not installed; Elden Ring's streams by language come from
    // its category id, and a search for "tetris" finds the category with its own streams. One
    // stream's name and title are markup.
    std::optional<apoyo::ScriptSocial> script_social;
    if (escenario.count("social")) {
        script_social.emplace();
        const auto generado = std::chrono::system_clock::to_time_t(maquina.reloj().ahora() - std::chrono::minutes{1});
        std::tm tm{};
        gmtime_r(&generado, &tm);
        char fecha[32];
        std::strftime(fecha, sizeof fecha, "%Y-%m-%dT%H:%M:%SZ", &tm);
        auto directo = [](const char* c, int v, const char* n, const char* t, const char* i) {
            return Json{{"c", c}, {"v", v}, {"n", n}, {"t", t}, {"i", i}};
        };
        script_social->instantanea(nucleo::json::escribir(Json{
            {"generado", fecha},
            {"juegos", {{"Elden Ring", Json::array({directo("malenia_fan", 4200, "MaleniaFan", "Sin recibir golpes", "es")})},
                        {"Juego Ajeno", Json::array({directo("otro", 9000, "Otro", "No es tuyo", "en")})}}},
            {"ids", {{"Elden Ring", "512953"}, {"Juego Ajeno", "999"}}}}));
        script_social->directos("512953", Json::array({directo("malenia_fan", 4200, "MaleniaFan", "Sin recibir golpes", "es"),
                                                       directo("tarnished", 1300, "<b>Tarnished</b>", "<img src=x onerror=alert(1)>", "en")}));
        script_social->busqueda("tetris", R"([{"id":"17614","n":"Tetris"}])");
        script_social->directos("17614", Json::array({directo("bloques", 321, "Bloques", "Nivel 29", "es")}));
        maquina.variable("KESTRUN_SOCIAL_URL", script_social->url());
    }
    // Beside it, YouTube as a loopback fake: the channels "@Ana" (live) and "@Bruno" (not live),
    // each with one video of yesterday in its feed.
    std::optional<apoyo::ServidorHttp> youtube_social;
    if (escenario.count("social")) {
        youtube_social.emplace(2);
        auto& y = *youtube_social;
        const std::string ana = "UCanaanaanaanaanaanaanaa", bruno = "UCbrunobrunobrunobrunobr";
        auto pagina = [](const std::string& uc, const char* nombre) {
            return std::string(R"(<meta property="og:title" content=")") + nombre + R"(">{"externalId":")" + uc + R"("})";
        };
        y.responder("GET", "/@Ana", 200, pagina(ana, "Ana en directo"), "text/html");
        y.responder("GET", "/@Bruno", 200, pagina(bruno, "Bruno"), "text/html");
        y.responder("GET", "/channel/" + ana + "/live", 200,
                    R"(<link rel="canonical" href="https://www.youtube.com/watch?v=anaVIVO0001"><meta property="og:title" content="Speedrun de Elden Ring">{"isLiveNow":true,"isUpcoming":false})",
                    "text/html");
        y.responder("GET", "/channel/" + bruno + "/live", 200, "<html>{}</html>", "text/html");
        const auto ayer = std::chrono::system_clock::to_time_t(maquina.reloj().ahora() - std::chrono::hours{20});
        std::tm tm{};
        gmtime_r(&ayer, &tm);
        char fecha[40];
        std::strftime(fecha, sizeof fecha, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
        y.responder("GET", "/feeds/videos.xml", 200,
                    std::string("<feed><entry><yt:videoId>ayerVIDEO01</yt:videoId><title>El vídeo de ayer</title><published>") +
                        fecha + "</published></entry></feed>",
                    "text/xml");
        maquina.variable("KESTRUN_SOCIAL_YOUTUBE_URL", y.base());
        maquina.variable("KESTRUN_SOCIAL_YOUTUBE_IMG_URL", y.base());
        // A followed Twitch channel is checked for live by its preview picture: on this fake, none.
        maquina.variable("KESTRUN_SOCIAL_TWITCH_IMG_URL", y.base());
    }
    // "tienda": the four stores as loopback fakes. Steam says "more" in the search across stores and
    // names Brazil as this PC's country in its answer to "hades" (so answers move to reais from
    // then on); a GOG search for "ha" answers late, after a search for "hades" has
    // answered, so a walk sees the older answer dropped. The wishlist holds 299 wishes, so one
    // more fits and the next is refused as full.
    std::optional<apoyo::TiendasFalsas> tiendas_falsas;
    if (escenario.count("tienda")) {
        tiendas_falsas.emplace();
        auto& t = *tiendas_falsas;
        for (const auto& [var, valor] : t.variables()) maquina.variable(var, valor);
        maquina.variable("KESTRUN_PRECIOS_URL", t.servidor.base());
        t.fijar("steam", {{{"Portal 2", 999}, {"Hades", 2499}, {"Celeste", 0}}, 60});
        // Spanish by its locale until Steam's answer to "hades" says this PC is in Brazil.
        maquina.variable("LANG", "es_ES.UTF-8");
        t.galleta_steam("hades", "steamCountry=BR%7Cabcdef; path=/");
        t.fijar("gog", {{{"Portal 2", 749, "USD"}, {"Stardew Valley", 1399, "USD"}}, 2});
        t.fijar("epic", {{{"Alan Wake 2", 4999}}, 1});
        t.fijar("xbox", {{{"Forza Horizon 5", 5999}}, 1});
        t.fijar_gog("ha", {{{"Lento Viejo", 100, "USD"}}, 1, 200, std::chrono::milliseconds(2500)});
        t.fijar_gog("hades", {{{"Hades", 2099, "USD"}}, 1});
        // Portal 2's requirements (Steam's fake gives it app id 1000), so its side panel shows how it
        // fares on this PC.
        t.servidor.ruta("GET", "/api/appdetails", [](const apoyo::PeticionRecibida& p) {
            if (p.consulta.find("appids=1000&") == std::string::npos) return apoyo::RespuestaFalsa{200, {}, "{}"};
            return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}},
                                         R"({"1000":{"success":true,"data":{"pc_requirements":{"minimum":)"
                                         R"("<strong>Minimum:</strong><br><ul class=\"bb_ul\"><li><strong>Memory:</strong> 8 GB RAM<br></li></ul>"}}}})"};
        });
        Json deseos = Json::array();
        for (int i = 0; i < 299; ++i)
            deseos.push_back({{"nombre", "Deseo " + std::to_string(i)}, {"tienda", "steam"}, {"ruta", std::to_string(900000 + i)},
                              {"appid", nullptr}, {"portada", nullptr}, {"anadido", 1}});
        apoyo::escribir(*nucleo::carpeta_datos() / "shopvyr" / "deseados.json", nucleo::json::escribir(deseos, nucleo::json::Formato::bonito));
    }
    // "remote": the PC's home address is a fake adapter's, 192.168.77.10 behind a gateway, and the
    // phone server's ports a free block, so the walk's test phone reaches the server on loopback.
    if (escenario.count("remote")) {
        using plataforma::prueba::AdaptadoresFijos;
        plataforma::fijar_adaptadores(std::make_shared<AdaptadoresFijos>(
            std::vector{AdaptadoresFijos::adaptador("wlan0", AdaptadoresFijos::ipv4(192, 168, 77, 10), true)}));
        maquina.variable("KESTRUN_REMOTEVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    }
    // "tvpagina": the TV page's walk reads the address it shows, a fake adapter's home address.
    if (escenario.count("tvpagina")) {
        using plataforma::prueba::AdaptadoresFijos;
        plataforma::fijar_adaptadores(std::make_shared<AdaptadoresFijos>(
            std::vector{AdaptadoresFijos::adaptador("wlan0", AdaptadoresFijos::ipv4(192, 168, 77, 10), true)}));
    }
    // The phone's record button records the desktop: a small private X server of its own.
    std::optional<apoyo_x11::Xvfb> pantalla_remote;
    if (escenario.count("remote")) {
        if (!apoyo_x11::hay_programa("Xvfb")) ADD_FAILURE() << "the phone walk records a private X server: Xvfb is missing";
        pantalla_remote.emplace(std::nullopt, "320x240x24");
        if (!pantalla_remote->nombre().empty()) ::setenv("DISPLAY", pantalla_remote->nombre().c_str(), 1);
    }
    std::optional<TablonFalso> tablon;
    if (escenario.count("emucomunidad")) {
        tablon.emplace();
        maquina.variable("KESTRUN_FIXVYR_URL", tablon->url());
        maquina.variable("KESTRUN_FIXVYR_CLAVE", "clave_del_tablon");
    }
    std::optional<plataforma::prueba::AutoridadDePrueba> autoridad_contribuciones;
    std::optional<apoyo::ServidorHttps> contribuciones;
    if (escenario.count("contribuciones")) {
        autoridad_contribuciones.emplace(prueba_tls::autoridad().pem);
        contribuciones.emplace();
        auto& web = *contribuciones;
        maquina.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost");
        maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/contribuciones/servidor.json"));
        web.poner("GET", "/contribuciones/servidor.json",
                  {200, R"({"url":")" + web.url("/exec") + R"(","hardware":true,"partidas":true,"bench":true})"});
        web.poner("POST", "/exec", {200, R"({"ok":true})"});
        contribuir::cambiar_ajustes_comunidad([](contribuir::Ajustes& c) { c.apodo = "Zorro"; });
    }
    std::optional<apoyo::TablonFixvyr> tablon_fixvyr;
    if (escenario.count("fixvyr")) {
        tablon_fixvyr.emplace();
        maquina.variable("KESTRUN_FIXVYR_URL", tablon_fixvyr->url());
        maquina.variable("KESTRUN_FIXVYR_CLAVE", "clave_del_tablon");
    }
    std::optional<apoyo::TiendaSteamFalsa> tienda_steam;
    if (escenario.count("resumen")) {
        tienda_steam.emplace();
        for (const auto& [id, generos] : kGenerosResumen) tienda_steam->ficha(id, apoyo::TiendaSteamFalsa::datos(generos));
        maquina.variable("KESTRUN_TIENDA_STEAM_URL", tienda_steam->servidor.base());
    }
    auto teamspeak = preparar_teamspeak(maquina, escenario);
    // "obs": OBS Studio keeps one scene collection, "Directo", with a cropped picture in its "Charla"
    // scene and a microphone the import cannot bring.
    if (escenario.count("obs")) {
        const fs::path obs = *plataforma::entorno()->carpeta(plataforma::Carpeta::appdata) / "obs-studio" / "basic";
        apoyo::escribir(obs / "profiles" / "Perfil" / "basic.ini", "[Video]\nBaseCX=1280\nBaseCY=720\n");
        const Json imagen = {{"id", "image_source"}, {"name", "Logo"}, {"settings", {{"file", (maquina.raiz() / "logo.png").string()}}}};
        const Json item = {{"name", "Logo"}, {"pos", {{"x", 640}, {"y", 360}}}, {"crop_left", 8}};
        const Json charla = {{"id", "scene"}, {"name", "Charla"}, {"settings", {{"items", {item, {{"name", "Micro"}}}}}}};
        apoyo::escribir(obs / "scenes" / "Directo.json",
                        Json({{"name", "Directo"}, {"sources", {charla, imagen, {{"id", "pulse_input_capture"}, {"name", "Micro"}}}}}).dump());
    }
    // "inicios": Twitch and Kick answer from loopback fakes; the walk plays the browser (Kick's
    // redirect) and asks the step "twitch_conceder" for the user's approval of the Twitch code.
    std::optional<apoyo::TwitchFalso> twitch;
    std::optional<apoyo::KickFalso> kick;
    if (escenario.count("inicios")) {
        twitch.emplace();
        kick.emplace();
        for (const auto& [k, v] : twitch->variables()) maquina.variable(k, v);
        for (const auto& [k, v] : kick->variables(apoyo::puerto_libre())) maquina.variable(k, v);
    }
    std::optional<SitiosDeActualizacion> sitios;
    if (escenario.count("actualizacion")) sitios.emplace(maquina);
    std::optional<apoyo::NubeFalsa> nube;
    if (escenario.count("nube")) {
        nube.emplace();
        preparar_nube(*nube, maquina);
    }
    std::optional<apoyo::NubeFalsa> drive;
    if (escenario.count("nubeconectada")) {
        drive.emplace();
        enlazar_drive(*drive, maquina);
    }
    std::optional<apoyo::NubeFalsa> otra_nube;
    if (escenario.count("nubeespera")) {
        otra_nube.emplace();
        for (const auto& [k, v] : otra_nube->variables()) maquina.variable(k, v);
    } else if (escenario.count("nubecaducada")) {
        otra_nube.emplace();
        enlazar_dropbox_caducada(*otra_nube, maquina);
    }
    // "clipsnube": the clips go to the Google Drive account linked for everything, on the cloud
    // fake, which already holds the newest clip (with "editor" or "clips"); with "nubefalla" the
    // Drive answers its removal with a server error.
    std::optional<apoyo::NubeFalsa> nube_de_clips;
    if (escenario.count("clipsnube")) {
        nube_de_clips.emplace();
        apoyo::enlazar_drive(*nube_de_clips, maquina);
        const fs::path malenia = replay::carpeta_grabaciones(replay::Ajustes{}) / "Elden Ring" / "Clips" / "Malenia a la primera.mp4";
        if (fs::exists(malenia)) nube_de_clips->poner("google", "Clips/Malenia a la primera.mp4", apoyo::leer(malenia));
        if (escenario.count("nubefalla"))
            for (const auto& item : nube_de_clips->drive_items())
                if (item.nombre == "Malenia a la primera.mp4")
                    nube_de_clips->fallar("DELETE", "/drive/v3/files/" + item.id, {503, {}, "Servicio no disponible"}, 10);
        plataforma::fijar_acciones(std::make_shared<AccionesConPapelera>(
            plataforma::acciones(), fs::path(*maquina.entorno().variable("XDG_DATA_HOME")) / "Trash"));
    }
    std::unique_ptr<SensoresFalsos> sensores;
    if (escenario.count("sensores") || escenario.count("sensoresviejos"))
        sensores = std::make_unique<SensoresFalsos>(maquina, escenario.count("sensoresfallo") > 0, escenario.count("sensoresviejos") > 0);
    std::unique_ptr<JuegoOpenGl> opengl;
    if (escenario.count("opengl")) {
        // Measured as the application would be: the capture program comes from beside this one.
        maquina.procesos().fijar_actual(::getpid(), fs::read_symlink("/proc/self/exe"));
        opengl = std::make_unique<JuegoOpenGl>(maquina);
        if (!opengl->listo()) return;
    }
    std::optional<apoyo::CarpetaTemporal> maquina_estres;
    std::unique_ptr<apoyo::ServicioSensoresEnHilo> sensores_estres;
    if (escenario.count("estres")) {
        // The engine's loop and its children run on real time.
        nucleo::reloj::instalar(nullptr);
        maquina_estres.emplace();
        const fs::path raiz = *maquina_estres / "maquina";
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "k10temp\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
        maquina.variable("KESTRUN_SENSORES_SOCKET", (*maquina_estres / "s.sock").string());
        maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        sensores_estres = std::make_unique<apoyo::ServicioSensoresEnHilo>(*maquina_estres / "s.sock", raiz);
        ASSERT_TRUE(sensores_estres->escuchando());
        plataforma::fijar_hijos(plataforma::hijos_linux(std::string(apoyo::carpeta_binarios()) + "/kestrun",
                                                        {"KESTRUN_GPU_CPU=1", "KESTRUN_BENCH_BREVE=1", "ASAN_OPTIONS=detect_leaks=0"}));
    }
    const bool con_requisitos = escenario.count("requisitos") > 0;
    if (con_requisitos) {
        guardar_requisitos_fijos(
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(maquina.reloj().ahora().time_since_epoch()).count()));
    }

    // "tvpantalla": the TV server sends this machine's screen, an X server of its own filled by a
    // red window of another program, captured and encoded on real time. "tvpagina" too: without a
    // screen the live capture ends the stream with its error before the page can show its code.
    struct PantallaTv {
        std::optional<apoyo_x11::Xvfb> x;
        std::optional<std::string> antes;
        pid_t ventana = -1;
        ~PantallaTv() {
            plataforma::fijar_codificadores(nullptr);
            if (ventana > 0) {
                ::kill(ventana, SIGTERM);
                ::waitpid(ventana, nullptr, 0);
            }
            if (!x) return;
            if (antes) setenv("DISPLAY", antes->c_str(), 1);
            else unsetenv("DISPLAY");
        }
    } pantalla_tv;
    if (escenario.count("tvpantalla") || escenario.count("tvpagina") || escenario.count("tvcast")) {
        if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xmessage")) return;
        nucleo::reloj::instalar(nullptr);
        // The processor's H.264 alone: the capture starts at once, whatever this host offers.
        plataforma::fijar_codificadores(std::make_shared<apoyo::SoloCpuH264>());
        if (const char* d = std::getenv("DISPLAY")) pantalla_tv.antes = d;
        pantalla_tv.x.emplace(std::nullopt, "320x240x24");
        if (pantalla_tv.x->nombre().empty()) return;
        setenv("DISPLAY", pantalla_tv.x->nombre().c_str(), 1);
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 320, 240, 1.0, 0, true)});
        pantalla_tv.ventana = apoyo::lanzar_programa({"xmessage", "-display", pantalla_tv.x->nombre(), "-geometry", "320x240+0+0",
                                                      "-bg", "#E02020", "-xrm", "*borderWidth:0", " "});
        if (pantalla_tv.ventana <= 0) return;
        // The top quality keeps the monitor's own size: the least picture to encode.
        tvvyr::Ajustes aj;
        aj.calidad_web = "muy_alta";
        aj.sonido_web = "pc";
        fs::create_directories(*nucleo::carpeta_datos());
        tvvyr::guardar_ajustes(aj);
    }
    {
        apoyo::AplicacionPrueba::Config config;
        const auto comparacion = std::make_shared<apoyo::ComparacionFija>();
        if (con_requisitos) {
            config.equipo = std::make_shared<apoyo::EquipoFijo>();
            config.comparacion = comparacion;
        }
        if (feed_gratis) config.equipo = std::make_shared<apoyo::EquipoFijo>();
        apoyo::AplicacionPrueba a(std::move(config));
        ASSERT_TRUE(a.aplicacion);
        comparacion->fichas = &a->fichas();
        if (sitios) {
            a->contexto().configuracion.actualizador.pubkey = sitios->claves_paquete.publica_base64();
            sitios->publicar(a->contexto().configuracion.version);
        }
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The TV walks' stream is the fixture's own (EmisionTvFalsa), not a capture of this screen.
        if (escenario.count("tv") || escenario.count("tvdirecto")) a->tv_web().capturar = nullptr;
        // The set-up routine opens the main window; its page is the one the browser shows.
        ASSERT_TRUE(a.shell->existe_ventana("main"));
        if (!escenario.count("bienvenida")) {
            auto fin = a.llamar("bienvenida_terminar", Json{{"conWindows", false}, {"contribuir", false}});
            ASSERT_TRUE(fin.exito) << fin.error;
        }
        // The library is read first, as the page's first listing would. The user told it
        // Wallpaper Engine is no game; Elden Ring keeps a second, empty save slot, the first one in
        // use.
        ASSERT_TRUE(a.llamar("listar_juegos", Json::object()).exito);
        auto oculto = a.llamar("clasificar_quitar", Json{{"id", "steam:431960"}, {"esJuego", false}});
        ASSERT_TRUE(oculto.exito) << oculto.error;
        for (const auto& [n, modo] : {std::pair{2, "vacio"}, std::pair{1, "cargar"}}) {
            auto r = a.llamar("huecos_cambiar", Json{{"id", "steam:1245620"}, {"n", n}, {"modo", modo}});
            ASSERT_TRUE(r.exito) << r.error;
        }
        // "conectado": Discord is loaded in the chat, in its own window.
        if (escenario.count("conectado")) {
            for (auto [cmd, args] : {std::pair{"chat_acoplar", Json{{"acoplado", false}}},
                                     std::pair{"abrir_chats", Json{{"servicio", "discord"}, {"conectar", true}}}}) {
                auto r = a.llamar(cmd, args);
                ASSERT_TRUE(r.exito) << cmd << ": " << r.error;
            }
        }
        if (teamspeak) arrancar_teamspeak(a, maquina, *teamspeak, escenario.count("teamspeak") > 0);
        if (tienda_steam) guardar_generos_del_resumen(a, maquina);
        if (contribuciones) ASSERT_TRUE(supabase::poner_contribuir(a->supabase(), true).ok());
        if (escenario.count("grande")) jugar_con_partida_grande(a, maquina);
        if (escenario.count("jugando")) jugar_elden_ring(a, maquina);
        if (escenario.count("emuestados")) guardar_estado_mario(a, maquina);
        // With "editor" the recorder saved Elden Ring's replay of the 13th last in this session.
        if (escenario.count("editor")) {
            const fs::path ultimo = replay::carpeta_grabaciones(replay::Ajustes{}) / "Elden Ring" / "Elden Ring 2026-12-13 22-10-05.mkv";
            replay::escribir_en_estado(a->grabador(), [&](replay::EstadoGrabador& e) { e.ultimo_clip = ultimo.string(); });
        }
        if (opengl) {
            // Added by hand, as the user's "Añadir juego" does.
            a.shell->respuestas_dialogo.push_back(std::optional<std::string>(opengl->programa().string()));
            auto r = a.llamar("sueltos_anadir_juego", Json::object());
            ASSERT_TRUE(r.exito) << r.error;
            ASSERT_EQ(r.json, "true");
        }
        if (sitios) {
            // The check the updater's thread makes soon after start, made now: the page opens on
            // a pending update.
            auto r = a.llamar("actualizacion_buscar", Json::object());
            ASSERT_TRUE(r.exito) << r.error;
            ASSERT_NE(r.json, "null");
        }
        if (drive) subir_copia_de_sobremesa(*drive, a, maquina, escenario.count("nubenueva") > 0);
        if (feed_gratis) {
            auto r = a.llamar("lootvyr_actualizar", Json::object());
            ASSERT_TRUE(r.exito) << r.error;
        }
        // A machine that could not be made is not served: the walk fails on the missing channel.
        if (::testing::Test::HasFatalFailure()) return;
        // "perfilfalla": while the page is served the disk takes no file past 16 bytes, as a quota
        // nearly spent would, so saving a game's profile is refused; start-up and shutdown write freely.
        // "informefalla": the same for the reports' switches, whose file then keeps what it held;
        // "discolleno": the same for every page's saves (the sharing switches among them).
        std::optional<apoyo::LimiteEscritura> lleno;
        if (escenario.count("perfilfalla") || escenario.count("informefalla") || escenario.count("discolleno")) lleno.emplace(16);
        if (con_requisitos) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) { return paso_requisitos(maquina, a->fichas(), que, cuerpo); });
        } else if (nube) {
            apoyo::servir_canal(a, maquina, [](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que != "archivo") return nucleo::fallo("unknown fixture step");
                return archivo_de_datos(cuerpo);
            });
        } else if (drive) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json&) -> nucleo::Resultado<Json> {
                if (que != "partidas") return nucleo::fallo("unknown fixture step");
                return partidas_de_elden_ring(a, maquina);
            });
        } else if (escenario.count("estres")) {
            apoyo::MockDbus logind("logind", "org.freedesktop.login1");
            ASSERT_TRUE(logind.listo());
            plataforma::fijar_energia(plataforma::energia_linux("/", logind.direccion()));
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que != "acciones" && que != "en_cuenta") return nucleo::fallo("unknown fixture step");
                return paso_apagado(*a, maquina, logind, que, cuerpo);
            });
            plataforma::fijar_energia(nullptr);
            plataforma::fijar_hijos(nullptr);
        } else if (escenario.count("apagado")) {
            apoyo::MockDbus logind("logind", "org.freedesktop.login1");
            ASSERT_TRUE(logind.listo());
            plataforma::fijar_energia(plataforma::energia_linux("/", logind.direccion()));
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) {
                return paso_apagado(*a, maquina, logind, que, cuerpo);
            });
            plataforma::fijar_energia(nullptr);
        } else if (escenario.count("gpu")) {
            // The GPU children are this build's program on Mesa's software card, accepted by its switch.
            plataforma::fijar_hijos(plataforma::hijos_linux(std::string(apoyo::carpeta_binarios()) + "/kestrun",
                                                            {"KESTRUN_GPU_CPU=1", "KESTRUN_BENCH_BREVE=1", "ASAN_OPTIONS=detect_leaks=0"}));
            apoyo::servir_canal(a, maquina, [](const std::string&, const Json&) -> nucleo::Resultado<Json> {
                return nucleo::fallo("unknown fixture step");
            });
        } else if (escenario.count("emupagina")) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json&) -> nucleo::Resultado<Json> {
                if (que != "archivos_emuvyr") return nucleo::fallo("unknown fixture step");
                return archivos_emuvyr(maquina);
            });
        } else if (contribuciones) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que == "archivo") return archivo_de_datos(cuerpo);
                if (que == "acciones") {
                    Json r = Json::array();
                    for (const auto& p : maquina.acciones().pedidas()) r.push_back({{"accion", p.accion}, {"objetivo", p.objetivo}});
                    return r;
                }
                if (que != "sobres") return nucleo::fallo("unknown fixture step");
                Json r = Json::array();
                for (const auto& p : contribuciones->peticiones()) {
                    if (p.metodo != "POST" || p.camino != "/exec") continue;
                    auto sobre = nucleo::json::analizar(p.cuerpo);
                    r.push_back(sobre ? *sobre : Json(p.cuerpo));
                }
                return r;
            });
        } else if (tablon_fixvyr) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que == "tablon") return tablon_fixvyr->cuerpos();
                if (que != "tablon_caer") return nucleo::fallo("unknown fixture step");
                tablon_fixvyr->caer(cuerpo.value("si", false));
                return Json(true);
            });
        } else if (escenario.count("emuvyr")) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que == "estados_emuvyr") return estados_emuvyr(a, maquina);
                if (que == "tablon" && tablon) return tablon->cuerpos();
                if (que == "apartar_mario") return apartar_mario(maquina, cuerpo);
                if (que != "emulados") return nucleo::fallo("unknown fixture step");
                return emulados(a, maquina);
            });
        } else if (escenario.count("extras")) {
            apoyo::servir_canal(a, maquina, [](const std::string& que, const Json& cuerpo) -> nucleo::Resultado<Json> {
                if (que != "archivo") return nucleo::fallo("unknown fixture step");
                return archivo_de_datos(cuerpo);
            });
        } else if (opengl) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) { return paso_opengl(maquina, que, cuerpo); });
        } else if (escenario.count("vista_sensores")) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) { return paso_sensores(a, maquina, que, cuerpo); });
        } else if (twitch) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json&) -> nucleo::Resultado<Json> {
                if (que != "twitch_conceder") return nucleo::fallo("unknown fixture step");
                twitch->cambiar([](auto& t) { t.conceder(); });
                // The next device poll comes after its 5 s wait on the machine's clock.
                for (int ms = 0; ms < 5000; ms += 250) {
                    if (!maquina.reloj().aguardar_esperas_de(std::chrono::milliseconds(250), 1, std::chrono::seconds(20)))
                        return nucleo::fallo("the Twitch poll never waited");
                    maquina.reloj().avanzar(std::chrono::milliseconds(250));
                }
                return Json(true);
            });
        } else if (escenario.count("tvcast")) {
            apoyo::servir_canal(
                a, maquina,
                [&](const std::string& que, const Json&) -> nucleo::Resultado<Json> {
                    if (que == "cast_ver") return cast_en_casa.ver();
                    if (que == "cast_recibidos") return cast_en_casa.recibidos();
                    return nucleo::fallo("unknown fixture step");
                },
                {}, cast_en_casa.anfitrion);
        } else if (escenario.count("tvdirecto") || escenario.count("tvpagina")) {
            EmisionTvFalsa emision(*a, maquina);
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json&) -> nucleo::Resultado<Json> {
                if (que == "tv_video") {
                    // The recorder's own clip, the answer of the next file dialog.
                    const fs::path clip = maquina.raiz() / "tv" / "Partida.mkv";
                    fs::create_directories(clip.parent_path());
                    apoyo::ClipGrabado g;
                    g.segundos = 6;
                    g.ancho = 320;
                    g.alto = 180;
                    if (auto r = apoyo::grabar_clip(clip, g); !r) return r.error();
                    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(clip.string()));
                    return Json(clip.string());
                }
                if (que == "tv_dialogos") {
                    Json r = Json::array();
                    for (const auto& d : a.shell->dialogos) r.push_back(Json{{"titulo", d.titulo}, {"filtro", d.filtro}, {"extensiones", d.extensiones}});
                    return r;
                }
                return emision.paso(que);
            });
        } else if (escenario.count("disco") || escenario.count("lanzar")) {
            apoyo::servir_canal(a, maquina, [&](const std::string& que, const Json& cuerpo) { return paso_disco(maquina, que, cuerpo); });
        } else {
            std::set<std::string> retenidos;
            if (escenario.count("informelento")) retenidos.insert("informe_estado");
            apoyo::servir_canal(a, maquina, {}, std::move(retenidos));
        }
        lleno.reset();
    }
    plataforma::fijar_monitores(nullptr);
    plataforma::fijar_adaptadores(nullptr);
}

}  // namespace
