// Applying a settings copy to this PC, and the cleaning of the launch settings it brings.
#include "biblioteca/opciones_lanzar.hpp"
#include "copia_prueba.hpp"
#include "plataforma/seguro.hpp"

namespace prueba_copia {
namespace {

// Runs settings copies through configuracion::aplicar_copia and compares what ends up on disk,
// then calls the launch-settings cleaners and the path checks directly. A typical Aplicar case
// seeds this PC's files with poner, applies a copy given as JSON text and reads the result back
// with en_disco, bytes or leer_general. Seeding has to come first, because what the PC already
// holds decides what is kept, merged or left waiting. The Lanzar cases for the cleaners instead
// pass the copy and the local value as Json, and the cleaner rewrites the copy in place.
class Aplicar : public BaseCopia {
protected:
    // Builds the services afresh for each call. A case that swaps one of them, such as the
    // graphics or the readers, passes its own set to the other overload.
    configuracion::Aplicada aplicar(std::string_view copia) { return aplicar(copia, servicios_prueba(ajustes, envio)); }
    configuracion::Aplicada aplicar(std::string_view copia, const configuracion::Servicios& s) {
        auto r = configuracion::aplicar_copia(J(copia), s);
        // EXPECT rather than ASSERT, since ASSERT returns void and this method returns a value. On
        // failure the case goes on with an empty Aplicada, so later checks may fail as a
        // consequence of this one.
        EXPECT_TRUE(r) << r.mensaje();
        return r ? *r : configuracion::Aplicada{};
    }
    // dump adds the quotes and doubles the backslashes, so callers splice the result into JSON
    // text without quoting it again.
    std::string ruta_texto(const fs::path& p) { return Json(p.string()).dump(); }
};

TEST_F(Aplicar, solo_se_escriben_los_archivos_del_conjunto) {
    const auto antes = foto();
    // None of these names is accepted: one is unknown, one climbs out of the data folder and one
    // differs only in case, so names are compared exactly.
    aplicar(R"({"archivos":{"config.json":{"a":1},"../general.json":{"bandeja":false},"GENERAL.JSON":{}}})");
    EXPECT_EQ(foto(), antes);
    // "../general.json" would land beside the data folder, so that place is looked at separately.
    EXPECT_FALSE(fs::exists(datos().parent_path() / "general.json"));
}

TEST_F(Aplicar, general_sin_bienvenida_se_escribe_con_ella_y_por_su_registro) {
    poner("general.json", R"({"bandeja":true,"clave_vieja":1,"discord":true})");
    aplicar(R"({"archivos":{"general.json":{"discord":false}}})");
    auto g = configuracion::leer_general(*ajustes);
    // Neither the seeded file nor the copy holds bienvenida, so the true comes from applying the
    // copy. A general.json that is refused leaves it false, as a later case shows.
    EXPECT_TRUE(g.bienvenida);
    EXPECT_FALSE(g.discord);
    // The copy does not mention bandeja, so this PC's value survives: keys are laid over the local
    // ones, not swapped as a block.
    EXPECT_TRUE(g.bandeja);
    // Rewritten from the record: what the record does not know is gone.
    EXPECT_EQ(bytes("general.json").find("clave_vieja"), std::string::npos);
}

TEST_F(Aplicar, chat_en_array_sustituye_al_objeto) {
    poner("chat.json", R"({"teamspeak":true})");
    // An array has no keys to lay over the local object, so it replaces the whole value and
    // teamspeak goes with it.
    aplicar(R"({"archivos":{"chat.json":[1,2]}})");
    EXPECT_EQ(compacto(en_disco("chat.json")), "[1,2]");
}

TEST_F(Aplicar, la_clave_de_teamspeak_de_una_copia_no_se_aplica) {
    poner("chat.json", R"({"ts_clave":"mia","teamspeak":true})");
    aplicar(R"({"archivos":{"chat.json":{"ts_clave":"ajena","teamspeak":false}}})");
    // ts_clave keeps this PC's "mia" while teamspeak takes the copy's false: one key is held back,
    // not the whole file.
    EXPECT_EQ(compacto(en_disco("chat.json")), R"({"ts_clave":"mia","teamspeak":false})");
}

TEST_F(Aplicar, carpeta_de_copias_y_de_grabaciones) {
    const fs::path juegos = maquina.agregar_unidad('D') / "Copias";
    // Copias has to exist for the first two rows: the first names it, and the second names a
    // folder not yet created whose parent it is.
    fs::create_directories(juegos);
    struct Caso {
        std::string carpeta;  // JSON of the copy's value
        std::string queda;    // JSON expected in the file
    };
    // The value seeded before each row. A refused folder must leave exactly this one in the file,
    // neither null nor an empty text.
    const std::string local = ruta_texto(maquina.raiz() / "local");
    // null is accepted and written as null, whereas 12, being neither text nor null, falls back to
    // the local folder.
    const Caso casos[] = {
        {R"("D:\\Copias")", R"("D:\\Copias")"},
        {R"("D:\\Copias\\Nueva")", R"("D:\\Copias\\Nueva")"},  // its parent exists
        {R"("Z:\\Copias")", local},                            // a drive this PC does not have
        {"null", "null"},
        {"12", local},
        // Protected places never become the backups or recordings folder.
        {ruta_texto(maquina.carpeta(plataforma::Carpeta::perfil)), local},
        {ruta_texto(datos()), local},
        {ruta_texto(datos() / "copias"), local},
        {R"("C:\\Windows\\System32")", local},
        {R"("\\\\servidor\\copias")", local},
    };
    for (const char* archivo : {"savevyr.json", "replayvyr.json"}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(archivo) + " " + c.carpeta);
            // Seeded again for every row, because an accepted row overwrites carpeta and the next
            // one would then be compared with the wrong fallback.
            poner(archivo, R"({"carpeta":)" + local + R"(,"otro":1})");
            aplicar(R"({"archivos":{")" + std::string(archivo) + R"(":{"carpeta":)" + c.carpeta + "}}}");
            EXPECT_EQ(compacto(en_disco(archivo)["carpeta"]), compacto(J(c.queda)));
            // Refusing or accepting carpeta must not disturb the other keys of the same file.
            EXPECT_EQ(en_disco(archivo)["otro"], 1);
        }
    }
}

