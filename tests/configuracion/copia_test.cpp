// Taking a settings copy, its header, splitting and refreshing copies, and the backup file.
#include <deque>
#include <fstream>

#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "version.hpp"

#include "copia_prueba.hpp"
#include "vecindad.hpp"

namespace prueba_copia {
namespace {


// Follows a settings copy along its whole way: files of the data folder are gathered into one JSON
// document, given a header, split or refreshed, written as a backup, then read back and refused or
// applied. Tests in Copia call those functions directly, while Respaldo adds scripted dialog
// answers for the commands that ask for a path. JSON is mostly compared as compact text, so key
// order counts as well as content. On import the document is checked first, then what the PC had
// is saved, and then the new values are written; a failure in either of the first two steps must
// leave the data folder as it was.
class Copia : public BaseCopia {};

TEST_F(Copia, con_solo_general_lleva_ese_archivo_y_la_interfaz_nula) {
    poner("general.json", R"({"bandeja":false})");
    auto c = configuracion::archivos_de_copia();
    ASSERT_TRUE(c);
    // Files that do not exist add no key, whereas con_windows and interfaz are present even with
    // nothing to carry. The file goes in as it stands, without the defaults it leaves out.
    EXPECT_EQ(compacto(*c), R"({"archivos":{"general.json":{"bandeja":false}},"con_windows":false,"interfaz":null})");
}

TEST_F(Copia, cada_archivo_va_entero_reducido_o_fuera_segun_su_contenido) {
    struct Caso {
        const char* archivo;
        const char* contenido;
        const char* en_la_copia;  // nullptr: left out
    };
    // Valid JSON usually travels whole, even a bare number, and broken text is left out. Some
    // files are reduced to known keys: contribuir.json to activado, perfiles_juego.json to juegos
    // and activo, which can leave an empty object. An array in contribuir.json has no such key to
    // pick, so the file is left out.
    const Caso casos[] = {
        {"chat.json", "[1,2]", "[1,2]"},
        {"hud.json", "42", "42"},
        {"mirilla.json", "{roto", nullptr},
        {"contribuir.json", R"({"instalacion":"abc","activado":true,"huellas":["x"]})", R"({"activado":true})"},
        {"contribuir.json", "[true]", nullptr},
        {"perfiles_juego.json", R"({"otra":1})", "{}"},
        {"perfiles_juego.json", R"({"juegos":{"a":1},"otra":1,"activo":true})", R"({"juegos":{"a":1},"activo":true})"},
        {"gratis/ajustes.json", R"({"x":1})", R"({"x":1})"},
        // The TeamSpeak key is a secret of this PC: it never travels.
        {"chat.json", R"({"teamspeak":true,"ts_clave":"0a1b2c","acoplado":false})", R"({"teamspeak":true,"acoplado":false})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.archivo) + " " + c.contenido);
        // Starts from nothing, so that a file from the previous case cannot slip into this copy.
        fs::remove_all(datos());
        poner(c.archivo, c.contenido);
        auto copia = configuracion::archivos_de_copia();
        ASSERT_TRUE(copia);
        const Json& archivos = (*copia)["archivos"];
        if (!c.en_la_copia) {
            EXPECT_FALSE(archivos.contains(c.archivo));
        } else {
            ASSERT_TRUE(archivos.contains(c.archivo));
            // The expected text is parsed and written again, which makes its spacing irrelevant
            // but still compares key order.
            EXPECT_EQ(compacto(archivos[c.archivo]), compacto(J(c.en_la_copia)));
        }
    }
}

TEST_F(Copia, ningun_archivo_de_tokens_ni_secreto_entra_en_la_copia) {
    for (const char* f : {"nube.json", "replayvyr_twitch.json", "replayvyr_kick.json", "replayvyr_directo.json",
                          "fallos_pendientes.json", "ajustes_remotos.json"})
        poner(f, R"({"token":"SECRETO-123","clave":"SECRETO-123"})");
    // These two files do travel, so here the marker checks that single keys are dropped, not just
    // whole files.
    poner("chat.json", R"({"ts_clave":"SECRETO-123"})");
    poner("contribuir.json", R"({"activado":false,"instalacion":"SECRETO-123"})");
    poner("general.json", "{}");
    auto copia = configuracion::copia_completa();
    ASSERT_TRUE(copia);
    // Searching the complete serialized copy finds the marker at whatever depth or under whatever
    // key it might appear.
    EXPECT_EQ(compacto(*copia).find("SECRETO"), std::string::npos) << compacto(*copia);
}

TEST_F(Copia, de_hilos_solo_en_entradas_con_hilos_y_acotado) {
    // Just entry a has a non-empty array of threads. The others cover an empty array, no threads,
    // text instead of an array, and an entry that is not an object, which must not break the copy.
    poner("opciones_lanzar.json", R"({"cpu":{
        "a":{"prioridad":"alta","hilos":[0,1]},
        "b":{"prioridad":"alta","hilos":[]},
        "c":{"prioridad":"alta"},
        "d":{"hilos":"0,1"},
        "e":7}})");
    struct Caso {
        std::uint32_t informados;
        std::uint64_t esperado;
    };
    // The reported count is kept within 1 to 64: 96 becomes 64 and 0 becomes 1, while 8 and 64
    // pass unchanged.
    for (const Caso& caso : {Caso{96, 64}, Caso{8, 8}, Caso{0, 1}, Caso{64, 64}}) {
        const auto informados = caso.informados;
        const auto esperado = caso.esperado;
        SCOPED_TRACE(informados);
        int preguntas = 0;
        // Counts how often the processor count is asked for; one question must serve the whole
        // copy.
        auto c = configuracion::archivos_de_copia([&] {
            ++preguntas;
            return informados;
        });
        ASSERT_TRUE(c);
        const Json& cpu = (*c)["archivos"]["opciones_lanzar.json"]["cpu"];
        EXPECT_EQ(cpu["a"]["de_hilos"], esperado);
        for (const char* sin : {"b", "c", "d"}) EXPECT_FALSE(cpu[sin].contains("de_hilos")) << sin;
        EXPECT_EQ(preguntas, 1);
    }
    // The file on disk is not changed.
    EXPECT_EQ(bytes("opciones_lanzar.json").find("de_hilos"), std::string::npos);
}

TEST_F(Copia, cabecera_primero_y_cuerpo_despues) {
    // The body's version comes after archivos and differs from the header's own 1. In the result 7
    // wins, but in the header's first position.
    Json cuerpo = J(R"({"archivos":{},"version":7})");
    Json c = configuracion::cabecera(cuerpo);
    // The fixture machine's name and fake clock.
    EXPECT_EQ(compacto(c), std::string(R"({"version":7,"kestrun":")") + kVersionAplicacion +
                               R"(","equipo":"EQUIPO-PRUEBA","sistema":")" + plataforma::entorno()->sistema() +
                               R"(","fecha":1750000000,"archivos":{}})");
    // A copy names the system that wrote it, so another PC can tell whether its own files fit.
    EXPECT_EQ(c["sistema"], "linux");
    // A body that is not an object contributes nothing, which leaves the five header keys with
    // version at its default of 1.
    Json solo = configuracion::cabecera(J("[1]"));
    EXPECT_EQ(solo.size(), 5u);
    EXPECT_EQ(solo["version"], 1);
}

