// general.json: the record, its file layout, the load rules and the cache.
#include <thread>

#include "entorno_prueba.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_configuracion {
namespace {

using configuracion::Ajustes;

// Pins down how the general settings travel between general.json, the Ajustes record and the cache
// inside the shared state `ajustes`. Tests put text on disk and load it by path with leer_ajustes,
// which reads the file itself, or through leer_general, which answers from the state once it has
// been loaded. Changes go through cambiar_general, which updates the state and then tries to write
// the whole record. The captured `lineas` and the list handed over by tomar_danados show which
// loads and writes were reported.
const char* const kDefectos = R"({
  "bandeja": true,
  "bienvenida": false,
  "potato_al_iniciar": false,
  "potato_plus": false,
  "discord": true,
  "potato_al_jugar": false,
  "cerrar_ventana_al_jugar": true,
  "cerrar_chat_al_jugar": true,
  "reconectar_chat": false,
  "idioma": null,
  "plus_extras": [],
  "plus_extras_elegido": false,
  "plus_al_jugar": false,
  "actualizar_solo": true
})";

// Compares the serialized forms, so a field added to the record is covered as soon as it is part
// of its JSON, with no list to maintain here.
bool son_defectos(const Ajustes& a) {
    Json x = a, y = Ajustes{};
    return x == y;
}

class General : public Base {};

TEST_F(General, sin_archivo_da_los_valores_por_defecto_sin_crear_nada_ni_anotar) {
    Ajustes a = configuracion::leer_general(*ajustes);
    EXPECT_TRUE(a.bandeja);
    EXPECT_TRUE(a.discord);
    EXPECT_TRUE(a.cerrar_ventana_al_jugar);
    EXPECT_TRUE(a.cerrar_chat_al_jugar);
    EXPECT_TRUE(a.actualizar_solo);
    EXPECT_FALSE(a.bienvenida || a.potato_al_iniciar || a.potato_plus || a.potato_al_jugar || a.reconectar_chat ||
                 a.plus_extras_elegido || a.plus_al_jugar);
    // The language is an optional: unset is a state of its own, written as null, and differs from
    // an empty string.
    EXPECT_FALSE(a.idioma);
    EXPECT_TRUE(a.plus_extras.empty());
    EXPECT_FALSE(fs::exists(general()));
    EXPECT_TRUE(lineas.empty());
}

TEST_F(General, el_archivo_se_escribe_con_dos_espacios_en_orden_y_sin_salto_final) {
    ASSERT_TRUE(configuracion::guardar_ajustes(Ajustes{}));
    // The raw string ends right at the closing brace, so this byte comparison fixes key order,
    // indentation and the missing final newline together.
    EXPECT_EQ(apoyo::leer(general()), kDefectos);

    Ajustes a;
    a.idioma = "de";
    a.plus_extras = {"horas", "hud"};
    ASSERT_TRUE(configuracion::guardar_ajustes(a));
    auto texto = apoyo::leer(general());
    EXPECT_NE(texto.find("  \"idioma\": \"de\",\n  \"plus_extras\": [\n    \"horas\",\n    \"hud\"\n  ],\n"),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.back(), '\n');
}

