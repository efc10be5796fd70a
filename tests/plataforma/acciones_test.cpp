/*
 * Moves files into a freedesktop trash folder and opens or reveals items through outside programs,
 * checking what is left on disk afterwards. The trash tests work on real files in folders that
 * prueba::Maquina hands out, then look at both halves of a trashed item: its entry under files and
 * its record under info. The opening tests replace the two desktop programs with shell scripts
 * that log their arguments, so what was launched is read back from a text file.
 */
#include "plataforma/acciones.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using namespace plataforma;

// ---- the freedesktop trash -----------------------------------------------------------------

fs::path papelera(const prueba::Maquina& m) { return m.carpeta(Carpeta::localappdata) / "Trash"; }

TEST(Papelera, mueve_el_archivo_y_escribe_su_trashinfo) {
    prueba::Maquina m;
    // The name needs escaping in three ways: the space becomes %20, the ñ its two UTF-8 bytes
    // %C3%B1, and the percent sign %25, without which decoding the path would go wrong. Under
    // files the name stays as it is.
    auto archivo = m.carpeta(Carpeta::videos) / "clip 1 ñ%.mp4";
    apoyo::escribir(archivo, "video");

    // No trash folder is passed, so this also checks that the system's own actions choose the one
    // under localappdata.
    ASSERT_TRUE(acciones_del_sistema()->a_la_papelera(archivo));
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_EQ(apoyo::leer(papelera(m) / "files" / "clip 1 ñ%.mp4"), "video");
    auto ruta_codificada = m.carpeta(Carpeta::videos).string() + "/clip%201%20%C3%B1%25.mp4";
    // The fake clock stands still: the deletion date is its local time.
    auto fecha = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%dT%H:%M:%S");
    EXPECT_EQ(apoyo::leer(papelera(m) / "info" / "clip 1 ñ%.mp4.trashinfo"),
              "[Trash Info]\nPath=" + ruta_codificada + "\nDeletionDate=" + fecha + "\n");
    struct stat st;
    ASSERT_EQ(::stat((papelera(m) / "info").c_str(), &st), 0);
    // The mask drops the file type bits; 0700 keeps the recorded original paths from other users.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Papelera, nombres_repetidos_reciben_uno_libre) {
    prueba::Maquina m;
    auto dir = m.carpeta(Carpeta::documentos);
    std::vector<std::string> nombres;
    for (const char* carpeta : {"a", "b", "c"}) {
        // Each file holds the name of its folder, which later tells which of the three equal names
        // landed where.
        auto archivo = dir / carpeta / "partida.sav";
        apoyo::escribir(archivo, carpeta);
        auto r = mover_a_papelera(archivo, papelera(m));
        ASSERT_TRUE(r) << r.mensaje();
        nombres.push_back(*r);
    }
    // The number goes before the extension and starts at 2.
    EXPECT_EQ(nombres, (std::vector<std::string>{"partida.sav", "partida.2.sav", "partida.3.sav"}));
    EXPECT_EQ(apoyo::leer(papelera(m) / "files" / "partida.3.sav"), "c");
    EXPECT_NE(apoyo::leer(papelera(m) / "info" / "partida.2.sav.trashinfo").find("/b/partida.sav\n"), std::string::npos);

    // An orphan info file (another program's unfinished trashing) is never overwritten.
    apoyo::escribir(papelera(m) / "info" / "otro.trashinfo", "ajeno");
    // Only info has this name, files does not, yet it counts as taken. With no extension the
    // number goes at the end.
    apoyo::escribir(dir / "otro", "x");
    EXPECT_EQ(*mover_a_papelera(dir / "otro", papelera(m)), "otro.2");
    EXPECT_EQ(apoyo::leer(papelera(m) / "info" / "otro.trashinfo"), "ajeno");
}

TEST(Papelera, una_carpeta_entera_y_un_enlace_como_enlace) {
    prueba::Maquina m;
    auto dir = m.carpeta(Carpeta::documentos);
    apoyo::escribir(dir / "Juego" / "saves" / "1.sav", "uno");
    fs::create_symlink(dir / "Juego", dir / "atajo");

    // The link is moved while its target still exists, so following it would carry off the real
    // folder and its save.
    ASSERT_TRUE(mover_a_papelera(dir / "atajo", papelera(m)));
    EXPECT_TRUE(fs::is_symlink(papelera(m) / "files" / "atajo"));
    EXPECT_TRUE(fs::exists(dir / "Juego" / "saves" / "1.sav"));

    // With the trailing slash, the path's filename() is empty, so the name has to be taken from
    // the path without it.
    ASSERT_TRUE(mover_a_papelera(dir / "Juego/", papelera(m)));
    EXPECT_FALSE(fs::exists(dir / "Juego"));
    EXPECT_EQ(apoyo::leer(papelera(m) / "files" / "Juego" / "saves" / "1.sav"), "uno");
}