TEST_F(Aplicar, carpetas_manuales_inseguras_se_pierden) {
    const fs::path d = maquina.agregar_unidad('D');
    fs::create_directories(d / "Partidas" / "Juego");
    fs::create_directories(d / "Partidas" / ".ssh");
    // Of the five entries under "a" one comes out: the drive root, .ssh and the number are
    // dropped, and the spelling with ".." adds no second entry. "b" ends up empty and "c" is not a
    // list, so neither key is written.
    aplicar(R"({"archivos":{"savevyr.json":{"manuales":{
        "a":["D:\\","D:\\Partidas\\..\\Partidas\\Juego","D:\\Partidas\\Juego","D:\\Partidas\\.ssh",7],
        "b":["D:\\"],
        "c":"D:\\Partidas\\Juego"}}}})");
    EXPECT_EQ(compacto(en_disco("savevyr.json")["manuales"]), R"({"a":["D:\\Partidas\\Juego"]})");
}

TEST_F(Aplicar, carpetas_que_ejecutan_codigo_no_llegan_y_las_demas_esperan_confirmacion) {
    const fs::path d = maquina.agregar_unidad('D');
    fs::create_directories(d / "Partidas" / "Juego");
    fs::create_directories(d / "Partidas" / "Mia");
    const fs::path config = maquina.carpeta(plataforma::Carpeta::appdata);
    const fs::path perfil = maquina.carpeta(plataforma::Carpeta::perfil);
    // Each path is followed by a comma, so the text can be put straight in front of the ordinary
    // entries of the JSON list below.
    std::string peligrosas;
    for (const fs::path& c : {config / "systemd" / "user", config / "autostart", config / "environment.d",
                              perfil / ".local" / "bin", perfil / ".config" / "systemd" / "user"}) {
        // The folders are created so that being absent cannot be the reason they are refused.
        fs::create_directories(c);
        peligrosas += ruta_texto(c) + ",";
    }
    // This PC had "Mia" confirmed and "Otra" still waiting.
    poner("savevyr.json", R"({"manuales":{"a":["D:\\Partidas\\Mia","D:\\Partidas\\Otra"]},"manuales_importadas":{"a":["D:\\Partidas\\Otra"]}})");
    // The copy brings an empty manuales_importadas, which must not count as confirmation: the
    // waiting list is worked out here from what this PC already had.
    aplicar(R"({"archivos":{"savevyr.json":{"manuales":{"a":[)" + peligrosas +
            R"("D:\\Partidas\\Mia","D:\\Partidas\\Juego"],"b":["D:\\Partidas\\Juego"]},"manuales_importadas":{}}}})");
    // The copy's list for "a" replaces the local one, so "Otra", which the copy does not name,
    // disappears from both keys.
    EXPECT_EQ(compacto(en_disco("savevyr.json")["manuales"]),
              R"({"a":["D:\\Partidas\\Mia","D:\\Partidas\\Juego"],"b":["D:\\Partidas\\Juego"]})");
    // Waiting is kept per game. "Mia" was already confirmed under "a" and stays out, while "Juego"
    // is new to both games and waits under each.
    EXPECT_EQ(compacto(en_disco("savevyr.json")["manuales_importadas"]),
              R"({"a":["D:\\Partidas\\Juego"],"b":["D:\\Partidas\\Juego"]})");

    // A copy with nothing new leaves no key behind.
    poner("savevyr.json", R"({"manuales":{"a":["D:\\Partidas\\Mia"]}})");
    aplicar(R"({"archivos":{"savevyr.json":{"manuales":{"a":["D:\\Partidas\\Mia"]}}}})");
    // The key must be absent altogether, not present as an empty object.
    EXPECT_EQ(compacto(en_disco("savevyr.json")), R"({"manuales":{"a":["D:\\Partidas\\Mia"]}})");
}

