// The save page's commands, called as the front end calls them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "apoyo/despacho.hpp"
#include "juego_apoyo.hpp"
#include "plataforma/entorno.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/reloj.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/huecos.hpp"

namespace {

using namespace juego_apoyo;
namespace huecos = savevyr::huecos;

// Joins the fixture that owns the game, its folders and the engine's state with the dispatcher
// that calls a command by name. Tests drive the commands through `llamar` and `error`, then check
// four kinds of trace: files on disk, the stored settings, the calls recorded in `f`, and the
// events gathered in `eventos`.
class Pagina : public JuegoPartidas, public apoyo::Despacho {
protected:
    // Built in `SetUp` from an empty owner plus the address of `vecinos`, so it has no control
    // block: dropping the last copy deletes nothing, and it must not be used after the fixture is
    // gone.
    std::shared_ptr<savevyr::VecinosJuego> sv;
    // Jobs the commands launch, kept as name and function. Nothing runs them until a test calls
    // `second()`, which lets a test look at the state while a job is still pending. These
    // references bind during member initialisation, after the base classes are built, so `f` must
    // already be set by then.
    std::vector<std::pair<std::string, std::function<void()>>>& lanzados = f->lanzados;
    std::vector<std::string>& titulos = f->titulos;
    std::vector<std::string>& inicios = f->inicios;
    // The folder the faked picker hands back; an empty optional stands for a picker closed without
    // a choice.
    std::optional<std::string>& elegida = f->elegida;
    std::vector<std::pair<std::string, Json>> eventos;
    // Guards `eventos`, since the listener may be called from a thread other than the one that
    // reads the list.
    std::mutex m_eventos;
    // Optional so that the subscription can begin in the middle of `SetUp` and end at a chosen
    // point in `TearDown`, not whenever the member is destroyed.
    std::optional<nucleo::Suscripcion> sus;

    void SetUp() override {
        JuegoPartidas::SetUp();
        // The fixture owns the neighbours; the commands only borrow them.
        sv = std::shared_ptr<savevyr::VecinosJuego>(std::shared_ptr<void>(), &vecinos);
        savevyr::registrar_comandos_pagina(d, sv);
        // Subscribed last, so events sent during the base set-up are not recorded and the counts
        // in the tests start from zero.
        sus.emplace([this](const std::string& n, const Json& j) {
            std::lock_guard g(m_eventos);
            eventos.emplace_back(n, j);
        });
    }
    void TearDown() override {
        // Unsubscribes before the base is torn down, so nothing sent during the tear-down reaches
        // the listener.
        sus.reset();
        JuegoPartidas::TearDown();
    }

    // Copies out the events of one name under the lock, oldest first, so `back()` on the result is
    // the latest one and later events do not disturb it.
    std::vector<Json> de(const std::string& nombre) {
        std::lock_guard g(m_eventos);
        std::vector<Json> r;
        for (const auto& [n, j] : eventos)
            if (n == nombre) r.push_back(j);
        return r;
    }
    // Makes a copy straight through the engine, without the page's command, and returns its file
    // name. The file's time is then set to one hour ago plus `segundos`, so tests control its age:
    // 0 gives an hour, 60 gives 59 minutes. It returns a value, so it can't use ASSERT; a failure
    // is recorded and gives an empty name.
    std::string copia_con(savevyr::MotivoCopia m, std::int64_t segundos) {
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", juego.id, {partidas.string()}, m, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        if (!r.ok()) return {};
        fs::last_write_time(carpeta_juego() / r->archivo,
                            fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(segundos));
        return r->archivo;
    }
    // Returns the settings by value, so a stored result is a snapshot that can be compared with a
    // later call.
    savevyr::Ajustes ajustes() { return estado->ajustes(); }
};

// ---- summary ------------------------------------------------------------------------------------

TEST_F(Pagina, resumen_del_archivo_con_un_solo_refresco) {
    apoyo::escribir(partidas / "a.sav", "12345");
    const fs::path archivo = *nucleo::carpeta_datos() / "savevyr_resumen.json";
    // The cache names a game that is not in the library, so an answer containing it can only have
    // come from the file and not from a fresh count.
    apoyo::escribir(archivo, R"({"steam:ya_no":{"tamano":1,"copias":2,"ultima":3}})");

    auto r = llamar("savevyr_resumen");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(*nucleo::json::analizar(r.json), *nucleo::json::analizar(apoyo::leer(archivo)))
        << "the file answers at once, games that left the library included";
    ASSERT_EQ(lanzados.size(), 1u);
    EXPECT_TRUE(llamar("savevyr_resumen").exito);
    EXPECT_EQ(lanzados.size(), 1u) << "a second call during the refresh starts nothing";

    // Runs the pending refresh by hand. It counts the 5 bytes of a.sav, drops the game that left
    // the library, writes the file again and sends the same data as an event.
    lanzados[0].second();
    auto ev = de("savevyr_resumen");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0], (Json{{"steam:1", {{"tamano", 5}, {"copias", 0}, {"ultima", nullptr}}}}));
    EXPECT_EQ((*nucleo::json::analizar(apoyo::leer(archivo))), ev[0]);
    EXPECT_TRUE(llamar("savevyr_resumen").exito);
    EXPECT_EQ(lanzados.size(), 2u) << "once the refresh ended, the next call starts another";
}

