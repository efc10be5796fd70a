// Restoring a copy of a library game: the refusals that come before any write, the safety copy,
// the leftovers removed afterwards, the slot switched to and back, and a failure half way.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "juego_apoyo.hpp"
#include "nucleo/eventos.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/reg.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/partes.hpp"

namespace {

using namespace juego_apoyo;

// Three kinds of change are made after the copy: a file rewritten, a file added and a program
// added. The restore first packs this state into the safety copy, then writes the old files, then
// removes what the copy lacks. That order matters: nuevo.sav may go because the safety copy
// already holds it.
TEST_F(JuegoPartidas, restaurar_vuelve_a_la_copia_tras_una_copia_de_seguridad) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    apoyo::escribir(partidas / "slot.sav", "cambiado");
    apoyo::escribir(partidas / "nuevo.sav", "después");
    apoyo::escribir(partidas / "mod.exe", "MZ");

    std::vector<Json> eventos;
    // Subscribed after the first copy was made, so the list starts empty and what it collects
    // comes from the restore.
    nucleo::Suscripcion s([&](const std::string& n, const Json& j) {
        if (n == "savevyr") eventos.push_back(j);
    });
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_TRUE(*r) << "a safety copy was made";
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
    EXPECT_FALSE(fs::exists(partidas / "nuevo.sav")) << "a file the copy lacks goes: the safety copy holds it";
    EXPECT_TRUE(fs::exists(partidas / "mod.exe")) << "programs are never removed";

    std::vector<std::string> antes;
    for (const auto& n : apoyo::entradas(carpeta_juego()))
        if (n.find("antes de restaurar") != std::string::npos) antes.push_back(n);
    ASSERT_EQ(antes.size(), 1u);
    // The first saved path is stored under "partes/0/", with its files below it. Reading
    // "cambiado" there shows that the safety copy was taken before slot.sav was overwritten.
    EXPECT_EQ(copias_apoyo::contenido_zip(carpeta_juego() / antes[0], "partes/0/slot.sav"), "cambiado");
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.back(), (Json{{"id", "steam:1"}, {"nombre", "Juego"}, {"restaurada", true}}));
}

// With no saves on disk there is nothing to put in a safety copy. That is no error: the restore
// succeeds, its value is false, and the folder is made again from the copy.
TEST_F(JuegoPartidas, sin_partidas_en_el_equipo_se_restaura_sin_copia_de_seguridad) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    fs::remove_all(partidas);
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_FALSE(*r);
    EXPECT_EQ(copias_de_seguridad(), 0u);
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
}

TEST_F(JuegoPartidas, rechazos_antes_de_escribir_nada) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    apoyo::escribir(partidas / "slot.sav", "ahora");
    // A damaged copy: its bytes cut in the middle.
    const std::string bytes = apoyo::leer(carpeta_juego() / copia);
    // A zip keeps its directory at the end of the file, so the first half alone cannot be opened
    // as one.
    apoyo::escribir(carpeta_juego() / "rota.zip", bytes.substr(0, bytes.size() / 2));

    // empieza is the start of the message, because the one for a damaged copy goes on with the
    // cause. A name with a folder in it is judged by its form before the file is looked for:
    // "sub/x.zip" does not exist either, yet it gets "Copia no válida".
    struct Caso {
        std::string archivo;
        std::string empieza;
    } casos[] = {
        {"../" + copia, "Copia no válida"},
        {"sub/x.zip", "Copia no válida"},
        {"no_esta.zip", "Esa copia ya no existe"},
        {"rota.zip", "La copia está dañada y no se puede restaurar ("},
    };
    for (const auto& c : casos) {
        auto r = savevyr::restaurar_copia(v(), juego, c.archivo);
        ASSERT_FALSE(r.ok()) << c.archivo;
        EXPECT_TRUE(r.mensaje().starts_with(c.empieza)) << c.archivo << ": " << r.mensaje();
    }
    // The saves still read "ahora", the state after the good copy was made, so none of the four
    // attempts wrote to them.
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "ahora");
    EXPECT_EQ(copias_de_seguridad(), 0u) << "no safety copy for a refused restore";
}

