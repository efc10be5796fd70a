// Backing up a game, pruning its old copies, pinning, copies during play and on close.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "savevyr/bd/tablas.hpp"
#include "apoyo/contexto.hpp"
#include "juego_apoyo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/registro_eventos.hpp"
#include "savevyr/fijadas.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/podar.hpp"

namespace {

namespace fs = std::filesystem;
using savevyr::MotivoCopia;
using savevyr::TipoCierre;

// Joins the library game fixture to a hand-moved clock, fresh Respaldos and ListaGrandes objects
// and a recorder of the emitted events. SetUp hangs the two shared objects on vecinos before the
// test body runs, so after a copy a test can read what was announced, what was uploaded and which
// games wait for an answer.
class Respaldar : public juego_apoyo::JuegoPartidas {
protected:
    // Moved by hand with avanzar, so the periodic copies can see 25 minutes go by without waiting
    // for them.
    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<savevyr::Respaldos> respaldos = std::make_shared<savevyr::Respaldos>();
    std::shared_ptr<savevyr::ListaGrandes> grandes = std::make_shared<savevyr::ListaGrandes>();
    std::vector<std::pair<std::string, Json>> eventos;
    // Guards eventos: the listener appends on whichever thread emits, while de_evento reads from
    // the test.
    std::mutex m_eventos;
    // Declared after eventos and m_eventos: members are destroyed in reverse order, so the
    // subscription goes before the list and the mutex its lambda uses.
    nucleo::Suscripcion oyente{[this](const std::string& n, const Json& c) {
        std::lock_guard g(m_eventos);
        eventos.emplace_back(n, c);
    }};
    // Bound while the fixture is constructed, so f has to be set by then and must go on pointing
    // to the same object. Clearing subidas or assigning to exes in a test changes those very
    // lists, not copies of them.
    std::vector<fs::path>& subidas = f->subidas;
    std::vector<std::string>& exes = f->exes;