TEST_F(Aplicar, graficos_por_juego_quedan_pendientes) {
    poner("graficos_juegos.json", R"({"igual":{"valores":{"a":1}},"otro":{"valores":{"a":1}}})");
    poner("graficos_pendientes.json", R"({"viejo":{"gpu":null,"valores":{},"traido":1}})");
    auto graficos = std::make_shared<GraficosContados>();
    configuracion::Servicios s = servicios_prueba(ajustes, envio);
    // The test keeps its own shared pointer so that it can read the counter after the copy is
    // applied.
    s.graficos = graficos;
    const std::string graficos_antes = bytes("graficos_juegos.json");
    // "igual" has the same valores as this PC and does not become pending, even though its gpu
    // differs. "otro" has other values and "nuevo" is unknown here, so both do. "sin" is dropped
    // because its valores is not an object.
    aplicar(R"({"archivos":{"graficos_juegos.json":{"igual":{"gpu":"x","valores":{"a":1}},
        "otro":{"valores":{"a":2}},"nuevo":{"gpu":"nv","valores":{"b":1}},"sin":{"valores":3}}}})",
            s);
    // The live settings stay byte for byte the same; what the copy brings goes only to
    // graficos_pendientes.json.
    EXPECT_EQ(bytes("graficos_juegos.json"), graficos_antes);
    // "viejo" was already waiting and keeps its place and its traido of 1. "otro" came without a
    // gpu and gets an explicit null.
    EXPECT_EQ(compacto(en_disco("graficos_pendientes.json")),
              R"({"viejo":{"gpu":null,"valores":{},"traido":1},"otro":{"gpu":null,"valores":{"a":2},"traido":1750000000},)"
              R"("nuevo":{"gpu":"nv","valores":{"b":1},"traido":1750000000}})");
    // Two entries were added but the counter moves once, so it goes by copy and not by game.
    EXPECT_EQ(graficos->veces, 1);
}