TEST(Papelera, lo_que_no_se_puede_mover_queda_donde_estaba) {
    prueba::Maquina m;
    auto p = papelera(m);
    auto casa = m.carpeta(Carpeta::perfil);
    // Puts an item in the trash without a record, for the case that tries to trash it again.
    apoyo::escribir(p / "files" / "ya", "dentro");

    struct Caso {
        fs::path ruta;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"", "No hay nada que mover a la papelera"},
        {casa / "no-existe", "No existe «" + (casa / "no-existe").string() + "»"},
        {"/", "No se puede mover «/» a la papelera"},
        {casa, "No se puede mover «" + casa.string() + "» a la papelera"},  // holds the trash
        {p / "files" / "ya", "No se puede mover «" + (p / "files" / "ya").string() + "» a la papelera"},
    };
    for (const auto& k : casos) {
        auto r = mover_a_papelera(k.ruta, p);
        ASSERT_FALSE(r) << k.ruta;
        EXPECT_EQ(r.mensaje(), k.mensaje);
    }
    // A refusal must leave the item untouched and write no record, since a record would list
    // something that was never trashed.
    EXPECT_TRUE(fs::is_directory(casa));
    EXPECT_EQ(apoyo::leer(p / "files" / "ya"), "dentro");
    EXPECT_EQ(apoyo::entradas(p / "info"), std::vector<std::string>{});
}

TEST(Papelera, si_no_se_puede_mover_no_queda_trashinfo) {
    prueba::Maquina m;
    auto archivo = m.carpeta(Carpeta::documentos) / "x";
    apoyo::escribir(archivo, "x");
    apoyo::escribir(papelera(m) / "files", "no es una carpeta");  // the move itself fails
    auto r = mover_a_papelera(archivo, papelera(m));
    ASSERT_FALSE(r);
    // rfind from position 0 tests for a prefix; the system's own error text follows it and is not
    // compared.
    EXPECT_EQ(r.mensaje().rfind("No se ha podido mover «" + archivo.string() + "» a la papelera: ", 0), 0u) << r.mensaje();
    EXPECT_EQ(apoyo::leer(archivo), "x");
    EXPECT_EQ(apoyo::entradas(papelera(m) / "info"), std::vector<std::string>{});
}