TEST_F(JuegoPartidas, una_copia_ajena_que_apunta_fuera_se_rechaza_antes_de_escribir) {
    apoyo::escribir(partidas / "slot.sav", "mio");
    const auto fuera = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Otro");
    fs::create_directories(fuera);
    // The index lists two places: this game's save folder and a file in another game's folder. The
    // second is enough to refuse the whole copy; restoring just the permitted part would have
    // changed slot.sav to "A".
    ajena("ajena.zip", {{"partes/0/", ""}, {"partes/0/slot.sav", "A"}, {"partes/1", "B"}},
          {{partidas.string(), true, false}, {(fuera / "b.sav").string(), false, false}});
    auto r = savevyr::restaurar_copia(v(), juego, "ajena.zip");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().starts_with("Esta copia no se hizo en este PC y quiere tocar")) << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "mio");
    EXPECT_FALSE(fs::exists(fuera / "b.sav"));
    EXPECT_EQ(copias_de_seguridad(), 0u);

    // Also made by hand, but its one path is the game's own save folder, so it is accepted: what
    // counts is where a copy would write, not where it came from.
    ajena("dentro.zip", {{"partes/0/", ""}, {"partes/0/slot.sav", "A"}}, {{partidas.string(), true, false}});
    auto bien = savevyr::restaurar_copia(v(), juego, "dentro.zip");
    ASSERT_TRUE(bien.ok()) << bien.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "A");
}

// A copy whose last entry climbs out of its place, or that would write through a link standing
// in the save folder, is refused before anything is written: the save files keep their inodes and
// times (a rewrite would hide another PC's newer copy) and no safety copy is made.
TEST_F(JuegoPartidas, una_ruta_rara_o_un_enlace_se_rechazan_antes_de_la_primera_escritura) {
    apoyo::escribir(partidas / "slot.sav", "mio");
    const auto fuera = maquina.ruta("C:\\Users\\jugador\\Documents\\ajeno");
    fs::create_directories(fuera);
    // Seen from the save folder this is an ordinary subfolder, but whatever is written below it
    // lands in fuera.
    fs::create_directory_symlink(fuera, partidas / "perfil");
    struct ::stat antes {};
    ASSERT_EQ(::stat((partidas / "slot.sav").c_str(), &antes), 0);
    struct Caso {
        const char* nombre;
        std::string ultima;
        std::string mensaje;
    };
    // The odd entry comes after a good one for slot.sav, so a restore that checked each entry as
    // it wrote it would already have replaced that file. In the first case the path would end
    // beside the save folder, in the second above it, and in the third at the far end of the link.
    const Caso casos[] = {
        {"sube.zip", "partes/0/../fuera.sav", "La copia está dañada o modificada (tiene rutas raras): no se restaura."},
        {"raiz.zip", "../../fuera.sav", "La copia está dañada o modificada (tiene rutas raras): no se restaura."},
        {"enlace.zip", "partes/0/perfil/x.sav", "La copia quiere escribir a través de un enlace ("},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ajena(c.nombre, {{"partes/0/", ""}, {"partes/0/slot.sav", "de la copia"}, {c.ultima, "x"}},
              {{partidas.string(), true, false}});
        auto r = savevyr::restaurar_copia(v(), juego, c.nombre);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.mensaje().starts_with(c.mensaje)) << r.mensaje();
        struct ::stat despues {};
        ASSERT_EQ(::stat((partidas / "slot.sav").c_str(), &despues), 0);
        // Comparing contents is not enough, since writing "mio" back after a failure would pass. A
        // file replaced by renaming gets another inode, and one rewritten in place gets a new
        // time, so both are compared.
        EXPECT_EQ(despues.st_ino, antes.st_ino);
        EXPECT_EQ(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
        EXPECT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
        EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "mio");
        EXPECT_TRUE(apoyo::entradas(fuera).empty());
        EXPECT_EQ(copias_de_seguridad(), 0u);
    }
}

// As unzip does: a restored file carries the time it had when the copy was made.
TEST_F(JuegoPartidas, lo_restaurado_lleva_la_hora_de_la_copia) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    // Thirty days back, so a restore that stamped the current time would miss by weeks and could
    // not pass within the tolerance.
    const auto guardada = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(partidas / "slot.sav", guardada);
    const auto copia = copiar();
    apoyo::escribir(partidas / "slot.sav", "cambiado");
    ASSERT_TRUE(savevyr::restaurar_copia(v(), juego, copia).ok());
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
    // Zip times have a two-second step.
    const auto diferencia = fs::last_write_time(partidas / "slot.sav") - guardada;
    // The absolute value allows for rounding either way when the time is stored in the zip.
    EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(diferencia)).count(), 2);
}