TEST_F(Aplicar, interruptor_de_contribucion) {
    // Starts switched on, so that the false read below can only come from the copy.
    ASSERT_TRUE(supabase::poner_contribuir(*envio, true));
    aplicar(R"({"archivos":{"contribuir.json":{"activado":false}}})");
    EXPECT_FALSE(supabase::ajustes(*envio).activado);

    // A wrong-typed switch leaves the switch alone and never makes contribuir.json unreadable.
    ASSERT_TRUE(supabase::poner_contribuir(*envio, true));
    const std::string antes = bytes("contribuir.json");
    aplicar(R"({"archivos":{"contribuir.json":{"activado":"sí","instalacion":"ajena"}}})");
    EXPECT_TRUE(supabase::ajustes(*envio).activado);
    // Comparing bytes also shows that the foreign "instalacion" did not get in alongside the
    // rejected switch.
    EXPECT_EQ(bytes("contribuir.json"), antes);
    EXPECT_TRUE(nucleo::json::registro_de_texto<supabase::Ajustes>(bytes("contribuir.json")));
}

// A file its owner would not read back is left as it is and named; the other files of the copy
// are applied as if it had not come.
TEST_F(Aplicar, general_con_un_valor_de_otro_tipo_se_queda_como_estaba_y_se_nombra) {
    poner("general.json", R"({"bandeja":true,"discord":true})");
    poner("hud.json", R"({"visible":false})");
    auto r = aplicar(R"({"archivos":{"general.json":{"bandeja":"no","discord":false},"hud.json":{"visible":true}}})");
    // Only the refused file is listed; hud.json was applied and is not named.
    EXPECT_EQ(r.omitidos, std::vector<std::string>{"general.json"});
    auto leido = nucleo::json::registro_de_texto<configuracion::Ajustes>(bytes("general.json"));
    ASSERT_TRUE(leido) << bytes("general.json");
    EXPECT_TRUE(leido->bandeja);
    EXPECT_TRUE(leido->discord) << "not even the keys that would read";
    // Still false, so the refusal comes before the step that sets the welcome on an applied
    // general.json.
    EXPECT_FALSE(leido->bienvenida);
    EXPECT_TRUE(configuracion::leer_general(*ajustes).discord);
    EXPECT_EQ(compacto(en_disco("hud.json")), R"({"visible":true})");
    EXPECT_EQ(Json(r)["omitidos"], Json::array({"general.json"}));
}

// The owners' readers of other areas judge their files the same way, before anything is written.
TEST_F(Aplicar, cada_archivo_pasa_por_el_lector_de_su_dueno_antes_de_escribir_nada) {
    struct Lectores final : configuracion::LectoresDatos {
        std::vector<std::string> vistos;
        // Three answers: true lets the file be written, false leaves it out and names it, and
        // nullopt gives no verdict, as happens here with hud.json.
        std::optional<bool> lee(std::string_view archivo, const Json& valor) override {
            vistos.emplace_back(archivo);
            // An absent key counts as 5 and passes; the copy's "diez" is text and fails.
            if (archivo == "savevyr.json") return valor.value("copias_por_juego", Json(5)).is_number_unsigned();
            if (archivo == "chat.json") return valor.value("acoplado", Json(true)).is_boolean();
            return std::nullopt;
        }
    };
    auto lectores = std::make_shared<Lectores>();
    configuracion::Servicios s = servicios_prueba(ajustes, envio);
    s.lectores = lectores;
    poner("savevyr.json", R"({"copias_por_juego":3})");
    poner("chat.json", R"({"acoplado":true})");
    const std::string savevyr = bytes("savevyr.json"), chat = bytes("chat.json");
    auto r = aplicar(R"({"archivos":{"savevyr.json":{"copias_por_juego":"diez"},"chat.json":{"acoplado":"no"},
                                      "hud.json":{"visible":true},"contribuir.json":{"activado":"sí"}}})",
                     s);
    // The reader gave no verdict on contribuir.json, yet it is listed, so a reader's nullopt does
    // not exempt a file from the other checks. The vector comparison also fixes the order of the
    // names.
    EXPECT_EQ(r.omitidos, (std::vector<std::string>{"savevyr.json", "chat.json", "contribuir.json"}));
    EXPECT_EQ(bytes("savevyr.json"), savevyr);
    EXPECT_EQ(bytes("chat.json"), chat);
    EXPECT_EQ(compacto(en_disco("hud.json")), R"({"visible":true})");
    // Each file is judged as it would be written: this PC's file with the copy's keys over it.
    ASSERT_FALSE(lectores->vistos.empty());
    EXPECT_EQ(lectores->vistos.front(), "savevyr.json");
}

