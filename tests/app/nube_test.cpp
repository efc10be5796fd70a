// The cloud area through the real start-up: an expired stored token is renewed by the first
// operation and kept protected; pins reach the shared index and a game's last upload is read
// from it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/navegador_falso.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nube/indice.hpp"
#include "nube/nube.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/fijadas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "plataforma/acciones.hpp"
#include "nube/oauth.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

// The application is held in an optional so that each test can first write nube.json and register
// the account, and only then start it with emplace. Starting it earlier would make it read a data
// folder that is not filled yet.
class NubeArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::NubeFalsa nube;
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        // The fake cloud's variables go into the machine before any test body runs, so they are
        // already in place when the application is built.
        for (const auto& [k, v] : nube.variables()) maquina.entorno().fijar_variable(k, v);
    }
    void TearDown() override {
        // The application goes first, while the fake cloud and the machine it works with are still
        // alive.
        a.reset();
    }
};

TEST_F(NubeArranque, una_operacion_renueva_el_token_caducado_y_nube_json_lo_guarda_protegido) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    // The expiry lies 10 s in the past, so the stored access token cannot be used as it is, and
    // the first operation has to spend the refresh token.
    const supabase::Token viejo{supabase::Proveedor::onedrive, "acceso-viejo", "renovar-viejo", ahora - 10};
    Json token = viejo;
    // The token is written here as a plain JSON object, and sincronizar is set to false. The end
    // of the test checks that the rewrite turns the token into protected text and leaves the other
    // two fields as they were.
    apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                             R"(,"equipo_id":"0123456789abcdef","sincronizar":false})");
    nube.cuenta("onedrive", "acceso-viejo", "renovar-viejo");

    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());

    auto cuenta = (*a)->nube().cuenta(nube::Ranura::principal);
    ASSERT_TRUE(cuenta) << cuenta.mensaje();
    EXPECT_EQ(cuenta->nombre, "ana@ejemplo.com");
    // Exactly one request to the token endpoint: the renewal happened, and it was not repeated
    // within the same operation.
    EXPECT_EQ(nube.peticiones("/common/oauth2/v2.0/token").size(), 1u);

    auto texto = apoyo::leer(datos / "nube.json");
    EXPECT_EQ(texto.find("onedrive-acceso-1"), std::string::npos) << "never stored in clear";
    auto j = *nucleo::json::analizar(texto);
    // The object written above must now be a string. Undoing the protection gives the token's JSON
    // text, which is then read back as a record to compare its fields.
    ASSERT_TRUE(j["token"].is_string()) << texto;
    auto claro = supabase::desproteger(j["token"].get<std::string>());
    ASSERT_TRUE(claro);
    auto guardado = nucleo::json::registro_de_texto<supabase::Token>(*claro);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->acceso, "onedrive-acceso-1");
    // The renewal hands out a new refresh token along with the access token, so both have to be
    // saved. Keeping renovar-viejo would leave the file with a mix of the old pair and the new
    // one.
    EXPECT_EQ(guardado->renovar, "onedrive-renovar-1");
    EXPECT_EQ(j["equipo_id"], "0123456789abcdef");
    EXPECT_EQ(j["sincronizar"], false);
}

TEST_F(NubeArranque, un_archivo_de_la_nube_conectada_se_baja_entero_o_no_hay) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    // This token has an hour left, so the downloads below run with no renewal in between.
    Json token = supabase::Token{supabase::Proveedor::dropbox, "acceso", "renovar", ahora + 3600};
    apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                             R"(,"equipo_id":"0123456789abcdef"})");
    nube.cuenta("dropbox", "acceso", "renovar");
    nube.poner("dropbox", "configuracion.json", "{\"a\": 1}");

    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());

    // The result has two levels: the outer one tells whether the operation worked, the inner one
    // whether the file exists. That is why the content needs two dereferences.
    auto hay = (*a)->nube().bajar("configuracion.json");
    ASSERT_TRUE(hay) << hay.mensaje();
    ASSERT_TRUE(*hay);
    EXPECT_EQ(**hay, "{\"a\": 1}");
    // A file that is not in the cloud is a success with nothing inside, not an error.
    auto nada = (*a)->nube().bajar("otro.json");
    ASSERT_TRUE(nada) << nada.mensaje();
    EXPECT_FALSE(*nada);
    // A name that leaves the cloud folder is an error at the outer level, unlike a name that is
    // merely absent.
    auto fuera = (*a)->nube().bajar("../fuera.json");
    EXPECT_FALSE(fuera);
}

