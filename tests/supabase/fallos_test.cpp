// Failure reports: the queue file, its limits and the sending passes.
#include "maquina.hpp"
#include "version.hpp"
#include "nucleo/utf8.hpp"

using namespace prueba_supabase;

namespace {

// Reports enter the queue file through reportar_fallo, anotar_fallo or the fallo_interfaz command,
// and enviar_fallos takes them out by posting them to the fake server. The tests watch both ends:
// what is left in the file and what the server received.
class Fallos : public Comandos {
protected:
    fs::path cola() const { return archivo("fallos_pendientes.json"); }

    // Only the message and, if given, the detail vary, so the tests can tell reports apart by
    // message alone.
    supabase::Fallo fallo(std::string mensaje, std::string detalle = "d") {
        return supabase::Fallo{"motor", std::move(mensaje), "modulo.cpp:10", std::move(detalle), "2025-06-15 15:06",
                               supabase::version()};
    }

    // The queue is read with the program's own reader, so its limit of 20 and its handling of
    // damaged files apply here too.
    std::vector<std::string> mensajes_en_cola() {
        std::vector<std::string> r;
        for (auto& f : supabase::leer_fallos_pendientes(datos())) r.push_back(f.mensaje);
        return r;
    }

    // The backend answers each row by its message.
    void responder_por_mensaje(std::map<std::string, std::pair<int, std::string>> respuestas) {
        // The answers are captured by copy because the route is used after this function has
        // returned.
        servidor.ruta("POST", "/rest/v1/fallos", [respuestas](const apoyo::PeticionRecibida& p) {
            auto m = (*nucleo::json::analizar(p.cuerpo))["mensaje"].get<std::string>();
            auto it = respuestas.find(m);
            // A message without an entry is accepted, so a test lists only the rows that should
            // fail.
            if (it == respuestas.end()) return apoyo::RespuestaFalsa{201, {}, ""};
            return apoyo::RespuestaFalsa{it->second.first, {}, it->second.second};
        });
    }
};

}  // namespace