TEST_F(General, formas_aceptadas) {
    struct Caso {
        const char* texto;
        std::function<bool(const Ajustes&)> esperado;
    } casos[] = {
        // An unknown key is skipped; a missing one keeps its default.
        {R"({"otra": 5, "bandeja": false})", [](const Ajustes& a) { return !a.bandeja && a.discord; }},
        {R"({"idioma": null})", [](const Ajustes& a) { return !a.idioma; }},
        {R"( {"idioma": "fr", "plus_extras": ["hud"]} )" "\n",
         [](const Ajustes& a) { return a.idioma == "fr" && a.plus_extras == std::vector<std::string>{"hud"}; }},
        // Positional form: a short array keeps the trailing defaults.
        {"[false, true]", [](const Ajustes& a) { return !a.bandeja && a.bienvenida && a.discord; }},
        {"{}", son_defectos},
    };
    for (const auto& c : casos) {
        apoyo::escribir(general(), c.texto);
        // Loading by path keeps the cache out of it, so every case sees the text just written.
        Ajustes a = configuracion::leer_ajustes(general());
        EXPECT_TRUE(c.esperado(a)) << c.texto;
        EXPECT_TRUE(fs::exists(general())) << c.texto;
    }
    // An accepted form must leave no trace of damage either: the list is still empty after the
    // five loads.
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

TEST_F(General, un_archivo_danado_se_aparta_con_su_nombre_y_se_usan_los_defectos) {
    nucleo::reloj::RelojFalso reloj;
    // Computed once, before the loop: the fake clock stands in for the real one, so the stamp
    // stays valid for all the cases.
    const std::string sello = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y%m%d-%H%M%S");
    const char* casos[] = {
        "",
        "  \n",
        "{",
        R"({"bandeja": null})",
        R"({"bandeja": true, "bandeja": false})",
        R"({"bandeja": 1})",
        R"({"idioma": 3})",
        R"({"plus_extras": ["hud", 2]})",
        "\xEF\xBB\xBF{}",
        R"("texto")",
        "{} x",
        "[true,true,true,true,true,true,true,true,true,null,[],true,true,true,true]",
    };
    // Numbers the copies set aside so far: the first case expects the bare stamp, the second ends
    // in -2 and the twelfth in -12. The last text is a positional array of 15 values, one more
    // than the record's 14 fields.
    int n = 0;
    for (const char* c : casos) {
        lineas.clear();
        apoyo::escribir(general(), c);
        EXPECT_TRUE(son_defectos(configuracion::leer_ajustes(general()))) << c;
        EXPECT_FALSE(fs::exists(general())) << c;
        // Within one second every set-aside copy takes the next free name.
        std::string esperado = "general.json.dañado-" + sello + (n == 0 ? "" : "-" + std::to_string(n + 1));
        EXPECT_EQ(apoyo::leer(datos() / esperado), c) << c;
        ASSERT_EQ(lineas.size(), 1u) << c;
        // Searching backwards from position 0 makes this a prefix test; the reason after the colon
        // is left open because it varies with the text.
        EXPECT_EQ(lineas[0].rfind("[datos] " + general().string() + " dañado: ", 0), 0u) << lineas[0];
        ++n;
    }
    // One entry per damaged load, by bare file name and without merging repeats: twelve loads give
    // twelve equal names.
    EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>(std::size(casos), "general.json"));
}

TEST_F(General, un_archivo_ilegible_se_conserva_y_se_aparta_antes_del_siguiente_cambio) {
    nucleo::reloj::RelojFalso reloj;
    // A folder where the file should be: it exists and every read of it fails.
    fs::create_directories(general());
    apoyo::escribir(general() / "dentro", "del usuario");

    EXPECT_TRUE(son_defectos(configuracion::leer_general(*ajustes)));
    EXPECT_EQ(reloj->dormido(), std::chrono::milliseconds(450));  // four reads, 150 ms apart
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].rfind("[datos] " + general().string() + " no se puede leer: ", 0), 0u) << lineas[0];
    // Unlike damaged content, something that cannot be read stays where it is after a load, since
    // its content may still be good.
    EXPECT_TRUE(fs::is_directory(general()));

    // The change needs the name free for the new file, so the folder is moved aside first, with
    // what it holds.
    EXPECT_TRUE(configuracion::cambiar_general(*ajustes, [](Ajustes& a) { a.discord = false; }));
    // Taken after the change rather than at the top, in case the waits between reads moved the
    // fake clock.
    const std::string sello = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y%m%d-%H%M%S");
    EXPECT_EQ(apoyo::leer(datos() / ("general.json.sinleer-" + sello) / "dentro"), "del usuario");
    EXPECT_FALSE(configuracion::leer_ajustes(general()).discord);
}