// A library game with one save folder and one copy made through the commands; the copy's file
// name.
std::string juego_con_copia(prueba::Maquina& maquina, apoyo::AplicacionPrueba& a) {
    // The Windows paths are turned into real folders of the fixture machine, so the files below
    // are written inside its own drives.
    const fs::path carpeta_juego = maquina.ruta("C:\\Juegos\\Uno");
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Uno");
    apoyo::escribir(carpeta_juego / "uno.exe", "MZ");
    apoyo::escribir(partidas / "ranura1.sav", "nivel 3");
    biblioteca::Juego uno;
    uno.id = "steam:1";
    uno.tienda = biblioteca::Tienda::steam;
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = carpeta_juego.string();
    uno.instalado = true;
    // The library is filled directly, so no store has to be scanned. The commands below find the
    // game by the id steam:1.
    a->biblioteca().reemplazar({uno});
    // The answer to the folder dialog is queued before the command that opens it, since nobody is
    // there to pick a folder during the call.
    a.shell->respuestas_dialogo.push_back(std::optional<std::string>(partidas.string()));
    auto r = a.llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}});
    EXPECT_TRUE(r.exito) << r.error;
    r = a.llamar("savevyr_respaldar", {{"id", "steam:1"}});
    EXPECT_TRUE(r.exito) << r.error;
    // The helper returns a value, so it cannot use the fatal assertions. It returns an empty name
    // instead, and the callers stop on that with ASSERT_FALSE(archivo.empty()).
    if (!r.exito) return {};
    // With a cloud linked the copy is being uploaded: what the test writes to the index comes after.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (a.llamar("copias_en_marcha").json != "false" && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(a.llamar("copias_en_marcha").json, "false");
    return Json::parse(r.json)["archivo"].get<std::string>();
}

// This must run before the application is started, because it stands for what an earlier session
// left in the data folder. The token goes in as a plain object, next to this machine's id.
void guardar_token(const supabase::Token& t) {
    auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    Json token = t;
    apoyo::escribir(datos / "nube.json",
                    R"({"token":)" + nucleo::json::escribir(token) + R"(,"equipo_id":"0123456789abcdef"})");
}

// The index in the fake's files, once it holds what `vale` accepts; none after the bound.
std::optional<nube::proveedores::Indice> esperar_indice(apoyo::NubeFalsa& n, const std::string& proveedor,
                                                      const std::function<bool(const nube::proveedores::Indice&)>& vale) {
    // The index is written by background threads, so it is read every 20 ms for up to 20 s. An
    // index that is missing, cannot be parsed or is not yet accepted by `vale` just means another
    // turn, and the caller sees nullopt only when the time is up.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < fin) {
        if (auto texto = n.contenido(proveedor, "sincronizacion.json")) {
            auto i = nube::analizar_indice(*texto);
            if (i && vale(*i)) return *i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST_F(NubeArranque, fijar_y_soltar_una_copia_llega_al_indice_compartido) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    guardar_token({supabase::Proveedor::dropbox, "acceso", "renovar", ahora + 3600});
    nube.cuenta("dropbox", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());

    auto r = a->llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", true}});
    ASSERT_TRUE(r.exito) << r.error;
    // The command's success does not mean that the index has changed yet, so the test waits for
    // it. The list must be exactly this one file: a duplicate or an extra pin would never match,
    // and the wait would run out.
    auto fijada = esperar_indice(nube, "dropbox", [&](const auto& i) {
        auto it = i.fijadas.find("steam:1");
        return it != i.fijadas.end() && it->second == std::vector<std::string>{archivo};
    });
    ASSERT_TRUE(fijada) << nube.contenido("dropbox", "sincronizacion.json").value_or("(no index)");

    r = a->llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", false}});
    ASSERT_TRUE(r.exito) << r.error;
    // The whole map has to be empty. A leftover "steam:1" key with an empty list would not pass.
    auto suelta = esperar_indice(nube, "dropbox", [](const auto& i) { return i.fijadas.empty(); });
    EXPECT_TRUE(suelta) << "the game's key goes with its last pin";
}

// A copy made through the commands goes to the cloud on its own thread, and deleting it here
// deletes its twin there; the upload counts as copy work while it runs.
TEST_F(NubeArranque, una_copia_hecha_sube_a_la_nube_y_al_borrarla_se_borra_alli) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    guardar_token({supabase::Proveedor::dropbox, "acceso", "renovar", ahora + 3600});
    nube.cuenta("dropbox", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());

    // The entry must name this very copy, so the wait ends only when the index points to the file
    // that was just made.
    auto subida = esperar_indice(nube, "dropbox", [&](const auto& i) {
        auto it = i.juegos.find("steam:1");
        return it != i.juegos.end() && it->second.archivo == archivo;
    });
    ASSERT_TRUE(subida) << nube.contenido("dropbox", "sincronizacion.json").value_or("(no index)");
    const auto& remota = subida->juegos.at("steam:1");
    // In the cloud a copy is named by the entry's folder, a slash and the file name, and the local
    // file has the same name inside the game's backup folder.
    const std::string nombre = remota.carpeta + "/" + archivo;
    const auto juegos = (*a)->biblioteca().copia();
    ASSERT_TRUE(juegos && juegos->size() == 1u);
    const auto local = apoyo::leer(savevyr::carpeta_copias_juego((*a)->savevyr(), juegos->front()) / archivo);
    // The left side is an optional, so a file missing from the cloud compares as different and the
    // check fails without being dereferenced.
    EXPECT_EQ(nube.contenido("dropbox", nombre), local) << "the copy arrived byte for byte";
    EXPECT_EQ(remota.tamano, local.size());
    auto r = a->llamar("savevyr_borrar", {{"id", "steam:1"}, {"archivo", archivo}});
    ASSERT_TRUE(r.exito) << r.error;
    auto borrada = esperar_indice(nube, "dropbox", [](const auto& i) { return !i.juegos.count("steam:1"); });
    EXPECT_TRUE(borrada) << "the game's only remote copy went, and its entry with it";
    // The file is checked once, as soon as the entry has left the index. This relies on the remote
    // file being deleted before the index without it is written.
    EXPECT_FALSE(nube.contenido("dropbox", nombre));
}

