// The rule tables, loaded from a fixture database file in the data folder.
#include <set>

#include "apoyo_bd.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"

using namespace prueba_bd;
namespace bdv = savevyr::bd_vornelle;

namespace {

// cargar runs this ahead of the SQL a test passes, so a test adds rows to ready-made tables or
// drops one and puts something else in its place. In these raw strings a registry path has single
// backslashes, where the expected values in ordinary literals double them.
constexpr const char* kEsquema = R"(
CREATE TABLE meta(key TEXT, value TEXT);
INSERT INTO meta VALUES('version', '1');
CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT, installations INTEGER);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
CREATE TABLE save_paths(game_id TEXT, template TEXT, shared INTEGER);
CREATE TABLE config_paths(game_id TEXT, kind TEXT, template TEXT);
CREATE TABLE rejected_save_paths(game_id TEXT, hash TEXT);
CREATE TABLE save_exclusions(template TEXT, kind TEXT, value TEXT);
CREATE TABLE generic_excluded_folders(pattern TEXT);
CREATE TABLE generic_excluded_registry(pattern TEXT);
)";

// Two games sharing a name, one with an install hint pair, a shared template.
constexpr const char* kJuegos = R"(
INSERT INTO games VALUES('a', 'Hollow Quest', 'game', 'hollowquest'), ('b', 'HOLLOW-QUEST', 'game', 'hollowquest'),
                        ('c', 'Otro', 'game', 'otro');
INSERT INTO game_hints VALUES('a', 'name', 'HQ Deluxe', 'hqdeluxe', 3), ('a', 'install_dir', 'Hollow Quest', 'hollow quest', 5),
                             ('a', 'main_exe', 'HQ.exe', 'hq.exe', 5), ('c', 'exe', 'bin/otro.exe', 'bin/otro.exe', 1);
INSERT INTO game_store_ids VALUES('a', 'steam', '100'), ('a', 'gog', '200'), ('b', 'epic', 'x'), ('c', 'steam', '300');
INSERT INTO save_paths VALUES('a', '<winDocuments>/Hollow', 0), ('a', '<winAppData>/Comun', 1),
                             ('b', '<home>/Saved Games/HQ', 0);
INSERT INTO config_paths VALUES('a', 'config', '<winAppData>/Hollow/cfg.ini'), ('a', 'registry', 'HKCU\Software\Hollow');
INSERT INTO rejected_save_paths VALUES('a', '0123456789abcdef0123456789abcdef');
)";

class Reglas : public MaquinaBd {
protected:
    void cargar(const std::string& sql) {
        crear_bd(datos() / bdv::kArchivoBd, std::string(kEsquema) + sql);
        bdv::cargar_reglas(*tablas, datos());
    }
    template <class F>
    auto leer(F&& f) {
        // The pointer is null when no rules are loaded. EXPECT_NE records that but does not stop,
        // so f gets an empty rule set instead of a null dereference and its checks can still run.
        return tablas->reglas.leer([&](const bdv::Reglas* r) {
            EXPECT_NE(r, nullptr);
            static const bdv::Reglas vacias;
            return f(r ? *r : vacias);
        });
    }
    std::vector<bdv::Exclusion> exclusiones() {
        return tablas->exclusiones.leer([](const std::vector<bdv::Exclusion>* e) {
            return e ? *e : std::vector<bdv::Exclusion>{};
        });
    }
};

bdv::Lista lista(const std::unordered_map<std::string, bdv::Lista>& m, const std::string& k) {
    // A missing key reads as an empty list rather than throwing as at would. That hides the
    // difference between no key and no templates, so the tests ask count where the absence of a
    // key is the point.
    auto it = m.find(k);
    return it == m.end() ? bdv::Lista{} : it->second;
}

}  // namespace

