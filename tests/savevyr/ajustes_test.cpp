/*
 * Exercises how the settings in savevyr.json are loaded, cached, changed and written back. The
 * tests build an Estado over a simulated machine, read through ajustes(), change through
 * guardar_ajustes() or cambiar_ajustes(), and compare the result with the file on disk and, where
 * it matters, the registry. A second Estado on the same folder shows what a restart would read.
 * Two rules run through them: a damaged file is moved aside before anything is written in its
 * place, and a change the disk refuses leaves the state in memory as it was.
 */
#include "savevyr/ajustes.hpp"

#include <gtest/gtest.h>

#include "apoyo/contexto.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;
using savevyr::Ajustes;
using savevyr::Estado;

// Members are built in the order they are declared: the simulated machine exists before datos asks
// for the data folder, and archivo is built from datos.
class AjustesSavevyr : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "savevyr.json";
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        fs::create_directories(datos);
        // The callback holds a pointer to this fixture, so the earlier one is kept and put back in
        // TearDown before the fixture is destroyed.
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }
    void TearDown() override {
        nucleo::capturar_diag(anterior);
        // Null brings back the real rename. Doing it here covers tests that stop at a failed
        // assertion while renames are refused.
        plataforma::prueba::fijar_renombrar(nullptr);
    }
    // The dot at the end of the prefix leaves out savevyr.json itself, so only files moved aside
    // are listed.
    std::vector<std::string> apartados() const {
        std::vector<std::string> v;
        for (const auto& n : apoyo::entradas(datos))
            if (n.starts_with("savevyr.json.")) v.push_back(n);
        return v;
    }
};

TEST_F(AjustesSavevyr, sin_archivo_todo_por_defecto_y_nada_escrito) {
    Estado e{apoyo::vecinos_savevyr()};
    auto a = e.ajustes();
    EXPECT_EQ(a.carpeta, maquina.ruta("C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias").string());
    EXPECT_TRUE(a.al_cerrar);
    EXPECT_EQ(a.copias_por_juego, 5u);
    EXPECT_EQ(a.compresion, "normal");
    // Reading the defaults must not create the file; only a saved change does.
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_EQ(e.nivel_compresion(), 6u);
}

TEST_F(AjustesSavevyr, sin_userprofile_la_carpeta_cuelga_de_la_raiz) {
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>());
    // With no profile, the path starts at the root and has no Documents part.
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, "/Vornelle Kestrun/Copias");
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"USERPROFILE", "C:\\Users\\jugador"}}));
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, "C:\\Users\\jugador/Documents/Vornelle Kestrun/Copias")
        << "a profile with no drive here is kept as written";
}

// The profile may be written in another case than the disk has; the folder of copies hangs from
// the profile as the disk spells it, also after the folder is renamed.
TEST_F(AjustesSavevyr, la_carpeta_por_defecto_sigue_al_perfil_como_lo_escribe_el_disco) {
    const fs::path base = maquina.ruta("C:\\Perfiles");
    fs::create_directories(base / "Jugadora");
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"USERPROFILE", (base / "jugadora").string()}}));
    const auto copias = [](const fs::path& perfil) { return (perfil / "Documents" / "Vornelle Kestrun" / "Copias").string(); };
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, copias(base / "Jugadora"));
    // Asked twice on purpose: a repeated call must give the same spelling as the first.
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, copias(base / "Jugadora"));
    // Only the case changes. An answer remembered from the calls above would still say "Jugadora",
    // so the disk has to be consulted again.
    fs::rename(base / "Jugadora", base / "JUGADORA");
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, copias(base / "JUGADORA"));
    // fs::remove refuses a folder with contents, so this would also fail if working out the
    // default had created Documents inside the profile.
    fs::remove(base / "JUGADORA");
    EXPECT_EQ(savevyr::ajustes_por_defecto().carpeta, copias(base / "jugadora")) << "a missing profile stays as written";
}