// Pins changed quickly one after another reach the index in the order they were made.
TEST_F(NubeArranque, las_fijadas_seguidas_llegan_al_indice_en_orden) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    guardar_token({supabase::Proveedor::onedrive, "acceso", "renovar", ahora + 3600});
    nube.cuenta("onedrive", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());
    // Waits until no running thread is called nube_fijar. It returns false once the work is done
    // and true if it is still running after 20 s, so the caller asserts that it is false.
    auto en_cola = [&] {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            auto hilos = (*a)->hilos().en_marcha();
            if (std::find(hilos.begin(), hilos.end(), "nube_fijar") == hilos.end()) return false;
            if (std::chrono::steady_clock::now() > fin) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (bool final : {true, false}) {
        SCOPED_TRACE(final ? "ending pinned" : "ending unpinned");
        // Four changes with no wait between them, each the opposite of the one before. For final =
        // true they are unpin, pin, unpin, pin; for false they are pin, unpin, pin, unpin. If the
        // last two arrived swapped, the index would end in the wrong state.
        for (bool f : {!final, final, !final, final}) {
            auto r = a->llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", f}});
            ASSERT_TRUE(r.exito) << r.error;
        }
        ASSERT_FALSE(en_cola()) << "the pins were not all taken";
        // One read is enough here, because the thread that writes the pins has finished. Polling
        // until the expected state showed up could accept a passing state that a later write
        // undoes.
        auto texto = nube.contenido("onedrive", "sincronizacion.json");
        ASSERT_TRUE(texto);
        auto i = nube::analizar_indice(*texto);
        ASSERT_TRUE(i) << i.mensaje();
        EXPECT_EQ(i->fijadas.count("steam:1"), final ? 1u : 0u) << *texto;
    }
}

TEST_F(NubeArranque, sin_nube_conectada_fijar_no_pide_nada_y_no_hay_copia_remota) {
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());
    auto r = a->llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", true}});
    ASSERT_TRUE(r.exito) << r.error;
    // With no account linked, the query is a success with nothing inside, the same answer as for a
    // game that has no remote copy.
    auto remota = nube::consultar_remota((*a)->estado_nube(), (*a)->savevyr(), "steam:1");
    ASSERT_TRUE(remota) << remota.mensaje();
    EXPECT_FALSE(*remota);
    (*a)->hilos().parar_todos();
    // The requests are counted after the threads have been stopped, so one sent late by background
    // work would be counted too.
    EXPECT_TRUE(nube.peticiones().empty());
}

