/*
 * Checks the Amazon and itch readers against databases that the tests write themselves on a
 * pretend Windows disk. prueba::Maquina maps Windows paths to real ones, Base fills the SQLite
 * file at the place where the reader looks, and the games that come back are compared with the
 * expected ones. The tests let Base go out of scope before reading, so the file is closed by then.
 * The itch date parser and path check are also tested alone, with tables of cases.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/amazon.hpp"
#include "tiendas/itch.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

// A real SQLite file written by the test, as the launcher would leave it.
class Base {
public:
    // Creates the folders first because SQLite makes a missing database file but not its parent
    // directories. The handle is stored even when opening fails, since sqlite3_open can hand back
    // one that still has to be closed.
    explicit Base(const fs::path& ruta) {
        fs::create_directories(ruta.parent_path());
        sqlite3* b = nullptr;
        if (sqlite3_open(ruta.c_str(), &b) != SQLITE_OK) ADD_FAILURE() << "no se abre " << ruta;
        bd_.reset(b);
    }
    // Accepts several statements separated by semicolons, which is how kEsquemaItch creates its
    // tables in one call. The error message comes from SQLite's own allocator, hence sqlite3_free.
    void sql(const std::string& s) {
        char* error = nullptr;
        if (sqlite3_exec(bd_.get(), s.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << s << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    // One row with bound values (nullptr is NULL), so no test text is spliced into SQL.
    template <class... T>
    void fila(const std::string& insert, T... valores) {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(bd_.get(), insert.c_str(), -1, &s, nullptr), SQLITE_OK) << insert;
        // SQLite numbers parameters from 1, and the comma fold runs left to right, so the values
        // land on the question marks in the order given.
        int i = 0;
        (ligar(s, ++i, valores), ...);
        // EXPECT rather than ASSERT, so a rejected row still reaches sqlite3_finalize; a statement
        // left open would keep sqlite3_close from closing the database.
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << insert;
        sqlite3_finalize(s);
    }

private:
    static void ligar(sqlite3_stmt* s, int i, std::nullptr_t) { sqlite3_bind_null(s, i); }
    static void ligar(sqlite3_stmt* s, int i, int v) { sqlite3_bind_int64(s, i, v); }
    static void ligar(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }
    // The length of -1 makes SQLite read up to the NUL, and SQLITE_TRANSIENT makes it take its own
    // copy, so the text need not outlive the call.
    static void ligar(sqlite3_stmt* s, int i, const char* v) { sqlite3_bind_text(s, i, v, -1, SQLITE_TRANSIENT); }
    static void ligar(sqlite3_stmt* s, int i, const std::string& v) { sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT); }
    struct Cerrar {
        void operator()(sqlite3* b) const { sqlite3_close(b); }
    };
    std::unique_ptr<sqlite3, Cerrar> bd_;
};

fs::path base_amazon(prueba::Maquina& m) {
    return m.ruta("C:\\Users\\jugador\\AppData\\Local\\Amazon Games\\Data\\Games\\Sql\\GameInstallInfo.sqlite");
}
fs::path base_itch(prueba::Maquina& m) { return m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\itch\\db\\butler.db"); }

// The INSERT statements below name no columns, so the column order here must match the order of
// the values they bind.
const char* kEsquemaItch =
    "CREATE TABLE games (id INTEGER PRIMARY KEY, title TEXT, still_cover_url TEXT, cover_url TEXT, classification TEXT);"
    "CREATE TABLE install_locations (id TEXT PRIMARY KEY, path TEXT);"
    "CREATE TABLE caves (id TEXT PRIMARY KEY, game_id INTEGER, install_location_id TEXT, install_folder_name TEXT,"
    " custom_install_folder TEXT, verdict TEXT, seconds_run INTEGER, last_touched_at TEXT);";

}  // namespace

// Only the first two rows may come back. The others have no title, are not installed, point at a
// missing folder or store the id as a blob. The folder Tres exists, so the rows that use it are
// not dropped for lack of one.
TEST(Amazon, juegos_instalados_de_la_base_con_enlace_codificado) {
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_amazon().empty()) << "sin base";
    for (const char* c : {"C:\\Amazon\\Uno", "C:\\Amazon\\Dos", "C:\\Amazon\\Tres"}) fs::create_directories(m.ruta(c));
    {
        Base b(base_amazon(m));
        b.sql("CREATE TABLE DbSet (Id TEXT, ProductTitle TEXT, InstallDirectory TEXT, Installed INTEGER)");
        b.fila("INSERT INTO DbSet VALUES (?, ?, ?, ?)", "amzn1.adg.product.1", "Uno", "C:\\Amazon\\Uno", 1);
        b.fila("INSERT INTO DbSet VALUES (?, ?, ?, ?)", "a/b?c#d", "Raro", "C:\\Amazon\\Dos", 1);
        b.fila("INSERT INTO DbSet VALUES (?, ?, ?, ?)", "x", nullptr, "C:\\Amazon\\Tres", 1);
        b.fila("INSERT INTO DbSet VALUES (?, ?, ?, ?)", "y", "No instalado", "C:\\Amazon\\Tres", 0);
        b.fila("INSERT INTO DbSet VALUES (?, ?, ?, ?)", "z", "Sin carpeta", "C:\\Amazon\\NoEsta", 1);
        b.sql("INSERT INTO DbSet VALUES (X'41', 'Id binario', 'C:\\Amazon\\Tres', 1)");
    }
    auto v = tiendas::leer_amazon();
    ASSERT_EQ(ids(v), (std::vector<std::string>{"amazon:amzn1.adg.product.1", "amazon:a/b?c#d"}));
    EXPECT_EQ(v[0].nombre, "Uno");
    EXPECT_EQ(v[0].id_tienda, "amzn1.adg.product.1");
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\Amazon\\Uno").string());
    EXPECT_TRUE(v[0].instalado);
    EXPECT_EQ(enlace(v[0]), "amazon-games://play/amzn1.adg.product.1");
    // Left raw, the slash, question mark and hash would split the link into path, query and
    // fragment, so they become %2F, %3F and %23.
    EXPECT_EQ(enlace(v[1]), "amazon-games://play/a%2Fb%3Fc%23d");
}

TEST(Amazon, base_que_no_es_sqlite_o_sin_tabla_da_vacio) {
    prueba::Maquina m;
    apoyo::escribir(base_amazon(m), "esto no es una base de datos, pero ocupa lo suficiente para parecerlo.....");
    EXPECT_TRUE(tiendas::leer_amazon().empty());
    // The text file has to go first, or Base would open it and CREATE TABLE would fail on
    // something that is not a database.
    fs::remove(base_amazon(m));
    Base(base_amazon(m)).sql("CREATE TABLE Otra (x)");
    EXPECT_TRUE(tiendas::leer_amazon().empty());
}

TEST(Itch, fechas_de_last_touched_at) {
    // The rows fix the sign of the offset: 03:04:05+01:00 is 02:04:05 UTC, 3600 less than
    // 1704164645, while -02:30 adds 9000. A time without a zone counts as UTC. 30 February gives
    // nothing, and -1 is a valid result for the last second of 1969, so failure needs the empty
    // optional.
    struct Caso {
        std::string texto;
        std::optional<std::int64_t> segundos;
    } casos[] = {
        {"2024-01-02T03:04:05Z", 1704164645},
        {"2024-01-02t03:04:05z", 1704164645},
        {"2024-01-02 03:04:05+01:00", 1704161045},
        {"2024-01-02T03:04:05.123456-02:30", 1704173645},
        {"2024-01-02 03:04:05", 1704164645},
        {"2024-01-02 03:04:05.999 +0100", 1704164645},
        {"2024-02-30 00:00:00", std::nullopt},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2024-01-02", std::nullopt},
        {"ayer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::itch::segundos_de_fecha(c.texto), c.segundos) << c.texto;
}

TEST(Itch, ruta_del_candidato_confinada_a_la_carpeta) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "juego" / "bin");
    fs::create_directories(t / "fuera");
    // The link lies inside juego but leads out to fuera, so refusing "enlace/x.exe" takes
    // resolving the link, not just comparing the text of the paths.
    fs::create_symlink(t / "fuera", t / "juego" / "enlace");
    struct Caso {
        std::string relativa;
        bool vale;
    } casos[] = {
        {"bin\\game.exe", true}, {"./bin/game.exe", true},   {"game.exe", true},
        {"..\\fuera\\x.exe", false}, {"bin/../../fuera/x.exe", false}, {"/etc/passwd", false},
        {"\\x.exe", false},      {"C:\\x.exe", false},       {"enlace/x.exe", false},
        {"", false},
    };
    for (const auto& c : casos) {
        auto r = tiendas::itch::dentro_de(t / "juego", c.relativa);
        EXPECT_EQ(r.has_value(), c.vale) << c.relativa;
    }
    EXPECT_EQ(tiendas::itch::dentro_de(t / "juego", "bin\\game.exe"), t / "juego" / "bin" / "game.exe");
}

TEST(Itch, cuevas_de_la_base_con_clasificacion_veredicto_y_tiempo) {
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_itch(kBuscar).empty()) << "sin base";
    for (const char* c : {"C:\\itch\\apps\\Uno", "C:\\itch\\apps\\Dos", "C:\\itch\\apps\\Tres", "C:\\Propia\\Cuatro",
                          "C:\\itch\\apps\\Herramienta", "C:\\itch\\apps\\Nulo"})
        fs::create_directories(m.ruta(c));
    exe(m.ruta("C:\\itch\\apps\\Uno\\lejos\\uno2.exe"));
    exe(m.ruta("C:\\itch\\apps\\Uno\\cerca\\uno1.exe"));
    exe(m.ruta("C:\\itch\\apps\\Uno\\a.exe"));
    exe(m.ruta("C:\\itch\\apps\\Dos\\dos.exe"));
    exe(m.ruta("C:\\Propia\\Cuatro\\cuatro.exe"));
    exe(m.ruta("C:\\itch\\apps\\Herramienta\\h.exe"));
    exe(m.ruta("C:\\itch\\apps\\Nulo\\n.exe"));
    // This file exists exactly where the candidate of c7 leads: two levels up from
    // C:\itch\apps\Dos is C:\itch. It is refused for its place, not for being absent.
    exe(m.ruta("C:\\itch\\fuera.exe"));
    {
        Base b(base_itch(m));
        b.sql(kEsquemaItch);
        const std::string juego = "INSERT INTO games VALUES (?, ?, ?, ?, ?)";
        // Titles are trimmed, so " Uno " is expected as "Uno", and the blank title of game 5
        // leaves c5 out although its folder exists.
        b.fila(juego, 1, " Uno ", "", "https://img/uno.png", "game");
        b.fila(juego, 2, "Dos", "https://img/dos-quieta.png", "https://img/dos.gif", "");
        b.fila(juego, 3, "Herramienta", nullptr, nullptr, "tool");
        b.fila(juego, 4, "Nulo", nullptr, nullptr, nullptr);
        b.fila(juego, 5, "   ", nullptr, nullptr, "game");
        b.fila(juego, 6, "Cuatro", nullptr, nullptr, "game");
        b.fila(juego, 7, "Escapa", nullptr, nullptr, "game");
        b.fila("INSERT INTO install_locations VALUES (?, ?)", "L", "C:\\itch\\apps");
        const std::string cueva = "INSERT INTO caves VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        b.fila(cueva, "c1", 1, "L", "Uno", "",
               R"({"basePath":"C:\\itch\\apps\\Uno","candidates":[{"flavor":"windows","depth":2,"path":"lejos\\uno2.exe"},)"
               R"({"flavor":"linux","depth":0,"path":"a.exe"},{"flavor":"windows","depth":1,"path":"cerca/uno1.exe"}]})",
               61, "2024-01-02T03:04:05Z");
        b.fila(cueva, "c2", 2, "L", "Dos", nullptr, "{no es json", 59, "2024-01-02 03:04:05");
        b.fila(cueva, "c3", 3, "L", "Herramienta", nullptr, nullptr, 100, nullptr);
        b.fila(cueva, "c4", 4, "L", "Nulo", nullptr, nullptr, nullptr, "1970-01-01 00:00:00");
        b.fila(cueva, "c5", 5, "L", "Uno", nullptr, nullptr, nullptr, nullptr);
        // The custom folder replaces the location plus folder name, so C:\itch\apps\NoSeUsa does
        // not have to exist.
        b.fila(cueva, "c6", 6, "L", "NoSeUsa", "C:\\Propia\\Cuatro", R"({"candidates":[{"flavor":"windows","path":"no.exe"}]})",
               3600, "fecha rara");
        b.fila(cueva, "c7", 7, "L", "Dos", nullptr, R"({"candidates":[{"flavor":"windows","path":"..\\..\\fuera.exe"}]})",
               nullptr, nullptr);
        b.fila(cueva, "c8", 1, "L", "NoEsta", nullptr, nullptr, nullptr, nullptr);
        b.fila(cueva, "c9", 1, "L", "Uno", nullptr, nullptr, "mucho", nullptr);
    }
    auto v = tiendas::leer_itch(kBuscar);
    ASSERT_EQ(ids(v), (std::vector<std::string>{"itch:c1", "itch:c2", "itch:c4", "itch:c6", "itch:c7"}));

    const auto& uno = v[0];
    EXPECT_EQ(uno.nombre, "Uno");
    EXPECT_EQ(uno.tienda, biblioteca::Tienda::itch);
    EXPECT_EQ(uno.carpeta, m.ruta("C:\\itch\\apps\\Uno").string());
    EXPECT_EQ(ejecutable(uno).ruta, m.ruta("C:\\itch\\apps\\Uno\\cerca\\uno1.exe")) << "el candidato de menor profundidad";
    EXPECT_EQ(ejecutable(uno).carpeta, m.ruta("C:\\itch\\apps\\Uno\\cerca"));
    EXPECT_EQ(uno.minutos_tienda, 1u);
    EXPECT_EQ(uno.ultima_vez, 1704164645u);
    EXPECT_EQ(uno.portada, "https://img/uno.png");

    const auto& dos = v[1];
    EXPECT_EQ(dos.minutos_tienda, std::nullopt) << "59 segundos no llegan a un minuto";
    EXPECT_EQ(dos.ultima_vez, 1704164645u);
    EXPECT_EQ(dos.portada, "https://img/dos-quieta.png");
    EXPECT_EQ(ejecutable(dos).ruta, m.ruta("C:\\itch\\apps\\Dos\\dos.exe"));

    EXPECT_EQ(v[2].nombre, "Nulo") << "sin clasificación cuenta como juego";
    EXPECT_EQ(v[2].ultima_vez, std::nullopt) << "0 no es una fecha";
    EXPECT_EQ(v[2].portada, std::nullopt);
    EXPECT_EQ(v[3].carpeta, m.ruta("C:\\Propia\\Cuatro").string());
    EXPECT_EQ(ejecutable(v[3]).ruta, m.ruta("C:\\Propia\\Cuatro\\cuatro.exe")) << "el candidato no existe";
    EXPECT_EQ(v[3].minutos_tienda, 60u);
    EXPECT_EQ(v[3].ultima_vez, std::nullopt);
    EXPECT_EQ(ejecutable(v[4]).ruta, m.ruta("C:\\itch\\apps\\Dos\\dos.exe")) << "un candidato fuera de la carpeta no vale";
}
