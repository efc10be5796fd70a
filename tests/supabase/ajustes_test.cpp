// The sending switch, the installation identifier and contribuir.json, also through the
// commands of the options page.
#include <regex>

#include "maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

using namespace prueba_supabase;

namespace {

class Ajustes : public Comandos {
protected:
    // Reads the file itself, not the settings held in memory, so a test sees what was really
    // saved. The file must exist and parse, as the result is dereferenced unchecked.
    Json en_disco() { return *nucleo::json::analizar(apoyo::leer(archivo("contribuir.json"))); }
};

// regex_match needs the whole text to match, so this means exactly 32 lower-case hexadecimal
// digits.
bool es_identificador(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{32}")); }

}  // namespace

// Asking for the state must work without a file and must not create one.
TEST_F(Ajustes, sin_archivo_el_estado_es_apagado_y_vacio) {
    EXPECT_EQ(valor("contribuir_estado"),
              R"({"activado":false,"ultimo_envio":"","total_enviados":0,"error":"","error_detalle":"","error_fecha":"","destino":true})");
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
}

TEST_F(Ajustes, encender_crea_el_identificador_una_vez_y_escribe_el_archivo_entero) {
    // "null" is the JSON answer of a command that succeeds with nothing to return.
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", true}}), "null");
    auto j = en_disco();
    std::vector<std::string> claves;
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    // The file holds the whole record, including fields that have not been set yet, in this fixed
    // order.
    EXPECT_EQ(claves, (std::vector<std::string>{"activado", "instalacion", "idioma_pedido", "huellas", "ultimo_intento",
                                                "ultimo_error", "ultimo_envio", "hw_huella", "hw_enviado", "red_enviada",
                                                "formato", "motivo_error", "motivo_fecha"}));
    EXPECT_EQ(j["activado"], true);
    auto id = j["instalacion"].get<std::string>();
    EXPECT_TRUE(es_identificador(id)) << id;
    // The line break and two spaces show that the file is written indented.
    EXPECT_NE(apoyo::leer(archivo("contribuir.json")).find("\n  \"activado\": true"), std::string::npos);

    // Switching on twice must keep the first identifier; a new one would make the same
    // installation look like another.
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", true}}), "null");
    EXPECT_EQ(en_disco()["instalacion"], id);
    EXPECT_EQ(supabase::instalacion(*propio), id);
}

TEST_F(Ajustes, apagar_guarda_el_identificador_y_la_contabilidad) {
    // The file gives just some of the fields. The state is worked out from them: two entries in
    // huellas make total_enviados 2, and "red: caído" gives the short code "red" next to the full
    // text.
    apoyo::escribir(archivo("contribuir.json"),
                    R"({"activado":true,"instalacion":"0123456789abcdef0123456789abcdef","huellas":["a","b"],)"
                    R"("ultimo_envio":"01/06/2025 10:00","motivo_error":"red: caído","motivo_fecha":"02/06/2025 11:00"})");
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", false}}), "null");
    auto j = en_disco();
    EXPECT_EQ(j["activado"], false);
    EXPECT_EQ(j["instalacion"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(j["huellas"], Json::array({"a", "b"}));
    EXPECT_EQ(valor("contribuir_estado"),
              R"({"activado":false,"ultimo_envio":"01/06/2025 10:00","total_enviados":2,"error":"red",)"
              R"("error_detalle":"red: caído","error_fecha":"02/06/2025 11:00","destino":true})");
    // Background work has to finish before requests are counted, or a count of 0 could simply mean
    // that nothing had been sent yet.
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(servidor.cuantas(), 0u);  // switching off starts nothing
}

// A missing argument and one of the wrong type both fail with a message that names it, and neither
// leaves a file behind.
TEST_F(Ajustes, sin_el_argumento_activado_no_cambia_nada) {
    auto e = error("contribuir_cambiar");
    EXPECT_NE(e.find("activado"), std::string::npos) << e;
    e = error("contribuir_cambiar", {{"activado", "sí"}});
    EXPECT_NE(e.find("activado"), std::string::npos) << e;
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
}

TEST_F(Ajustes, encender_envia_en_seguida_los_fallos_que_esperaban) {
    servidor.responder("POST", "/rest/v1/fallos", 201, "");
    // With sending off the report is kept in fallos_pendientes.json, and switching on is what
    // sends it.
    supabase::reportar_fallo(propio, "interfaz", "se rompió", "Biblioteca", "");
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(servidor.cuantas(), 0u);  // sending is off: the report waits
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", true}}), "null");
    // The request reaches the server before the task has dealt with the 201 answer and removed the
    // queue file. The test therefore waits for the request first and then for the tasks.
    ASSERT_TRUE(servidor.esperar_peticiones(1));
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_FALSE(fs::exists(archivo("fallos_pendientes.json")));
}

TEST_F(Ajustes, un_archivo_con_solo_activado_toma_el_resto_por_defecto) {
    apoyo::escribir(archivo("contribuir.json"), R"({"activado":true})");
    auto a = supabase::ajustes(*propio);
    EXPECT_TRUE(a.activado);
    EXPECT_EQ(a.instalacion, "");
    EXPECT_TRUE(a.huellas.empty());
    EXPECT_EQ(a.formato, 0u);
    // The array form of the record is accepted as well.
    otra_ejecucion();
    // In the array form the values are taken by position, in the order of the file's keys: first
    // activado, then instalacion. The fields after them keep their defaults. The otra_ejecucion
    // call comes first because settings already read are held in memory.
    apoyo::escribir(archivo("contribuir.json"), R"([true,"ab"])");
    EXPECT_EQ(supabase::ajustes(*propio).instalacion, "ab");
}

// A repeated key leaves it unclear which value counts, so neither is taken. The file is renamed,
// which keeps its content, and sending is off although activado said true.
TEST_F(Ajustes, una_clave_repetida_aparta_el_archivo_y_apaga_los_envios) {
    apoyo::escribir(archivo("contribuir.json"), R"({"activado":true,"huellas":["a"],"huellas":["b"]})");
    EXPECT_FALSE(supabase::estado_envio(*propio).activado);
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
    bool apartado = false;
    // rfind with position 0 tests for a prefix. The rest of the name is not compared.
    for (auto& n : apoyo::entradas(datos())) apartado |= n.rfind("contribuir.json.dañado-", 0) == 0;
    EXPECT_TRUE(apartado);
    EXPECT_EQ(nucleo::tomar_danados().size(), 1u);
}

TEST_F(Ajustes, tras_una_escritura_fallida_la_copia_en_memoria_manda) {
    // Saving ends in a rename, so making that step fail is enough to make the save fail with a
    // chosen system error.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); });
    auto r = supabase::poner_contribuir(*propio, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «contribuir.json»: no hay permiso para escribir en su carpeta.");
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
    // The caller gets the error, but the choice and its new identifier hold in memory for the rest
    // of this run.
    EXPECT_TRUE(supabase::ajustes(*propio).activado);
    EXPECT_TRUE(es_identificador(supabase::instalacion(*propio)));
}

// The same failure seen through the command: it returns the error and stops there, starting
// neither the contributions pass nor the sending of waiting reports.
TEST_F(Ajustes, un_interruptor_que_no_se_puede_guardar_lo_dice_y_no_arranca_nada) {
    apoyo::escribir(archivo("contribuir.json"), R"({"activado":false})");
    int pasadas = 0;
    contribuciones->pasada = [&](std::vector<biblioteca::Juego>) { ++pasadas; };
    servidor.responder("POST", "/rest/v1/fallos", 201, "");
    supabase::reportar_fallo(propio, "interfaz", "se rompió", "Biblioteca", "");
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    // The queue is copied while renames still work, so that the last check can show it byte for
    // byte unchanged.
    const std::string cola = apoyo::leer(archivo("fallos_pendientes.json"));
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::read_only_file_system); });
    EXPECT_EQ(error("contribuir_cambiar", {{"activado", true}}),
              "No se pudo guardar «contribuir.json»: el disco es de solo lectura.");
    EXPECT_EQ(apoyo::leer(archivo("contribuir.json")), R"({"activado":false})");
    // The zeros below prove something only once the background tasks have ended.
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(pasadas, 0);
    EXPECT_EQ(servidor.cuantas(), 0u);
    EXPECT_EQ(apoyo::leer(archivo("fallos_pendientes.json")), cola);
}

// Reading the identifier while sending is off gives an empty text and writes nothing; it is
// created by switching on, and switching off keeps it.
TEST_F(Ajustes, sin_consentimiento_no_se_crea_identificador) {
    EXPECT_EQ(supabase::instalacion(*propio), "");
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
    ASSERT_TRUE(supabase::poner_contribuir(*propio, true));
    auto id = supabase::instalacion(*propio);
    ASSERT_TRUE(supabase::poner_contribuir(*propio, false));
    EXPECT_EQ(supabase::instalacion(*propio), id);  // kept, never made anew
}

TEST_F(Ajustes, motivo_corto_de_cada_fallo) {
    struct Caso {
        const char* motivo;
        const char* codigo;
    };
    // Matching is exact and minds the case: "Limite" is not "limite". "red: timeout" gives "red",
    // but "red:" without the space after it does not. Whatever is not recognised becomes
    // "servidor".
    const Caso casos[] = {
        {"limite", "limite"}, {"demasiados envíos", "limite"}, {"id no válido", "rechazado"},
        {"versión no admitida", "rechazado"}, {"petición no válida", "rechazado"}, {"instalación no válida", "rechazado"},
        {"demasiado grande", "grande"}, {"servidor no disponible", "red"}, {"red: timeout", "red"},
        {"respuesta 500: x", "servidor"}, {"Limite", "servidor"}, {"redirección sin destino", "servidor"},
        {"redirección no segura", "servidor"}, {"red:", "servidor"}, {"respuesta 404", "servidor"},
    };
    for (const auto& c : casos) EXPECT_EQ(supabase::motivo_corto(c.motivo), c.codigo) << c.motivo;
}

TEST_F(Ajustes, encender_lanza_una_pasada_de_contribuciones_con_los_juegos) {
    biblioteca::Juego j;
    j.id = "steam:10";
    j.nombre = "Juego";
    bib->reemplazar({j});
    std::vector<std::vector<std::string>> pasadas;
    // Stands in for the real pass and notes the ids it is given. The lists are checked without
    // waiting, so the pass must have been called by the time the command returns.
    contribuciones->pasada = [&](std::vector<biblioteca::Juego> juegos) {
        std::vector<std::string> ids;
        for (auto& x : juegos) ids.push_back(x.id);
        pasadas.push_back(ids);
    };
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", false}}), "null");
    EXPECT_TRUE(pasadas.empty());
    EXPECT_EQ(valor("contribuir_cambiar", {{"activado", true}}), "null");
    // One entry, holding the library's one game: switching off added no pass, and switching on
    // added exactly one.
    EXPECT_EQ(pasadas, (std::vector<std::vector<std::string>>{{"steam:10"}}));
}

TEST_F(Ajustes, con_la_biblioteca_envenenada_el_interruptor_se_guarda_igual) {
    int pasadas = 0;
    contribuciones->pasada = [&](std::vector<biblioteca::Juego>) { ++pasadas; };
    // Marks the library's lock as if a task had failed while holding it, so the command's later
    // attempt to read the games fails.
    bib->mapa().bloquear().envenenar();
    EXPECT_EQ(error("contribuir_cambiar", {{"activado", true}}), "poisoned lock: another task failed inside");
    // The switch is saved before the library is read. The command reports the error, yet the
    // user's choice stays on disk and just the pass is lost.
    EXPECT_EQ(en_disco()["activado"], true);
    EXPECT_EQ(pasadas, 0);
}