TEST_F(NubeArranque, la_copia_remota_de_un_juego_trae_las_fijadas_de_otros_equipos) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    guardar_token({supabase::Proveedor::google, "acceso", "renovar", ahora + 3600});
    nube.cuenta("google", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());
    auto juegos = (*a)->biblioteca().copia();
    ASSERT_TRUE(juegos && juegos->size() == 1u);
    // The folder name is taken from the application's own rule, so the good case matches the
    // folder where this game's copies are kept here.
    const std::string carpeta = savevyr::nombre_carpeta_juego((*a)->savevyr(), (*juegos)[0]);

    struct Caso {
        const char* nombre;
        std::string carpeta;
        bool fijada;  // the local copy is pinned afterwards
    };
    // The refused folder first: the good one pins the copy for the rest of the test.
    const Caso casos[] = {
        {"a folder that climbs out of the backups", "../" + carpeta, false},
        {"another machine's pin of a copy this machine has", carpeta, true},
    };
    // Each round replaces the whole index and asks again. The pins set by a round stay on this
    // machine, which is why the order of the cases matters.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        nube::proveedores::Indice i;
        i.juegos["steam:1"] = nube::Remota{archivo, c.carpeta, 1700000000, "fedcba9876543210", "Portátil", 1234};
        // Two pins come from the other machine: one for the copy that exists here and one for a
        // zip that does not. After the good case only the first may appear among the local pins.
        i.fijadas["steam:1"] = {archivo, "2001-01-01 00-00-00.zip"};
        nube.poner("google", "sincronizacion.json", *nube::serializar_indice(i));

        // The query does more than read: it also brings the index's pins to this machine, which is
        // what the last check of the round looks at.
        auto remota = nube::consultar_remota((*a)->estado_nube(), (*a)->savevyr(), "steam:1");
        ASSERT_TRUE(remota) << remota.mensaje();
        // The remote entry is returned in both cases, even with the folder that starts with "../".
        // What the refused folder changes is that no pin is taken.
        ASSERT_TRUE(*remota);
        EXPECT_EQ((*remota)->archivo, archivo);
        EXPECT_EQ((*remota)->equipo_nombre, "Portátil");
        EXPECT_EQ((*remota)->tamano, 1234u);
        EXPECT_EQ(savevyr::fijadas_de_juego((*a)->savevyr(), "steam:1"),
                  c.fijada ? std::vector<std::string>{archivo} : std::vector<std::string>{})
            << "only copies that exist here are pinned";
    }
    // The index has no entry for steam:2, so the answer is a success with nothing inside.
    auto otro = nube::consultar_remota((*a)->estado_nube(), (*a)->savevyr(), "steam:2");
    ASSERT_TRUE(otro) << otro.mensaje();
    EXPECT_FALSE(*otro);
}

