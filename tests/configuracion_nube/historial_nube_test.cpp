// The play history through the cloud: the first upload only while the file is absent, a damaged
// file set aside, conflicts retried with growing waits, and the two throttles.
#include <gtest/gtest.h>

#include "fichas/personajes.hpp"
#include "maquina_ajustes.hpp"

namespace prueba_ajustes_nube {
namespace {

using namespace std::chrono_literals;

// Only the seconds vary, so a merged result can be traced to the PC it came from.
Json horas(int segundos) {
    return Json{{"juego", Json{{"segundos", segundos}, {"ultima_vez", 1}, {"sesiones", 1}}}};
}

class HistorialNube : public MaquinaAjustes {
protected:
    personajes::Almacen personajes;
    // Gives null when the cloud has no history file, which keeps a missing file apart from an
    // empty archivos object.
    Json historial_en_nube() {
        auto h = de_nube("historial.json");
        return h ? (*h)["archivos"] : Json(nullptr);
    }
};

// The wait is 400 ms times the attempt plus the random number modulo 800, so 800 adds nothing.
// With k = 1 and 65535 the remainder is 735 and the wait 1135 ms. The random part keeps two PCs
// that collided from retrying in step.
TEST(EsperaConflicto, entre_400k_y_400k_mas_799) {
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(configuracion::espera_conflicto(k, 0), std::chrono::milliseconds(400 * k));
        EXPECT_EQ(configuracion::espera_conflicto(k, 799), std::chrono::milliseconds(400 * k + 799));
        EXPECT_EQ(configuracion::espera_conflicto(k, 800), std::chrono::milliseconds(400 * k));
        EXPECT_EQ(configuracion::espera_conflicto(k, 65535), std::chrono::milliseconds(400 * k + 65535 % 800));
    }
}

TEST_F(HistorialNube, la_primera_subida_solo_mientras_no_existe) {
    dato("horas.json", horas(50));
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    auto h = de_nube("historial.json");
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)["archivos"]["horas.json"]["juego"]["segundos"], 50);
    for (const char* clave : {"version", "kestrun", "equipo", "sistema", "fecha"}) EXPECT_TRUE(h->contains(clave)) << clave;
    // The write asked that the file not exist yet.
    bool condicionada = false;
    // conflictBehavior=fail makes OneDrive refuse the upload if the name already exists, so two
    // PCs creating the history at once cannot overwrite each other.
    for (auto& p : nube.peticiones("/v1.0/me/drive/special/approot:/Kestrun/historial.json:/content"))
        if (p.metodo == "PUT" && p.consulta.find("conflictBehavior=fail") != std::string::npos) condicionada = true;
    EXPECT_TRUE(condicionada);
}

TEST_F(HistorialNube, un_archivo_danado_se_aparta_y_se_reemplaza) {
    // Four ways of being damaged: valid JSON that is not an object, an object without archivos,
    // archivos of the wrong type, and text that is not JSON at all.
    for (const char* danado : {"[1,2]", R"({"version":1})", R"({"archivos":[]})", "no es json"}) {
        SCOPED_TRACE(danado);
        nube.vaciar();
        // The cloud is replaced behind the program's back in each round, so what it remembers of
        // the last sync has to be dropped too.
        nube::olvidar_sincronizacion_ajustes(*propio);
        nube.poner("onedrive", "historial.json", danado);
        dato("horas.json", horas(7));
        ASSERT_TRUE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
        EXPECT_EQ(nube.contenido("onedrive", "historial.dañado.json"), danado);
        EXPECT_EQ(historial_en_nube()["horas.json"]["juego"]["segundos"], 7);
    }
}

// Setting the damaged file aside comes before replacing it. If that copy fails the sync reports an
// error and the original stays. The path is matched in its encoded form, where ñ is %C3%B1.
TEST_F(HistorialNube, si_no_se_puede_apartar_el_danado_no_se_escribe_nada) {
    nube.poner("onedrive", "historial.json", "[]");
    nube.fallar("PUT", "/v1.0/me/drive/special/approot:/Kestrun/historial.da%C3%B1ado.json:/content",
                apoyo::RespuestaFalsa{500, {}, "no"});
    dato("horas.json", horas(7));
    EXPECT_FALSE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
    EXPECT_EQ(nube.contenido("onedrive", "historial.json"), "[]");
}

// The join goes both ways: the 900 s of juego arrive here, the 5 s of otro go up, and both sides
// end with the same union. bench.json exists only in the cloud and is created locally.
TEST_F(HistorialNube, lo_de_otro_equipo_se_junta_aqui_y_la_union_sube) {
    en_nube("historial.json", Json{{"archivos", Json{{"horas.json", horas(900)}, {"bench.json", j(R"([{"fecha":3}])")}}}});
    dato("horas.json", Json{{"otro", Json{{"segundos", 5}, {"ultima_vez", 1}, {"sesiones", 1}}}});
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
    auto local = leer_dato("horas.json");
    EXPECT_EQ(local["juego"]["segundos"], 900);
    EXPECT_EQ(local["otro"]["segundos"], 5);
    auto nube_h = historial_en_nube();
    EXPECT_EQ(nube_h["horas.json"]["juego"]["segundos"], 900);
    EXPECT_EQ(nube_h["horas.json"]["otro"]["segundos"], 5);
    EXPECT_EQ(leer_dato("bench.json")[0]["fecha"], 3);
}