TEST_F(Pagina, resumen_sin_archivo_o_sin_juegos) {
    const fs::path archivo = *nucleo::carpeta_datos() / "savevyr_resumen.json";
    // A copy made before a restore is put in place so that the zeros below mean something: it
    // exists on disk, yet `copias` stays 0 and `ultima` stays null.
    copia_con(savevyr::MotivoCopia::antes_de_restaurar, 0);
    auto r = llamar("savevyr_resumen");
    ASSERT_TRUE(r.exito);
    EXPECT_EQ((*nucleo::json::analizar(r.json)), (Json{{"steam:1", {{"tamano", 0}, {"copias", 0}, {"ultima", nullptr}}}}))
        << "safety copies are not counted";
    // Compares the raw text and not the parsed value, so the order of the keys and the absence of
    // spaces are checked too.
    EXPECT_EQ(apoyo::leer(archivo), R"({"steam:1":{"tamano":0,"copias":0,"ultima":null}})");
    EXPECT_TRUE(lanzados.empty()) << "the computed answer starts no refresh";

    // JSON that can't be parsed is handled like a missing file: the answer is computed within the
    // call and written back, with no job launched.
    apoyo::escribir(archivo, "{roto");
    EXPECT_TRUE(llamar("savevyr_resumen").exito);
    EXPECT_TRUE(lanzados.empty());
    EXPECT_NE(apoyo::leer(archivo), "{roto") << "a damaged cache is computed again";

    // With the library emptied the answer still lists steam:1, because it comes from the file
    // written by the previous call.
    bib->reemplazar({});
    EXPECT_EQ(llamar("savevyr_resumen").json, R"({"steam:1":{"tamano":0,"copias":0,"ultima":null}})");
    EXPECT_TRUE(lanzados.empty()) << "an empty library refreshes nothing";
}

// ---- copies -------------------------------------------------------------------------------------