// A whole account's life through the bridge: linked with the browser, read, used and unlinked, the
// "nube" events in the order the card expects them.
TEST_F(NubeArranque, conectar_usar_y_desconectar) {
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    std::mutex m;
    std::vector<Json> eventos;
    // Events may be announced from other threads, so the list is kept under the mutex. The
    // subscription is declared after the mutex and the list, and so it ends before they are
    // destroyed.
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "nube") eventos.push_back(c);
    });
    // The fake browser goes through the icon and code steps on its own. Its actions have to be
    // installed before nube_conectar, which is the command that opens the browser.
    apoyo::NavegadorFalso navegador(nube, "google", {apoyo::NavegadorFalso::Paso::icono, apoyo::NavegadorFalso::Paso::codigo});
    plataforma::fijar_acciones(navegador.acciones());

    auto r = a->llamar("nube_conectar", {{"proveedor", "google"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    // The state is asked without waiting: by the time nube_conectar has returned, the account is
    // linked and its name is known.
    auto estado = a->llamar("nube_estado");
    ASSERT_TRUE(estado.exito) << estado.error;
    auto e = Json::parse(estado.json);
    EXPECT_EQ(e["proveedor"], "google");
    EXPECT_EQ(e["proveedor_nombre"], "Google Drive");
    EXPECT_EQ(e["cuenta"]["nombre"], "ana@gmail.com");
    auto datos = *nucleo::carpeta_datos();
    EXPECT_EQ(apoyo::leer(datos / "nube.json").find("google-acceso"), std::string::npos) << "never stored in clear";

    // The linked account is used for a real request. The cloud holds no such file, so the outer
    // result is good and the inner one empty.
    auto hay = (*a)->nube().bajar("configuracion.json");
    ASSERT_TRUE(hay) << hay.mensaje();
    EXPECT_FALSE(*hay);

    r = a->llamar("nube_desconectar");
    ASSERT_TRUE(r.exito) << r.error;
    // The command returns without waiting for the provider, so the request to /revoke is polled
    // for up to 20 s. The count must be exactly one, so a second revocation seen at that moment
    // would fail as well.
    EXPECT_TRUE(nube.servidor.esperar_peticiones(1) && [&] {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (nube.peticiones("/revoke").empty() && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return nube.peticiones("/revoke").size() == 1u;
    }()) << "the grant is given back on the application's thread";
    e = Json::parse(a->llamar("nube_estado").json);
    EXPECT_TRUE(e["proveedor"].is_null());
    {
        // The whole list is compared, so an extra, repeated or swapped event fails the test, and
        // not only a missing one.
        std::lock_guard g(m);
        EXPECT_EQ(eventos, (std::vector<Json>{Json{{"conectada", true}}, Json{{"conectada", false}}}));
    }
    // The installed actions belong to the local fake browser, so they are removed before it is
    // destroyed.
    plataforma::fijar_acciones(nullptr);
}

}  // namespace

// ---- two machines, one account ------------------------------------------------------------------

// The fixture machine turned into another PC: its own drives, user "luis" (so another user folder
// and data folder), and another machine id in its nube.json. The first machine's application
// stays alive, idle.
void pasar_a_otro_equipo(prueba::Maquina& maquina, const fs::path& raiz, const supabase::Token& t) {
    const fs::path c = raiz / "C";
    const fs::path casa = c / "Users" / "luis";
    const fs::path roaming = casa / "AppData" / "Roaming";
    const fs::path local = casa / "AppData" / "Local";
    for (const auto& p : {c / "Program Files", c / "ProgramData", c / "Windows", raiz / "D", roaming, local / "Temp",
                          casa / "Documents", casa / "Saved Games", casa / ".cache"})
        fs::create_directories(p);
    auto& e = maquina.entorno();
    // C and D now point to folders under the other root, so a Windows path on B no longer leads to
    // A's files.
    e.fijar_unidad('C', c);
    e.fijar_unidad('D', raiz / "D");
    e.fijar_usuario("luis");
    e.fijar_equipo("PORTATIL-LUIS");
    e.fijar_variable("COMPUTERNAME", "PORTATIL-LUIS");
    e.fijar_variable("USERNAME", "luis");
    const std::pair<plataforma::Carpeta, fs::path> carpetas[] = {
        {plataforma::Carpeta::perfil, casa},
        {plataforma::Carpeta::appdata, roaming},
        {plataforma::Carpeta::localappdata, local},
        {plataforma::Carpeta::temporal, local / "Temp"},
        {plataforma::Carpeta::documentos, casa / "Documents"},
        {plataforma::Carpeta::juegos_guardados, casa / "Saved Games"},
        {plataforma::Carpeta::programfiles, c / "Program Files"},
        {plataforma::Carpeta::programdata, c / "ProgramData"},
        {plataforma::Carpeta::systemroot, c / "Windows"},
    };
    // Folders can be found through the platform's table or through environment variables, so both
    // are changed. If one were left, part of B would still look in A's user folder.
    for (const auto& [k, p] : carpetas) e.fijar_carpeta(k, p);
    const std::pair<const char*, fs::path> variables[] = {
        {"USERPROFILE", casa}, {"HOME", casa},         {"APPDATA", roaming},         {"LOCALAPPDATA", local},
        {"TEMP", local / "Temp"}, {"XDG_CONFIG_HOME", roaming}, {"XDG_DATA_HOME", local},
        {"XDG_CACHE_HOME", casa / ".cache"}, {"XDG_DOCUMENTS_DIR", casa / "Documents"},
    };
    // The process's own variables too: the fixture machine puts them all back when it ends.
    for (const auto& [n, p] : variables) {
        e.fijar_variable(n, p.string());
        ::setenv(n, p.c_str(), 1);
    }
    // The data folder is worked out again from the environment, so this has to come after the
    // variables are set. Asked earlier, it would be A's folder and the write below would replace
    // A's nube.json.
    auto datos = *nucleo::carpeta_datos_del_entorno();
    fs::create_directories(datos);
    Json token = t;
    apoyo::escribir(datos / "nube.json",
                    R"({"token":)" + nucleo::json::escribir(token) + R"(,"equipo_id":"fedcba9876543210"})");
}

// The second application is kept beside the first, and `otra` holds the second PC's drives. It is
// declared before `b`, so the folder outlives the application that uses it.
class NubeCopias : public NubeArranque {
protected:
    apoyo::CarpetaTemporal otra;
    std::optional<apoyo::AplicacionPrueba> b;
    void TearDown() override {
        // B is closed before the base class closes A, the reverse of the order in which they were
        // started.
        b.reset();
        NubeArranque::TearDown();
    }
};

// A backs a game up; B, another PC with another user folder, is offered A's copy before the game
// starts and restores it through the bridge: B's own saves are kept in "Antes de restaurar" and
// the restored files are A's, byte for byte, in B's folder.
TEST_F(NubeCopias, dos_equipos_respaldan_y_restauran) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    // The same token is written on both PCs, which is what makes them two machines of one account.
    const supabase::Token t{supabase::Proveedor::dropbox, "acceso", "renovar", ahora + 3600};
    guardar_token(t);
    nube.cuenta("dropbox", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    const std::string archivo = juego_con_copia(maquina, *a);
    ASSERT_FALSE(archivo.empty());
    // A's copy has to be in the index before its threads are stopped and the machine changes.
    // Otherwise B would have nothing to be offered.
    ASSERT_TRUE(esperar_indice(nube, "dropbox", [&](const auto& i) {
        auto it = i.juegos.find("steam:1");
        return it != i.juegos.end() && it->second.archivo == archivo;
    }));
    // A's save is read while the drives are still A's, and kept to be compared with what B
    // restores.
    const std::string de_a = apoyo::leer(maquina.ruta("C:\\Users\\jugador\\Saved Games\\Uno") / "ranura1.sav");
    (*a)->hilos().parar_todos();

    pasar_a_otro_equipo(maquina, otra.ruta(), t);
    const fs::path partidas_b = otra.ruta() / "C" / "Users" / "luis" / "Saved Games" / "Uno";
    apoyo::escribir(partidas_b / "ranura1.sav", "nivel 1, de B");
    // B's saves are old: the copy uploaded now is newer by far.
    struct timespec viejo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // The times are set after the file has been written, since writing it would bring them back to
    // the present. Both the file and its folder go back to second 1,000,000,000, in September
    // 2001, so neither makes B's saves look recent.
    ASSERT_EQ(::utimensat(AT_FDCWD, (partidas_b / "ranura1.sav").c_str(), viejo, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, partidas_b.c_str(), viejo, 0), 0);
    // B is started only after the environment has become the second PC's, so it reads that PC's
    // data folder and machine id.
    b.emplace();
    ASSERT_TRUE(b->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**b, {"kestrun"}).ok());
    // B has the game on D, while A had it on C, and its saves belong to another user. Nothing can
    // be restored by reusing A's absolute paths.
    const fs::path carpeta_b = otra.ruta() / "D" / "Juegos" / "Uno";
    apoyo::escribir(carpeta_b / "uno.exe", "MZ");
    biblioteca::Juego uno;
    uno.id = "steam:1";
    uno.tienda = biblioteca::Tienda::steam;
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = carpeta_b.string();
    uno.instalado = true;
    (*b)->biblioteca().reemplazar({uno});
    b->shell->respuestas_dialogo.push_back(std::optional<std::string>(partidas_b.string()));
    auto r = b->llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;

    r = b->llamar("nube_antes_de_jugar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto ofrecida = nucleo::json::analizar(r.json);
    ASSERT_TRUE(ofrecida && ofrecida->is_object()) << r.json;
    EXPECT_EQ((*ofrecida)["archivo"], archivo);
    // The offer carries the id of the machine that made the copy, the one in A's nube.json, and
    // not B's fedcba9876543210.
    EXPECT_EQ((*ofrecida)["equipo"], "0123456789abcdef");

    r = b->llamar("nube_restaurar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "true") << "B's saves were kept first";
    // B's file said "nivel 1, de B" before, so equality with A's text shows that it was really
    // replaced.
    EXPECT_EQ(apoyo::leer(partidas_b / "ranura1.sav"), de_a);

    const auto juegos = (*b)->biblioteca().copia();
    ASSERT_TRUE(juegos && juegos->size() == 1u);
    const fs::path copias_b = savevyr::carpeta_copias_juego((*b)->savevyr(), juegos->front());
    EXPECT_TRUE(fs::exists(copias_b / archivo)) << "the cloud copy stays as a local one";
    // One walk over the folder checks two things: no partial download with the .bajando ending was
    // left behind, and at least one copy carries " antes de restaurar" in its name.
    bool antes = false;
    for (const auto& e : fs::directory_iterator(copias_b)) {
        EXPECT_FALSE(e.path().filename().string().ends_with(".bajando")) << e.path();
        antes = antes || e.path().filename().string().find(" antes de restaurar") != std::string::npos;
    }
    EXPECT_TRUE(antes) << "B's saves in a copy «Antes de restaurar»";

    // Now B's saves are newer than the cloud's: nothing is offered any more.
    r = b->llamar("nube_antes_de_jugar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    (*b)->hilos().parar_todos();
}

// A game's library record and its save folder on the current fixture machine, without a copy.
void juego_en_equipo(apoyo::AplicacionPrueba& app, const fs::path& carpeta_juego, const fs::path& partidas) {
    apoyo::escribir(carpeta_juego / "uno.exe", "MZ");
    // Only the folder is created here. Saves that a test has already written in it stay as they
    // are.
    fs::create_directories(partidas);
    biblioteca::Juego uno;
    uno.id = "steam:1";
    uno.tienda = biblioteca::Tienda::steam;
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = carpeta_juego.string();
    uno.instalado = true;
    app->biblioteca().reemplazar({uno});
    app.shell->respuestas_dialogo.push_back(std::optional<std::string>(partidas.string()));
    auto r = app.llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}});
    EXPECT_TRUE(r.exito) << r.error;
}

bool esperar(const std::function<bool()>& hecho) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is checked at least once, and before the time limit, so something already true
    // returns at once. It runs with no lock held, so a condition that reads shared data takes its
    // own.
    while (!hecho()) {
        if (std::chrono::steady_clock::now() >= fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A keeps a second slot and it goes to Google Drive; on B, asking the save page for the game's
// slots brings it in the background: B's live saves stay as they are, the slot appears in B's
// slot list, the page is told, and loading the slot gives A's saves in B's folder.
TEST_F(NubeCopias, la_pagina_de_huecos_trae_los_de_otro_equipo) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    const supabase::Token t{supabase::Proveedor::google, "acceso", "renovar", ahora + 3600};
    guardar_token(t);
    nube.cuenta("google", "acceso", "renovar");
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    ASSERT_FALSE(juego_con_copia(maquina, *a).empty());
    const fs::path partidas_a = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Uno");
    // Slot 2 is started empty, so the file written next into the live folder belongs to it.
    // Loading slot 1 then puts slot 2 away with "nivel 9" and brings "nivel 3" back, which the
    // check below confirms.
    auto r = a->llamar("huecos_cambiar", {{"id", "steam:1"}, {"n", 2}, {"modo", "vacio"}});
    ASSERT_TRUE(r.exito) << r.error;
    apoyo::escribir(partidas_a / "ranura1.sav", "nivel 9, hueco 2 de A");
    r = a->llamar("huecos_cambiar", {{"id", "steam:1"}, {"n", 1}, {"modo", "cargar"}});
    ASSERT_TRUE(r.exito) << r.error;
    ASSERT_EQ(apoyo::leer(partidas_a / "ranura1.sav"), "nivel 3");
    // The wait is for slot 2 in the index's own slot list. The copy of the game uploaded earlier
    // does not count.
    ASSERT_TRUE(esperar_indice(nube, "google", [](const auto& i) {
        auto it = i.huecos.find("steam:1");
        return it != i.huecos.end() &&
               std::any_of(it->second.lista.begin(), it->second.lista.end(), [](const auto& h) { return h.n == 2; });
    })) << nube.contenido("google", "sincronizacion.json").value_or("(no index)");
    (*a)->hilos().parar_todos();

    pasar_a_otro_equipo(maquina, otra.ruta(), t);
    const fs::path partidas_b = otra.ruta() / "C" / "Users" / "luis" / "Saved Games" / "Uno";
    // B has a save of its own in the active slot, with a text different from both of A's, so any
    // mix-up between slots shows in the content.
    apoyo::escribir(partidas_b / "ranura1.sav", "nivel 1, de B");
    b.emplace();
    ASSERT_TRUE(b->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**b, {"kestrun"}).ok());
    juego_en_equipo(*b, otra.ruta() / "D" / "Juegos" / "Uno", partidas_b);
    std::mutex m;
    std::vector<Json> avisos;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        if (n == "savevyr") avisos.push_back(c);
    });

    // Asking for the state returns the slots that are here and also sets off the bring in the
    // background, so each call to this helper may start one.
    auto lista_b = [&] {
        auto e = b->llamar("huecos_estado", {{"id", "steam:1"}});
        EXPECT_TRUE(e.exito) << e.error;
        std::vector<std::uint32_t> ns;
        if (!e.exito) return ns;
        const Json estado = Json::parse(e.json);
        for (const auto& h : estado["lista"]) ns.push_back(h["n"].get<std::uint32_t>());
        return ns;
    };
    // The list of this first call is ignored: the slots are still on their way. What matters is
    // the bring it starts, whose end is seen through the "savevyr" event.
    lista_b();
    ASSERT_TRUE(esperar([&] {
        std::lock_guard g(m);
        return !avisos.empty();
    })) << "the page is told when the slots landed";
    {
        std::lock_guard g(m);
        // The event carries just the game's id, so the page has to ask for the list again, as the
        // next check does.
        EXPECT_EQ(avisos.front(), (Json{{"id", "steam:1"}}));
    }
    EXPECT_EQ(lista_b(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(apoyo::leer(partidas_b / "ranura1.sav"), "nivel 1, de B") << "the active slot is never touched";
    (*b)->hilos().parar_todos();
    // The threads have been stopped by now, so the bring started by the second question is over
    // and the folder can be examined without changes under way.
    const auto juegos = (*b)->biblioteca().copia();
    ASSERT_TRUE(juegos && juegos->size() == 1u);
    const fs::path huecos_b = savevyr::carpeta_copias_juego((*b)->savevyr(), juegos->front()) / "Huecos";
    EXPECT_TRUE(fs::exists(huecos_b / "Hueco 2.zip"));
    EXPECT_FALSE(fs::exists(huecos_b / "Anteriores")) << "asking again brings nothing: the slot here is as new";
    for (const auto& e : fs::directory_iterator(huecos_b))
        EXPECT_FALSE(e.path().filename().string().ends_with(".bajando")) << e.path();

    r = b->llamar("huecos_cambiar", {{"id", "steam:1"}, {"n", 2}, {"modo", "cargar"}});
    ASSERT_TRUE(r.exito) << r.error;
    // A made the slot in the folder of user jugador, and it lands in that of luis, so the save
    // path is resolved again for the PC that loads it.
    EXPECT_EQ(apoyo::leer(partidas_b / "ranura1.sav"), "nivel 9, hueco 2 de A") << "A's slot, in B's user folder";
    (*b)->hilos().parar_todos();
}

// The bring runs in the background: a cloud it cannot read is one log line, and the page's answer
// is the slots here all the same.
TEST_F(NubeCopias, los_huecos_que_no_se_pueden_traer_quedan_en_el_registro) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    guardar_token({supabase::Proveedor::google, "acceso", "renovar", ahora + 3600});
    nube.cuenta("google", "acceso", "renovar");
    // The index is broken before the application starts, so there is no moment at which it could
    // read a good one.
    nube.poner("google", "sincronizacion.json", "{ dañado");
    std::mutex m;
    std::vector<std::string> lineas;
    // The previous log handler is kept, since the new one refers to locals of this test. The mutex
    // is needed because background threads write lines too.
    auto anterior = nucleo::capturar_diag([&](const std::string& l) {
        std::lock_guard g(m);
        lineas.push_back(l);
    });
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    juego_en_equipo(*a, maquina.ruta("C:\\Juegos\\Uno"), maquina.ruta("C:\\Users\\jugador\\Saved Games\\Uno"));
    auto r = a->llamar("huecos_estado", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    // The answer comes even though the cloud cannot be read: slot 1 is the active one on this
    // machine.
    EXPECT_EQ(Json::parse(r.json)["activo"], 1);
    // The result is stored and checked further down, not asserted here, because a fatal failure
    // would leave the test before the threads are stopped and the log handler is put back.
    const bool escrita = esperar([&] {
        std::lock_guard g(m);
        return std::any_of(lineas.begin(), lineas.end(), [](const std::string& l) {
            // Only the start of the line is compared, up to the game's name. The reason that
            // follows may change without breaking the test.
            return l.starts_with("[nube] no se pudieron traer los huecos de Uno: ");
        });
    });
    (*a)->hilos().parar_todos();
    nucleo::capturar_diag(anterior);
    EXPECT_TRUE(escrita);
    EXPECT_EQ(nube.contenido("google", "sincronizacion.json"), "{ dañado") << "a damaged index is not replaced";
}

TEST_F(NubeCopias, restaurar_sin_nube_o_con_el_juego_desconocido_lo_dice) {
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    ASSERT_FALSE(juego_con_copia(maquina, *a).empty());
    // The game exists and has a local copy, but no account is linked, so restoring fails with a
    // message meant for the user.
    auto r = a->llamar("nube_restaurar", {{"id", "steam:1"}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "This game has no copies in the cloud") << "in the application's language";
    r = a->llamar("nube_antes_de_jugar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    // Before playing, the same lack of a cloud is not an error: the command succeeds with null,
    // meaning that there is nothing to offer.
    EXPECT_EQ(r.json, "null");
    // An id that is not in the library is an error for both commands, even for the one that
    // answered null for a known game.
    r = a->llamar("nube_restaurar", {{"id", "steam:99"}});
    EXPECT_FALSE(r.exito);
    r = a->llamar("nube_antes_de_jugar", {{"id", "steam:99"}});
    EXPECT_FALSE(r.exito);
    r = a->llamar("huecos_estado", {{"id", "steam:1"}});
    EXPECT_TRUE(r.exito) << r.error;
    (*a)->hilos().parar_todos();
    // None of these calls may reach the network without an account. The threads were stopped
    // first, so late background requests would be counted too.
    EXPECT_TRUE(nube.peticiones().empty());
}