TEST_F(Aplicar, general_que_no_es_objeto_no_se_aplica) {
    poner("general.json", R"({"bandeja":false})");
    aplicar(R"({"archivos":{"general.json":[true,true]}})");
    // Unlike chat.json, general.json is not replaced by an array: the value seeded on this PC
    // stays.
    EXPECT_FALSE(configuracion::leer_general(*ajustes).bandeja);
}

TEST_F(Aplicar, iniciar_con_el_sistema_que_falla_se_anota_y_sigue) {
    // Makes switching on start-up fail with this text, which must then appear in the log line and
    // not as an error of the whole copy.
    arranque->fallo_activar = "sin permiso";
    auto r = aplicar(R"({"con_windows":true,"equipo":"OTRO","fecha":5})");
    EXPECT_EQ(r.equipo, "OTRO");
    EXPECT_EQ(r.fecha, 5u);
    bool anotado = false;
    // Searches every line because other messages may be logged too; the text must match in full,
    // prefix included.
    for (const auto& l : lineas) anotado = anotado || l == "[configuracion] iniciar con el sistema: sin permiso";
    EXPECT_TRUE(anotado);
}

TEST_F(Aplicar, equipo_y_fecha_de_la_respuesta) {
    struct Caso {
        const char* copia;
        const char* respuesta;
    };
    // A date that is negative or has decimals becomes 0, and a name that is not text becomes
    // empty. A copy that is not even an object, "[1]", gives the same defaults instead of an
    // error.
    const Caso casos[] = {
        {R"({"fecha":-3,"equipo":5})", R"({"interfaz":null,"equipo":"","fecha":0})"},
        {R"({"fecha":1.5,"equipo":"PC"})", R"({"interfaz":null,"equipo":"PC","fecha":0})"},
        {R"({"fecha":7,"interfaz":{"t":1}})", R"({"interfaz":{"t":1},"equipo":"","fecha":7})"},
        {"[1]", R"({"interfaz":null,"equipo":"","fecha":0})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.copia);
        // The expected texts have no omitidos key: it is left out of the answer when no file was
        // refused.
        EXPECT_EQ(compacto(Json(aplicar(c.copia))), c.respuesta);
    }
    // Written by the third row; the "[1]" copy that follows brings no interfaz and does not erase
    // it.
    EXPECT_EQ(bytes("interfaz.json"), R"({"t":1})");
}

TEST_F(Aplicar, sin_carpeta_de_datos) {
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    // Called directly because the aplicar helper would record the expected error as a test
    // failure.
    auto r = configuracion::aplicar_copia(J("{}"), servicios_prueba());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se encuentra la carpeta de datos de Kestrun");
}

TEST_F(Aplicar, mapas_por_juego_se_juntan_entrada_a_entrada) {
    poner("opciones_lanzar.json", R"({"juegos":{"solo_local":[{"texto":"-a","activa":true}],
        "ambos":[{"texto":"-b","activa":true}]},"otro":1})");
    poner("clasificados.json", R"({"marcas":"no es objeto"})");
    // "-c" is sent as active but was not among this PC's options for that game, so it arrives
    // switched off. The local marcas is not an object, so there is nothing to merge with and the
    // copy's map is taken whole.
    aplicar(R"({"archivos":{"opciones_lanzar.json":{"juegos":{"ambos":[{"texto":"-c","activa":true}]}},
        "clasificados.json":{"marcas":{"x":true}}}})");
    EXPECT_EQ(compacto(en_disco("opciones_lanzar.json")),
              R"({"juegos":{"solo_local":[{"texto":"-a","activa":true}],"ambos":[{"texto":"-c","activa":false}]},"otro":1})");
    EXPECT_EQ(compacto(en_disco("clasificados.json")), R"({"marcas":{"x":true}})");
}