TEST_F(Copia, separar_copia) {
    struct Caso {
        const char* copia;
        const char* comun;
        const char* equipo;
    };
    // Splitting works below file level too: savevyr.json gives its carpeta to the PC's part and
    // keeps the rest in common, and opciones_lanzar.json is divided into juegos and cpu. The PC's
    // part gets no entry when there is nothing to move, and a savevyr.json that is not an object
    // stays whole in common. A null interfaz and a con_windows that is not a boolean disappear
    // from both parts, and a copy that is not an object gives two empty ones.
    const Caso casos[] = {
        {R"({"archivos":{"savevyr.json":{"carpeta":"D:\\C"}}})", R"({"archivos":{"savevyr.json":{}}})",
         R"({"archivos":{"savevyr.json":{"carpeta":"D:\\C"}}})"},
        {R"({"archivos":{"savevyr.json":{"x":1}}})", R"({"archivos":{"savevyr.json":{"x":1}}})", R"({"archivos":{}})"},
        {R"({"archivos":{"savevyr.json":[1]}})", R"({"archivos":{"savevyr.json":[1]}})", R"({"archivos":{}})"},
        {R"({"archivos":{"hud.json":{"a":1},"general.json":{},"opciones_lanzar.json":{"juegos":{},"cpu":{}}},
            "interfaz":null,"con_windows":"si"})",
         R"({"archivos":{"general.json":{},"opciones_lanzar.json":{"juegos":{}}}})",
         R"({"archivos":{"hud.json":{"a":1},"opciones_lanzar.json":{"cpu":{}}}})"},
        {R"({"archivos":{},"interfaz":{"tema":1},"con_windows":true})", R"({"archivos":{},"interfaz":{"tema":1}})",
         R"({"archivos":{},"con_windows":true})"},
        {"[1,2]", R"({"archivos":{}})", R"({"archivos":{}})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.copia);
        auto p = configuracion::separar_copia(J(c.copia));
        EXPECT_EQ(compacto(p.comun), compacto(J(c.comun)));
        EXPECT_EQ(compacto(p.equipo), compacto(J(c.equipo)));
    }
}