TEST_F(General, la_cache_manda_tras_la_primera_lectura) {
    apoyo::escribir(general(), R"({"discord": false})");
    EXPECT_FALSE(configuracion::leer_general(*ajustes).discord);
    // Both values are flipped on disk, so a reload would show up in either of the two checks
    // below.
    apoyo::escribir(general(), R"({"discord": true, "bandeja": false})");
    EXPECT_FALSE(configuracion::leer_general(*ajustes).discord);
    EXPECT_TRUE(configuracion::leer_general(*ajustes).bandeja);
    fs::remove(general());
    EXPECT_FALSE(configuracion::leer_general(*ajustes).discord);

    // The next change writes the cached record whole, over what was edited outside.
    ASSERT_TRUE(configuracion::cambiar_general(*ajustes, [](Ajustes& a) { a.reconectar_chat = true; }));
    // Read by path, past the cache, to see what the change really wrote.
    auto en_disco = configuracion::leer_ajustes(general());
    EXPECT_FALSE(en_disco.discord);
    EXPECT_TRUE(en_disco.bandeja);
    EXPECT_TRUE(en_disco.reconectar_chat);
}

TEST_F(General, una_escritura_fallida_conserva_el_cambio_en_memoria) {
    nucleo::reloj::RelojFalso reloj;
    // Makes the last step of the write fail, when the new content would take its final name.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); });
    auto r = configuracion::cambiar_general(*ajustes, [](Ajustes& a) { a.discord = false; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «general.json»: no hay permiso para escribir en su carpeta.");
    EXPECT_FALSE(configuracion::leer_general(*ajustes).discord);
    EXPECT_FALSE(fs::exists(general()));
    // The user's message explains the cause in plain words, while the system's own error text goes
    // to the log line.
    EXPECT_EQ(lineas.back(), "[datos] no se pudo guardar " + general().string() + ": Permission denied");
    // No temporary file is left behind.
    EXPECT_TRUE(apoyo::entradas(datos()).empty());
}

TEST_F(General, sin_carpeta_de_datos_lee_defectos_y_no_escribe) {
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>());
    EXPECT_FALSE(configuracion::ruta_general());
    EXPECT_TRUE(son_defectos(configuracion::leer_general(*ajustes)));
    EXPECT_FALSE(configuracion::cambiar_general(*ajustes, [](Ajustes& a) { a.bandeja = false; }));
    // The change is reported as failed yet stays in memory for the session, and with no folder to
    // write to nothing is logged.
    EXPECT_FALSE(configuracion::leer_general(*ajustes).bandeja);
    EXPECT_TRUE(lineas.empty());
}

TEST_F(General, cambios_simultaneos_no_se_pierden) {
    std::vector<std::thread> hilos;
    for (int i = 0; i < 8; ++i)
        hilos.emplace_back(apoyo::en_este_contexto([this, i] {
            EXPECT_TRUE(configuracion::cambiar_general(*ajustes, [i](Ajustes& a) { a.plus_extras.push_back(std::to_string(i)); }));
        }));
    // All the threads must finish before the counts are read; otherwise a late change could be
    // missed.
    for (auto& h : hilos) h.join();
    EXPECT_EQ(configuracion::leer_general(*ajustes).plus_extras.size(), 8u);
    // Eight entries on disk as well: no thread wrote back a record that lacked another's change.
    // Their order is not fixed.
    EXPECT_EQ(configuracion::leer_ajustes(general()).plus_extras.size(), 8u);
}

TEST(Extras, lista_efectiva) {
    Ajustes a;
    // An empty list has two meanings, told apart by plus_extras_elegido: false means nothing was
    // chosen yet and gives the known extras, true means the user chose none. A list with entries
    // counts even while the flag is false.
    EXPECT_EQ(configuracion::extras_efectivos(a), configuracion::extras_conocidos());
    a.plus_extras_elegido = true;
    EXPECT_TRUE(configuracion::extras_efectivos(a).empty());
    a.plus_extras_elegido = false;
    a.plus_extras = {"hud"};
    EXPECT_EQ(configuracion::extras_efectivos(a), std::vector<std::string>{"hud"});
}

}  // namespace
}  // namespace prueba_configuracion