TEST_F(Fallos, el_informe_se_anonimiza_se_corta_y_se_guarda_antes_de_enviar) {
    fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador"}, {"USERNAME", "Jugador"}});
    std::string largo;
    // With "<ruta> " in front this makes 2997 characters, which is over the limit of 2000 even
    // after the path has shrunk.
    for (int i = 0; i < 2990; ++i) largo += "é";
    EXPECT_EQ(valor("fallo_interfaz", {{"mensaje", "C:\\Users\\Jugador\\a.txt " + largo},
                                       {"donde", "Jugador/vista"},
                                       {"pila", "at x (C:\\Users\\Jugador\\app.js:1)"}}),
              "null");
    // The command answers before the report is written, so the queue can be read only when the
    // background tasks have ended.
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    auto lista = supabase::leer_fallos_pendientes(datos());
    ASSERT_EQ(lista.size(), 1u);
    const auto& f = lista[0];
    EXPECT_EQ(f.origen, "interfaz");
    // The limit counts characters. Each é takes two bytes, so a cut by bytes would leave about
    // half as many.
    EXPECT_EQ(nucleo::utf8::a_u32(f.mensaje).size(), 2000u);
    EXPECT_EQ(f.mensaje.rfind("<ruta> ééé", 0), 0u);
    EXPECT_EQ(f.donde, "<usuario>/vista");
    // An unquoted path runs to the next space, so ":1)" disappears with it.
    EXPECT_EQ(f.detalle, "at x (<ruta>");
    EXPECT_EQ(f.fecha, "2025-06-15 15:06");
    EXPECT_EQ(f.version, kVersionAplicacion);
    // The file itself starts with the replaced text, so the user's folder is not written there
    // even while the report waits to be sent.
    EXPECT_EQ(apoyo::leer(cola()).rfind(R"([{"origen":"interfaz","mensaje":"<ruta> )", 0), 0u);
}

// To spare work on huge texts, the function cuts before it anonymises. The danger is a cut that
// falls inside a name, path or quotation, leaving a piece that is no longer recognised.
TEST_F(Fallos, cortar_antes_de_anonimizar_oculta_lo_que_ocultaba_todo_el_texto) {
    fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador"}, {"USERNAME", "Jugador"}});
    std::string eñes;
    for (int i = 0; i < 3000; ++i) eñes += "é";
    std::string jugadores;
    while (jugadores.size() < (64u << 10)) jugadores += "Jugador ";
    struct Caso {
        std::string texto;
        std::size_t maximo;
        std::string esperado;  // empty: the whole text anonymised, then cut
    } casos[] = {
        {"C:\\Users\\Jugador\\a.txt " + eñes, 2000, ""},
        {"corto C:\\Users\\Jugador\\x", 300, "corto <ruta>"},
        // A quotation longer than what is kept: hidden, not cut open.
        {"error \"" + std::string(50000, 'x') + "\" y más", 2000, "error \"<texto>\""},
        // A path longer than what is kept.
        {"en C:\\" + std::string(100000, 'a') + " Jugador", 300, "en <ruta>"},
        // A user name at every place the cut could fall.
        {jugadores, 2000, ""},
        {"x" + jugadores, 8000, ""},
    };
    // Rows without an expected text must equal the slow way, anonymising everything and then
    // cutting. The long quotation differs: its closing mark lies beyond the part that is read, so
    // it is hidden and closed there, and " y más" is lost.
    for (const auto& c : casos) {
        const std::string r = supabase::anonimizado_y_cortado(c.texto, c.maximo);
        const std::string todo = nucleo::utf8::primeros(supabase::anonimizar(c.texto), c.maximo);
        EXPECT_EQ(r, c.esperado.empty() ? todo : c.esperado) << c.texto.substr(0, 60);
        // Looking for "Jug" instead of the full name also finds a name cut in half, such as
        // "Jugad", which no longer matches the user name.
        EXPECT_EQ(r.find("Jug"), std::string::npos) << c.texto.substr(0, 60);
        // A run of x could come only from the long quotation, so this shows that none of it got
        // through.
        EXPECT_EQ(r.find("xxxx"), std::string::npos);
    }
}

TEST_F(Fallos, tres_textos_enormes_se_contestan_y_se_anotan_cortados) {
    fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador"}, {"USERNAME", "Jugador"}});
    std::string enorme = "C:\\Users\\Jugador\\x.js ";
    // Resizing fills the text with a up to 8 MiB. The space after the path keeps the filling out
    // of it, so there is plenty left to cut.
    enorme.resize(8u << 20, 'a');
    EXPECT_EQ(valor("fallo_interfaz", {{"mensaje", enorme}, {"donde", enorme}, {"pila", enorme}}), "null");
    ASSERT_TRUE(nucleo::esperar_tareas(60s));
    auto lista = supabase::leer_fallos_pendientes(datos());
    ASSERT_EQ(lista.size(), 1u);
    // Each field has its own limit: 2000 characters for the message, 300 for the place and 8000
    // for the detail.
    EXPECT_EQ(nucleo::utf8::caracteres(lista[0].mensaje), 2000u);
    EXPECT_EQ(nucleo::utf8::caracteres(lista[0].donde), 300u);
    EXPECT_EQ(nucleo::utf8::caracteres(lista[0].detalle), 8000u);
    EXPECT_TRUE(lista[0].mensaje.starts_with("<ruta> aaa")) << lista[0].mensaje.substr(0, 40);
}

TEST_F(Fallos, fallo_interfaz_exige_sus_tres_textos) {
    // A missing text and one of the wrong type are both refused with an error that names the
    // field, and no queue file is created.
    auto e = error("fallo_interfaz", {{"mensaje", "m"}, {"donde", "d"}});
    EXPECT_NE(e.find("pila"), std::string::npos) << e;
    e = error("fallo_interfaz", {{"mensaje", 3}, {"donde", "d"}, {"pila", ""}});
    EXPECT_NE(e.find("mensaje"), std::string::npos) << e;
    EXPECT_FALSE(fs::exists(cola()));
}

TEST_F(Fallos, el_informe_21_se_descarta_sin_tocar_el_archivo) {
    // The messages must differ, because a repeated failure of the same version is dropped before
    // the limit of 20 is reached.
    for (int i = 0; i < 20; ++i) supabase::reportar_fallo(propio, "motor", "fallo " + std::to_string(i), "x", "");
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(mensajes_en_cola().size(), 20u);
    auto antes = apoyo::leer(cola());
    supabase::reportar_fallo(propio, "motor", "el 21", "x", "");
    // Comparing the bytes shows that the full queue was neither reordered nor had an old entry
    // replaced by the new one.
    EXPECT_EQ(apoyo::leer(cola()), antes);
    EXPECT_EQ(servidor.cuantas(), 0u);  // sending is off
}

TEST_F(Fallos, una_cola_de_mas_de_20_se_lee_con_las_20_primeras_y_asi_se_envia) {
    std::vector<supabase::Fallo> muchos;
    for (int i = 0; i < 25; ++i) muchos.push_back(fallo("fallo " + std::to_string(i)));
    // The file is written directly because anotar_fallo would not let the queue grow past 20.
    apoyo::escribir(cola(), supabase::serializar_fallos(muchos));
    const auto leidos = mensajes_en_cola();
    ASSERT_EQ(leidos.size(), 20u);
    EXPECT_EQ(leidos.front(), "fallo 0");
    EXPECT_EQ(leidos.back(), "fallo 19");
    // Full: a new report is still dropped.
    supabase::anotar_fallo(datos(), fallo("otro"));
    EXPECT_EQ(mensajes_en_cola(), leidos);
    // A pass sends those 20 only, and the queue is then done.
    consentir();
    servidor.responder("POST", "/rest/v1/fallos", 201, "");
    supabase::enviar_fallos(*propio);
    EXPECT_EQ(recibidas("fallos").size(), 20u);
    // The file goes although it held 25 entries: the last five are never read, so they are neither
    // sent nor kept.
    EXPECT_FALSE(fs::exists(cola()));
}

TEST_F(Fallos, se_repite_solo_con_otra_version) {
    // The same failure as an older version of the program left it in the queue.
    supabase::anotar_fallo(datos(), supabase::Fallo{"motor", "igual", "aquí", "detalle cero", "2025-06-14 10:00", "0.9.0"});
    // This one stays because the queued copy has another version. The next has the same message,
    // place and version as this one, so it is dropped even though its detail differs, and the last
    // stays because its place is new.
    supabase::reportar_fallo(propio, "motor", "igual", "aquí", "detalle uno");
    supabase::reportar_fallo(propio, "motor", "igual", "aquí", "detalle dos");
    supabase::reportar_fallo(propio, "motor", "igual", "allí", "detalle tres");
    auto lista = supabase::leer_fallos_pendientes(datos());
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].detalle, "detalle cero");
    EXPECT_EQ(lista[1].detalle, "detalle uno");
    EXPECT_EQ(lista[1].version, kVersionAplicacion);
    EXPECT_EQ(lista[2].detalle, "detalle tres");
}