// ---- launch settings ----

class Lanzar : public BaseCopia {};

TEST_F(Lanzar, juegos_sin_launcher) {
    const fs::path d = maquina.agregar_unidad('D');
    fs::create_directories(d / "Juegos" / "Nuevo");
    apoyo::escribir(d / "Juegos" / "Nuevo" / "nuevo.exe", "MZ");
    fs::create_directories(d / "Juegos" / "Carpeta");
    apoyo::escribir(d / "Juegos" / "archivo.txt", "x");
    // viejo.exe is never created on disk: being listed here is enough for the copy's entry to be
    // kept.
    Json local = J(R"({"juegos":[{"exe":"D:\\Juegos\\Viejo\\viejo.exe","nombre":"Viejo","tienda":"a"}],
        "carpetas":["D:\\JUEGOS\\CARPETA"],"pendientes":["p1",3]})");
    Json copia = J(R"({"juegos":[
          {"exe":"d:\\juegos\\viejo\\VIEJO.EXE","nombre":"Renombrado","tienda":"b"},
          {"exe":"D:\\Juegos\\Falta\\falta.exe"},
          {"exe":"D:\\Juegos\\Nuevo\\nuevo.exe","nombre":"Nuevo"},
          "roto"],
        "carpetas":["D:\\Juegos\\Carpeta","D:\\Juegos\\archivo.txt","D:\\Juegos",7],
        "quitadas":[1,"q"]})");
    configuracion::limpiar_sin_launcher(copia, local);
    // Matches ignore case and keep the local spelling of the path, while nombre and tienda come
    // from the copy. What exists on disk but is new to this PC moves to pendientes, after the
    // local ones. The absent falta.exe, the text file and the wrong-typed entries vanish.
    EXPECT_EQ(compacto(copia),
              R"({"juegos":[{"exe":"D:\\Juegos\\Viejo\\viejo.exe","nombre":"Renombrado","tienda":"b"}],)"
              R"("carpetas":["D:\\JUEGOS\\CARPETA"],"quitadas":["q"],)"
              R"("pendientes":["p1","D:\\Juegos\\Nuevo\\nuevo.exe","D:\\Juegos"]})");
}

TEST_F(Lanzar, pendientes_se_cortan_en_cincuenta) {
    const fs::path d = maquina.agregar_unidad('D');
    Json local = Json::object();
    local["pendientes"] = Json::array();
    // 49 waiting entries leave a single place, so of the three new folders only "a" fits and "b"
    // and "c" are cut. The local entries are the ones that hold their place.
    for (int i = 0; i < 49; ++i) local["pendientes"].push_back("p" + std::to_string(i));
    Json copia = J(R"({"carpetas":["D:\\a","D:\\b","D:\\c"]})");
    for (const char* c : {"a", "b", "c"}) fs::create_directories(d / c);
    configuracion::limpiar_sin_launcher(copia, local);
    ASSERT_EQ(copia["pendientes"].size(), 50u);
    EXPECT_EQ(copia["pendientes"][49], "D:\\a");
}

TEST_F(Lanzar, argumentos_peligrosos) {
    struct Caso {
        const char* argumento;
        bool peligroso;
    };
    // Switches are caught with one dash, two dashes or a slash, and with "=" or ":" before the
    // value. "cmd" counts as a whole word, in either case, so "cmdline" passes.
    const Caso casos[] = {
        {"--remote-debugging-port=9222", true}, {"/inspect", true},   {"--gpu-launcher=x", true},
        {"--renderer-cmd-prefix", true},        {"-js-flags:--x", true}, {"run.bat", true},
        {"cmd", true},                          {"CMD", true},        {"--browser-subprocess-path", true},
        {"--load-extension=/x", true},          {"juego.EXE", true},  {"--fullscreen", false},
        {"-dx12", false},                       {"cmdline", false},   {"-windowed", false},
    };
    for (const auto& c : casos) EXPECT_EQ(configuracion::argumento_peligroso(c.argumento), c.peligroso) << c.argumento;
}