TEST_F(Copia, actualizar_base) {
    struct Caso {
        std::optional<const char*> base;
        const char* otra;
        std::vector<std::string> omitir;
        std::optional<const char*> esperado;
    };
    // Omitted names keep the base's value, or its absence; other names follow `otra`. In the
    // second case, removing a from a, b, c, d gives d, b, c; removing d then gives c, b; b is
    // updated in place and e is added at the end. Omitting also works on top-level keys, as
    // interfaz shows, and without a base there is no result at all.
    const Caso casos[] = {
        {R"({"archivos":{"sin_launcher.json":{"a":1},"hud.json":1,"chat.json":2},"interfaz":1})",
         R"({"archivos":{"hud.json":3,"mirilla.json":4},"con_windows":true})",
         {"sin_launcher.json"},
         // chat.json is missing from `otra` and not omitted: removed, the last key takes its slot.
         R"({"archivos":{"sin_launcher.json":{"a":1},"hud.json":3,"mirilla.json":4},"con_windows":true})"},
        // Slots handed on one removal after another: a's to d, then d's to c.
        {R"({"archivos":{"a":1,"b":2,"c":3,"d":4}})", R"({"archivos":{"b":20,"e":50}})", {"c"},
         R"({"archivos":{"c":3,"b":20,"e":50}})"},
        // A name omitted that only the other side has stays out.
        {R"({"archivos":{}})", R"({"archivos":{"x":1,"y":2}})", {"x"}, R"({"archivos":{"y":2}})"},
        {"[1]", R"({"archivos":{"a":1}})", {}, R"({"archivos":{"a":1}})"},
        {R"({"interfaz":5})", "{}", {"interfaz"}, R"({"interfaz":5,"archivos":{}})"},
        {std::nullopt, "{}", {}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base.value_or("(nada)"));
        std::optional<Json> base;
        if (c.base) base = J(*c.base);
        auto r = configuracion::actualizar_base(base, J(c.otra), c.omitir);
        // Must stop the test on a mismatch, because the comparison below dereferences both
        // optionals after checking one.
        ASSERT_EQ(r.has_value(), c.esperado.has_value());
        if (r) {
            EXPECT_EQ(compacto(*r), compacto(J(*c.esperado)));
        }
    }
}

// A value file that is damaged or not an object reads as empty, and the write that follows keeps
// what it held aside instead of replacing it.
TEST_F(Copia, un_valor_danado_se_aparta_al_guardar_encima) {
    for (const std::string contenido : {"{roto", "[1]", "\"texto\""}) {
        SCOPED_TRACE(contenido);
        poner("graficos_juegos.json", contenido);
        // Reading gives an empty object instead of an error, so a caller that saves next would
        // overwrite the old content if it were not set aside.
        EXPECT_EQ(compacto(configuracion::leer_valor("graficos_juegos.json")), "{}");
        configuracion::guardar_valor("graficos_juegos.json", J(R"({"a":1})"));
        EXPECT_EQ(compacto(J(bytes("graficos_juegos.json"))), R"({"a":1})");
        std::vector<std::string> apartados;
        for (const auto& e : fs::directory_iterator(*nucleo::carpeta_datos())) {
            const auto nombre = e.path().filename().string();
            // The dot at the end of the prefix keeps graficos_juegos.json itself out of the list
            // and matches just names that extend it.
            if (nombre.starts_with("graficos_juegos.json.")) {
                apartados.push_back(nombre);
                EXPECT_EQ(apoyo::leer(e.path()), contenido);
                // Removed so that the next content starts with no copies and the count of one
                // below holds in each round.
                fs::remove(e.path());
            }
        }
        EXPECT_EQ(apartados.size(), 1u);
    }
}