TEST_F(Pagina, borrar_quita_la_fijada_y_avisa) {
    const std::string a = copia_con(savevyr::MotivoCopia::manual, 0);
    ASSERT_TRUE(llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", a}, {"fijar", true}}).exito);
    EXPECT_EQ(ajustes().fijadas, (savevyr::Listas{{"steam:1", {a}}}));
    // Plants an empty pin list under another id. Deleting the game's copy has to clear this one as
    // well, or `fijadas` would not end up empty.
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& x) { x.fijadas["otro"] = {}; }).ok());

    auto r = llamar("savevyr_borrar", {{"id", "steam:1"}, {"archivo", a}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    EXPECT_FALSE(fs::exists(carpeta_juego() / a));
    EXPECT_TRUE(ajustes().fijadas.empty()) << "the game's last pin and every empty list go";
    EXPECT_EQ(de("savevyr").back(), (Json{{"id", "steam:1"}}));
    EXPECT_EQ(f->borradas_nube, (std::vector<std::string>{"steam:1|" + carpeta_juego().filename().string() + "|" + a}))
        << "the cloud hears the deletion with the game's folder name";
    EXPECT_EQ(error("savevyr_borrar", {{"id", "steam:1"}, {"archivo", a}}), "Esa copia ya no existe");
    EXPECT_EQ(f->borradas_nube.size(), 1u) << "a failed deletion is not passed on";
}

TEST_F(Pagina, borrar_rechaza_nombres_y_espera_al_candado) {
    const std::string a = copia_con(savevyr::MotivoCopia::manual, 0);
    // Covers both kinds of slash, a drive colon and the bare parent folder. Each name is refused
    // for its form, before it could lead to a path outside the game's folder.
    for (std::string malo : std::vector<std::string>{"../" + a, "a/b.zip", "a\\b.zip", "c:x.zip", ".."}) {
        EXPECT_EQ(error("savevyr_borrar", {{"id", "steam:1"}, {"archivo", malo}}), "Copia no válida") << malo;
    }
    EXPECT_EQ(error("savevyr_borrar", {{"id", "steam:9"}, {"archivo", a}}), "No se encuentra el juego steam:9");
    {
        // The lock stays held during the whole call, so the command must give up after a limited
        // wait and answer with an error; waiting without limit would hang the test. The brace
        // below releases it, and the same deletion then succeeds.
        std::lock_guard g(estado->candado_copias());
        EXPECT_EQ(error("savevyr_borrar", {{"id", "steam:1"}, {"archivo", a}}),
                  "Hay otra operación con las copias en marcha: prueba de nuevo en un momento");
    }
    EXPECT_TRUE(fs::exists(carpeta_juego() / a));
    EXPECT_TRUE(f->borradas_nube.empty()) << "refused deletions never reach the cloud";
    EXPECT_TRUE(llamar("savevyr_borrar", {{"id", "steam:1"}, {"archivo", a}}).exito);
}

TEST_F(Pagina, borrar_espera_a_quien_tiene_el_candado_un_momento) {
    // A page reload reads the copies while the user confirms a delete: the delete goes through.
    const std::string a = copia_con(savevyr::MotivoCopia::manual, 0);
    // Set only once the reader has the lock. The test spins on it so that the deletion is not
    // requested before the lock is taken.
    std::atomic<bool> tomado{false};
    std::thread lector([&] {
        std::lock_guard g(estado->candado_copias());
        tomado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    while (!tomado) std::this_thread::yield();
    auto r = llamar("savevyr_borrar", {{"id", "steam:1"}, {"archivo", a}});
    // Joined before the ASSERT: a failed ASSERT returns from the test at once, and destroying a
    // thread that is still joinable ends the whole process.
    lector.join();
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_FALSE(fs::exists(carpeta_juego() / a));
}

TEST_F(Pagina, respaldar_devuelve_la_copia) {
    apoyo::escribir(partidas / "a.sav", "datos");
    auto r = llamar("savevyr_respaldar", {{"id", "steam:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto j = (*nucleo::json::analizar(r.json));
    EXPECT_EQ(j["motivo"], "manual");
    EXPECT_EQ(j["hueco"], nullptr);
    EXPECT_TRUE(fs::exists(carpeta_juego() / j["archivo"].get<std::string>()));

    const auto anuncios = de("savevyr");
    ASSERT_EQ(anuncios.size(), 1u) << "the engine's own backup announces the copy";
    EXPECT_EQ(anuncios[0]["motivo"], "manual");

    // A save place that holds the backups folder would copy the copies into each new one.
    anadir_manual(raiz.parent_path());
    // The refused backup must leave nothing behind, which is why the next line still finds just
    // the one copy made earlier.
    EXPECT_FALSE(error("savevyr_respaldar", {{"id", "steam:1"}}).empty());
    EXPECT_EQ(savevyr::copias::listar_copias(raiz, "Juego").size(), 1u);
    EXPECT_EQ(error("savevyr_respaldar", {{"id", "steam:9"}}), "No se encuentra el juego steam:9");
}

TEST_F(Pagina, decisiones_de_partidas_grandes) {
    EXPECT_EQ(llamar("savevyr_grandes").json, "[]");
    vecinos.grandes->anadir({"steam:1", "Juego", 300'000'000});
    EXPECT_EQ(llamar("savevyr_grandes").json, R"([{"id":"steam:1","nombre":"Juego","tamano":300000000}])");

    EXPECT_EQ(error("savevyr_grande_decidir", {{"id", "steam:9"}, {"decision", "no"}}), "No se encuentra el juego steam:9");
    EXPECT_EQ(vecinos.grandes->copia().size(), 1u) << "an unknown game leaves the list as it was";

    // Snapshot taken before the "luego" decision, which removes the game from the pending list and
    // must leave every setting equal to this.
    const auto antes = ajustes();
    ASSERT_TRUE(llamar("savevyr_grande_decidir", {{"id", "steam:1"}, {"decision", "luego"}}).exito);
    EXPECT_EQ(llamar("savevyr_grandes").json, "[]");
    EXPECT_EQ(ajustes(), antes) << "later changes no setting";
    EXPECT_TRUE(lanzados.empty());

    apoyo::escribir(partidas / "a.sav", "datos");
    // Deciding twice shows which effects repeat: the id is stored once in `grandes_si`, while each
    // call launches its own job, giving two entries in `lanzados`.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(llamar("savevyr_grande_decidir", {{"id", "steam:1"}, {"decision", "copiar"}}).exito);
    EXPECT_EQ(ajustes().grandes_si, std::vector<std::string>{"steam:1"});
    ASSERT_EQ(lanzados.size(), 2u);
    // Only the first of the two jobs is run, so exactly one copy is expected. Its reason is
    // `al_cerrar`, not `manual`, although a page command started it.
    lanzados[0].second();
    const auto copias = savevyr::copias::listar_copias(raiz, "Juego");
    ASSERT_EQ(copias.size(), 1u) << "the engine's backup ran for the allowed game";
    EXPECT_EQ(copias[0].motivo, savevyr::MotivoCopia::al_cerrar);

    for (int i = 0; i < 2; ++i) ASSERT_TRUE(llamar("savevyr_grande_decidir", {{"id", "steam:1"}, {"decision", "no"}}).exito);
    EXPECT_EQ(ajustes().sin_auto, std::vector<std::string>{"steam:1"});
    // The total covers the whole test: 1 from the copy made by the job plus 2 from the repeated
    // "no" gives 3, so neither "luego" nor "copiar" announces anything by itself.
    EXPECT_EQ(de("savevyr").size(), 3u) << "the copy's announcement and one per refusal";
}

// ---- slots --------------------------------------------------------------------------------------

class PaginaHuecos : public Pagina {
protected:
    // Asks the engine for the folder instead of building the path here, so the tests look where
    // the commands write.
    fs::path carpeta() { return huecos::carpeta_huecos(*estado, juego); }
    fs::path anteriores() { return carpeta() / "Anteriores"; }
    // Replaces the slot index with `lista` and writes an archive for every slot except the active
    // one. Each archive holds "zip " and its number, so slot 3 contains "zip 3" and can be
    // recognised after it has been moved. Files left in `Anteriores` by earlier calls stay, which
    // the counter check relies on.
    void con_huecos(std::vector<huecos::Hueco> lista, std::uint32_t activo = 1) {
        huecos::Archivo a;
        a.activo = activo;
        a.lista = std::move(lista);
        ASSERT_TRUE(huecos::guardar_huecos(carpeta(), a).ok());
        for (const auto& h : a.lista)
            if (h.n != activo) apoyo::escribir(huecos::zip_de_hueco(carpeta(), h.n), "zip " + std::to_string(h.n));
    }
    // The local time, to the second, in the form used inside the names of deleted slots. Expected
    // names are built from it right after the deletion.
    std::string fecha() { return nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S"); }
};

TEST_F(PaginaHuecos, borrar_lleva_a_anteriores_con_su_nombre) {
    con_huecos({{1, "Hueco 1", 0, 0}, {3, "Palabra.", 0, 0}});
    // Slot 1 is the active one, since `con_huecos` defaults to it, and slot 7 isn't in the index.
    // The two refusals have different messages.
    EXPECT_EQ(error("huecos_borrar", {{"id", "steam:1"}, {"n", 1}}), "No se puede borrar el hueco puesto: cambia antes a otro");
    EXPECT_EQ(error("huecos_borrar", {{"id", "steam:1"}, {"n", 7}}), "Ese hueco no existe");
    EXPECT_TRUE(fs::exists(huecos::zip_de_hueco(carpeta(), 3))) << "a refusal touches no file";

    ASSERT_TRUE(llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 3}}).exito);
    // The slot's name loses its final dot before the extension is added: "Palabra." gives
    // "Palabra.zip", not "Palabra..zip".
    const std::string primero = "Borrado " + fecha() + " - Hueco 3 - Palabra.zip";
    EXPECT_EQ(apoyo::leer(anteriores() / primero), "zip 3");
    EXPECT_EQ(huecos::leer_o_defecto(carpeta())->lista.size(), 1u);
    EXPECT_EQ(de("savevyr").back(), (Json{{"id", "steam:1"}}));
    // Entries join the game's id and the slot number with a hyphen. The two refused calls above
    // must not appear here.
    EXPECT_EQ(f->huecos_nube, std::vector<std::string>{"steam:1-3"}) << "only the deletion done reaches the cloud";

    // Made again under the same name and deleted within the same second: the counter.
    con_huecos({{1, "Hueco 1", 0, 0}, {3, "Palabra.", 0, 0}});
    ASSERT_TRUE(llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 3}}).exito);
    EXPECT_TRUE(fs::exists(anteriores() / ("Borrado " + fecha() + " - Hueco 3 - Palabra (2).zip")));

    // Here the slot's name equals the default one built from its number, so the file ends in
    // "Hueco 3.zip" and not "Hueco 3 - Hueco 3.zip".
    con_huecos({{1, "Hueco 1", 0, 0}, {3, "Hueco 3", 0, 0}});
    ASSERT_TRUE(llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 3}}).exito);
    EXPECT_TRUE(fs::exists(anteriores() / ("Borrado " + fecha() + " - Hueco 3.zip"))) << "the default name is not repeated";

    con_huecos({{1, "Hueco 1", 0, 0}, {4, "Sin archivo", 0, 0}});
    // Removes the archive but leaves slot 4 in the index. The command must still succeed and take
    // the slot out of the list, otherwise such a slot could never be deleted.
    fs::remove(huecos::zip_de_hueco(carpeta(), 4));
    EXPECT_TRUE(llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 4}}).exito) << "a listed slot without its archive";
    EXPECT_EQ(huecos::leer_o_defecto(carpeta())->lista.size(), 1u);
}

