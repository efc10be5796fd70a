/*
 * Exercises the layer that loads and saves files, on real temporary folders, with a fake clock for
 * waits and time stamps and a replaceable rename for failures. A save writes a temporary beside
 * the target and renames it into place. A file that could not be read is marked, and the next save
 * must move it aside first or refuse to write. Damaged files are moved aside on loading or left
 * marked, as the caller chooses, and tomar_danados hands over the names of those that were moved.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

using namespace nucleo;
using apoyo::CarpetaTemporal;

namespace {

// Fixed local time: the fake clock's start read in UTC.
class DatosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stamps in file names use local time, so the zone is fixed to make them the same on
        // every machine; tzset makes the C library read the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        // Empties the list of names that an earlier test may have left, since the tests compare it
        // whole.
        tomar_danados();
        anterior_ = capturar_diag([this](const std::string& l) { lineas_.push_back(l); });
    }
    void TearDown() override {
        // The captured lambda points to this fixture, so the previous receiver must be back before
        // the fixture goes away. The null renamer likewise restores the real rename for the next
        // test.
        capturar_diag(anterior_);
        plataforma::prueba::fijar_renombrar(nullptr);
    }
    // Builds the stamp from the same fake clock as the code under test, so an expected file name
    // can be put together after the fact.
    std::string sello() const { return reloj::hora_local(reloj::ahora(), "%Y%m%d-%H%M%S"); }

    reloj::RelojFalso reloj_;
    CarpetaTemporal dir_;
    std::vector<std::string> lineas_;
    CapturaDiag anterior_;
};

// A small record with one plain field and one optional field. Its default for bandeja is true, so
// a test that passes false can tell the caller's defaults from these.
struct Ajustes {
    bool bandeja = true;
    std::optional<std::string> idioma;
};
void to_json(Json& j, const Ajustes& a) { j = Json{{"bandeja", a.bandeja}, {"idioma", a.idioma}}; }
void from_json(const Json& j, Ajustes& a) { json::Lector{j}("bandeja", a.bandeja)("idioma", a.idioma).fin(); }

}  // namespace

TEST_F(DatosTest, ruta_apartada_usa_la_hora_local_y_busca_un_nombre_libre) {
    auto ruta = dir_ / "general.json";
    EXPECT_EQ(sello(), "20250615-150640");
    auto base = ruta.string() + ".dañado-20250615-150640";
    // The plain stamped name comes first and the suffixes start at 2. Asking creates nothing,
    // which is why the test has to occupy each name before asking again.
    EXPECT_EQ(ruta_apartada(ruta, "dañado"), base);
    apoyo::escribir(base, "x");
    EXPECT_EQ(ruta_apartada(ruta, "dañado"), base + "-2");
    fs::create_directory(base + "-2");  // a folder takes the name too
    EXPECT_EQ(ruta_apartada(ruta, "dañado"), base + "-3");
}

TEST_F(DatosTest, escribe_y_reemplaza_sin_dejar_temporales) {
    auto ruta = dir_ / "sub" / "dentro" / "chat.json";  // folders are created
    ASSERT_TRUE(escribir_atomico(ruta, "uno"));
    // Empty contents are a valid save: the file must end up present with no bytes, not missing or
    // still holding "uno".
    ASSERT_TRUE(escribir_atomico(ruta, ""));
    EXPECT_EQ(apoyo::leer(ruta), "");
    EXPECT_TRUE(fs::exists(ruta));
    EXPECT_EQ(apoyo::entradas(ruta.parent_path()), std::vector<std::string>{"chat.json"});
}

TEST_F(DatosTest, el_temporal_lleva_pid_y_contador) {
    auto ruta = dir_ / "chat.json";
    std::vector<std::string> temporales;
    // The replacement notes the source path and then does the real rename, so the saves still
    // succeed.
    plataforma::prueba::fijar_renombrar([&](const fs::path& de, const fs::path& a) {
        temporales.push_back(de.string());
        std::error_code ec;
        fs::rename(de, a, ec);
        return ec;
    });
    ASSERT_TRUE(escribir_atomico(ruta, "a"));
    ASSERT_TRUE(escribir_atomico(ruta, "b"));
    ASSERT_EQ(temporales.size(), 2u);
    // The temporary is the full target name plus process id and counter, as in
    // chat.json.123.7.tmp. It sits in the target's folder, so the rename stays within one
    // directory.
    auto prefijo = ruta.string() + "." + std::to_string(::getpid()) + ".";
    for (auto& t : temporales) {
        EXPECT_EQ(t.rfind(prefijo, 0), 0u) << t;
        EXPECT_EQ(t.substr(t.size() - 4), ".tmp");
    }
    // stoull stops at the first character that is not a digit, so the ".tmp" ending needs no
    // cutting.
    auto n1 = std::stoull(temporales[0].substr(prefijo.size()));
    auto n2 = std::stoull(temporales[1].substr(prefijo.size()));
    EXPECT_EQ(n2, n1 + 1);
}

TEST_F(DatosTest, renombrado_imposible_falla_tras_tres_intentos_y_sin_temporal) {
    auto ruta = dir_ / "ocupado.json";
    fs::create_directories(ruta / "dentro");  // a non-empty folder cannot be replaced by a file
    auto r = escribir_atomico(ruta, "nuevo");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «ocupado.json»: no se pudo reemplazar el archivo anterior.");
    // The total is read from the fake clock, so the waits between attempts can be checked exactly.
    EXPECT_EQ(reloj_->dormido(), std::chrono::milliseconds(300));
    EXPECT_EQ(apoyo::entradas(dir_.ruta()), std::vector<std::string>{"ocupado.json"});
    EXPECT_TRUE(fs::is_directory(ruta / "dentro"));
    // One line for the whole save, not one per attempt.
    ASSERT_EQ(lineas_.size(), 1u);
    EXPECT_EQ(lineas_[0].rfind("[datos] no se pudo guardar " + ruta.string() + ": ", 0), 0u) << lineas_[0];
}

// The user reads which file and why in plain words; the old contents stay and nothing is left behind.
TEST_F(DatosTest, cada_fallo_de_escritura_nombra_el_archivo_y_la_causa) {
    // Two different system errors can share a sentence, as the first two do. Errors with no cause
    // of their own, such as a busy target, fall back to the sentence about replacing the old file.
    struct Caso {
        std::errc error;  // of the final rename
        const char* frase;
    } casos[] = {
        {std::errc::permission_denied, "No se pudo guardar «general.json»: no hay permiso para escribir en su carpeta."},
        {std::errc::operation_not_permitted, "No se pudo guardar «general.json»: no hay permiso para escribir en su carpeta."},
        {std::errc::no_space_on_device, "No se pudo guardar «general.json»: el disco está lleno."},
        {std::errc::read_only_file_system, "No se pudo guardar «general.json»: el disco es de solo lectura."},
        {std::errc::io_error, "No se pudo guardar «general.json»: el disco dio un error al escribir."},
        {std::errc::device_or_resource_busy, "No se pudo guardar «general.json»: no se pudo reemplazar el archivo anterior."},
        {std::errc::no_such_file_or_directory, "No se pudo guardar «general.json»: no se pudo reemplazar el archivo anterior."},
    };
    auto ruta = dir_ / "general.json";
    apoyo::escribir(ruta, "anterior");
    for (const auto& c : casos) {
        // The rename is the last step, so by now the temporary has been written in full. The
        // checks below show that it is removed and that the old contents were not touched.
        plataforma::prueba::fijar_renombrar([&](const fs::path&, const fs::path&) { return std::make_error_code(c.error); });
        auto r = escribir_atomico(ruta, "nuevo");
        ASSERT_FALSE(r) << c.frase;
        EXPECT_EQ(r.mensaje(), c.frase);
        EXPECT_EQ(apoyo::leer(ruta), "anterior") << c.frase;
        EXPECT_EQ(apoyo::entradas(dir_.ruta()), std::vector<std::string>{"general.json"}) << c.frase;
    }
}

TEST_F(DatosTest, sin_poder_crear_el_temporal_la_frase_dice_por_que) {
    // A folder that is a file: not even root can write below it.
    apoyo::escribir(dir_ / "datos", "un archivo");
    // The parent path is a regular file, so the save fails while making the folder, before there
    // is any temporary.
    auto r = escribir_atomico(dir_ / "datos" / "general.json", "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «general.json»: no se pudo crear su carpeta.");
    EXPECT_EQ(apoyo::leer(dir_ / "datos"), "un archivo");

    // Any other refusal of the system gives its code.
    const std::string largo(250, 'x');
    // A name of 250 bytes fits the usual limit of 255, but the temporary adds two dots, a process
    // id, a counter and ".tmp", at least 8 bytes more, and 258 is too long.
    r = escribir_atomico(dir_ / largo, "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «" + largo + "»: error " + std::to_string(ENAMETOOLONG) + " del sistema.");
    EXPECT_TRUE(apoyo::entradas(dir_.ruta()) == std::vector<std::string>{"datos"});
}

// The sentence keeps its table key and values, so the page can be told in its own language.
TEST_F(DatosTest, la_frase_lleva_su_plantilla_para_traducirla) {
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    auto r = guardar_json(dir_ / "caja_suerte.json", Json(1));
    ASSERT_FALSE(r);
    // The template keeps {archivo} unfilled and the value travels beside it, so a translation can
    // place the name elsewhere in the sentence.
    EXPECT_EQ(r.error().plantilla, "No se pudo guardar «{archivo}»: el disco está lleno.");
    EXPECT_EQ(r.error().valores, (std::vector<std::pair<std::string, std::string>>{{"archivo", "caja_suerte.json"}}));
    auto f = fallo_sin_carpeta_datos("interfaz.json");
    EXPECT_EQ(f.mensaje, "No se pudo guardar «interfaz.json»: no se encuentra la carpeta de datos.");
    EXPECT_FALSE(f.plantilla.empty());
}

TEST_F(DatosTest, archivo_sin_leer_se_aparta_antes_de_escribir_una_vez) {
    auto ruta = dir_ / "general.json";
    apoyo::escribir(ruta, "viejo");
    marcar_sin_leer(ruta);
    marcar_sin_leer(ruta);  // twice changes nothing
    // The first save after the mark does three things: it moves the old file aside, writes the new
    // one and clears the mark. If the mark stayed, the next save would set aside a good file.
    ASSERT_TRUE(escribir_atomico(ruta, "nuevo"));
    auto apartado = ruta.string() + ".sinleer-" + sello();
    EXPECT_EQ(apoyo::leer(apartado), "viejo");
    EXPECT_EQ(apoyo::leer(ruta), "nuevo");
    EXPECT_FALSE(esta_sin_leer(ruta));
    ASSERT_TRUE(escribir_atomico(ruta, "otra"));  // now written directly
    // Two entries are general.json and the single file set aside; a third would mean the second
    // save had moved something too.
    EXPECT_EQ(apoyo::entradas(dir_.ruta()).size(), 2u);
}

TEST_F(DatosTest, dos_apartados_en_el_mismo_segundo_llevan_sufijo) {
    auto ruta = dir_ / "general.json";
    // The stamp is the same in all three rounds, so only the suffix keeps a later round from
    // replacing what an earlier one saved.
    for (auto contenido : {"uno", "dos", "tres"}) {
        apoyo::escribir(ruta, contenido);
        marcar_sin_leer(ruta);
        ASSERT_TRUE(escribir_atomico(ruta, "nuevo"));
    }
    auto base = ruta.string() + ".sinleer-" + sello();
    EXPECT_EQ(apoyo::leer(base), "uno");
    EXPECT_EQ(apoyo::leer(base + "-2"), "dos");
    EXPECT_EQ(apoyo::leer(base + "-3"), "tres");
}

TEST_F(DatosTest, archivo_sin_leer_borrado_por_el_usuario_se_escribe_sin_apartar) {
    auto ruta = dir_ / "general.json";
    // The mark is put on a path with no file, as if it had been deleted after the failed read.
    // There is nothing to move, which must not count as a failure to move it.
    marcar_sin_leer(ruta);
    ASSERT_TRUE(escribir_atomico(ruta, "nuevo"));
    EXPECT_EQ(apoyo::entradas(dir_.ruta()), std::vector<std::string>{"general.json"});
    EXPECT_FALSE(esta_sin_leer(ruta));
}

TEST_F(DatosTest, si_no_se_puede_apartar_no_se_escribe_encima) {
    auto ruta = dir_ / "general.json";
    apoyo::escribir(ruta, "del usuario");
    marcar_sin_leer(ruta);
    // This refusal hits the move aside, which comes before the temporary is made, so the save
    // stops there and the user's file keeps its place.
    plataforma::prueba::fijar_renombrar([](const fs::path&, const fs::path&) {
        return std::make_error_code(std::errc::permission_denied);
    });
    auto r = escribir_atomico(ruta, "por defecto");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(),
              "No se pudo guardar «general.json»: el archivo anterior no se podía leer y no se pudo apartar.");
    EXPECT_EQ(apoyo::leer(ruta), "del usuario");
    // The mark has to survive the failure: without it, the next save would write straight over
    // contents that nobody has read.
    EXPECT_TRUE(esta_sin_leer(ruta));
    ASSERT_EQ(lineas_.size(), 1u);
    EXPECT_EQ(lineas_[0], "[datos] " + ruta.string() + " no se ha podido leer ni apartar: no se guarda encima");
    EXPECT_EQ(apoyo::entradas(dir_.ruta()), std::vector<std::string>{"general.json"});  // no temporary

    plataforma::prueba::fijar_renombrar(nullptr);  // the next write tries again
    ASSERT_TRUE(escribir_atomico(ruta, "por defecto"));
    EXPECT_EQ(apoyo::leer(ruta.string() + ".sinleer-" + sello()), "del usuario");
}

TEST_F(DatosTest, lectura_imposible_reintenta_avisa_y_recuerda) {
    auto ruta = dir_ / "general.json";
    fs::create_directory(ruta);  // exists, cannot be read as a file
    auto b = leer_bytes(ruta);
    // The path exists, so this is sin_leer and not ausente. Taking it for absent would give
    // defaults with no mark, and a later save could replace it.
    EXPECT_EQ(b.estado, Carga::sin_leer);
    EXPECT_EQ(reloj_->dormido(), std::chrono::milliseconds(450));  // four reads
    ASSERT_EQ(lineas_.size(), 1u);
    EXPECT_EQ(lineas_[0].rfind("[datos] " + ruta.string() + " no se puede leer: ", 0), 0u) << lineas_[0];
    EXPECT_TRUE(esta_sin_leer(ruta));
    EXPECT_TRUE(fs::is_directory(ruta));  // left in place
}

TEST_F(DatosTest, lo_que_no_se_pudo_leer_y_se_aparta_se_anota_como_los_danados) {
    // A folder where the file should be: unreadable, then moved aside by the first write.
    auto ruta = dir_ / "general.json";
    fs::create_directories(ruta / "dentro");
    EXPECT_EQ(leer_bytes(ruta).estado, Carga::sin_leer);
    EXPECT_TRUE(tomar_danados().empty());  // nothing is set aside by reading
    ASSERT_TRUE(escribir_atomico(ruta, "nuevo"));
    // The whole folder is renamed, so what it held is still inside under the new name.
    EXPECT_TRUE(fs::is_directory(ruta.string() + ".sinleer-" + sello() + "/dentro"));
    EXPECT_EQ(tomar_danados(), std::vector<std::string>{"general.json"});

    // Neither a file that vanished meanwhile nor one that could not be moved is reported.
    marcar_sin_leer(dir_ / "borrado.json");
    // The mark is there but the file is not, so nothing is moved and there is no name to report.
    ASSERT_TRUE(escribir_atomico(dir_ / "borrado.json", "x"));
    apoyo::escribir(ruta, "del usuario");
    marcar_sin_leer(ruta);
    plataforma::prueba::fijar_renombrar([](const fs::path&, const fs::path&) {
        return std::make_error_code(std::errc::permission_denied);
    });
    EXPECT_FALSE(escribir_atomico(ruta, "por defecto"));
    EXPECT_TRUE(tomar_danados().empty());
}

TEST_F(DatosTest, el_temporal_solo_lo_lee_el_usuario_y_el_reemplazado_conserva_sus_permisos) {
    // Keeps just the nine permission bits, leaving out the file type that st_mode also holds.
    auto modo = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    // With this mask, a file created in the ordinary way would get 0644, so the 0600 below must
    // come from the writer itself. The mask belongs to the whole process and is put back
    // afterwards.
    const auto mascara = ::umask(022);
    std::vector<unsigned> temporales;
    plataforma::prueba::fijar_renombrar([&](const fs::path& de, const fs::path& a) {
        // The mode is taken just before the rename: the temporary must already have its final
        // permissions, or the file would be visible under its real name with others for a moment.
        temporales.push_back(modo(de));
        std::error_code ec;
        fs::rename(de, a, ec);
        return ec;
    });
    auto nuevo = dir_ / "nuevo.json";
    ASSERT_TRUE(escribir_atomico(nuevo, "a"));
    auto propio = dir_ / "compartido.json";
    apoyo::escribir(propio, "viejo");
    ::chmod(propio.c_str(), 0640);
    ASSERT_TRUE(escribir_atomico(propio, "b"));
    ::umask(mascara);

    // A new file is private to its owner, 0600, while a replaced one takes the 0640 of the file it
    // replaces.
    EXPECT_EQ(temporales, (std::vector<unsigned>{0600, 0640}));
    EXPECT_EQ(modo(nuevo), 0600u);
    EXPECT_EQ(modo(propio), 0640u);
    EXPECT_EQ(apoyo::leer(propio), "b");
}

TEST_F(DatosTest, archivo_ausente_da_defectos_sin_ruido) {
    auto c = cargar_registro<Ajustes>(dir_ / "general.json");
    EXPECT_EQ(c.estado, Carga::ausente);
    EXPECT_TRUE(c.valor.bandeja);
    EXPECT_TRUE(lineas_.empty());
    // No time slept means that an absent file is not retried as an unreadable one is.
    EXPECT_EQ(reloj_->dormido(), std::chrono::milliseconds(0));
    EXPECT_TRUE(apoyo::entradas(dir_.ruta()).empty());
}

TEST_F(DatosTest, archivos_danados_se_apartan_y_se_anotan) {
    using namespace std::string_literals;
    // Each text breaks a different rule: no value at all, an unclosed object, null for a bool, a
    // repeated key, a byte order mark, three elements for a record of two fields, a bare string,
    // bytes after the end, and nesting too deep. The s suffix keeps the NUL bytes, which a plain
    // literal would cut off at the first one.
    const std::string contenidos[] = {"", "{", "{\"bandeja\":null}", "{\"bandeja\":true,\"bandeja\":false}",
                                      "\xEF\xBB\xBF{}", "[true,null,3]", "\"texto\"",
                                      // the bytes after a NUL would be lost on the next write
                                      "{\"bandeja\": true}\0\0basura"s,
                                      // far deeper than the cap: would crash on the next write
                                      std::string(100000, '[') + std::string(100000, ']')};
    for (const auto& contenido : contenidos) {
        SCOPED_TRACE(contenido.substr(0, 40));
        // A new folder for each case: the stamp does not change between cases, so in a shared
        // folder the second file would get the suffix -2.
        CarpetaTemporal dir;
        auto ruta = dir / "general.json";
        apoyo::escribir(ruta, contenido);
        auto c = cargar_registro<Ajustes>(ruta, Ajustes{false, "xx"});
        EXPECT_EQ(c.estado, Carga::danado);
        EXPECT_FALSE(c.valor.bandeja);  // the caller's defaults
        EXPECT_FALSE(fs::exists(ruta));
        EXPECT_EQ(apoyo::leer(ruta.string() + ".dañado-" + sello()), contenido);
        EXPECT_EQ(tomar_danados(), std::vector<std::string>{"general.json"});
        // Taking the names empties the list, so one damaged file is reported once.
        EXPECT_EQ(tomar_danados(), std::vector<std::string>{});
    }
    ASSERT_FALSE(lineas_.empty());
    EXPECT_NE(lineas_[0].find(" dañado: "), std::string::npos) << lineas_[0];
}

TEST_F(DatosTest, danado_que_no_se_puede_apartar_no_se_pisa) {
    auto ruta = dir_ / "general.json";
    apoyo::escribir(ruta, "{roto");
    plataforma::prueba::fijar_renombrar([](const fs::path&, const fs::path&) {
        return std::make_error_code(std::errc::permission_denied);
    });
    auto c = cargar_registro<Ajustes>(ruta);
    EXPECT_EQ(c.estado, Carga::danado);
    EXPECT_TRUE(tomar_danados().empty());
    // Loading could not move the file, so saving must refuse as well, or the defaults would
    // replace contents the user might still recover.
    EXPECT_FALSE(guardar_registro(ruta, Ajustes{}));
    EXPECT_EQ(apoyo::leer(ruta), "{roto");
}

// The variant of the reader whose owner sets a bad file aside only when it next writes.
TEST_F(DatosTest, lector_que_deja_el_archivo_danado_hasta_la_siguiente_escritura) {
    auto ruta = dir_ / "biblioteca.json";
    // The two texts below fail at different stages: "{roto" does not parse, while "\"texto\"" is
    // sound JSON that this function turns down. Both have to be treated as damaged.
    auto convertir = [](const Json& j) -> Resultado<int> {
        if (!j.is_number_integer()) return fallo("expected an integer");
        return j.get<int>();
    };
    for (const char* contenido : {"{roto", "\"texto\""}) {
        SCOPED_TRACE(contenido);
        apoyo::escribir(ruta, contenido);
        // With SiDanado::dejar, loading gives the fallback 7 and marks the file, and the move is
        // left to the next save. That is why the set-aside name says sinleer and not dañado.
        auto c = cargar_con<int>(ruta, convertir, SiDanado::dejar, 7);
        EXPECT_EQ(c.estado, Carga::danado);
        EXPECT_EQ(c.valor, 7);
        EXPECT_EQ(apoyo::leer(ruta), contenido);  // left where it is, silently
        EXPECT_TRUE(esta_sin_leer(ruta));
        EXPECT_TRUE(tomar_danados().empty()) << "nothing is reported until the file is moved aside";
        EXPECT_TRUE(lineas_.empty());
        ASSERT_TRUE(escribir_atomico(ruta, "5"));
        EXPECT_EQ(tomar_danados(), std::vector<std::string>{"biblioteca.json"}) << "moved aside: reported";
        EXPECT_EQ(apoyo::leer(ruta.string() + ".sinleer-" + sello()), contenido);
        // Frees the stamped name, so the second round finds its file there without a suffix.
        fs::remove(ruta.string() + ".sinleer-" + sello());
    }
    // The last save of the loop left 5 in the file, so the same reader now succeeds and the
    // fallback 7 is not used.
    auto c = cargar_con<int>(ruta, convertir, SiDanado::dejar, 7);
    EXPECT_EQ(c.estado, Carga::leido);
    EXPECT_EQ(c.valor, 5);
}

TEST_F(DatosTest, registro_vuelve_tal_cual) {
    auto ruta = dir_ / "general.json";
    ASSERT_TRUE(guardar_registro(ruta, Ajustes{false, "es"}));
    // The exact text fixes the format on disk: two spaces of indent and no line break at the end.
    EXPECT_EQ(apoyo::leer(ruta), "{\n  \"bandeja\": false,\n  \"idioma\": \"es\"\n}");
    auto c = cargar_registro<Ajustes>(ruta);
    EXPECT_EQ(c.estado, Carga::leido);
    EXPECT_FALSE(c.valor.bandeja);
    EXPECT_EQ(c.valor.idioma, "es");
}

TEST_F(DatosTest, carpeta_de_datos_bajo_appdata) {
    const char* antes = std::getenv("APPDATA");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string guardado = antes ? antes : "";
    setenv("APPDATA", dir_.ruta().c_str(), 1);
    EXPECT_EQ(carpeta_datos(), dir_.ruta() / "com.vornelle.kestrun");
    EXPECT_EQ(ruta_datos("general.json"), dir_.ruta() / "com.vornelle.kestrun" / "general.json");
    // A variable that was not set is removed again, since setting it to an empty text would not be
    // the same state.
    if (antes) setenv("APPDATA", guardado.c_str(), 1);
    else unsetenv("APPDATA");
}

TEST_F(DatosTest, leer_cambiar_escribir_bajo_el_cerrojo_del_archivo_no_pierde_cambios) {
    auto ruta = dir_ / "contador.json";
    // Two paths built separately but equal must give the same lock object; a lock per call would
    // protect nothing.
    EXPECT_EQ(&cerrojo_archivo(ruta), &cerrojo_archivo(dir_ / "contador.json"));
    ASSERT_TRUE(guardar_json(ruta, Json{{"n", 0}}));
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h) {
        // The wrapper runs each thread in this test's context, which a plain std::thread would not
        // take over.
        hilos.emplace_back(apoyo::en_este_contexto([&] {
            for (int i = 0; i < 25; ++i) {
                // The lock is held from the read to the write. If it covered each step on its own,
                // two threads could both read 5 and both write 6, losing one step. Four threads of
                // 25 rounds must therefore end at exactly 100.
                std::lock_guard g(cerrojo_archivo(ruta));
                Json j;
                ASSERT_EQ(cargar_json(ruta, j), Carga::leido);
                j["n"] = j["n"].get<int>() + 1;
                ASSERT_TRUE(guardar_json(ruta, j));
            }
        }));
    }
    for (auto& h : hilos) h.join();
    Json j;
    ASSERT_EQ(cargar_json(ruta, j), Carga::leido);
    EXPECT_EQ(j["n"], 100);
}