TEST_F(Copia, leer_y_guardar_valor) {
    poner("x.json", "[1]");
    // Valid JSON that is not an object and a missing file are answered alike, so callers can treat
    // the result as an object.
    EXPECT_EQ(compacto(configuracion::leer_valor("x.json")), "{}");
    EXPECT_EQ(compacto(configuracion::leer_valor("falta.json")), "{}");
    configuracion::guardar_valor("y.json", Json::object());
    EXPECT_EQ(bytes("y.json"), "{}");
    configuracion::guardar_valor("y.json", J(R"({"a":[1]})"));
    // Saved values are indented by two spaces down to nested arrays, with no final newline; an
    // empty object stays on one line.
    EXPECT_EQ(bytes("y.json"), "{\n  \"a\": [\n    1\n  ]\n}");
}

// ---- the backup file ----

TEST_F(Copia, exportado_compacto_con_la_cabecera_delante_y_tipo_al_final) {
    poner("general.json", R"({"bandeja":true})");
    poner("horas.json", R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1}})");
    poner("interfaz.json", R"({"tema":"oscuro"})");
    // Lies outside the data folder, so the backup is not among the files it gathers.
    const fs::path destino = maquina.raiz() / "copia.json";
    ASSERT_TRUE(configuracion::exportar_a(destino));
    const std::string texto = apoyo::leer(destino);
    EXPECT_EQ(texto.find('\n'), std::string::npos);
    Json j = J(texto);
    // The keys are walked in file order, since looking them up by name would not show that the
    // header leads and tipo closes.
    std::vector<std::string> claves;
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"version", "kestrun", "equipo", "sistema", "fecha", "archivos",
                                                "con_windows", "interfaz", "historial", "tipo"}));
    EXPECT_EQ(j["tipo"], "copia_kestrun");
    EXPECT_EQ(j["historial"]["horas.json"]["j"]["segundos"], 5);
    EXPECT_EQ(j["interfaz"]["tema"], "oscuro");
}

TEST_F(Copia, exportar_sin_carpeta_de_datos_escribe_historial_nulo) {
    // An empty path leaves the application without a data folder. The export still succeeds, with
    // null marking that there was no play history to take.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    const fs::path destino = maquina.raiz() / "copia.json";
    ASSERT_TRUE(configuracion::exportar_a(destino));
    Json j = J(apoyo::leer(destino));
    EXPECT_TRUE(j["historial"].is_null());
    EXPECT_EQ(j["tipo"], "copia_kestrun");
}

TEST_F(Copia, exportar_a_un_sitio_que_no_se_puede_escribir) {
    const fs::path destino = maquina.raiz() / "no_existe" / "x" / "copia.json";
    // A file takes the name of a needed parent folder, so creating the path fails whatever
    // permissions the test runs with.
    apoyo::escribir(maquina.raiz() / "no_existe", "un archivo, no una carpeta");
    auto r = configuracion::exportar_a(destino);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar la copia de Kestrun");
}