TEST_F(PaginaHuecos, borrar_poda_anteriores_de_31_dias) {
    using namespace std::chrono;
    // Gives the text of a moment `dias` days ago, moved forward by `segundos`. With (31, 2) the
    // moment is two seconds short of 31 days old, a margin for the time the test itself takes.
    const auto hace = [](int dias, int segundos) {
        return nucleo::reloj::hora_local(nucleo::reloj::ahora() - hours(24 * dias) + seconds(segundos), "%Y-%m-%d %H-%M-%S");
    };
    struct Caso {
        std::string nombre;
        bool queda;
    } casos[] = {
        {"Borrado " + hace(31, 0) + " - Hueco 2.zip", false},
        {"Borrado " + hace(40, 0) + " - Hueco 5 - X.zip", false},
        {"Borrado " + hace(31, 2) + " - Hueco 2.zip", true},
        {"Borrado sin fecha.zip", true},
        {"Borrado 2020-13-01 00-00-00.zip", true},
        {"Otro " + hace(90, 0) + ".zip", true},
    };
    fs::create_directories(anteriores());
    // All these files have just been written, so their modification times are new. The old ones go
    // only because the age is read from the date in the name; a name with another beginning, no
    // date or month 13 is kept.
    for (const auto& c : casos) apoyo::escribir(anteriores() / c.nombre, "x");
    con_huecos({{1, "Hueco 1", 0, 0}, {2, "Hueco 2", 0, 0}});
    // Deleting a slot is what triggers the pruning; no separate command is called for it.
    ASSERT_TRUE(llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 2}}).exito);
    for (const auto& c : casos) EXPECT_EQ(fs::exists(anteriores() / c.nombre), c.queda) << c.nombre;
}