TEST_F(JuegoPartidas, una_copia_que_toca_la_carpeta_de_copias_se_rechaza) {
    // The backups root lies inside the folder this copy would write: writing it could replace copies.
    const fs::path encima = raiz.parent_path();
    ajena("encima.zip", {{"partes/0/", ""}, {"partes/0/x.sav", "A"}}, {{encima.string(), true, false}});
    // Makes that folder one of the game's own places. Without it the copy could be refused just
    // for pointing outside them, and the rule about the backups root would go untested.
    anadir_manual(encima);
    auto r = savevyr::restaurar_copia(v(), juego, "encima.zip");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("contiene la carpeta de copias"), std::string::npos) << r.mensaje();
    EXPECT_FALSE(fs::exists(encima / "x.sav"));
}

TEST_F(JuegoPartidas, un_fallo_a_medias_devuelve_la_copia_de_seguridad) {
    apoyo::escribir(partidas / "a.sav", "copia");
    apoyo::escribir(partidas / "sub" / "b.sav", "copia");
    const auto copia = copiar();
    // Now "sub" is a file: the copy's "sub/b.sav" cannot be written below it.
    fs::remove_all(partidas / "sub");
    apoyo::escribir(partidas / "sub", "archivo");
    apoyo::escribir(partidas / "a.sav", "ahora");
    // a.sav could be written and sub/b.sav cannot, so the restore fails once it has begun. It then
    // puts the safety copy back, which is why a.sav reads "ahora" again and "sub" is still a file.
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_FALSE(r.ok());
    // The cause of the failure stands between the two fixed parts of the message, so its start and
    // its end are checked apart.
    EXPECT_TRUE(r.mensaje().starts_with("No se pudo restaurar (")) << r.mensaje();
    EXPECT_TRUE(r.mensaje().ends_with("Se ha dejado tu partida como estaba.")) << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "ahora");
    EXPECT_EQ(apoyo::leer(partidas / "sub"), "archivo");
    EXPECT_EQ(copias_de_seguridad(), 1u) << "the safety copy stays";
}

TEST_F(JuegoPartidas, carpeta_compartida_con_juegos_en_marcha) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    // Records steam:2 as another owner of the folder. The game being restored is steam:1, which is
    // closed, but writing here would change files under the other one while it runs.
    aprendido_con_duenos(partidas, {"steam:1", "steam:2"});
    en_marcha = {"steam:2"};
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(),
              "Cierra los juegos abiertos antes de restaurar: esta carpeta de partidas la usan también otros juegos.");
    en_marcha.clear();
    // The folder is still shared; with none of its games running, that alone does not stop a
    // restore.
    EXPECT_TRUE(savevyr::restaurar_copia(v(), juego, copia).ok());
}

TEST_F(JuegoPartidas, emulador_abierto) {
    juego.tienda = biblioteca::Tienda::emuvyr;
    juego.id = "emuvyr:1";
    anadir_manual(partidas);
    emulador_abierto = true;
    // "x.zip" does not exist, so the reply also shows the order of the checks: an open emulator is
    // reported before the file is looked for. With the emulator closed, the same call gets as far
    // as the missing copy.
    auto r = savevyr::restaurar_copia(v(), juego, "x.zip");
    EXPECT_EQ(r.mensaje(), "Cierra el emulador antes de restaurar la partida.");
    emulador_abierto = false;
    EXPECT_EQ(savevyr::restaurar_copia(v(), juego, "x.zip").mensaje(), "Esa copia ya no existe");
}