TEST_F(Copia, solo_se_acepta_una_copia_de_kestrun) {
    const std::string no_es = "Ese archivo no es una copia de Kestrun";
    struct Caso {
        const char* texto;
        bool vale;
    };
    // The type must match exactly, capitals included, and stand at the top level. Repeated keys
    // and cut-off text are refused too. File names are checked in historial as well as in
    // archivos, and a single bad one refuses the whole copy; a null historial is accepted.
    const Caso casos[] = {
        {R"({"tipo":"copia_kestrun"})", true},
        {R"({"tipo":"copia_kestrun","archivos":{"config.json":{}},"historial":null})", true},
        {R"([{"tipo":"copia_kestrun"}])", false},
        {R"({"archivos":{}})", false},
        {R"({"tipo":"Copia_Kestrun"})", false},
        {R"({"tipo":"copia_kestrun ")", false},
        {"no es json", false},
        {R"({"tipo":"copia_kestrun","tipo":"copia_kestrun"})", false},
        // Names that could leave the data folder, and bodies of the wrong shape.
        {R"({"tipo":"copia_kestrun","archivos":{"../general.json":{}}})", false},
        {R"({"tipo":"copia_kestrun","archivos":{"gratis/../../x.json":{}}})", false},
        {R"({"tipo":"copia_kestrun","archivos":{"/etc/passwd":{}}})", false},
        {R"({"tipo":"copia_kestrun","archivos":{"\\x.json":{}}})", false},
        {R"({"tipo":"copia_kestrun","archivos":{"C:x.json":{}}})", false},
        {R"({"tipo":"copia_kestrun","archivos":[1]})", false},
        {R"({"tipo":"copia_kestrun","historial":{"..\\horas.json":{}}})", false},
        {R"({"tipo":"copia_kestrun","historial":[1]})", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto r = configuracion::copia_de_texto(c.texto);
        EXPECT_EQ(r.ok(), c.vale);
        if (!c.vale) {
            // Every refusal gives the same message, whether the text failed to parse, had the
            // wrong type or held a bad name.
            EXPECT_EQ(r.mensaje(), no_es);
        }
    }
    // One settings file of more than 8 MiB is not something this application wrote.
    std::string grande = R"({"tipo":"copia_kestrun","archivos":{"hud.json":")" + std::string(9 * 1024 * 1024, 'a') + "\"}}";
    // At 9 MiB the text is far below the 64 MiB allowed for a backup, so the total cap would not
    // stop it.
    EXPECT_FALSE(configuracion::copia_de_texto(grande));
}

TEST_F(Copia, limite_de_tamano_del_archivo_importado) {
    // The boundary, on a small cap: exactly the cap is read, one byte more is not a copy.
    const std::string nucleo_copia = R"({"tipo":"copia_kestrun"})";
    constexpr std::uint64_t tope = 4096;
    const fs::path justo = maquina.raiz() / "justo.json";
    const fs::path pasado = maquina.raiz() / "pasado.json";
    // Trailing spaces are valid after a JSON document, so the two files differ in size and not in
    // meaning: 4096 bytes against 4097.
    apoyo::escribir(justo, nucleo_copia + std::string(tope - nucleo_copia.size(), ' '));
    apoyo::escribir(pasado, nucleo_copia + std::string(tope - nucleo_copia.size() + 1, ' '));
    ASSERT_EQ(fs::file_size(justo), tope);
    EXPECT_TRUE(configuracion::leer_copia(justo, tope));
    auto r = configuracion::leer_copia(pasado, tope);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Ese archivo no es una copia de Kestrun");

    // The real cap: a file one byte past 64 MiB is refused without being parsed.
    const fs::path enorme = maquina.raiz() / "enorme.json";
    {
        // The stream lives in its own block so that it is flushed and closed before the size is
        // checked and the file read.
        std::ofstream f(enorme, std::ios::binary);
        f << nucleo_copia << std::string(configuracion::kMaxCopia - nucleo_copia.size() + 1, ' ');
    }
    ASSERT_EQ(fs::file_size(enorme), configuracion::kMaxCopia + 1);
    // Called without a limit, so the default cap is the one under test.
    auto grande = configuracion::leer_copia(enorme);
    ASSERT_FALSE(grande);
    EXPECT_EQ(grande.mensaje(), "Ese archivo no es una copia de Kestrun");

    auto falta = configuracion::leer_copia(maquina.raiz() / "falta.json");
    ASSERT_FALSE(falta);
    // A file that cannot be read gets a different message from one that was read and refused.
    EXPECT_EQ(falta.mensaje(), "No se pudo leer el archivo");
}

// ---- the commands' feature functions, with a scripted dialog ----

using prueba_configuracion::Respuestas;
using prueba_configuracion::Vecindad;