// The refused write must be followed by a new download and a new join, not by a repeat of the same
// body. The other PC's version holds only personajes.json, so finding it beside the 10 s of
// horas.json shows that neither side was lost. One conflict costs one wait, from 400 to 1199 ms.
TEST_F(HistorialNube, dos_equipos_a_la_vez_el_segundo_vuelve_a_bajar_y_junta) {
    dato("horas.json", horas(10));
    // Another PC writes its own hours just before this PC's write.
    nube.interferir("PUT", "/v1.0/me/drive/special/approot:/Kestrun/historial.json:/content", "onedrive",
                    "historial.json",
                    [](const std::string&) {
                        return nucleo::json::escribir(Json{{"archivos", Json{{"personajes.json", j(R"({"pj":{}})")}}}});
                    },
                    false);
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
    auto h = historial_en_nube();
    EXPECT_EQ(h["horas.json"]["juego"]["segundos"], 10);
    EXPECT_TRUE(h.contains("personajes.json"));
    EXPECT_GE(reloj->dormido(), 400ms);
    EXPECT_LE(reloj->dormido(), 1199ms);
}

TEST_F(HistorialNube, cinco_conflictos_seguidos_se_rinden_tras_sus_esperas) {
    dato("horas.json", horas(10));
    int n = 0;
    nube.interferir("PUT", "/v1.0/me/drive/special/approot:/Kestrun/historial.json:/content", "onedrive",
                    "historial.json",
                    [&n](const std::string&) {
                        // Each interference writes a different number, so the file has changed
                        // again before every attempt and all five uploads conflict.
                        return nucleo::json::escribir(Json{{"archivos", Json{{"aimvyr.json", Json::array({Json{{"fecha", ++n}}})}}}});
                    },
                    false, 5);
    auto r = configuracion::sincronizar_nube(*propio, true, nullptr, &personajes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Otro equipo está cambiando tu nube a la vez: se volverá a intentar más tarde.");
    // 400..1199 + 800..1599 + 1200..1999 + 1600..2399 + 2000..2799
    EXPECT_GE(reloj->dormido(), 6000ms);
    EXPECT_LE(reloj->dormido(), 9995ms);
}

// The steps build on each other, since both throttles count from the last download or upload.
// Counts are therefore compared with values taken just before each step.
TEST_F(HistorialNube, los_frenos_de_bajada_y_de_resultados) {
    dato("horas.json", horas(10));
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    const auto bajadas0 = bajadas("historial.json");
    const auto subidas0 = subidas("historial.json");

    // Nothing new within 30 minutes: no request at all.
    reloj->avanzar(60s);
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    EXPECT_EQ(bajadas("historial.json"), bajadas0);

    // Only results changed, last upload a minute ago: they wait.
    dato("bench.json", j(R"([{"fecha":5}])"));
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    // The sync still succeeds: holding results back is not an error, and they stay in the local
    // file until an upload takes them.
    EXPECT_EQ(subidas("historial.json"), subidas0);
    EXPECT_FALSE(historial_en_nube().contains("bench.json"));

    // Play time goes at once (and takes the waiting results with it).
    dato("horas.json", horas(20));
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    EXPECT_EQ(subidas("historial.json"), subidas0 + 1);
    EXPECT_EQ(historial_en_nube()["horas.json"]["juego"]["segundos"], 20);
    EXPECT_TRUE(historial_en_nube().contains("bench.json"));

    // A forced sync downloads seconds later and ignores the results throttle.
    dato("aimvyr.json", j(R"([{"fecha":8}])"));
    // Two seconds are far below both limits, so only the forced flag can explain the download and
    // upload that follow.
    reloj->avanzar(2s);
    const auto bajadas1 = bajadas("historial.json");
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
    EXPECT_GT(bajadas("historial.json"), bajadas1);
    EXPECT_TRUE(historial_en_nube().contains("aimvyr.json"));

    // 30 minutes on, an unforced sync downloads again.
    reloj->avanzar(1800s);
    const auto bajadas2 = bajadas("historial.json");
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, false, nullptr, &personajes));
    EXPECT_EQ(bajadas("historial.json"), bajadas2 + 1);
}

// Even a forced sync uploads only if the union adds something. Both sides hold 30 s for the same
// game, so the download is enough.
TEST_F(HistorialNube, si_la_nube_ya_lo_tiene_todo_no_se_escribe) {
    en_nube("historial.json", Json{{"archivos", Json{{"horas.json", horas(30)}}}});
    dato("horas.json", horas(30));
    ASSERT_TRUE(configuracion::sincronizar_nube(*propio, true, nullptr, &personajes));
    EXPECT_EQ(subidas("historial.json"), 0u);
}

// Having no account is reported as an error even when the sync is forced, so a caller can tell it
// from a sync with nothing to do.
TEST_F(HistorialNube, sin_nube) {
    desvincular(nube::Ranura::principal);
    auto r = configuracion::sincronizar_nube(*propio, true, nullptr, &personajes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ninguna nube conectada");
}

}  // namespace
}  // namespace prueba_ajustes_nube