TEST_F(Lanzar, partir_argumentos) {
    using V = std::vector<std::string>;
    EXPECT_EQ(opciones_lanzar::partir_argumentos(R"(-a "b c" d)"), (V{"-a", "b c", "d"}));
    // An empty pair of quotes is an argument of its own, whereas blanks alone give none.
    EXPECT_EQ(opciones_lanzar::partir_argumentos(R"("")"), (V{""}));
    EXPECT_EQ(opciones_lanzar::partir_argumentos("   \t "), V{});
    // The text is a\"b c"d. The backslash does not escape the quote: it is kept as a character and
    // the quote still opens a group, which is why the blank survives.
    EXPECT_EQ(opciones_lanzar::partir_argumentos("a\\\"b c\"d"), (V{"a\\b cd"}));
    // The wide ideographic space separates arguments just as an ordinary one does.
    EXPECT_EQ(opciones_lanzar::partir_argumentos("x\u3000y"), (V{"x", "y"}));
}

TEST_F(Lanzar, opciones_de_lanzamiento) {
    // The local "-a  b" has two blanks and the copy's "-a b" has one. They do not count as the
    // same option, so the copy's arrives inactive, while "-dx12" matches and stays active.
    Json local = J(R"({"juegos":{"g":[{"texto":"-dx12","activa":true},{"texto":"-a  b","activa":true}]}})");
    Json copia = Json::object();
    copia["juegos"] = Json::object();
    Json& g = copia["juegos"]["g"];
    for (const char* t : {"-dx12", "-a b", "\"C:\\Program Files\\x.exe\"", "--fullscreen", ""})
        g.push_back(Json{{"texto", t}, {"activa", true}});
    // An option may also come as a [text, active] pair. This one has 300 characters and is cut to
    // 200, not thrown away.
    g.push_back(Json::array({std::string(300, 'x'), true}));
    // g must not be used from here on: adding a key to an object that keeps insertion order may
    // move its elements and leave the reference dangling.
    Json& muchas = copia["juegos"]["muchas"];
    for (int i = 0; i < 25; ++i) muchas.push_back(Json::array({"-o" + std::to_string(i), false}));
    copia["juegos"]["malas"] = J(R"([{"texto":"cmd","activa":true}])");
    copia["juegos"]["ilegible"] = J(R"([{"texto":"-a"}])");
    configuracion::limpiar_opciones_lanzar(copia, local, 8);

    const Json& r = copia["juegos"];
    EXPECT_EQ(compacto(r["g"]), compacto(J(R"([{"texto":"-dx12","activa":true},{"texto":"-a b","activa":false},
        {"texto":"--fullscreen","activa":false},{"texto":")" + std::string(200, 'x') + R"(","activa":false}])")));
    // Of 25 options the first 20 stay, so the last one is "-o19".
    EXPECT_EQ(r["muchas"].size(), 20u);
    EXPECT_EQ(r["muchas"][19]["texto"], "-o19");
    // A game whose options are all dropped loses its key; it does not stay with an empty list. The
    // same goes for "ilegible", whose only option lacks activa.
    EXPECT_FALSE(r.contains("malas"));
    EXPECT_FALSE(r.contains("ilegible"));
}

TEST_F(Lanzar, hilos_de_otro_pc_se_olvidan) {
    Json copia = J(R"({"cpu":{
        "otro_pc":{"hilos":[0,1],"de_hilos":16},
        "otro_pc_con_prioridad":{"prioridad":"alta","hilos":[0,1],"de_hilos":16},
        "este_pc":{"hilos":[0,1],"de_hilos":8},
        "vacio":{"prioridad":""},
        "numero":3,
        "sin_marca":{"hilos":[2]}}})");
    // The 8 is this PC's thread count. Threads chosen on a PC with 16 are emptied, and the entry
    // survives only if it still has a priority. A matching de_hilos, or none, keeps the threads,
    // and the mark itself is removed. A null local value is accepted.
    configuracion::limpiar_opciones_lanzar(copia, Json(nullptr), 8);
    EXPECT_EQ(compacto(copia["cpu"]), R"({"otro_pc_con_prioridad":{"prioridad":"alta","hilos":[]},)"
                                      R"("este_pc":{"hilos":[0,1]},"sin_marca":{"hilos":[2]}})");
}