TEST_F(Fallos, un_400_se_descarta_y_un_500_para_la_pasada) {
    consentir();
    for (auto m : {"uno", "dos", "tres"}) supabase::anotar_fallo(datos(), fallo(m));
    // "uno" has no entry and is accepted. The 400 blames the row itself, which would fail again
    // each time, so it is dropped with a line in the log. The 500 may pass, so "tres" stays queued
    // for a later pass.
    responder_por_mensaje({{"dos", {400, "fila mal"}}, {"tres", {500, "caído"}}});
    supabase::enviar_fallos(*propio);
    EXPECT_EQ(recibidas("fallos").size(), 3u);
    EXPECT_EQ(mensajes_en_cola(), std::vector<std::string>{"tres"});
    auto descartes = lineas_con("[fallos] descartado: respuesta 400: fila mal");
    EXPECT_EQ(descartes.size(), 1u);
    EXPECT_EQ(lineas_con("[fallos] respuesta 500: caído").size(), 1u);
}

TEST_F(Fallos, la_fila_lleva_instalacion_version_y_sistema_en_orden) {
    plataforma::fijar_registro(*plataforma::registro_de_texto(
        R"({"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion":{"CurrentBuild":"22631"}})"));
    consentir();
    servidor.responder("POST", "/rest/v1/fallos", 201, "");
    supabase::anotar_fallo(datos(), fallo("uno"));
    supabase::enviar_fallos(*propio);
    auto p = recibidas("fallos");
    ASSERT_EQ(p.size(), 1u);
    auto j = cuerpo(p[0]);
    std::vector<std::string> claves;
    // The keys are read in the order they arrived, so this compares the order of the fields as
    // well as their names.
    for (auto it = j.begin(); it != j.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"instalacion", "version", "sistema", "origen", "mensaje", "donde",
                                                "detalle", "fecha"}));
    EXPECT_EQ(j["instalacion"], supabase::instalacion(*propio));
    // Build 22631 is past 22000, where the name changes from Windows 10 to Windows 11.
    EXPECT_EQ(j["sistema"], "Windows 11 22631");
    EXPECT_EQ(p[0].cabecera("apikey"), kClave);
    // Everything sent: the queue file goes.
    EXPECT_FALSE(fs::exists(cola()));
}