// A leftover is a file that the safety copy holds and the restored copy lacks, here extra.sav. The
// list comes back empty when the safety copy does not say how many files it left out, or when the
// folder is shared with other games: a file is given up for removal when it is known to be stored
// and to belong to this game alone.
TEST_F(JuegoPartidas, omitidos_en_la_copia_de_seguridad_no_quita_nada) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    apoyo::escribir(partidas / "extra.sav", "x");
    const auto otra = copiar();
    // The safety copy cannot be trusted to list everything: its index is rewritten without the count.
    auto r = savevyr::sobrantes_tras_restaurar(v(), carpeta_juego() / copia, carpeta_juego() / otra, raices(), {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].filename(), "extra.sav");
    ajena("sin_cuenta.zip", {{"partes/0/", ""}, {"partes/0/extra.sav", "x"}}, {{partidas.string(), true, false}},
          std::nullopt);
    EXPECT_TRUE(
        savevyr::sobrantes_tras_restaurar(v(), carpeta_juego() / copia, carpeta_juego() / "sin_cuenta.zip", raices(), {})
            .empty());
    // A shared folder keeps its files whatever the copies say.
    EXPECT_TRUE(savevyr::sobrantes_tras_restaurar(v(), carpeta_juego() / copia, carpeta_juego() / otra, raices(),
                                                  {comparable(partidas)})
                    .empty());
}

// Adds slot changes to the game fixture. The tests prepare a copy that belongs to slot 2 while
// slot 1 is in use, then restore it and look at which slot is active and what the save folder
// holds.
class RestaurarHuecos : public JuegoPartidas {
protected:
    // Slot 1 holds "uno"; slot 2 is made from it and then holds "dos"; a copy of slot 2 is taken;
    // the game goes back to slot 1.
    std::string preparar_dos(const std::function<void()>& en_el_dos = {}) {
        apoyo::escribir(partidas / "slot.sav", "uno");
        EXPECT_TRUE(cambiar(2, 2).ok());
        apoyo::escribir(partidas / "slot.sav", "dos");
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", "steam:1", {partidas.string()},
                                              savevyr::MotivoCopia::manual, 2);
        EXPECT_TRUE(r.ok()) << r.mensaje();
        // Runs with slot 2 still active, so what it does to the save folder is put away as slot 2
        // by the change that follows.
        if (en_el_dos) en_el_dos();
        auto c = cambiar(1, 0);
        EXPECT_TRUE(c.ok()) << c.mensaje();
        EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
        // After a failure the name is empty, so the result is not read when it holds no value.
        return r.ok() ? r->archivo : std::string();
    }
    // The slot change is made with the copies lock held, and the lock is released on return,
    // before a test goes on to restaurar_copia. Calling this with the lock already taken could
    // block.
    Resultado<void> cambiar(std::uint32_t n, std::uint8_t modo) {
        std::lock_guard g(estado->candado_copias());
        return savevyr::huecos::cambiar_hueco(v(), juego, n, modo);
    }
    // Read back from the slot folder, not from memory. A slot file that cannot be read gives 0,
    // which matches neither of the slots used here, 1 and 2.
    std::uint32_t activo() {
        auto a = savevyr::huecos::leer_o_defecto(savevyr::huecos::carpeta_huecos(*estado, juego));
        return a.ok() ? a->activo : 0;
    }
};

// Slot 1 is active and holds "uno". Writing "dos" straight over it would destroy the saves of slot
// 1, so the restore changes to slot 2 first and writes there, and the game stays on slot 2
// afterwards.
TEST_F(RestaurarHuecos, una_copia_del_hueco_2_cambia_antes_al_hueco_2) {
    const auto copia = preparar_dos();
    ASSERT_NE(copia.find("[Hueco 2]"), std::string::npos) << copia;
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(activo(), 2u);
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "dos");
}

TEST_F(RestaurarHuecos, una_restauracion_fallida_vuelve_al_hueco_de_antes) {
    // The copy that preparar_dos takes itself has no "sub" and would restore without trouble. The
    // one under test is made inside this callback, with sub/b.sav in it, and its name is kept in
    // ultima.
    const auto copia = preparar_dos([&] {
        apoyo::escribir(partidas / "sub" / "b.sav", "dos");
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", "steam:1", {partidas.string()},
                                              savevyr::MotivoCopia::manual, 2);
        ASSERT_TRUE(r.ok());
        ultima = r->archivo;
        // What slot 2 holds when the game leaves it: "sub" as a file, so the copy cannot land.
        fs::remove_all(partidas / "sub");
        apoyo::escribir(partidas / "sub", "archivo");
    });
    (void)copia;
    // The restore changes to slot 2, where "sub" is a file, and cannot write sub/b.sav below it.
    // Two things then have to be undone: the files of slot 2 and the change of slot. Slot 1 has no
    // "sub", so its absence below shows that the folder holds slot 1 again.
    auto r = savevyr::restaurar_copia(v(), juego, ultima);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().ends_with("Se ha dejado tu partida como estaba.")) << r.mensaje();
    EXPECT_EQ(activo(), 1u) << "a failed restore does not leave the game on another slot";
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
    EXPECT_FALSE(fs::exists(partidas / "sub"));
}