TEST_F(Reglas, las_plantillas_se_encuentran_por_tienda_nombre_e_instalacion) {
    cargar(kJuegos);
    leer([](const bdv::Reglas& r) {
        EXPECT_EQ(lista(r.rutas_por_tienda, "steam:100"), (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun"}));
        EXPECT_EQ(lista(r.rutas_por_tienda, "gog:200"), (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun"}));
        EXPECT_EQ(lista(r.rutas_por_tienda, "epic:x"), (bdv::Lista{"<home>/Saved Games/HQ"}));
        EXPECT_FALSE(r.rutas_por_tienda.count("steam:300")) << "a game without templates adds no key";
        // Two games with one normalised name: both lists, the first name row's game first.
        EXPECT_EQ(lista(r.rutas_por_nombre, "hollowquest"),
                  (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun", "<home>/Saved Games/HQ"}));
        // This key comes from the hint of kind name, whose normalised column is a second way to
        // the same templates. The next key joins the normalised install_dir and main_exe hints
        // with a bar.
        EXPECT_EQ(lista(r.rutas_por_nombre, "hqdeluxe"), (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun"}));
        EXPECT_EQ(lista(r.rutas_por_instalacion, "hollow quest|hq.exe"),
                  (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun"}));
        EXPECT_FALSE(r.rutas_por_nombre.count("a")) << "the database's own id is never a key";
        EXPECT_EQ(r.compartidas, (bdv::Lista{"<winAppData>/Comun"}));
        EXPECT_EQ(r.juegos_con_rutas, 2u);

        // Each hint is stored as its kind, a colon and the normalised value. Game a has three hint
        // rows but two entries: the one of kind name serves as a name key and is left out of this
        // set.
        EXPECT_EQ(r.pistas_por_tienda.at("steam:100"),
                  (bdv::Conjunto{"install_dir:hollow quest", "main_exe:hq.exe"}));
        EXPECT_EQ(r.pistas_por_tienda.at("steam:300"), (bdv::Conjunto{"exe:bin/otro.exe"}));
        EXPECT_EQ(r.pistas_por_nombre.at("otro"), (bdv::Conjunto{"exe:bin/otro.exe"}));
        EXPECT_EQ(r.config_por_tienda.at("steam:100"),
                  (bdv::Configuracion{{"config", "<winAppData>/Hollow/cfg.ini"}, {"registry", "HKCU\\Software\\Hollow"}}));
        EXPECT_EQ(r.config_por_nombre.at("hqdeluxe").size(), 2u);
        EXPECT_EQ(r.rechazadas_por_tienda.at("gog:200"), (bdv::Conjunto{"0123456789abcdef0123456789abcdef"}));
        // The rejection belongs to game a, but game b has the same normalised name, so a lookup by
        // name finds it for both.
        EXPECT_EQ(r.rechazadas_por_nombre.at("hollowquest"), (bdv::Conjunto{"0123456789abcdef0123456789abcdef"}));
        return 0;
    });
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), 2u);
}

TEST_F(Reglas, una_fila_con_plantilla_nula_solo_se_salta_ella) {
    // One row lacks its template and the other its game id. Each is dropped alone: game c gets no
    // key, the count stays at 2, and both configuration rows of game a still arrive.
    cargar(std::string(kJuegos) + "INSERT INTO save_paths VALUES('c', NULL, 0), (NULL, '<home>/x', 0);");
    leer([](const bdv::Reglas& r) {
        EXPECT_EQ(lista(r.rutas_por_tienda, "steam:100"), (bdv::Lista{"<winDocuments>/Hollow", "<winAppData>/Comun"}));
        EXPECT_EQ(r.juegos_con_rutas, 2u);
        EXPECT_FALSE(r.rutas_por_tienda.count("steam:300"));
        EXPECT_EQ(r.config_por_tienda.at("steam:100").size(), 2u);
        return 0;
    });
}

TEST_F(Reglas, una_tabla_que_falta_vacia_solo_su_paso) {
    // cargar is not used, since it would create the full schema and leave no table out.
    crear_bd(datos() / bdv::kArchivoBd, R"(
        CREATE TABLE meta(key TEXT, value TEXT);
        CREATE TABLE games(id TEXT, name TEXT, kind TEXT);
        CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
        CREATE TABLE save_paths(game_id TEXT, template TEXT, shared INTEGER);
        INSERT INTO games VALUES('a', 'Uno', 'game');
        INSERT INTO game_store_ids VALUES('a', 'steam', '1');
        INSERT INTO save_paths VALUES('a', '<home>/Uno', 0);
        CREATE TABLE generic_excluded_registry(pattern TEXT);
        INSERT INTO generic_excluded_registry VALUES('HKCU\Software\Vendor\Juego');)");
    bdv::cargar_reglas(*tablas, datos());
    leer([](const bdv::Reglas& r) {
        EXPECT_EQ(lista(r.rutas_por_tienda, "steam:1"), (bdv::Lista{"<home>/Uno"}));
        EXPECT_TRUE(r.rutas_por_nombre.empty()) << "the names come with the hints table, which is missing";
        EXPECT_TRUE(r.config_por_tienda.empty());
        EXPECT_TRUE(r.carpetas_excluidas.empty());
        EXPECT_EQ(r.registro_excluido.size(), 1u);
        return 0;
    });
}

TEST_F(Reglas, los_patrones_genericos_se_filtran_al_cargar) {
    // Kept patterns are stored as written, in row order. Among the folders, an unclosed or absent
    // placeholder, a lone star and ab*, with just two literal characters, are refused, while abc
    // with three is enough. In the registry rows HKCU\Software has to be whole, in any case, with
    // a key below it that is neither a star nor as short as ab.
    cargar(R"(
        INSERT INTO generic_excluded_folders VALUES ('<home>/*'), ('<home>/Documents/My Games'), ('C:/Windows/x'),
            ('<winAppData>/ab*'), (''), ('<home'), ('<home>/ * /abc/');
        INSERT INTO generic_excluded_registry VALUES ('hkcu\software\*'), ('hkcu\SOFTWARE\Vendor\Product'),
            ('HKCU\Software\Vendor\'), ('HKLM\Software\Vendor\Product'), ('HKCU\Software\ab'), ('HKCU\Softwar');)");
    leer([](const bdv::Reglas& r) {
        EXPECT_EQ(r.carpetas_excluidas, (bdv::Lista{"<home>/Documents/My Games", "<home>/ * /abc/"}));
        EXPECT_EQ(r.registro_excluido, (bdv::Lista{"hkcu\\SOFTWARE\\Vendor\\Product", "HKCU\\Software\\Vendor\\"}));
        return 0;
    });
}

TEST_F(Reglas, exclusion_generica_de_registro) {
    EXPECT_FALSE(bdv::excluida_generica(*tablas, "HKCU\\Software\\Vendor")) << "no rules loaded";
    cargar(R"(INSERT INTO generic_excluded_registry VALUES ('HKCU\Software\Vendor\');)");
    struct Caso {
        const char* ruta;
        bool excluida;
    };
    for (const Caso& c : {Caso{"hkcu\\software\\vendor", true}, Caso{"HKCU\\Software\\Vendor\\Game\\Settings", true},
                          Caso{"HKCU\\Software\\VendorX", false}, Caso{"HKCU\\Software\\Otro", false}})
        EXPECT_EQ(bdv::excluida_generica(*tablas, c.ruta), c.excluida) << c.ruta;

    // Juego falls to the generic pattern and Ajeno to the list passed in by the caller, which is
    // written in lower case and still matches. Mio is left.
    std::set<std::string> claves = {"HKCU\\Software\\Vendor\\Juego", "HKCU\\Software\\Mio", "HKCU\\Software\\Ajeno"};
    EXPECT_EQ(bdv::claves_no_excluidas(*tablas, claves, {"hkcu\\software\\ajeno"}), (std::vector<std::string>{"HKCU\\Software\\Mio"}));
}

TEST(Patron, comodines) {
    struct Caso {
        const char* patron;
        const char* texto;
        bool coincide;
    };
    // The pattern has to cover the whole text, a star may stand for nothing, and the question mark
    // is an ordinary character. The pieces may not overlap: ab*ba needs at least four characters,
    // so aba fails although it starts with ab and ends with ba, and *b*b* needs two separate b's.
    const Caso casos[] = {
        {"a*b*c", "AxxBxxC", true},   {"ab*ba", "aba", false},     {"ab*ba", "abba", true},
        {"abc", "ABC", true},         {"abc", "abcd", false},      {"*", "", true},
        {"a?c", "abc", false},        {"a?c", "a?c", true},        {"*x*", "yyxyy", true},
        {"Ä*", "äb", true},           {"a**", "a", true},          {"*b*b*", "ab", false},
    };
    for (const auto& c : casos) EXPECT_EQ(bdv::coincide_patron(c.patron, c.texto), c.coincide) << c.patron << " " << c.texto;
}

TEST(Nombre, normalizado) {
    struct Caso {
        const char* entrada;
        const char* salida;
    };
    // Letters and digits are kept in lower case, while signs, spaces and an invalid byte are
    // dropped, so a name of signs alone becomes empty. The dotted capital turns into i plus a
    // combining dot, which stays. The last input is two literals because \xffb would be read as
    // one escape.
    const Caso casos[] = {
        {"The Witcher® 3: Wild Hunt", "thewitcher3wildhunt"},
        {"ÉLAN vital_2", "élanvital2"},
        {"İstanbul", "i\u0307stanbul"},
        {"東京 2", "東京2"},
        {"---", ""},
        {"a\xff" "b", "ab"},
    };
    for (const auto& c : casos) EXPECT_EQ(bdv::normalizar_nombre(c.entrada), c.salida) << c.entrada;
}

TEST_F(Reglas, exclusiones_de_archivos) {
    maquina.variable("PUBLIC", "");
    // The expected paths contain roaming, which shows that the folder comes from this variable and
    // not from a fixed layout. Both variables are set before cargar because the rules come out of
    // loading already expanded.
    maquina.variable("LOCALAPPDATA", "C:\\Users\\ana\\AppData\\Roaming");
    cargar(R"(INSERT INTO save_exclusions VALUES
        ('<winLocalAppData>\Juego\Logs\', 'skip', '  *.LOG '),
        ('<winLocalAppData>/Juego', 'skip', '*'),
        ('<winLocalAppData>/Juego', 'skip', '   '),
        ('<winLocalAppData>/<game>/Saves', 'only_ext', '.SAV; bak,,txt'),
        ('<winLocalAppData>/Juego', 'only_ext', ' , ;'),
        ('<winPublic>/Juego', 'skip', 'x'),
        ('<otro>/Juego', 'skip', 'x'),
        ('<winLocalAppData>/Juego', 'borrar', 'x');)");
    auto e = exclusiones();
    // Two of the eight rows survive. A bare star, which would skip everything, is refused, as are
    // a blank value, a list of separators alone, the empty <winPublic>, the unknown <otro> and the
    // kind borrar. Values are trimmed and lowered, and .SAV; bak,,txt becomes sav, bak and txt.
    // ASSERT guards the indexing that follows.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], (bdv::Exclusion{"c:/users/ana/appdata/roaming/juego/logs", bdv::Saltar{"*.log"}}));
    EXPECT_EQ(e[1], (bdv::Exclusion{"c:/users/ana/appdata/roaming/*/saves", bdv::SoloExtensiones{{"sav", "bak", "txt"}}}));
}

TEST_F(Reglas, una_apertura_fallida_conserva_las_reglas_cargadas) {
    cargar(std::string(kJuegos) + "INSERT INTO save_exclusions VALUES('<winAppData>/J', 'skip', 'x');");
    std::error_code ec;
    // With the file gone the second load cannot open it, and that must leave the earlier tables in
    // place instead of clearing them, or a passing failure would lose both rules and exclusions.
    fs::remove(datos() / bdv::kArchivoBd, ec);
    bdv::cargar_reglas(*tablas, datos());
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), 2u);
    EXPECT_EQ(exclusiones().size(), 1u);
}

TEST_F(Reglas, un_escritor_que_falla_no_deja_la_tabla_danada_para_siempre) {
    cargar(kJuegos);
    EXPECT_THROW(tablas->reglas.escribir([](auto&) { throw std::runtime_error("fallo a medias"); }),
                 std::runtime_error);
    // Nothing is known about how far the writer got, so readers get no rules at all, and the
    // exclusion check answers no instead of using a half-written table.
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), std::nullopt) << "a damaged table reads as no rules";
    EXPECT_FALSE(bdv::excluida_generica(*tablas, "HKCU\\Software\\Cualquiera"));
    bdv::cargar_reglas(*tablas, datos());
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), 2u) << "the next load heals it";
}

TEST_F(Reglas, la_bd_se_abre_sin_vistas_ni_disparadores) {
    // A view standing in for a table is not followed: its statement fails and gives no rows.
    cargar(R"(
        DROP TABLE save_paths;
        CREATE TABLE datos(game_id TEXT, template TEXT, shared INTEGER);
        INSERT INTO datos VALUES('a', '<home>/Vista', 0);
        CREATE VIEW save_paths AS SELECT * FROM datos;
        INSERT INTO games VALUES('a', 'Uno', 'game', 'uno');)");
    // The view holds a usable row, so following it would give 1. The answer 0 also differs from
    // nullopt: the database did load, and just this step stayed empty.
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), 0u);

    auto c = bdv::abrir_bd(datos());
    ASSERT_TRUE(c);
    bdv::Consulta escritura(c.get(), "INSERT INTO meta VALUES('x', 'y')");
    // A write counts as done only if the statement was prepared and then ran with no row and no
    // error. Read-only access may show at either stage, so a failure at one of them is enough.
    const bool escrito = escritura.preparada() && !escritura.fila() && !escritura.fallo();
    EXPECT_FALSE(escrito) << "the file is opened read-only";
}

TEST_F(Reglas, un_archivo_ausente_deja_todo_sin_cargar) {
    bdv::cargar_reglas(*tablas, datos());
    // nullopt stands for nothing loaded, where a loaded database without templates gives 0.
    EXPECT_EQ(bdv::juegos_con_rutas(*tablas), std::nullopt);
    EXPECT_FALSE(bdv::abrir_bd(datos()));
}