TEST_F(Lanzar, ejecutable_de_juego_valido) {
    const fs::path d = maquina.agregar_unidad('D');
    fs::create_directories(d / "Juegos" / "X");
    // All get the same contents, so unins000.exe and setup.exe can only be refused for their names
    // and x.txt for its extension.
    for (const char* f : {"x.exe", "X.EXE", "unins000.exe", "x.txt", "setup.exe"}) apoyo::escribir(d / "Juegos" / "X" / f, "MZ");
    // It exists and has a plain name, but lies directly in the drive root, which is enough to
    // refuse it.
    apoyo::escribir(d / "solo.exe", "MZ");
    // A folder that ends in .exe, to show that the name alone does not make it an executable.
    fs::create_directories(d / "Juegos" / "carpeta.exe");
    struct Caso {
        const char* ruta;
        bool vale;
    };
    const Caso casos[] = {
        {"D:\\Juegos\\X\\x.exe", true}, {"D:\\Juegos\\X\\X.EXE", true},   {"D:\\Juegos\\X\\unins000.exe", false},
        {"D:\\Juegos\\X\\x.txt", false}, {"D:\\Juegos\\X\\setup.exe", false}, {"D:\\solo.exe", false},
        {"D:\\Juegos\\carpeta.exe", false}, {"D:\\Juegos\\X\\falta.exe", false}, {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(opciones_lanzar::exe_de_juego_valido(c.ruta), c.vale) << c.ruta;
}

// ---- the protected-location test a restore and a copy share ----

TEST_F(Aplicar, comprobar_carpeta) {
    const fs::path d = maquina.agregar_unidad('D');
    struct Caso {
        std::string ruta;
        bool vale;
    };
    const Caso casos[] = {
        {"D:\\Juegos\\Partidas", true},
        {(d / "Juegos").string(), true},
        {"\\\\servidor\\partidas", false},
        {"\\\\.\\PhysicalDrive0", false},
        {"partidas\\x", false},
        {"D:\\", false},
        {"D:\\a\\..\\b", false},
        {"D:\\a:b", false},
        {"\\\\?\\D:\\Juegos", true},
        {"C:\\Windows\\Temp", false},
        {"C:\\Program Files", false},
        {"C:\\Users\\jugador", false},
        {"C:\\Users\\jugador\\AppData\\Roaming\\Microsoft\\x", false},
        {"C:\\Users\\jugador\\Documents", false},
        {"C:\\Users\\jugador\\Documents\\Mis Juegos", true},
        {"/", false},
        {"/etc/x", false},
        {"/usr/share/juego", false},
        {datos().string(), false},
        {(datos() / "dentro").string(), false},
    };
    for (const auto& c : casos) {
        auto r = plataforma::seguro::comprobar_carpeta(c.ruta);
        // The answer is the reason for refusing, so an empty optional means the folder is
        // accepted; hence the negation.
        EXPECT_EQ(!r.has_value(), c.vale) << c.ruta;
        if (r) {
            // The message quotes the path exactly as it was passed, not a normalised form.
            EXPECT_EQ(*r, "Esta copia quiere tocar " + c.ruta +
                              ", que no es una carpeta de partidas: no se restaura por seguridad.");
        }
    }
}

TEST_F(Aplicar, archivos_sensibles) {
    // A sensitive folder marks whatever lies under it, and case is ignored, as .GIT and
    // Desktop.ini show.
    for (const char* s : {"/h/.ssh/id", "/h/x/.GIT/config", "/h/.bashrc", "/h/Steam/config/loginusers.vdf", "/d/Desktop.ini"})
        EXPECT_TRUE(plataforma::seguro::archivo_sensible(s)) << s;
    // Folder names are compared whole: "sshkeys" contains "ssh" but is not ".ssh".
    for (const char* s : {"/h/juego/save.dat", "/h/sshkeys/x"}) EXPECT_FALSE(plataforma::seguro::archivo_sensible(s)) << s;
}

}  // namespace
}  // namespace prueba_copia
