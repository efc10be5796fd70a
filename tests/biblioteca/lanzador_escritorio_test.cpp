// A desktop entry as a game: the arguments its Exec line gives, by the format's quoting and field
// codes, and the entries that start nothing.
#include "biblioteca/juegos/lanzador_escritorio.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"

namespace {

namespace le = lanzador_escritorio;
using Argumentos = std::vector<std::string>;

TEST(LanzadorEscritorio, las_lineas_exec_por_sus_reglas) {
    struct Caso {
        const char* exec;  // as the file has it, before the string escapes
        std::optional<Argumentos> esperado;
    } casos[] = {
        {"juego", Argumentos{"juego"}},
        {"  /opt/juego/bin/juego   --ventana  ", Argumentos{"/opt/juego/bin/juego", "--ventana"}},
        {"steam steam://rungameid/504230", Argumentos{"steam", "steam://rungameid/504230"}},
        // Files and addresses: the game is started without any.
        {"juego %f", Argumentos{"juego"}},
        {"juego %U --x", Argumentos{"juego", "--x"}},
        {"juego %F %u", Argumentos{"juego"}},
        // The deprecated codes go, inside a word too.
        {"juego %d %D %n %N %v %m", Argumentos{"juego"}},
        {"juego --a%db", Argumentos{"juego", "--ab"}},
        // The icon, the name and the file.
        {"juego %i", Argumentos{"juego", "--icon", "icono-juego"}},
        {"juego --titulo=%c", Argumentos{"juego", "--titulo=Juego Uno"}},
        {"juego %k", Argumentos{"juego", "/home/jugador/juego.desktop"}},
        {"juego 100%%", Argumentos{"juego", "100%"}},
        // Quoting: blanks, and the four characters a quoted argument escapes.
        {R"("/home/jugador/GOG Games/Juego/start.sh")", Argumentos{"/home/jugador/GOG Games/Juego/start.sh"}},
        {R"(juego "un \"dos\" \$HOME \`x\`")", Argumentos{"juego", R"(un "dos" $HOME `x`)"}},
        // The string escape comes first: four backslashes in the file are one in the argument.
        {R"(wine "C:\\\\Games\\\\Juego.exe")", Argumentos{"wine", R"(C:\Games\Juego.exe)"}},
        // A field code inside quotes is no field code.
        {R"(juego "%f" "%%")", Argumentos{"juego", "%f", "%%"}},
        {R"(juego "")", Argumentos{"juego", ""}},
        {R"(env WINEPREFIX="/home/jugador/.wine" wine juego.exe)", Argumentos{"env", "WINEPREFIX=/home/jugador/.wine", "wine", "juego.exe"}},
        // An escaped blank outside quotes stays in its word, as launchers read it; the string
        // escape \s is a blank like any other once undone.
        {R"(/opt/Mi\ Juego/juego)", Argumentos{"/opt/Mi Juego/juego"}},
        {R"(/opt/Mi\sJuego/juego)", Argumentos{"/opt/Mi", "Juego/juego"}},
        // Nothing to start.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"%U", std::nullopt},
        {R"("juego --a)", std::nullopt},
        {R"("" juego)", std::nullopt},
    };
    for (const auto& c : casos) {
        const std::string texto =
            std::string("[Desktop Entry]\nType=Application\nName=Juego Uno\nIcon=icono-juego\nExec=") + c.exec + "\n";
        auto l = le::leer(texto, "/home/jugador/juego.desktop");
        if (!c.esperado) {
            EXPECT_FALSE(l) << c.exec;
            continue;
        }
        ASSERT_TRUE(l) << c.exec << ": " << l.mensaje();
        EXPECT_EQ(l->argumentos, *c.esperado) << c.exec;
    }
}

TEST(LanzadorEscritorio, nombre_icono_y_carpeta_del_primer_grupo) {
    auto l = le::leer("# comment\n[Desktop Entry]\nType=Application\nName=Hollow Knight\nName[de]=Hohler Ritter\n"
                      "Icon=hollow_knight\nPath=/home/jugador/GOG Games/Hollow Knight\nExec=./start.sh\n"
                      "[Desktop Action Jugar]\nName=Otro\nExec=otro\n",
                      "/home/jugador/hk.desktop");
    ASSERT_TRUE(l) << l.mensaje();
    EXPECT_EQ(l->nombre, "Hollow Knight");
    EXPECT_EQ(l->icono, "hollow_knight");
    EXPECT_EQ(l->carpeta, "/home/jugador/GOG Games/Hollow Knight");
    EXPECT_EQ(l->argumentos, Argumentos{"./start.sh"});

    auto sin_nombre = le::leer("[Desktop Entry]\nType=Application\nExec=juego\n", "/home/jugador/Mi juego.desktop");
    ASSERT_TRUE(sin_nombre);
    EXPECT_EQ(sin_nombre->nombre, "Mi juego") << "the file's name stands in";
}

TEST(LanzadorEscritorio, lo_que_no_es_un_programa_se_rechaza_con_su_motivo) {
    idioma::poner_idioma("es");
    struct Caso {
        std::string texto;
        const char* motivo;
    } casos[] = {
        {"Type=Application\nExec=juego\n", "no es un acceso directo"},
        {"[Desktop Entry]\nType=Link\nURL=https://example.org\n", "no abre un programa"},
        {"[Desktop Entry]\nType=Directory\nName=Juegos\n", "no abre un programa"},
        {"[Desktop Entry]\nType=Application\nHidden=true\nExec=juego\n", "está borrado"},
        {"[Desktop Entry]\nType=Application\nName=Nada\n", "no dice qué programa abrir"},
        {std::string("[Desktop Entry]\nType=Application\nExec=juego\nComment=") + std::string(le::kMaxEntrada, 'x'), "demasiado grande"},
    };
    for (const auto& c : casos) {
        auto l = le::leer(c.texto, "/tmp/x.desktop");
        ASSERT_FALSE(l) << c.texto.substr(0, 60);
        EXPECT_NE(l.mensaje().find(c.motivo), std::string::npos) << l.mensaje();
    }
}

TEST(LanzadorEscritorio, demasiados_argumentos_no_es_un_lanzador) {
    std::string exec = "juego";
    for (std::size_t i = 0; i < le::kMaxArgumentos + 5; ++i) exec += " a";
    EXPECT_FALSE(le::partir_exec(exec, "", "", ""));
}

TEST(LanzadorEscritorio, el_archivo_se_lee_con_su_tope) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "juego.desktop", "[Desktop Entry]\nType=Application\nName=Juego\nExec=juego %k\n");
    auto l = le::leer_archivo(tmp / "juego.desktop");
    ASSERT_TRUE(l) << l.mensaje();
    EXPECT_EQ(l->argumentos, (Argumentos{"juego", (tmp / "juego.desktop").string()}));
    EXPECT_FALSE(le::leer_archivo(tmp / "no.desktop"));
    EXPECT_TRUE(le::es_entrada("/a/Juego.DESKTOP"));
    EXPECT_FALSE(le::es_entrada("/a/juego.sh"));
}

}  // namespace