    void SetUp() override {
        JuegoPartidas::SetUp();
        vecinos.respaldos = respaldos;
        vecinos.grandes = grandes;
        f->nube_conectada = true;
        ajustar([](savevyr::Ajustes& a) { a.compresion = "rapida"; });
        // Storing the compression and putting it to use are two steps here: the line above saves
        // "rapida" in the settings, this one hands the same value to estado directly.
        estado->aplicar_exclusiones_y_compresion("", "rapida");
    }
    // A save that fails is reported but does not stop the test. The parameter f hides the
    // fixture's member of that name inside this body.
    void ajustar(const std::function<void(savevyr::Ajustes&)>& f) { EXPECT_TRUE(estado->cambiar_ajustes(f).ok()); }
    // The generator is seeded with the size, so one size gives the same bytes on each call:
    // escribir("a.sav", 100) twice leaves an identical file. Random bytes hardly compress, so the
    // zip stays near the size of the file; with azar false the file is all zero bytes and shrinks
    // to very little.
    void escribir(const std::string& nombre, std::size_t bytes, bool azar = true) {
        std::string s(bytes, '\0');
        std::mt19937 r(static_cast<unsigned>(bytes));
        if (azar)
            for (auto& c : s) c = static_cast<char>(r());
        std::ofstream(partidas / nombre, std::ios::binary) << s;
    }
    // Sorted so that a test can compare with a fixed list whatever order the listing comes in. A
    // folder that cannot be listed gives an empty result, the same as a folder with no copies.
    std::vector<std::string> nombres() const {
        std::vector<std::string> r;
        if (auto l = plataforma::archivos::listar(carpeta_juego()))
            for (const auto& e : *l) r.push_back(e.nombre);
        std::sort(r.begin(), r.end());
        return r;
    }
    // Copies the matching payloads under the lock in the order they arrived, so back() is the
    // latest one. The record grows through the whole test: a case that counts events compares with
    // the number taken before it.
    std::vector<Json> de_evento(const std::string& nombre) {
        std::lock_guard g(m_eventos);
        std::vector<Json> r;
        for (const auto& [n, c] : eventos)
            if (n == nombre) r.push_back(c);
        return r;
    }
    // A finished copy of this game under a name of our choosing, `edad` seconds old.
    void poner(const fs::path& plantilla, const std::string& nombre, std::int64_t edad = 0) {
        fs::copy_file(plantilla, carpeta_juego() / nombre, fs::copy_options::overwrite_existing);
        // The names carry one fixed date, so a copy's age has to come from the file's write time.
        // That is set in nanoseconds: an edad of 864'000 (10 * 86'400) puts it ten days before the
        // current time.
        const std::int64_t t = nucleo::reloj::segundos_utc() - edad;
        ASSERT_TRUE(plataforma::archivos::fijar_escritura(carpeta_juego() / nombre, t * 1'000'000'000).ok());
    }
    // Makes one real copy and moves it out of the game's folder, which leaves that folder without
    // it and gives poner a valid zip to place under many names. The 100-byte a.sav stays among the
    // saves afterwards.
    fs::path plantilla() {
        escribir("a.sav", 100);
        auto n = copiar();
        const fs::path p = raiz / ("plantilla-" + n);
        fs::rename(carpeta_juego() / n, p);
        return p;
    }
    // The saves packed are those of this same game, but the copy is made under another id. Once
    // poner has given it an ordinary name in this game's folder, what is recorded inside the zip
    // is all that tells whose copy it is.
    fs::path plantilla_de(const std::string& id) {
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Otro", id, {partidas.string()}, MotivoCopia::manual, {});
        EXPECT_TRUE(r.ok());
        const fs::path p = raiz / ("otro-" + id);
        fs::rename(raiz / "Otro" / r->archivo, p);
        return p;
    }
    // The number goes in the seconds, padded to two digits, so a higher i sorts later:
    // nombre_copia(2, "manual", " [Hueco 2]") gives "2024-01-01 00-00-02 manual [Hueco 2].zip".
    // Text past 63 characters is cut by snprintf and would lose the ".zip" ending, so resto has to
    // stay short.
    static std::string nombre_copia(int i, const char* motivo, const char* resto = "") {
        char b[64];
        std::snprintf(b, sizeof b, "2024-01-01 00-00-%02d %s%s.zip", i, motivo, resto);
        return b;
    }
};

// ---- pruning -----------------------------------------------------------------------------------

TEST_F(Respaldar, podar_presupuestos) {
    // edades pairs with copias by position and may be shorter: a copy without an age gets 0.
    // quedan can be written in any order, since it is sorted before the comparison.
    struct Caso {
        const char* que;
        std::uint64_t n;
        std::vector<std::string> copias;  // oldest first; ages below
        std::vector<std::int64_t> edades;
        std::vector<std::string> fijadas;
        std::optional<std::string> conservar;
        std::vector<std::string> quedan;
    };
    // The files of a case are all the same zip, so motive and slot can be told apart by the name
    // alone; these helpers build one name for each kind.
    auto m = [](int i) { return nombre_copia(i, "manual"); };
    auto p = [](int i) { return nombre_copia(i, "durante la partida"); };
    auto s = [](int i) { return nombre_copia(i, "antes de restaurar"); };
    auto h2 = [](int i) { return nombre_copia(i, "manual", " [Hueco 2]"); };
    const std::int64_t dia = 86'400;
    // With n at 5, eight copies lose the three oldest. A pin is kept on top of the budget: m(1)
    // pinned leaves six. Zero counts as 10, so eleven copies lose m(1). Each slot has its own
    // budget: n at 1 leaves m(3) and h2(4). Copies made during play stop at three even with n at
    // 5. Of the safety copies the ten-day-old one goes and the three-day-old one stays. A copy
    // named in conservar survives beside the newest: m(1) and m(3).
    const Caso casos[] = {
        {"N=5 de ocho", 5, {m(1), m(2), m(3), m(4), m(5), m(6), m(7), m(8)}, {}, {}, {}, {m(4), m(5), m(6), m(7), m(8)}},
        {"una fijada", 5, {m(1), m(2), m(3), m(4), m(5), m(6), m(7), m(8)}, {}, {m(1)}, {},
         {m(1), m(4), m(5), m(6), m(7), m(8)}},
        {"0 es 10", 0, {m(1), m(2), m(3), m(4), m(5), m(6), m(7), m(8), m(9), m(10), m(11)}, {}, {}, {},
         {m(2), m(3), m(4), m(5), m(6), m(7), m(8), m(9), m(10), m(11)}},
        {"huecos aparte", 1, {m(1), h2(2), m(3), h2(4)}, {}, {}, {}, {m(3), h2(4)}},
        {"cuatro durante la partida", 5, {p(1), p(2), p(3), p(4)}, {}, {}, {}, {p(2), p(3), p(4)}},
        {"seguridad por edad", 5, {s(1), s(2), s(3), s(4), s(5)}, {10 * dia, 3 * dia, 0, 0, 0}, {}, {},
         {s(2), s(3), s(4), s(5)}},
        {"la que se restaura", 1, {m(1), m(2), m(3)}, {}, {}, m(1), {m(1), m(3)}},
    };
    // Made once, outside the folder that each case wipes, so the cases can go on copying from it.
    const fs::path base = plantilla();
    for (const auto& c : casos) {
        fs::remove_all(carpeta_juego());
        fs::create_directories(carpeta_juego());
        for (std::size_t i = 0; i < c.copias.size(); ++i) poner(base, c.copias[i], i < c.edades.size() ? c.edades[i] : 0);
        ajustar([&](savevyr::Ajustes& a) {
            a.copias_por_juego = c.n;
            // Erased first so that the pins of one case do not reach the next, and so that a case
            // without pins has no entry at all instead of an empty list.
            a.fijadas.erase(juego.id);
            if (!c.fijadas.empty()) a.fijadas[juego.id] = c.fijadas;
        });
        savevyr::podar_copias(*estado, juego, c.conservar);
        auto quedan = c.quedan;
        std::sort(quedan.begin(), quedan.end());
        EXPECT_EQ(nombres(), quedan) << c.que;
    }
}

// A damaged savevyr.json leaves the defaults: the pins are gone, so pruning would delete the
// copies the user had pinned. It deletes nothing until the user changes a setting, also after
// the engine saved the settings on its own and after a restart; the page hears why.
TEST_F(Respaldar, con_los_ajustes_danados_no_se_poda_hasta_que_el_usuario_los_cambie) {
    const fs::path base = plantilla();
    std::vector<std::string> copias;
    for (int i = 1; i <= 7; ++i) {
        copias.push_back(nombre_copia(i, "manual"));
        poner(base, copias.back());
    }
    const fs::path archivo = *estado->ruta_ajustes();
    // Well-formed JSON whose number of copies is a string, so it parses but does not fit the
    // settings. The pin on copias[0] is lost with the rest of the file, which is why pruning now
    // could delete a copy the user wanted kept.
    apoyo::escribir(archivo, "{\"copias_por_juego\": \"diez\", \"fijadas\": {\"steam:1\": [\"" + copias[0] + "\"]}}");
    // A new Estado that runs its start-up step stands for a restart: nothing held in the previous
    // object carries over.
    auto arrancar = [] {
        auto e = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        e->aplicar_al_arrancar();
        return e;
    };
    const savevyr::bd_vornelle::Tablas sin_reglas;
    auto tras_danado = arrancar();
    EXPECT_EQ(savevyr::estado_ajustes(*tras_danado, sin_reglas)["poda_en_pausa"], true);
    savevyr::podar_copias(*tras_danado, juego);
    EXPECT_EQ(nombres().size(), 7u) << "nothing pruned while the settings are defaults by damage";
    // Started again before anything saved the settings: the set-aside file still says why.
    EXPECT_FALSE(fs::exists(archivo));
    tras_danado = arrancar();
    savevyr::podar_copias(*tras_danado, juego);
    EXPECT_EQ(nombres().size(), 7u);

    // The engine saves the settings by itself (a pin); the pause is written with them.
    ASSERT_TRUE(savevyr::fijar(*tras_danado, juego, copias[6], true, *f).ok());
    // The settings file exists again and can be read, so the pause seen after this start no longer
    // depends on finding a damaged file.
    auto reiniciado = arrancar();
    EXPECT_EQ(savevyr::estado_ajustes(*reiniciado, sin_reglas)["poda_en_pausa"], true);
    savevyr::podar_copias(*reiniciado, juego);
    EXPECT_EQ(nombres().size(), 7u);

    // A call that changes nothing is not the user setting anything.
    ASSERT_TRUE(savevyr::cambiar_extra(*reiniciado, Json::object()).ok());
    EXPECT_EQ(savevyr::estado_ajustes(*reiniciado, sin_reglas)["poda_en_pausa"], true);
    ASSERT_TRUE(savevyr::cambiar_extra(*reiniciado, Json{{"copias_por_juego", 5}, {"anti_corrupcion", false}}).ok());
    EXPECT_EQ(savevyr::estado_ajustes(*reiniciado, sin_reglas)["poda_en_pausa"], false);
    // The pin on copias[6] does not use up the budget: the five newest of the others, copias[1] to
    // copias[5], stay and copias[0] goes, which makes 6.
    savevyr::podar_copias(*reiniciado, juego);
    EXPECT_EQ(nombres().size(), 6u) << "5 kept plus the pinned one";
    EXPECT_TRUE(fs::exists(carpeta_juego() / copias[6]));
}

// To be pruned a file has to pass on both counts, name and contents. With a budget of 1, copies 11
// and 12 go and 13 stays. What survives beside it fails on one count at least: another game's copy
// under a good name, a text file ending in ".zip", a real copy under a foreign name, and a
// well-named file that is no zip.
TEST_F(Respaldar, podar_no_borra_zips_ajenos_ni_copias_de_otro_juego) {
    const fs::path base = plantilla();
    const fs::path otro = plantilla_de("steam:2");
    ajustar([](savevyr::Ajustes& a) { a.copias_por_juego = 1; });
    // Numbered from 11 so that the strangers 1 and 2 look older: if they counted as copies of this
    // game they would be the first to go.
    for (int i = 1; i <= 3; ++i) poner(base, nombre_copia(i + 10, "manual"));
    poner(otro, nombre_copia(1, "manual"));
    std::ofstream(carpeta_juego() / "notes.zip") << "mis notas";
    poner(base, "copia de otro programa.zip");  // a real zip, but not named as a copy
    std::ofstream(carpeta_juego() / nombre_copia(2, "manual")) << "no es un zip";
    savevyr::podar_copias(*estado, juego);
    // In the byte order of nombres(): digits come before "c", and "c" before "n".
    EXPECT_EQ(nombres(), (std::vector<std::string>{nombre_copia(1, "manual"), nombre_copia(2, "manual"),
                                                  nombre_copia(13, "manual"), "copia de otro programa.zip",
                                                  "notes.zip"}));
}

// ---- pins --------------------------------------------------------------------------------------

TEST_F(Respaldar, fijar_y_desfijar) {
    const fs::path base = plantilla();
    poner(base, nombre_copia(1, "manual"));
    poner(base, nombre_copia(2, "manual"));
    ASSERT_TRUE(savevyr::fijar(*estado, juego, nombre_copia(1, "manual"), true, *f).ok());
    ASSERT_TRUE(savevyr::fijar(*estado, juego, nombre_copia(2, "manual"), true, *f).ok());
    ASSERT_TRUE(savevyr::fijar(*estado, juego, nombre_copia(1, "manual"), true, *f).ok());
    // Pinning a pinned copy moves it to the end instead of listing it twice: {1, 2} becomes {2,
    // 1}. The mirror still gets an entry for each of the three calls.
    EXPECT_EQ(savevyr::fijadas_de_juego(*estado, juego.id),
              (std::vector<std::string>{nombre_copia(2, "manual"), nombre_copia(1, "manual")}));
    EXPECT_EQ(f->pines.size(), 3u);

    // A stale pin goes with the next change of that game.
    fs::remove(carpeta_juego() / nombre_copia(2, "manual"));
    ASSERT_TRUE(savevyr::fijar(*estado, juego, nombre_copia(1, "manual"), false, *f).ok());
    // Copy 1 was unpinned and copy 2 lost its pin because its file is gone. With nothing left, the
    // game's entry leaves the map too.
    EXPECT_TRUE(savevyr::fijadas_de_juego(*estado, juego.id).empty());
    EXPECT_EQ(estado->ajustes().fijadas.count(juego.id), 0u);

    // Two different refusals: a name with a folder in it is turned down for its form, while a
    // well-formed name is turned down because there is no such file.
    EXPECT_EQ(savevyr::fijar(*estado, juego, "../x.zip", true, *f).mensaje(), "Copia no válida");
    EXPECT_EQ(savevyr::fijar(*estado, juego, nombre_copia(9, "manual"), true, *f).mensaje(), "Esa copia ya no existe");
    EXPECT_EQ(f->pines, (std::vector<std::string>{nombre_copia(1, "manual") + "+", nombre_copia(2, "manual") + "+",
                                                  nombre_copia(1, "manual") + "+", nombre_copia(1, "manual") + "-"}))
        << "every pin that was set is mirrored, a refused one is not";
}

TEST_F(Respaldar, fijadas_de_la_nube_solo_las_que_hay_aqui_y_una_vez) {
    const fs::path base = plantilla();
    poner(base, nombre_copia(1, "manual"));
    const std::map<std::string, std::vector<std::string>> remotas = {
        {juego.id, {nombre_copia(1, "manual"), nombre_copia(5, "manual"), "../fuera.zip"}}};
    // Refused for the folder name, which climbs out of its place. The refusal must leave nothing
    // marked as done, since the next call, with the right folder, still has to take the pin.
    EXPECT_FALSE(savevyr::fijar_copias_remotas(*estado, remotas, juego.id, "../Juego"));
    EXPECT_TRUE(savevyr::fijar_copias_remotas(*estado, remotas, juego.id, "Juego"));
    // One of the three remote pins is taken: copy 5 has no file here, and "../fuera.zip" is not a
    // plain file name.
    EXPECT_EQ(savevyr::fijadas_de_juego(*estado, juego.id), (std::vector<std::string>{nombre_copia(1, "manual")}));
    // A repeat with the same remote pins has to be silent: it returns false and emits nothing, or
    // each round with the cloud would make the page refresh for no change.
    const auto antes = de_evento("savevyr").size();
    EXPECT_FALSE(savevyr::fijar_copias_remotas(*estado, remotas, juego.id, "Juego"));
    EXPECT_EQ(de_evento("savevyr").size(), antes);
}

// ---- backing up --------------------------------------------------------------------------------

TEST_F(Respaldar, umbral_de_partidas_grandes) {
    struct Caso {
        std::uint64_t bytes;
        MotivoCopia motivo;
        bool pregunta;
    };
    // The limit is 262'144'000 bytes, which is 250 * 1024 * 1024. Saves of just that size are
    // copied, and one byte more makes an automatic copy stop and ask, on close and during play
    // alike.
    const Caso casos[] = {
        {262'144'000, MotivoCopia::al_cerrar, false},
        {262'144'001, MotivoCopia::al_cerrar, true},
        {262'144'001, MotivoCopia::durante_la_partida, true},
    };
    for (const auto& c : casos) {
        fs::remove_all(carpeta_juego());
        // The list of waiting games outlives a case, so it is emptied here for the comparison
        // below to see this case's entry alone.
        for (const auto& g : grandes->copia()) grandes->quitar(g.id);
        fs::remove_all(partidas);
        fs::create_directories(partidas);
        { std::ofstream(partidas / "grande.bin"); }
        // Growing an empty file sets its size without writing 250 MB of data. The stream above
        // sits in its own braces so that it is closed before the size changes.
        fs::resize_file(partidas / "grande.bin", c.bytes);
        const auto antes = de_evento("savevyr_grande").size();
        auto r = savevyr::respaldar_juego(v(), juego, c.motivo, TipoCierre::normal);
        EXPECT_EQ(!r.ok(), c.pregunta) << c.bytes;
        EXPECT_EQ(de_evento("savevyr_grande").size() - antes, c.pregunta ? 1u : 0u);
        if (c.pregunta) {
            EXPECT_EQ(r.mensaje(), "Las partidas de este juego son muy grandes: Kestrun te pregunta antes de copiarlas");
            EXPECT_EQ(grandes->copia(), (std::vector<savevyr::Grande>{{juego.id, juego.nombre, c.bytes}}));
            EXPECT_TRUE(nombres().empty());
        }
    }
    // A second automatic copy keeps the first total; the game allowed later is never asked.
    fs::resize_file(partidas / "grande.bin", 262'144'500);
    EXPECT_FALSE(savevyr::respaldar_juego(v(), juego, MotivoCopia::al_cerrar, TipoCierre::normal).ok());
    EXPECT_EQ(grandes->copia().size(), 1u);
    // The loop's last case noted 262'144'001; the attempt made with 262'144'500 bytes on disk is
    // refused and does not replace that figure.
    EXPECT_EQ(grandes->copia().front().tamano, 262'144'001u);
    // An id in grandes_si skips the question, so the next copy goes ahead although the file is
    // still 500 bytes over the limit and nothing here took the game off the waiting list.
    ajustar([&](savevyr::Ajustes& a) { a.grandes_si.push_back(juego.id); });
    EXPECT_TRUE(savevyr::respaldar_juego(v(), juego, MotivoCopia::al_cerrar, TipoCierre::normal).ok());
}

// One byte over the limit, where an automatic copy would stop: a manual one was asked for by the
// user, so it is made and no question is sent.
TEST_F(Respaldar, copia_manual_grande_sin_pregunta) {
    { std::ofstream(partidas / "grande.bin"); }
    fs::resize_file(partidas / "grande.bin", 262'144'001);
    EXPECT_TRUE(savevyr::respaldar_juego(v(), juego, MotivoCopia::manual, TipoCierre::normal).ok());
    EXPECT_TRUE(de_evento("savevyr_grande").empty());
}

TEST_F(Respaldar, copias_sospechosas) {
    struct Caso {
        std::uint64_t anterior;
        MotivoCopia motivo;
        bool anti;
        bool sospechosa;
    };
    // The save is 100 bytes, so the new copy is tiny in each case and what varies is the copy
    // before it. A previous size of 16'385 bytes raises suspicion and 16'384 does not. The motive
    // and the setting count as well: with 30'000 bytes before it, a manual copy passes, and so
    // does one on close with anti_corrupcion off.
    const Caso casos[] = {
        {30'000, MotivoCopia::al_cerrar, true, true},
        {16'385, MotivoCopia::durante_la_partida, true, true},
        {16'384, MotivoCopia::al_cerrar, true, false},
        {30'000, MotivoCopia::manual, true, false},
        {30'000, MotivoCopia::al_cerrar, false, false},
    };
    escribir("a.sav", 100);
    for (const auto& c : casos) {
        fs::remove_all(carpeta_juego());
        fs::create_directories(carpeta_juego());
        subidas.clear();
        ajustar([&](savevyr::Ajustes& a) {
            a.anti_corrupcion = c.anti;
            // Each suspicious case leaves a pin, so without this the count of the next case would
            // include it.
            a.fijadas.clear();
        });
        // The previous copy is judged by its size alone.
        const std::string previa = nombre_copia(1, "al cerrar");
        { std::ofstream(carpeta_juego() / previa) << std::string(c.anterior, 'x'); }
        auto r = savevyr::respaldar_juego(v(), juego, c.motivo, TipoCierre::normal);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        const Json ultimo = de_evento("savevyr").back();
        EXPECT_EQ(ultimo["sospechosa"], c.sospechosa) << c.anterior;
        EXPECT_EQ(ultimo["anterior"], previa);
        EXPECT_EQ(savevyr::fijadas_de_juego(*estado, juego.id).size(), c.sospechosa ? 1u : 0u) << c.anterior;
        // Two things hold an upload back, suspicion and a copy made during play. The case with
        // 16'385 bytes meets both; the one with 16'384 meets neither and uploads once.
        EXPECT_EQ(subidas.size(), c.sospechosa || c.motivo == MotivoCopia::durante_la_partida ? 0u : 1u);
    }
}

// Saves written as the game crashed may be broken, so this copy is kept on the PC and the last one
// from before the crash is pinned, out of reach of later pruning. The count of uploads under way
// has to stay at 0 as well.
TEST_F(Respaldar, tras_un_crasheo_se_fija_la_anterior_y_nada_sube) {
    const fs::path base = plantilla();
    escribir("a.sav", 100);
    poner(base, nombre_copia(1, "al cerrar"));
    auto r = savevyr::respaldar_juego(v(), juego, MotivoCopia::cierre_inesperado, TipoCierre::crasheo);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_NE(r->archivo.find("tras un cierre inesperado"), std::string::npos);
    const Json e = de_evento("savevyr").back();
    EXPECT_EQ(e["cierre"], "crasheo");
    EXPECT_EQ(e["motivo"], "cierre_inesperado");
    EXPECT_EQ(savevyr::fijadas_de_juego(*estado, juego.id), (std::vector<std::string>{nombre_copia(1, "al cerrar")}));
    EXPECT_TRUE(subidas.empty());
    EXPECT_EQ(respaldos->subidas.load(), 0u);
}

// Pinning the copy from before the crash goes through the settings: when they cannot be saved,
// nothing is pruned, or that copy would go with the others.
TEST_F(Respaldar, tras_un_crasheo_sin_poder_fijar_la_anterior_no_se_poda) {
    // With a budget of 1 the two old copies would go as soon as the new one exists, so finding
    // them both at the end shows that no pruning took place.
    ajustar([](savevyr::Ajustes& a) { a.copias_por_juego = 1; });
    const fs::path base = plantilla();
    escribir("a.sav", 100);
    const std::vector<std::string> viejas{nombre_copia(1, "al cerrar"), nombre_copia(2, "al cerrar")};
    for (const auto& n : viejas) poner(base, n);
    // The final rename of savevyr.json meets a folder with something in it: refused even to root.
    const fs::path archivo = *estado->ruta_ajustes();
    std::error_code ec;
    // The error code keeps a missing file from throwing; what matters is that the name is free for
    // the folder made next.
    fs::remove(archivo, ec);
    apoyo::escribir(archivo / "dentro", "x");

    auto r = savevyr::respaldar_juego(v(), juego, MotivoCopia::cierre_inesperado, TipoCierre::crasheo);
    // Failing to pin does not fail the backup: the new copy is made and reported as done.
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_TRUE(savevyr::fijadas_de_juego(*estado, juego.id).empty());
    for (const auto& n : viejas) EXPECT_TRUE(fs::exists(carpeta_juego() / n)) << n;
    EXPECT_TRUE(fs::exists(carpeta_juego() / r->archivo));
}

// A damaged slot file stops slot changes, not the game's copies: the copy on close and the
// periodic ones are taken without a slot, and since which slot the saves are is not known, none
// of the copies already there is pruned for it.
TEST_F(Respaldar, con_el_archivo_de_huecos_danado_la_copia_se_hace_y_no_se_poda) {
    ajustar([](savevyr::Ajustes& a) { a.copias_por_juego = 1; });
    const fs::path base = plantilla();
    escribir("a.sav", 100);
    // With a budget of 1, the unmarked old copy and the new one on close are already one too many,
    // so pruning would show as a missing file.
    const std::vector<std::string> viejas{nombre_copia(1, "al cerrar"), nombre_copia(2, "al cerrar", " [Hueco 2]")};
    for (const auto& n : viejas) poner(base, n);
    const fs::path huecos = savevyr::huecos::carpeta_huecos(*estado, juego);
    apoyo::escribir(huecos / "huecos.json", "{\"activo\":2,\"lista\":[");
    // Empties the list of damaged files gathered so far, so the check at the end sees what the two
    // copies below add.
    nucleo::tomar_danados();

    for (auto motivo : {MotivoCopia::al_cerrar, MotivoCopia::durante_la_partida}) {
        auto r = savevyr::respaldar_juego(v(), juego, motivo, TipoCierre::normal);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        EXPECT_FALSE(r->hueco.has_value());
        EXPECT_TRUE(fs::exists(carpeta_juego() / r->archivo));
    }
    for (const auto& n : viejas) EXPECT_TRUE(fs::exists(carpeta_juego() / n)) << n;
    // One entry for two copies: the first set the damaged file aside, so the second found none
    // under that name. It was still taken without a slot and pruned nothing, so a file set aside
    // must not be read as a game without slots.
    EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"huecos.json"});
    EXPECT_FALSE(fs::exists(huecos / "huecos.json"));
}

TEST_F(Respaldar, la_anterior_no_es_de_seguridad_ni_de_otro_hueco_ni_de_otro_juego) {
    const fs::path base = plantilla();
    const fs::path otro = plantilla_de("steam:2");
    escribir("a.sav", 100);
    // Copy 1 is the oldest and still the one to compare with: 2 is a safety copy, 3 belongs to
    // slot 2 and 4 was made under another game's id.
    poner(base, nombre_copia(1, "manual"));
    poner(base, nombre_copia(2, "antes de restaurar"));
    poner(base, nombre_copia(3, "manual", " [Hueco 2]"));
    poner(otro, nombre_copia(4, "manual"));
    ASSERT_TRUE(savevyr::respaldar_juego(v(), juego, MotivoCopia::manual, TipoCierre::normal).ok());
    EXPECT_EQ(de_evento("savevyr").back()["anterior"], nombre_copia(1, "manual"));
    EXPECT_EQ(subidas.size(), 1u);
    // The count is raised for an upload that starts, and it is still 1 after the call has
    // returned.
    EXPECT_EQ(respaldos->subidas.load(), 1u);
}

TEST_F(Respaldar, sin_nube_conectada_no_queda_ninguna_subida_en_marcha) {
    f->nube_conectada = false;
    escribir("a.sav", 100);
    ASSERT_TRUE(savevyr::respaldar_juego(v(), juego, MotivoCopia::manual, TipoCierre::normal).ok());
    EXPECT_TRUE(subidas.empty());
    EXPECT_EQ(respaldos->subidas.load(), 0u) << "a power action would otherwise wait for an upload that never ends";
}

TEST_F(Respaldar, carpeta_de_copias_dentro_de_las_partidas_se_rechaza) {
    escribir("a.sav", 100);
    const fs::path dentro = partidas / "Copias";
    ajustar([&](savevyr::Ajustes& a) { a.carpeta = dentro.string(); });
    // The settings hold the new path, but the list of backup folders is published by a call of its
    // own, so both are needed before the copy.
    estado->publicar_carpetas_de_copias(estado->carpetas_de_copias(dentro));
    auto r = savevyr::respaldar_juego(v(), juego, MotivoCopia::manual, TipoCierre::normal);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("contiene la carpeta de copias"), std::string::npos) << r.mensaje();
    // Refused before its folder is made. Going on would pack the earlier copies into each new one.
    EXPECT_FALSE(fs::exists(dentro / "Juego"));
}

// ---- during play -------------------------------------------------------------------------------

TEST_F(Respaldar, copias_periodicas) {
    struct Caso {
        std::uint32_t minutos;
        bool sin_auto;
        std::size_t copias;
    };
    // An interval of 10 within 25 minutes gives two copies, whether time is counted from the start
    // (10 and 20) or from the first pass at minute 1 (11 and 21). An interval of 0 turns them off,
    // and so does the game's id in sin_auto.
    const Caso casos[] = {{10, false, 2}, {0, false, 0}, {10, true, 0}};
    escribir("a.sav", 100);
    for (const auto& c : casos) {
        fs::remove_all(carpeta_juego());
        ajustar([&](savevyr::Ajustes& a) {
            a.periodica_min = c.minutos;
            a.sin_auto.clear();
            if (c.sin_auto) a.sin_auto.push_back(juego.id);
        });
        en_marcha = {juego.id};
        savevyr::InicioPeriodicas inicios;
        // 25 minutes of play, one wake-up a minute.
        for (int i = 0; i < 25; ++i) {
            reloj->avanzar(std::chrono::seconds(60));
            savevyr::pasada_periodica(v(), inicios);
        }
        en_marcha.clear();
        // A pass with no game running forgets the start times, so the next session does not
        // inherit the minutes of this one.
        savevyr::pasada_periodica(v(), inicios);
        EXPECT_TRUE(inicios.empty());
        std::size_t n = 0;
        // The loop variable f is a file name and hides the fixture's member. The comparison adds 1
        // for a copy made during play and 0 for others.
        for (const auto& f : nombres()) n += f.find("durante la partida") != std::string::npos;
        EXPECT_EQ(n, c.copias) << c.minutos << " " << c.sin_auto;
    }
    // A manual copy of a game without automatic copies still works.
    EXPECT_TRUE(savevyr::respaldar_juego(v(), juego, MotivoCopia::manual, TipoCierre::normal).ok());
}

// ---- on close ----------------------------------------------------------------------------------

TEST_F(Respaldar, copia_al_cerrar_segun_como_acabo) {
    class Registro : public plataforma::RegistroEventos {
    public:
        // Answers any query with the same hang report about juego.exe, so whether a hang is on
        // record depends on whether this object is installed.
        std::vector<std::string> consultar(std::string_view, std::string_view, std::size_t) override {
            return {"<Event><System><Provider Name='Application Hang'/></System><EventData><Data>juego.exe</Data></EventData></Event>"};
        }
    };
    struct Caso {
        std::vector<std::string> exes;
        bool registro;
        const char* nombre;
        Json cierre;
    };
    // A crash reporter among the programs seen is enough for "crasheo", and its capitals do not
    // hide it. A hang on record gives "colgado" when it names a program of this session: the last
    // case has the report but no programs, so it counts as a normal close with a null cierre.
    const Caso casos[] = {
        {{"C:\\J\\juego.exe", "C:\\J\\CRASHREPORTER.EXE"}, false, "tras un cierre inesperado", "crasheo"},
        {{"C:\\J\\juego.exe"}, true, "tras un cierre inesperado", "colgado"},
        {{"C:\\J\\juego.exe"}, false, "al cerrar", nullptr},
        {{}, true, "al cerrar", nullptr},
    };
    escribir("a.sav", 100);
    for (const auto& c : casos) {
        fs::remove_all(carpeta_juego());
        exes = c.exes;
        plataforma::fijar_registro_eventos(c.registro ? std::make_shared<Registro>() : nullptr);
        // copia_al_cerrar lowers this count when it ends and expects it raised beforehand, which
        // programar_copia_al_cerrar does when it schedules the copy. Calling it directly, the test
        // has to raise it itself.
        ++respaldos->al_cerrar;
        savevyr::copia_al_cerrar(v(), juego, 60);
        // Taken out before the checks, so a failed assertion that ends the test does not leave the
        // fake log installed for the next one.
        plataforma::fijar_registro_eventos(nullptr);
        EXPECT_EQ(respaldos->al_cerrar.load(), 0u);
        auto l = nombres();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_NE(l[0].find(c.nombre), std::string::npos) << l[0];
        EXPECT_EQ(de_evento("savevyr").back()["cierre"], c.cierre);
    }
}

TEST_F(Respaldar, sin_copia_al_cerrar_no_arranca_nada) {
    // The fixture owns the neighbours; the scheduling only borrows them.
    auto compartidos = std::shared_ptr<savevyr::VecinosJuego>(std::shared_ptr<void>(), &vecinos);
    ajustar([](savevyr::Ajustes& a) { a.al_cerrar = false; });
    savevyr::programar_copia_al_cerrar(compartidos, juego, 60);
    ajustar([&](savevyr::Ajustes& a) {
        a.al_cerrar = true;
        a.sin_auto = {juego.id};
    });
    savevyr::programar_copia_al_cerrar(compartidos, juego, 60);
    EXPECT_TRUE(f->hilos.empty());
    // The count must stay at 0 when nothing is scheduled: no copy would come along to lower it
    // again.
    EXPECT_EQ(respaldos->al_cerrar.load(), 0u);
    ajustar([](savevyr::Ajustes& a) { a.sin_auto.clear(); });
    savevyr::programar_copia_al_cerrar(compartidos, juego, 60);
    EXPECT_EQ(f->hilos, std::vector<std::string>{"copia_al_cerrar"});
    // Already raised when the scheduling call returns, so the pending copy is counted before it
    // has done its work.
    EXPECT_EQ(respaldos->al_cerrar.load(), 1u);
}

}  // namespace

namespace {

// A renamed game's folder follows it only when no other save operation holds the lock.
TEST_F(Respaldar, la_vista_no_mueve_carpetas_con_el_candado_tomado) {
    const fs::path base = plantilla();
    fs::create_directories(raiz / "Nombre Viejo");
    fs::copy_file(base, raiz / "Nombre Viejo" / nombre_copia(1, "manual"));
    // The recorded name differs from the one the game's folder goes by now, which is what makes
    // the view want to move it.
    ajustar([&](savevyr::Ajustes& a) { a.nombres[juego.id] = "Nombre Viejo"; });
    {
        std::lock_guard g(estado->candado_copias());
        // Done from another thread because the thread that holds a lock cannot test it: trying
        // again is undefined for a plain mutex and succeeds for a recursive one. The join happens
        // with the lock still held, so a view that waited for it would hang here instead of
        // leaving the folder where it is.
        std::thread(apoyo::en_este_contexto([&] { (void)savevyr::partidas_de_juego(v(), juego); })).join();
        EXPECT_TRUE(fs::exists(raiz / "Nombre Viejo" / nombre_copia(1, "manual")));
    }
    (void)savevyr::partidas_de_juego(v(), juego);
    EXPECT_TRUE(fs::exists(carpeta_juego() / nombre_copia(1, "manual")));
}

}  // namespace