// ---- folders ------------------------------------------------------------------------------------

TEST_F(Pagina, anadir_carpeta_tabla_de_rechazos) {
    // Makes C:\Users\jugador the user's profile, so that the profile itself and its parent can be
    // tested as folders that are too general.
    maquina.entorno().fijar_variable("USERPROFILE", "C:\\Users\\jugador");
    const fs::path juegos = maquina.ruta("C:\\Juegos\\X");
    fs::create_directories(juegos);
    fs::create_directories(raiz / "Juego");
    const std::string general = "Esa carpeta es demasiado general: elige la carpeta de partidas del juego";
    // One folder per row with the message expected for it. The order of the checks shows in the
    // rows: the backups root is "too general", while a game's folder inside it gets its own
    // message. An accepted folder is tried both as a Windows path and as the real path it maps to.
    struct Caso {
        std::string carpeta;
        std::string esperado;  // empty: accepted
    } casos[] = {
        {maquina.ruta("C:\\No\\Existe").string(), "Esa carpeta no existe"},
        {"D:\\", general},
        {"C:\\", general},
        {"C:\\Users\\", general},
        {"C:\\Users\\jugador", general},
        {maquina.ruta("C:\\Users\\jugador").string(), general},
        {"/", general},
        {"/usr", general},
        {fs::path(raiz).parent_path().string(), general},
        {raiz.string(), general},
        {(raiz / "Juego").string(), "Esa carpeta es de las copias de Kestrun: elige la carpeta de partidas del juego"},
        {juegos.string(), ""},
        {"C:\\Juegos\\X", ""},
    };
    fs::create_directories(maquina.ruta("C:\\Users"));
    for (const auto& c : casos) {
        auto r = savevyr::comprobar_carpeta_manual(*estado, c.carpeta);
        EXPECT_EQ(r.ok() ? std::string() : r.mensaje(), c.esperado) << c.carpeta;
    }

    elegida = juegos.string();
    EXPECT_EQ(llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}}).json, "true");
    EXPECT_EQ(titulos.back(), "Carpeta de partidas de Juego");
    EXPECT_EQ(inicios.back(), (maquina.ruta("C:\\Users\\jugador") / "Documents").string());
    elegida = nucleo::texto::minusculas(juegos.string());
    // On a file system that tells letter case apart, the lower-case path is a different folder,
    // and without creating it the command would refuse it as missing.
    fs::create_directories(*elegida);
    EXPECT_EQ(llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}}).json, "true");
    // Counts the stored entries that match when ASCII case is ignored. The folder was added in two
    // spellings, so a result of 2 would mean the comparison on adding was exact.
    const auto manuales = ajustes().manuales.at("steam:1");
    EXPECT_EQ(std::count_if(manuales.begin(), manuales.end(),
                            [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, juegos.string()); }),
              1) << "the same folder in another letter case is kept once";
    // Closing the picker is not an error: the command succeeds and answers "false", while a
    // refused folder gives an error.
    elegida.reset();
    EXPECT_EQ(llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}}).json, "false");
    elegida = "/";
    EXPECT_EQ(error("savevyr_anadir_carpeta", {{"id", "steam:1"}}), general);

    // The path is given in lower case though it was first stored with capitals, so removal ignores
    // case just as adding does. The second call removes the folder the fixture had set.
    ASSERT_TRUE(llamar("savevyr_quitar_carpeta", {{"id", "steam:1"}, {"ruta", nucleo::texto::minusculas(juegos.string())}}).exito);
    ASSERT_TRUE(llamar("savevyr_quitar_carpeta", {{"id", "steam:1"}, {"ruta", partidas.string()}}).exito);
    EXPECT_EQ(ajustes().manuales.count("steam:1"), 0u) << "the game's last folder takes its entry with it";
}