TEST_F(Fallos, nombre_del_sistema_por_la_compilacion) {
    struct Caso {
        // The two levels keep two cases apart: an empty outer value gives plain "windows", while
        // an outer value without a build inside gives "Windows 10 " with nothing after the space.
        std::optional<std::optional<std::string>> build;
        std::string esperado;
    };
    // The build must be a whole number of at least 22000 to give Windows 11. "22000a" isn't a
    // number and 99999999999 doesn't fit in 32 bits, so both fall back to Windows 10, with the
    // text shown as it came.
    const Caso casos[] = {
        {std::nullopt, "windows"},
        {std::optional<std::string>{}, "Windows 10 "},
        {std::optional<std::string>{"21999"}, "Windows 10 21999"},
        {std::optional<std::string>{"22000"}, "Windows 11 22000"},
        {std::optional<std::string>{"22000a"}, "Windows 10 22000a"},
        {std::optional<std::string>{"99999999999"}, "Windows 10 99999999999"},
    };
    for (const auto& c : casos) EXPECT_EQ(supabase::nombre_sistema(c.build), c.esperado);
}

TEST_F(Fallos, el_limite_no_envia_nada_mas_y_deja_la_cola) {
    consentir();
    for (auto m : {"uno", "dos"}) supabase::anotar_fallo(datos(), fallo(m));
    auto antes = apoyo::leer(cola());
    servidor.responder("POST", "/rest/v1/fallos", 429, "demasiados envíos");
    supabase::enviar_fallos(*propio);
    // One refusal for the limit ends the pass: "dos" isn't tried, and "uno" isn't dropped as it
    // would be after an ordinary 400.
    EXPECT_EQ(recibidas("fallos").size(), 1u);
    EXPECT_EQ(apoyo::leer(cola()), antes);
    EXPECT_EQ(lineas_con("[fallos] limite").size(), 1u);
}

TEST_F(Fallos, un_informe_que_llega_durante_la_pasada_se_queda) {
    consentir();
    supabase::anotar_fallo(datos(), fallo("viejo"));
    // The folder and the new report are prepared before the route, which uses them by reference
    // while enviar_fallos is still running.
    auto carpeta = datos();
    auto nuevo = fallo("nuevo");
    servidor.ruta("POST", "/rest/v1/fallos", [&](const apoyo::PeticionRecibida&) {
        // The pass is sending: the queue lock is free, so a report goes in now.
        supabase::anotar_fallo(carpeta, nuevo);
        return apoyo::RespuestaFalsa{201, {}, ""};
    });
    supabase::enviar_fallos(*propio);
    // The pass must take out only what it sent. Deleting the file or writing back the list read at
    // the start would lose "nuevo".
    EXPECT_EQ(mensajes_en_cola(), std::vector<std::string>{"nuevo"});
}

TEST_F(Fallos, sin_permiso_de_envio_la_cola_no_se_toca) {
    supabase::anotar_fallo(datos(), fallo("uno"));
    auto antes = apoyo::leer(cola());
    // consentir was not called, so the pass must stop before it contacts the server or rewrites
    // the file.
    supabase::enviar_fallos(*propio);
    EXPECT_EQ(servidor.cuantas(), 0u);
    EXPECT_EQ(apoyo::leer(cola()), antes);
}

TEST_F(Fallos, una_cola_danada_se_aparta_y_empieza_otra) {
    // One entry without all its fields makes the whole file count as damaged, and the reader gives
    // an empty queue.
    apoyo::escribir(cola(), R"([{"origen":"motor","mensaje":"sin el resto"}])");
    EXPECT_TRUE(supabase::leer_fallos_pendientes(datos()).empty());
    supabase::anotar_fallo(datos(), fallo("uno"));
    EXPECT_EQ(mensajes_en_cola(), std::vector<std::string>{"uno"});
    int apartados = 0;
    // The damaged file is kept under a new name, of which only the beginning is fixed. There must
    // be exactly one, although the queue is read again and written after it was set aside.
    for (auto& n : apoyo::entradas(datos())) apartados += n.rfind("fallos_pendientes.json.dañado-", 0) == 0;
    EXPECT_EQ(apartados, 1);
}

TEST_F(Fallos, sin_carpeta_de_datos_no_se_guarda_nada) {
    // With APPDATA empty there is nowhere to store the report, so it is dropped and the folder
    // isn't created.
    fijar_variables({{"APPDATA", ""}});
    supabase::reportar_fallo(propio, "motor", "x", "y", "z");
    EXPECT_FALSE(fs::exists(datos()));
}