TEST_F(AjustesSavevyr, una_sola_clave_y_el_guardado_escribe_las_diecinueve) {
    apoyo::escribir(archivo, R"({"copias_por_juego": 8, "desconocida": true})");
    Estado e{apoyo::vecinos_savevyr()};
    EXPECT_EQ(e.ajustes().copias_por_juego, 8u);
    // A key missing from the file takes its default, here true, and does not make the file
    // invalid.
    EXPECT_TRUE(e.ajustes().anti_corrupcion);
    ASSERT_TRUE(e.cambiar_ajustes([](Ajustes& a) { a.al_cerrar = false; }));
    auto j = nucleo::json::analizar(apoyo::leer(archivo));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->size(), 19u);
    // Unknown keys are tolerated on reading but dropped by the next save.
    EXPECT_FALSE(j->contains("desconocida"));
    // Keys are written in a fixed order starting with carpeta, not alphabetically, which would put
    // al_cerrar before it.
    EXPECT_EQ(j->begin().key(), "carpeta");
    EXPECT_EQ((*j)["copias_por_juego"], 8);
    auto texto = apoyo::leer(archivo);
    // The format is fixed too: two spaces of indentation and no newline at the end.
    EXPECT_NE(texto.back(), '\n');
    EXPECT_NE(texto.find("\n  \"al_cerrar\": false"), std::string::npos);
}