TEST_F(RestaurarHuecos, un_archivo_de_huecos_danado_no_deja_restaurar) {
    const auto carpeta = savevyr::huecos::carpeta_huecos(*estado, juego);
    apoyo::escribir(partidas / "slot.sav", "uno");
    const auto copia = copiar();
    // Unlike a backup, which goes ahead without a slot when this file is damaged, a restore stops:
    // it would overwrite saves without knowing which slot they are.
    apoyo::escribir(carpeta / "huecos.json", "{roto");
    apoyo::escribir(partidas / "slot.sav", "ahora");
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("dañado"), std::string::npos) << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "ahora");
    EXPECT_FALSE(fs::exists(carpeta / "huecos.json")) << "set aside, and no default written in its place";
}

// ---- a restore killed half way ----------------------------------------------------------------

// The process dies as the registry part is imported: the folder part is already written.
struct RegQueMata final : plataforma::HerramientaReg {
    // Does the real work for everything except the import that kills the process, so the export
    // needed for the safety copy succeeds and the restore gets as far as writing.
    std::shared_ptr<plataforma::HerramientaReg> real = plataforma::reg_en_proceso();
    plataforma::SalidaReg exportar(std::string_view c, const fs::path& a) override { return real->exportar(c, a); }
    plataforma::SalidaReg importar(const fs::path& a) override {
        // _exit runs no destructors or exit handlers, so nothing gets to tidy up, as with a kill.
        // The file name singles out the import made by a restore, and the code 9 tells the parent
        // that the process died at this point.
        if (a.filename().string().starts_with("kestrun_restaurar_")) ::_exit(9);
        return real->importar(a);
    }
    plataforma::SalidaReg borrar(std::string_view c) override { return real->borrar(c); }
};

// Keeps each notice as "title | body" and reports success, so a test can check both the wording
// and how many were shown.
struct Avisos final : plataforma::Notificaciones {
    std::vector<std::string> vistos;
    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        vistos.push_back(titulo + " | " + cuerpo);
        return nucleo::hecho();
    }
};

// The saves here are a folder and a registry key, so a restore has two parts and can die between
// them. Each test prepares that state on disk and then calls terminar_restauracion_interrumpida,
// as the next start would.
class RestaurarMatado : public JuegoPartidas {
protected:
    const std::string clave = "HKCU\\Software\\Estudio\\Juego";
    std::shared_ptr<Avisos> avisos = std::make_shared<Avisos>();

    void SetUp() override {
        JuegoPartidas::SetUp();
        plataforma::fijar_notificaciones(avisos);
    }
    void TearDown() override {
        // Both replacements are set outside the fixture object and would outlive it, so they are
        // taken out here, before the base class clears its own things.
        plataforma::fijar_notificaciones(nullptr);
        plataforma::fijar_herramienta_reg(nullptr);
        JuegoPartidas::TearDown();
    }
    std::string copiar_con_registro() {
        // The folder is listed before the key, and its files are written before the registry is
        // imported, which is what leaves them half done when the import kills the process.
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", juego.id, {partidas.string(), clave},
                                              savevyr::MotivoCopia::manual, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return r.ok() ? r->archivo : std::string();
    }
    // Restores in a child process that dies half way, as a kill would leave it.
    void restaurar_y_morir(const std::string& copia) {
        // The child works on a copy of this process's memory but on the same disk. The parent's
        // estado therefore knows nothing of the restore, and what it finds later has to come from
        // the files.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The killing tool is installed in the child alone. If the restore returns, the child
        // leaves with 0 at once: coming back from here would run the rest of the test a second
        // time. The parent takes 9 as the death it wanted, and 0 as a restore that did not reach
        // the import.
        if (pid == 0) {
            plataforma::fijar_herramienta_reg(std::make_shared<RegQueMata>());
            (void)savevyr::restaurar_copia(v(), juego, copia);
            ::_exit(0);
        }
        int estado_hijo = 0;
        ASSERT_EQ(::waitpid(pid, &estado_hijo, 0), pid);
        ASSERT_TRUE(WIFEXITED(estado_hijo) && WEXITSTATUS(estado_hijo) == 9) << "the restore died half way";
    }
};