// Replaces the file dialog with a queue of answers and keeps every request, so a test can run the
// export and import commands and then look at what the user would have been asked.
class Respaldo : public BaseCopia {
protected:
    std::shared_ptr<Respuestas> vecinos = std::make_shared<Respuestas>();
    // Built from vecinos and from the base fixture's ajustes and envio, which must be initialized
    // earlier; vecinos therefore has to stay declared above it. Sharing the two states lets a test
    // inspect them after a command.
    configuracion::Vecinos v = Vecindad::vecinos(vecinos, std::make_shared<biblioteca::Biblioteca>(), ajustes, envio);
    std::vector<configuracion::Dialogo> dialogos;
    std::deque<nucleo::Resultado<std::optional<std::string>>> respuestas;

    void SetUp() override {
        BaseCopia::SetUp();
        // The request is recorded before an answer is chosen, so cancelled and failed dialogs are
        // listed too.
        vecinos->elegir_archivo = [this](const configuracion::Dialogo& d) -> nucleo::Resultado<std::optional<std::string>> {
            dialogos.push_back(d);
            // With no answer queued the user cancels: a successful result without a path, which is
            // not the same as a dialog that failed.
            if (respuestas.empty()) return std::optional<std::string>{};
            auto r = respuestas.front();
            respuestas.pop_front();
            return r;
        };
    }
};

TEST_F(Respaldo, cancelar_cualquiera_de_los_dialogos_contesta_nulo_y_no_cambia_nada) {
    poner("general.json", R"({"bandeja":false})");
    const auto antes = foto();
    auto e = configuracion::exportar_copia(v);
    // The queue is empty, so this dialog and the next are both cancelled. Cancelling counts as
    // success with a JSON null, not as an error.
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->is_null());
    auto i = configuracion::importar_copia(v);
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->is_null());
    EXPECT_EQ(foto(), antes);
    ASSERT_EQ(dialogos.size(), 2u);
    EXPECT_TRUE(dialogos[0].guardar);
    EXPECT_EQ(dialogos[0].titulo, "Guardar la copia de Kestrun");
    // The fake clock's day, in local time.
    EXPECT_EQ(dialogos[0].nombre,
              "Copia de Kestrun " + nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d") + ".json");
    EXPECT_EQ(dialogos[0].filtro, "JSON");
    EXPECT_EQ(dialogos[0].extensiones, std::vector<std::string>{"json"});
    EXPECT_FALSE(dialogos[1].guardar);
    EXPECT_EQ(dialogos[1].titulo, "Elige la copia de Kestrun");
}

TEST_F(Respaldo, el_error_del_dialogo_pasa_tal_cual) {
    respuestas.push_back(nucleo::fallo("the selected location is not a file path"));
    auto r = configuracion::importar_copia(v);
    ASSERT_FALSE(r);
    // The dialog's own text reaches the caller without being translated or replaced by one of the
    // import messages.
    EXPECT_EQ(r.mensaje(), "the selected location is not a file path");
}

TEST_F(Respaldo, una_copia_de_este_pc_se_importa_y_devuelve_su_equipo_y_fecha) {
    poner("general.json", R"({"bandeja":false,"bienvenida":true})");
    poner("interfaz.json", R"({"tema":"claro"})");
    const std::string ruta = (maquina.raiz() / "c.json").string();
    respuestas.push_back(std::optional<std::string>(ruta));
    auto e = configuracion::exportar_copia(v);
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, ruta);

    // Five hours pass between export and import, so the unchanged 1750000000 in the answer must
    // come from the file's header and not from the clock at import.
    maquina.reloj().avanzar(std::chrono::hours(5));
    respuestas.push_back(std::optional<std::string>(ruta));
    auto i = configuracion::importar_copia(v);
    ASSERT_TRUE(i) << i.mensaje();
    // The interface settings are handed back to the caller along with the name and date from the
    // header.
    EXPECT_EQ(compacto(*i), R"({"interfaz":{"tema":"claro"},"equipo":"EQUIPO-PRUEBA","fecha":1750000000})");
}