TEST(Papelera, desde_otro_dispositivo_copia_y_luego_quita) {
    prueba::Maquina m;
    std::string plantilla = "/dev/shm/kestrun-papelera-XXXXXX";
    struct stat a, b;
    // A plain rename cannot cross devices, so the copy is only exercised when the two device
    // numbers differ. mkdtemp comes last in the condition: a skipped test has created no folder.
    // It fills in the X's in place, hence the mutable string.
    if (::stat("/dev/shm", &a) != 0 || ::stat(m.raiz().c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        !::mkdtemp(plantilla.data()))
        GTEST_SKIP() << "no other writable device here";
    fs::path otro = plantilla;
    apoyo::escribir(otro / "Juego" / "saves" / "1.sav", "uno");
    // The target is relative to the link, so it resolves inside the copy too, provided the link is
    // copied as a link with its text unchanged.
    fs::create_symlink("saves/1.sav", otro / "Juego" / "enlace");

    auto r = mover_a_papelera(otro / "Juego", papelera(m));
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(fs::exists(otro / "Juego"));
    EXPECT_EQ(apoyo::leer(papelera(m) / "files" / "Juego" / "saves" / "1.sav"), "uno");
    EXPECT_EQ(fs::read_symlink(papelera(m) / "files" / "Juego" / "enlace"), "saves/1.sav");
    EXPECT_TRUE(fs::exists(papelera(m) / "info" / "Juego.trashinfo"));
    // This folder lies outside the Maquina's root and is removed by hand.
    fs::remove_all(otro);
}

TEST(Papelera, uri_de_archivo) {
    struct Caso {
        const char* ruta;
        const char* uri;
    };
    // Slashes stay and other special bytes are escaped. The apostrophe matters most:
    // mostrar_en_carpeta puts the URI between single quotes, which a bare one would close early.
    const Caso casos[] = {
        {"/home/j/a.txt", "file:///home/j/a.txt"},
        {"/a b/c'd\\e", "file:///a%20b/c%27d%5Ce"},
        {"/ñ/[x]", "file:///%C3%B1/%5Bx%5D"},
    };
    for (const auto& k : casos) EXPECT_EQ(uri_de_archivo(k.ruta), k.uri);
}

// ---- opening and showing, with stand-in programs that record their arguments ----------------

struct Programas {
    apoyo::CarpetaTemporal t;
    fs::path abrir, dbus;

    // Each program writes its arguments, one per line, beside itself, and exits with `salida`.
    Programas(int salida_abrir = 0, int salida_dbus = 0) {
        abrir = guion("xdg-open", salida_abrir);
        dbus = guion("gdbus", salida_dbus);
    }
    fs::path guion(const char* nombre, int salida) {
        auto r = t / nombre;
        // The quoted "$@" keeps an argument with spaces on one line, and >> lets several calls add
        // up in the same log. The log appears even when the exit status is a failure, so its
        // absence proves the program was not run.
        apoyo::escribir(r, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\nexit {}\n", salida));
        ::chmod(r.c_str(), 0755);
        return r;
    }
    std::string args(const fs::path& programa) const { return apoyo::leer(programa.string() + ".args"); }
    std::shared_ptr<Acciones> acciones() const { return acciones_del_sistema({abrir, dbus}); }
};

TEST(Abrir, una_direccion_va_entera_en_un_solo_argumento) {
    prueba::Maquina m;
    Programas p;
    // A shell would split this address at the space and act on &, ; and $(id). One unchanged line
    // in the log shows that none took part.
    ASSERT_TRUE(p.acciones()->abrir("https://example.com/a b?x=1&y=$(id);z"));
    ASSERT_TRUE(p.acciones()->abrir("steam://rungameid/10"));
    EXPECT_EQ(p.args(p.abrir), "https://example.com/a b?x=1&y=$(id);z\nsteam://rungameid/10\n");
}

TEST(Abrir, una_ruta_windows_o_local_se_abre_por_su_ruta_del_equipo) {
    prueba::Maquina m;
    Programas p;
    auto dir = m.ruta("C:\\Games\\Juego");
    // The folder has to exist, because a path that leads nowhere is refused.
    fs::create_directories(dir);
    ASSERT_TRUE(p.acciones()->abrir("C:\\Games\\Juego"));
    ASSERT_TRUE(p.acciones()->abrir(dir.string()));
    EXPECT_EQ(p.args(p.abrir), dir.string() + "\n" + dir.string() + "\n");
}

TEST(Abrir, entradas_rechazadas_sin_llamar_a_nada) {
    prueba::Maquina m;
    Programas p;
    using namespace std::string_literals;
    struct Caso {
        std::string entrada;
        std::string mensaje;
    };
    // A leading dash could be read by the opener as an option. The entry with a zero byte needs
    // the s suffix to keep its full length of three; as a plain C string it would end after the a.
    const Caso casos[] = {
        {"", "No hay nada que abrir"},
        {"--help", "No se puede abrir «--help»"},
        {"-x.txt", "No se puede abrir «-x.txt»"},
        {"a\0b"s, "No se puede abrir «a\0b»"s},
        {"Z:\\nada", "La unidad Z: no existe en este equipo"},
        {"C:\\no\\existe", "No existe «" + (m.raiz() / "C/no/existe").string() + "»"},
    };
    for (const auto& k : casos) {
        auto r = p.acciones()->abrir(k.entrada);
        ASSERT_FALSE(r) << k.entrada;
        EXPECT_EQ(r.mensaje(), k.mensaje);
    }
    EXPECT_FALSE(fs::exists(p.abrir.string() + ".args"));
}

TEST(Abrir, el_fallo_del_abridor_se_informa) {
    prueba::Maquina m;
    // The opener runs but exits with 4, which must surface as an error; below, its script is
    // deleted, so the launch itself fails.
    Programas p(4);
    auto r = p.acciones()->abrir("miesquema://x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ningún programa para abrir «miesquema://x»");
    Programas falta;
    fs::remove(falta.abrir);
    EXPECT_FALSE(falta.acciones()->abrir("https://example.com"));
}

TEST(Mostrar, pide_al_gestor_de_archivos_que_senale_el_elemento) {
    prueba::Maquina m;
    Programas p;
    auto archivo = m.carpeta(Carpeta::videos) / "it's a clip.mp4";
    apoyo::escribir(archivo, "v");
    ASSERT_TRUE(p.acciones()->mostrar_en_carpeta(archivo));
    // The list in brackets is one GVariant array holding a single URI, where the apostrophe of the
    // file name is already %27. The blank line at the end is the last argument, an empty startup
    // id.
    EXPECT_EQ(p.args(p.dbus),
              "call\n--session\n--timeout\n5\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
              "/org/freedesktop/FileManager1\n--method\norg.freedesktop.FileManager1.ShowItems\n['" +
                  uri_de_archivo(archivo) + "']\n\n");
    EXPECT_FALSE(fs::exists(p.abrir.string() + ".args"));
}

TEST(Mostrar, sin_gestor_que_responda_abre_la_carpeta) {
    prueba::Maquina m;
    Programas p(0, 1);
    auto archivo = m.carpeta(Carpeta::videos) / "clip.mp4";
    apoyo::escribir(archivo, "v");
    ASSERT_TRUE(p.acciones()->mostrar_en_carpeta(archivo));
    EXPECT_EQ(p.args(p.abrir), m.carpeta(Carpeta::videos).string() + "\n");

    auto r = p.acciones()->mostrar_en_carpeta(m.carpeta(Carpeta::videos) / "no.mp4");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No existe «" + (m.carpeta(Carpeta::videos) / "no.mp4").string() + "»");
}

}  // namespace