TEST_F(Pagina, carpetas_donde_escribir_ejecuta_codigo_se_rechazan) {
    const fs::path config = maquina.carpeta(plataforma::Carpeta::appdata);
    const fs::path datos_xdg = maquina.carpeta(plataforma::Carpeta::localappdata);
    const fs::path perfil = maquina.carpeta(plataforma::Carpeta::perfil);
    const std::string ejecuta =
        "Esa carpeta no puede ser de partidas: lo que se guarda en ella se ejecuta solo al iniciar el PC o la sesión.";
    // Both "Autostart" with a capital and a folder below it are listed, so the rule must ignore
    // case and cover the whole tree, not only the exact folder.
    for (const fs::path& c : {config / "systemd" / "user", config / "autostart", config / "environment.d",
                              config / "Autostart" / "Sub", datos_xdg / "systemd" / "user", perfil / ".local" / "bin",
                              perfil / ".config" / "autostart", datos_xdg / "dbus-1" / "services"}) {
        // Created first because a missing folder is refused with another message, which would hide
        // the rule tested here.
        fs::create_directories(c);
        auto r = savevyr::comprobar_carpeta_manual(*estado, c.string());
        EXPECT_EQ(r.ok() ? std::string() : r.mensaje(), ejecuta) << c;
        // The same folder is no save folder for a restore either.
        EXPECT_FALSE(savevyr::seguro::comprobar_ruta_archivo((c / "x.sav").string()).ok()) << c;
    }
    // Neighbours that merely share a beginning are fine.
    for (const fs::path& c : {config / "autostarter", config / "Juego" / "systemd", perfil / ".local" / "binarios"}) {
        fs::create_directories(c);
        EXPECT_TRUE(savevyr::comprobar_carpeta_manual(*estado, c.string()).ok()) << c;
    }
    elegida = (config / "systemd" / "user").string();
    EXPECT_EQ(error("savevyr_anadir_carpeta", {{"id", "steam:1"}}), ejecuta);
}

TEST_F(Pagina, una_carpeta_traida_por_ajustes_espera_a_que_el_usuario_la_anada) {
    const fs::path traida = maquina.ruta("C:\\Juegos\\Traida");
    fs::create_directories(traida);
    // The folder goes into both lists: `manuales` makes it a location of the game, and
    // `manuales_importadas` marks that it arrived with imported settings and was not picked on
    // this PC.
    ASSERT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) {
        a.manuales[juego.id].push_back(traida.string());
        a.manuales_importadas[juego.id].push_back(traida.string());
    }).ok());
    // An archive not made on this PC whose part 0 points at the imported folder. Restoring it
    // would write slot.sav there, so that file's absence or presence shows whether the restore was
    // let through.
    ajena("ajena.zip", {{"partes/0/", ""}, {"partes/0/slot.sav", "plantado"}}, {{traida.string(), true, false}});
    auto r = savevyr::restaurar_copia(v(), juego, "ajena.zip");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "Esta copia no se hizo en este PC y quiere escribir en " + traida.string() +
                               ", una carpeta que llegó con una copia de ajustes. Si de verdad guarda las partidas del "
                               "juego, añádela tú en este PC y vuelve a restaurar.");
    EXPECT_FALSE(fs::exists(traida / "slot.sav"));

    // The user picks it on this PC: it is the game's now.
    elegida = traida.string();
    EXPECT_EQ(llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}}).json, "true");
    // Picking the folder takes away the imported mark, and the game's entry disappears once its
    // list is empty. That alone changes the outcome: the same archive is refused before and
    // restored after.
    EXPECT_EQ(ajustes().manuales_importadas.count(juego.id), 0u);
    auto bien = savevyr::restaurar_copia(v(), juego, "ajena.zip");
    ASSERT_TRUE(bien.ok()) << bien.mensaje();
    EXPECT_EQ(apoyo::leer(traida / "slot.sav"), "plantado");
}