TEST_F(Respaldo, un_archivo_que_no_es_copia_no_cambia_nada) {
    poner("general.json", R"({"bandeja":false})");
    poner("horas.json", R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1}})");
    const auto antes = foto();
    // The first text has the right type and a well-formed history, but one bad name among its
    // files. It must be refused as a whole: had the history been applied, the 5 seconds on disk
    // would have become 999.
    for (const char* texto : {R"({"tipo":"copia_kestrun","archivos":{"../../general.json":{"bandeja":true}},
                                  "historial":{"horas.json":{"j":{"segundos":999,"ultima_vez":1,"sesiones":1}}}})",
                              "[]", "{\"tipo\":\"copia_kestrun\""}) {
        SCOPED_TRACE(texto);
        apoyo::escribir(maquina.raiz() / "mala.json", texto);
        respuestas.push_back(std::optional<std::string>((maquina.raiz() / "mala.json").string()));
        auto r = configuracion::importar_copia(v);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "Ese archivo no es una copia de Kestrun");
        EXPECT_EQ(foto(), antes);
    }
}

// What was there before an import is kept, byte for byte, before anything is written.
TEST_F(Respaldo, importar_guarda_antes_lo_que_habia) {
    poner("general.json", R"({"bandeja":false})");
    poner("gratis/ajustes.json", R"({"x":1})");
    poner("horas.json", R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1}})");
    // Applies a parsed document directly, without the dialog or the file checks, to look at the
    // writing step alone.
    auto r = configuracion::aplicar_importada(J(R"({"tipo":"copia_kestrun","archivos":{"general.json":{"bandeja":true},
        "gratis/ajustes.json":{"x":2}},"historial":{"horas.json":{"j":{"segundos":9,"ultima_vez":1,"sesiones":1}}}})"),
                                                 servicios_prueba());
    ASSERT_TRUE(r) << r.mensaje();
    auto carpeta = configuracion::carpeta_seguridad();
    ASSERT_TRUE(carpeta);
    auto copias = apoyo::entradas(*carpeta);
    // One import makes one entry, whose name is taken from the listing because the test does not
    // fix it.
    ASSERT_EQ(copias.size(), 1u);
    const fs::path seguridad = *carpeta / copias[0];
    EXPECT_EQ(apoyo::leer(seguridad / "general.json"), R"({"bandeja":false})");
    // The safety copy repeats the layout of the data folder, subfolders included, and also covers
    // the play history.
    EXPECT_EQ(apoyo::leer(seguridad / "gratis" / "ajustes.json"), R"({"x":1})");
    EXPECT_EQ(apoyo::leer(seguridad / "horas.json"), R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1}})");
    // The new values did arrive, so the old ones above come from the safety copy and not from an
    // import that did nothing.
    EXPECT_EQ(en_disco("gratis/ajustes.json")["x"], 2);
    EXPECT_EQ(en_disco("horas.json")["j"]["segundos"], 9);
}

TEST_F(Respaldo, sin_copia_de_seguridad_no_se_importa_nada) {
    poner("general.json", R"({"bandeja":false})");
    // The safety folder's place is taken by a file: the safety copy cannot be made.
    apoyo::escribir(*configuracion::carpeta_seguridad(), "ocupado");
    // Taken after the obstacle is in place, so that the obstacle itself cannot count as a change.
    const auto antes = foto();
    auto r = configuracion::aplicar_importada(J(R"({"tipo":"copia_kestrun","archivos":{"general.json":{"bandeja":true}}})"),
                                              servicios_prueba());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar lo que tienes ahora antes de importar: no se ha cambiado nada");
    EXPECT_EQ(foto(), antes);
}

}  // namespace
}  // namespace prueba_copia