TEST_F(AjustesSavevyr, archivo_danado_se_aparta_sin_pisar_otro_y_se_usan_los_valores_por_defecto) {
    // One bad value rejects the whole file, not just its key. 4294967296 is one past the 32-bit
    // range, and a repeated key is an error even though each of its values is valid.
    struct Caso {
        const char* nombre;
        const char* texto;
    } casos[] = {
        {"negativo", R"({"copias_por_juego": -1})"},
        {"texto en lugar de lista", R"({"sin_auto": "a"})"},
        {"fraccion", R"({"periodica_min": 1.5})"},
        {"fuera de rango", R"({"periodica_min": 4294967296})"},
        {"clave repetida", R"({"config": true, "config": false})"},
        {"sintaxis", R"({"config": tru)"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        apoyo::escribir(archivo, c.texto);
        lineas.clear();
        Estado e{apoyo::vecinos_savevyr()};
        auto defecto = savevyr::ajustes_por_defecto();
        defecto.poda_en_pausa = true;  // the pins are gone: pruning waits for the user
        EXPECT_EQ(e.ajustes(), defecto);
        EXPECT_FALSE(fs::exists(archivo));
        ++n;
        // Earlier cases leave their files behind, so after the third case there must be three. A
        // fixed name for the moved file would keep the count at 1.
        auto v = apartados();
        ASSERT_EQ(v.size(), static_cast<std::size_t>(n)) << "an older set-aside file was replaced";
        bool linea = false;
        for (const auto& l : lineas) linea |= l.starts_with("[savevyr] savevyr.json dañado: ");
        EXPECT_TRUE(linea);
        // Nothing is written back until a change is saved.
        (void)e.ajustes();
        EXPECT_FALSE(fs::exists(archivo));
    }
    for (const auto& a : apartados()) EXPECT_NE(a.find("dañado"), std::string::npos) << a;
}

TEST_F(AjustesSavevyr, un_archivo_danado_que_no_se_pudo_apartar_nunca_se_pisa) {
    const std::string original = R"({"copias_por_juego": "ocho"})";
    apoyo::escribir(archivo, original);
    // With every rename refused, the damaged file cannot be moved aside, so saving has to fail
    // rather than write over the user's text.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); });
    Estado e{apoyo::vecinos_savevyr()};
    EXPECT_EQ(e.ajustes().copias_por_juego, 5u);
    Ajustes a = e.ajustes();
    a.copias_por_juego = 3;
    auto r = e.guardar_ajustes(a);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(apoyo::leer(archivo), original);
    EXPECT_EQ(e.ajustes().copias_por_juego, 5u) << "a change the disk did not take is not kept";

    // Once the file can be moved aside, the next save goes through and the old text survives.
    plataforma::prueba::fijar_renombrar(nullptr);
    a.copias_por_juego = 4;
    EXPECT_TRUE(e.guardar_ajustes(a).ok());
    ASSERT_EQ(apartados().size(), 1u);
    EXPECT_EQ(apoyo::leer(datos / apartados()[0]), original);
    // Read from the file and not through e, to prove that the new value reached the disk.
    EXPECT_EQ(savevyr::leer_ajustes_json(apoyo::leer(archivo))->copias_por_juego, 4u);
}

TEST_F(AjustesSavevyr, un_archivo_ilegible_no_se_convierte_en_valores_por_defecto_guardados_encima) {
    // A folder where the file should be cannot be read as a file.
    fs::create_directories(archivo);
    apoyo::escribir(archivo / "dentro", "x");
    Estado e{apoyo::vecinos_savevyr()};
    EXPECT_EQ(e.ajustes().copias_por_juego, 5u);
    EXPECT_TRUE(e.cambiar_ajustes([](Ajustes& a) { a.copias_por_juego = 2; }).ok());
    // Either outcome is accepted, the folder left in place or moved aside, as long as its contents
    // are not lost.
    EXPECT_TRUE(fs::exists(archivo / "dentro") || !apartados().empty());
    if (fs::is_regular_file(archivo)) {
        // Set aside first, then written.
        ASSERT_EQ(apartados().size(), 1u);
        EXPECT_TRUE(fs::exists(datos / apartados()[0] / "dentro"));
    }
}

TEST_F(AjustesSavevyr, el_mismo_valor_no_escribe_nada) {
    Estado e{apoyo::vecinos_savevyr()};
    // 5 is already the default, so the change alters nothing and succeeds without creating a file.
    // Changing to 6 does write.
    EXPECT_TRUE(e.cambiar_ajustes([](Ajustes& a) { a.copias_por_juego = 5; }).ok());
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_TRUE(e.cambiar_ajustes([](Ajustes& a) { a.copias_por_juego = 6; }).ok());
    EXPECT_TRUE(fs::exists(archivo));
}

TEST_F(AjustesSavevyr, la_cache_no_se_relee_y_las_copias_son_privadas) {
    apoyo::escribir(archivo, R"({"copias_por_juego": 7})");
    Estado e{apoyo::vecinos_savevyr()};
    // ajustes() returns a copy: the entry added to it must not show up in the state.
    auto a = e.ajustes();
    a.sin_auto.push_back("steam:1");
    // A later edit of the file from outside is not seen by this Estado, which keeps the 7 it
    // loaded first.
    apoyo::escribir(archivo, R"({"copias_por_juego": 9})");
    EXPECT_EQ(e.ajustes().copias_por_juego, 7u);
    EXPECT_TRUE(e.ajustes().sin_auto.empty());
}

// What the disk refused is not published either: the cache, the compression level, the folders of
// copies and the registry stay as they were, and the next change starts from there.
TEST_F(AjustesSavevyr, un_guardado_fallido_no_cambia_nada) {
    Estado e(maquina.raiz() / "no_es_carpeta" / "datos", std::nullopt, apoyo::vecinos_savevyr());
    e.aplicar_al_arrancar();
    // A plain file now sits where the parent of the data folder should be, so nothing can be
    // created below it. Unlike removed permissions, this also stops a save run as root.
    apoyo::escribir(maquina.raiz() / "no_es_carpeta", "un archivo");
    const Ajustes antes = e.ajustes();
    const fs::path otra = maquina.ruta("D:\\Otras");
    auto r = e.cambiar_ajustes([&](Ajustes& a) {
        a.compresion = "maxima";
        a.exclusiones = "*.tmp";
        a.carpeta = otra.string();
    });
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(e.ajustes(), antes);
    EXPECT_EQ(e.nivel_compresion(), 6u);
    EXPECT_TRUE(e.exclusiones().empty());
    EXPECT_FALSE(e.dentro_de_carpetas_de_copias(otra / "Juego"));
    auto clave = maquina.registro().abrir(plataforma::Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    // The key has to open first, or the comparison below would pass merely because there was
    // nothing to read.
    ASSERT_TRUE(clave);
    EXPECT_NE(clave.texto("CarpetaCopias"), "D:\\Otras");
    // Replacing all the settings at once must be refused in the same way as changing a few.
    EXPECT_FALSE(e.guardar_ajustes(Ajustes{}).ok());
    EXPECT_EQ(e.ajustes(), antes);
}

// Only the exact lower-case words select a level. Anything else, including another case or an
// empty text, falls back to 6.
TEST_F(AjustesSavevyr, niveles_de_compresion) {
    struct Caso {
        const char* texto;
        unsigned nivel;
    } casos[] = {{"maxima", 9}, {"rapida", 1}, {"normal", 6}, {"Maxima", 6}, {"", 6}, {"RAPIDA", 6}};
    for (const auto& c : casos) EXPECT_EQ(savevyr::nivel_de_compresion(c.texto), c.nivel) << c.texto;
}

TEST_F(AjustesSavevyr, exclusiones_partidas_recortadas_y_en_minusculas) {
    Estado e{apoyo::vecinos_savevyr()};
    // Semicolons, commas and line breaks all separate. Pieces are trimmed and lowered and empty
    // ones dropped, so this text leaves just "*.log" and "temp".
    e.aplicar_exclusiones_y_compresion(" *.LOG ;\r\nTemp,,\n", "normal");
    EXPECT_EQ(e.exclusiones(), (std::vector<std::string>{"*.log", "temp"}));
    // The name is compared without regard to case as well, so "salida.LOG" matches the lowered
    // pattern "*.log".
    EXPECT_TRUE(e.excluido("salida.LOG", false));
    EXPECT_TRUE(e.excluido("TEMP", false));
    EXPECT_FALSE(e.excluido("partida.sav", false));
}

TEST_F(AjustesSavevyr, carpetas_de_copias_y_registro) {
    Estado e{apoyo::vecinos_savevyr()};
    auto defecto = fs::path(savevyr::ajustes_por_defecto().carpeta);
    auto v = e.carpetas_de_copias(defecto);
    ASSERT_EQ(v.size(), 4u);
    // The setting still equals the default passed in, and the folder is listed twice: duplicates
    // are not removed, so callers cannot take the entries as distinct.
    EXPECT_EQ(v[0], defecto);
    EXPECT_EQ(v[1], defecto);
    EXPECT_EQ(v[2], datos);

    Ajustes a = e.ajustes();
    a.carpeta = maquina.ruta("D:\\Copias").string();
    ASSERT_TRUE(e.guardar_ajustes(a).ok());
    EXPECT_TRUE(e.dentro_de_carpetas_de_copias(maquina.ruta("D:\\Copias\\Juego")));
    EXPECT_TRUE(e.dentro_de_carpetas_de_copias(datos / "x"));
    EXPECT_FALSE(e.dentro_de_carpetas_de_copias(maquina.ruta("D:\\Otra")));
    auto clave = maquina.registro().abrir(plataforma::Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    ASSERT_TRUE(clave);
    // The setting holds the path on the simulated disk, while the registry receives it in Windows
    // form with its drive letter.
    EXPECT_EQ(clave.texto("CarpetaCopias"), "D:\\Copias");
}

// cambiar_ajustes must read, change and save as one step. If two threads started from the same
// copy, the later save would drop the other's entry and fewer than eight would remain.
TEST_F(AjustesSavevyr, dos_cambios_a_la_vez_no_se_pierden) {
    Estado e{apoyo::vecinos_savevyr()};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 8; ++i)
        hilos.emplace_back(apoyo::en_este_contexto(
            [&e, i] { EXPECT_TRUE(e.cambiar_ajustes([i](Ajustes& a) { a.sin_nube.push_back(std::to_string(i)); }).ok()); }));
    for (auto& h : hilos) h.join();
    EXPECT_EQ(e.ajustes().sin_nube.size(), 8u);
    // A new Estado reads the file, so this checks that the disk also got all eight, not only the
    // cache.
    Estado otra{apoyo::vecinos_savevyr()};
    EXPECT_EQ(otra.ajustes().sin_nube.size(), 8u);
}

TEST_F(AjustesSavevyr, la_llave_de_firma_se_guarda_solo_para_el_usuario) {
    Estado e{apoyo::vecinos_savevyr()};
    auto llave = e.llave_firma();
    ASSERT_EQ(llave.size(), 32u);
    auto ruta = datos / "savevyr.llave";
    EXPECT_EQ(apoyo::leer(ruta), llave);
    // The mode must be exactly read and write for the owner, with nothing for group or others.
    EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    Estado otro{apoyo::vecinos_savevyr()};
    EXPECT_EQ(otro.llave_firma(), llave);
    // A file of another length is not a key.
    apoyo::escribir(ruta, "corta");
    Estado tercero{apoyo::vecinos_savevyr()};
    EXPECT_NE(tercero.llave_firma(), llave);
    EXPECT_EQ(tercero.llave_firma().size(), 32u);
}

}  // namespace