TEST_F(Pagina, elegir_carpeta_de_copias) {
    const std::string base = maquina.ruta("D:\\Copias").string();
    fs::create_directories(base);
    // This folder holds the game's saves one level down, so it is refused although it is not
    // itself a save location.
    const fs::path alrededor = maquina.ruta("D:\\Vornelle");
    fs::create_directories(alrededor / "Partidas");
    anadir_manual(alrededor / "Partidas");
    // Unless the chosen folder's name already contains "Vornelle" in any letter case, a "Vornelle
    // Kestrun" folder is added below it, and the result is what must stay apart from the saves. So
    // the parent of `partidas` is accepted, since the added folder sits beside the saves, while
    // D:\Vornelle is used as it is and would contain them.
    struct Caso {
        std::string elegida;
        std::string esperado;  // the answer, or the refusal
        bool exito;
    } casos[] = {
        {"//servidor/copias", "Las copias no se pueden guardar en una carpeta de red: elige una carpeta de este equipo", false},
        {"/usr", "Esa carpeta no sirve para guardar las copias: es del sistema o demasiado general", false},
        {partidas.string(), "Esa carpeta guarda partidas de «Juego» o está dentro de ellas: elige otra para las copias", false},
        {(partidas / "dentro").string(), "Esa carpeta guarda partidas de «Juego» o está dentro de ellas: elige otra para las copias", false},
        {alrededor.string(), "Esa carpeta guarda partidas de «Juego» o está dentro de ellas: elige otra para las copias", false},
        {partidas.parent_path().string(), (partidas.parent_path() / "Vornelle Kestrun").string(), true},
        {base + "/Mis VORNELLE", base + "/Mis VORNELLE", true},
        {base, base + "/Vornelle Kestrun", true},
    };
    for (const auto& c : casos) {
        elegida = c.elegida;
        auto r = llamar("savevyr_elegir_carpeta");
        EXPECT_EQ(r.exito, c.exito) << c.elegida;
        EXPECT_EQ(r.exito ? (*nucleo::json::analizar(r.json))["carpeta"].get<std::string>() : r.error, c.esperado) << c.elegida;
    }
    // The accepted rows are stored in turn, so the setting holds the last one. A new row placed at
    // the end of the table would change this value.
    EXPECT_EQ(ajustes().carpeta, base + "/Vornelle Kestrun");
    EXPECT_EQ(titulos.back(), "Carpeta donde guardar las copias de tus partidas");
    elegida.reset();
    EXPECT_EQ(llamar("savevyr_elegir_carpeta").json, "null");
}

TEST_F(Pagina, abrir_y_mostrar) {
    apoyo::escribir(partidas / "a.sav", "x");
    const std::string a = copia_con(savevyr::MotivoCopia::manual, 0);
    ASSERT_TRUE(llamar("savevyr_abrir_ruta", {{"id", "steam:1"}, {"ruta", partidas.string()}}).exito);
    EXPECT_EQ(error("savevyr_abrir_ruta", {{"id", "steam:1"}, {"ruta", (partidas / "a.sav").string()}}),
              "Esa carpeta no es de este juego") << "an existing path that is not a location of the game";
    ASSERT_TRUE(llamar("savevyr_mostrar_copia", {{"id", "steam:1"}, {"archivo", a}}).exito);
    // The extension must be ".zip" in lower case with its dot, so "x.ZIP" and "zip" fail as well
    // as the names with separators.
    for (std::string malo : {"x.ZIP", "../x.zip", "a\\b.zip", "zip", "a/b.zip"})
        EXPECT_EQ(error("savevyr_mostrar_copia", {{"id", "steam:1"}, {"archivo", malo}}), "Copia no válida") << malo;
    // Neither an unknown id nor a missing one is an error here: both open the root of the backups,
    // hence the two equal entries at the end of the list below.
    ASSERT_TRUE(llamar("savevyr_abrir_copias", {{"id", "steam:desconocido"}}).exito);
    ASSERT_TRUE(llamar("savevyr_abrir_copias", Json::object()).exito);
    using plataforma::prueba::AccionPedida;
    // Compares the complete list of requested actions, so it also proves that none of the refused
    // calls above opened or showed anything.
    EXPECT_EQ(maquina.acciones().pedidas(),
              (std::vector<AccionPedida>{{"abrir", partidas.string()},
                                         {"mostrar", (carpeta_juego() / a).string()},
                                         {"abrir", raiz.string()},
                                         {"abrir", raiz.string()}}));
}