namespace prueba_copia {
namespace {

// The whole road: one PC's data folder exported, then imported and applied on another.
TEST_F(Respaldo, de_un_pc_a_otro) {
    const fs::path d = maquina.agregar_unidad('D');
    // Gives the D:\Copias named in savevyr.json a real folder on the fixture machine.
    fs::create_directories(d / "Copias");
    poner("general.json", R"({"bandeja":false,"discord":false,"bienvenida":true})");
    poner("savevyr.json", R"({"carpeta":"D:\\Copias","intervalo":30})");
    poner("chat.json", R"({"teamspeak":false,"ts_clave":"de-este-pc"})");
    poner("opciones_lanzar.json", R"({"juegos":{"g":[{"texto":"-dx12","activa":true}]},"cpu":{"g":{"prioridad":"alta","hilos":[0,1]}}})");
    poner("contribuir.json", R"({"activado":true,"instalacion":"00112233445566778899aabbccddeeff"})");
    poner("interfaz.json", R"({"tema":"claro"})");
    poner("horas.json", R"({"j":{"segundos":100,"ultima_vez":5,"sesiones":2,"exes":[]}})");
    poner("bench.json", R"([{"fecha":10}])");
    const fs::path archivo = maquina.raiz() / "copia.json";
    // Reports eight processors, a figure that travels with the thread choice and is compared with
    // the other PC's on import.
    ASSERT_TRUE(configuracion::exportar_a(archivo, [] { return 8u; }));

    // The other PC: its own data folder, with settings and play time of its own.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, maquina.raiz() / "otro");
    // Drops the state built up for the first PC once the folder has been switched, so that what
    // follows loads from the second one.
    apoyo::contexto_nuevo();
    fs::create_directories(datos());
    poner("general.json", R"({"bandeja":true,"idioma":"fr"})");
    poner("savevyr.json", R"({"carpeta":"/sitio/propio","manuales":{}})");
    poner("chat.json", R"({"ts_clave":"del-otro"})");
    poner("opciones_lanzar.json", R"({"juegos":{"h":[{"texto":"-x","activa":true}]}})");
    poner("horas.json", R"({"j":{"segundos":40,"ultima_vez":9,"sesiones":7,"exes":["a.exe"]},"k":{"segundos":1,"ultima_vez":1,"sesiones":1,"exes":[]}})");

    auto copia = configuracion::leer_copia(archivo);
    ASSERT_TRUE(copia) << copia.mensaje();
    // Uses the fixture's own states instead of fresh ones, because the checks below read the
    // settings and the contribution switch through them.
    configuracion::Servicios s = servicios_prueba(ajustes, envio);
    s.procesadores = [] { return 8u; };
    auto r = configuracion::aplicar_importada(*copia, s);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->equipo, "EQUIPO-PRUEBA");

    // The record is merged key by key: bandeja, which both sides have, takes the copy's value,
    // while idioma, absent from the copy, keeps this PC's.
    auto g = configuracion::leer_general(*ajustes);
    EXPECT_FALSE(g.bandeja);
    EXPECT_FALSE(g.discord);
    EXPECT_EQ(g.idioma, std::optional<std::string>("fr"));
    // The folder is replaced in its place, manuales survives because the copy does not mention it,
    // and intervalo is added at the end.
    EXPECT_EQ(compacto(en_disco("savevyr.json")), R"({"carpeta":"D:\\Copias","manuales":{},"intervalo":30})");
    // The copy never carried the first PC's key, so importing chat.json must leave this PC's own
    // in place.
    EXPECT_EQ(en_disco("chat.json")["ts_clave"], "del-otro");
    // Options arrive switched off; this PC's game keeps its own; the same processor count keeps the threads.
    EXPECT_EQ(compacto(en_disco("opciones_lanzar.json")),
              R"({"juegos":{"h":[{"texto":"-x","activa":true}],"g":[{"texto":"-dx12","activa":false}]},)"
              R"("cpu":{"g":{"prioridad":"alta","hilos":[0,1]}}})");
    EXPECT_TRUE(supabase::ajustes(*envio).activado);
    // The choice to contribute travels, but the first PC's installation identifier must not turn
    // up here.
    EXPECT_EQ(bytes("contribuir.json").find("00112233"), std::string::npos);
    EXPECT_EQ(bytes("interfaz.json"), R"({"tema":"claro"})");
    // Play time is not added up, so importing the same copy again would not inflate it: for j the
    // larger figure stays in each field, 100 of 100 and 40 seconds, 9 of 5 and 9, and 7 of 2 and 7
    // sessions. The program list keeps a.exe, and k, unknown to the copy, is untouched.
    EXPECT_EQ(compacto(en_disco("horas.json")),
              R"({"j":{"segundos":100,"ultima_vez":9,"sesiones":7,"exes":["a.exe"]},"k":{"segundos":1,"ultima_vez":1,"sesiones":1,"exes":[]}})");
    // Results that come from a copy arrive marked as already sent, although the exported entry had
    // no such key.
    EXPECT_EQ(compacto(en_disco("bench.json")), R"([{"fecha":10,"enviada":true}])");
}

}  // namespace
}  // namespace prueba_copia