TEST_F(RestaurarMatado, la_siguiente_vez_se_deshace_desde_la_copia_de_seguridad) {
    apoyo::escribir(partidas / "a.sav", "copia");
    apoyo::escribir(partidas / "sub" / "b.sav", "copia");
    maquina.registro(clave, "nivel", "1");
    const auto copia = copiar_con_registro();
    apoyo::escribir(partidas / "a.sav", "ahora");
    apoyo::escribir(partidas / "sub" / "b.sav", "ahora");
    maquina.registro(clave, "nivel", "2");

    restaurar_y_morir(copia);
    // The files were written under their temporary names; none was in place yet.
    ASSERT_EQ(apoyo::leer(partidas / "a.sav"), "ahora");
    ASSERT_EQ(apoyo::leer(partidas / "a.sav.vornelle-parcial"), "copia");
    ASSERT_TRUE(fs::exists(partidas / "sub" / "b.sav.vornelle-parcial"));
    // What a kill while they were being put in place leaves: one file new, the other not yet.
    fs::rename(partidas / "a.sav.vornelle-parcial", partidas / "a.sav");

    // At this point a.sav is from the copy, sub/b.sav is still the user's with its temporary file
    // beside it, and the registry still says 2. A safety copy exists, so the way out is back: both
    // files return to "ahora" and the level stays at 2.
    auto texto = savevyr::terminar_restauracion_interrumpida(*estado);
    ASSERT_TRUE(texto.has_value());
    EXPECT_EQ(*texto, "Kestrun se cerró a mitad de restaurar las partidas de Juego: se han dejado como estaban antes.");
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "ahora");
    EXPECT_EQ(apoyo::leer(partidas / "sub" / "b.sav"), "ahora");
    EXPECT_EQ(maquina.registro().valor(clave, "nivel")->texto, "2");
    // The temporary file has to go as well, so b.sav is the one entry left in the folder.
    EXPECT_EQ(apoyo::entradas(partidas / "sub"), (std::vector<std::string>{"b.sav"}));
    ASSERT_EQ(avisos->vistos.size(), 1u);
    EXPECT_EQ(avisos->vistos[0], "Restauración interrumpida | " + *texto);

    // Told once: the next start finds nothing to mend.
    EXPECT_FALSE(savevyr::terminar_restauracion_interrumpida(*estado).has_value());
    EXPECT_EQ(avisos->vistos.size(), 1u);
    // And a restore that runs to its end leaves no mark behind.
    auto r = savevyr::restaurar_copia(v(), juego, copia);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_FALSE(savevyr::terminar_restauracion_interrumpida(*estado).has_value());
}

TEST_F(RestaurarMatado, sin_copia_de_seguridad_se_termina_de_restaurar) {
    apoyo::escribir(partidas / "a.sav", "copia");
    maquina.registro(clave, "nivel", "1");
    const auto copia = copiar_con_registro();
    // Folder and key are both removed, so there is nothing to make a safety copy from and no
    // earlier state to go back to. What is left is to finish the restore from the chosen copy.
    fs::remove_all(partidas);
    ASSERT_TRUE(savevyr::borrar_clave_registro(clave).ok());

    restaurar_y_morir(copia);
    EXPECT_EQ(copias_de_seguridad(), 0u);
    EXPECT_FALSE(maquina.registro().valor(clave, "nivel").has_value()) << "the key was not written yet";

    // Going forward writes both parts: a.sav reads "copia", and the key that the dead process had
    // not reached gets its level of 1.
    auto texto = savevyr::terminar_restauracion_interrumpida(*estado);
    ASSERT_TRUE(texto.has_value());
    EXPECT_EQ(*texto, "Kestrun se cerró a mitad de restaurar las partidas de Juego: se ha terminado de restaurar la copia.");
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "copia");
    ASSERT_TRUE(maquina.registro().valor(clave, "nivel").has_value());
    EXPECT_EQ(maquina.registro().valor(clave, "nivel")->texto, "1");
}

}  // namespace