TEST_F(Pagina, no_es_del_juego_una_vez_sin_mayusculas) {
    for (std::string r : {"C:\\Otra\\Cosa", "c:\\otra\\cosa"})
        ASSERT_TRUE(llamar("savevyr_no_es_del_juego", {{"id", "steam:1"}, {"ruta", r}}).exito);
    // Keeps the learned data locked until the test ends. `de` takes a different mutex, so it can
    // still be called below.
    auto g = vecinos.contexto->bloquear_aprendido();
    EXPECT_EQ(g.datos.juegos["steam:1"].no_son, (savevyr::bd::ConjuntoTextos{"c:\\otra\\cosa"}));
    EXPECT_EQ(de("savevyr").size(), 2u);
}

// ---- settings -----------------------------------------------------------------------------------

TEST_F(Pagina, ajustes_extra_y_auto) {
    auto e = (*nucleo::json::analizar(llamar("savevyr_estado").json));
    EXPECT_EQ(e["bd_vornelle"], nullptr) << "no rules loaded yet";
    EXPECT_EQ(e["carpeta"], raiz.string());
    const fs::path archivo = *nucleo::carpeta_datos() / "savevyr.json";
    // Both the write time and the content are kept: the text shows that nothing changed, and the
    // time shows that the file was not written again with equal content.
    const auto escrito = fs::last_write_time(archivo);
    const std::string antes = apoyo::leer(archivo);

    // Changes that must be ignored without an error: a number given as text, an array in place of
    // an object, values equal to the current ones, and a negative count. Each answers "null" and
    // leaves the file identical.
    struct Caso {
        Json cambio;
        bool cambia;
    } casos[] = {
        {{{"copias_por_juego", "3"}}, false},
        {Json::array({1}), false},
        {{{"al_cerrar", ajustes().al_cerrar}, {"config", ajustes().config}}, false},
        {{{"copias_por_juego", -1}}, false},
    };
    for (const auto& c : casos) {
        ASSERT_EQ(llamar("savevyr_extra", {{"cambio", c.cambio}}).json, "null");
        EXPECT_EQ(apoyo::leer(archivo), antes) << c.cambio.dump();
    }
    ASSERT_TRUE(llamar("savevyr_cambiar", {{"alCerrar", ajustes().al_cerrar}, {"config", ajustes().config}}).exito);
    EXPECT_EQ(fs::last_write_time(archivo), escrito) << "the same values rewrite nothing";

    // 4294967301 is 2^32 + 5. The setting has 32 bits and keeps the low part, so 5 is what gets
    // stored.
    ASSERT_TRUE(llamar("savevyr_extra", {{"cambio", {{"id", "steam:1"}, {"copias", 9}, {"periodica_min", 4294967301LL}}}}).exito);
    EXPECT_EQ(ajustes().copias_juego, (savevyr::Numeros{{"steam:1", 9}}));
    EXPECT_EQ(ajustes().periodica_min, 5u);
    // A null count removes the game's own entry instead of storing a zero.
    ASSERT_TRUE(llamar("savevyr_extra", {{"cambio", {{"id", "steam:1"}, {"copias", nullptr}}}}).exito);
    EXPECT_TRUE(ajustes().copias_juego.empty());

    for (int i = 0; i < 2; ++i) ASSERT_TRUE(llamar("savevyr_extra", {{"cambio", {{"id", "steam:1"}, {"auto", false}}}}).exito);
    EXPECT_EQ(ajustes().sin_auto, std::vector<std::string>{"steam:1"});
    EXPECT_EQ(llamar("savevyr_auto", {{"id", "steam:1"}}).json, "false");
    EXPECT_EQ(llamar("savevyr_auto", {{"id", "STEAM:1"}}).json, "true") << "ids compare exactly";
    // Adds the id a second time by hand, which the command itself never does, so that turning
    // automatic copies on again has to remove every occurrence and not just the first.
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.sin_auto.push_back("steam:1"); }).ok());
    ASSERT_TRUE(llamar("savevyr_extra", {{"cambio", {{"id", "steam:1"}, {"auto", true}}}}).exito);
    EXPECT_TRUE(ajustes().sin_auto.empty());
}

}  // namespace
