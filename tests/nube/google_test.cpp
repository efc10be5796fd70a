// Google Drive's folders against the fake drive: the id chain found or created and cached,
// lookups by name, repeated folders joined into the oldest, versions.
#include "maquina.hpp"
#include "nucleo/http.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;

// Every test gets a new fixture, so the session starts with an empty folder cache and the first
// lookup has to ask the drive.
class Google : public Maquina {
protected:
    // Passed to each call under test. Its carpetas member holds the folder ids already found,
    // which is why repeating a call on the same session can cost no request.
    pv::Sesion s;
    void SetUp() override {
        Maquina::SetUp();
        nube.cuenta("google", "acceso", "r");
        s.token = token(Proveedor::google, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
    }
    // Counts requests whose path starts with /drive/v3/files, for one method or, with an empty
    // metodo, for all of them. The upload route starts with /upload and is not counted.
    std::size_t peticiones_drive(const std::string& metodo = "") {
        std::size_t n = 0;
        for (auto& p : nube.peticiones())
            if (p.camino.rfind("/drive/v3/files", 0) == 0 && (metodo.empty() || p.metodo == metodo)) ++n;
        return n;
    }
    std::vector<std::string> nombres_en(const std::string& padre) {
        std::vector<std::string> r;
        for (auto& i : nube.drive_hijos(padre)) r.push_back(i.nombre);
        return r;
    }
};

TEST_F(Google, la_primera_subida_crea_la_cadena_y_la_segunda_no_pregunta_nada) {
    auto id = pv::carpeta_google(s, "Partidas/Juego", true);
    ASSERT_TRUE(id) << id.mensaje();
    ASSERT_TRUE(*id);
    // One creation per level: the application's folder, Partidas and Juego.
    EXPECT_EQ(peticiones_drive("POST"), 3u);
    auto raiz = nube.drive_hijos("root");
    ASSERT_EQ(raiz.size(), 1u);
    EXPECT_EQ(raiz[0].nombre, "Vornelle Kestrun");
    EXPECT_TRUE(raiz[0].carpeta);
    auto partidas = nube.drive_hijos(raiz[0].id);
    ASSERT_EQ(partidas.size(), 1u);
    EXPECT_EQ(nombres_en(partidas[0].id), std::vector<std::string>{"Juego"});
    // The id returned is that of the last folder in the chain, not of the application's folder.
    EXPECT_EQ(nube.drive_hijos(partidas[0].id)[0].id, **id);
    auto creacion = nube.peticiones("/drive/v3/files");
    for (auto& p : creacion)
        if (p.metodo == "POST") {
            EXPECT_EQ(p.consulta, "fields=id");
            auto cuerpo = *nucleo::json::analizar(p.cuerpo);
            // In a sorted object mimeType would come before name, so this holds only if the body
            // writes name first and the parser keeps the order of the text.
            EXPECT_EQ(cuerpo.begin().key(), "name");
            EXPECT_EQ(cuerpo["mimeType"], "application/vnd.google-apps.folder");
        }

    // From here on the count covers only the second call.
    nube.servidor.olvidar_peticiones();
    auto otra = pv::carpeta_google(s, "Partidas/Juego", true);
    ASSERT_TRUE(otra && *otra);
    EXPECT_EQ(**otra, **id);
    EXPECT_EQ(peticiones_drive(), 0u);
    // A sibling reuses the cached part of its chain.
    ASSERT_TRUE(pv::carpeta_google(s, "Partidas/Otro", true));
    // Only Otro is created; the ids of the application's folder and of Partidas come from the
    // first call.
    EXPECT_EQ(peticiones_drive("POST"), 1u);
}

TEST_F(Google, sin_crear_una_carpeta_que_falta_no_es_nada_y_no_se_crea_nada) {
    auto id = pv::carpeta_google(s, "Clips", false);
    // Two levels to tell apart: the Resultado is good because the search worked, and the optional
    // inside is empty because nothing was found. A failed search would show in the outer one.
    ASSERT_TRUE(id) << id.mensaje();
    EXPECT_FALSE(*id);
    EXPECT_TRUE(nube.drive_items().empty());
    EXPECT_EQ(peticiones_drive("POST"), 0u);

    // A missing folder on the way to a file ends the same way as a missing file: a good result
    // with nothing inside.
    auto archivo = pv::id_de_ruta(s, "Clips/a.mp4");
    ASSERT_TRUE(archivo);
    EXPECT_FALSE(*archivo);
}

TEST_F(Google, un_nombre_sin_barra_se_busca_en_la_carpeta_de_la_aplicacion) {
    auto app = nube.drive_crear("Vornelle Kestrun", "root");
    // The false makes a file; drive_crear makes a folder when it is left out.
    auto sinc = nube.drive_crear("sincronizacion.json", app, false);
    auto id = pv::id_de_ruta(s, "sincronizacion.json");
    ASSERT_TRUE(id && *id) << (id ? "" : id.mensaje());
    EXPECT_EQ(**id, sinc);
    auto ruta = nube.drive_crear("Juego", app);
    auto copia = nube.drive_crear("2024.zip", ruta, false);
    id = pv::id_de_ruta(s, "Juego/2024.zip");
    ASSERT_TRUE(id && *id);
    EXPECT_EQ(**id, copia);
    // A folder of that name is not the file.
    id = pv::id_de_ruta(s, "Juego");
    ASSERT_TRUE(id && *id);
    // The lookup by path does not filter by kind: with no file called Juego, the id that comes
    // back is the folder's own.
    EXPECT_EQ(**id, ruta);
}

TEST_F(Google, los_nombres_se_escapan_en_la_consulta) {
    struct Caso {
        std::string nombre;
        std::string en_consulta;
    };
    // A backslash goes before each quote and each backslash. In the last row the four characters
    // x\'y become x, two backslashes, a backslash with the quote, and y. Escaping the quote alone
    // would leave its backslash paired with the one in the name, and the quote would end the text.
    const Caso casos[] = {
        {"O'Brien", R"(name = 'O\'Brien')"},
        {"a\\b", R"(name = 'a\\b')"},
        {"x\\'y", R"(name = 'x\\\'y')"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        nube.servidor.olvidar_peticiones();
        auto id = nube.drive_crear(c.nombre, "root", false);
        auto r = pv::buscar_en_carpeta(s, c.nombre, "root", false);
        ASSERT_TRUE(r && *r) << (r ? "" : r.mensaje());
        EXPECT_EQ(**r, id);
        auto p = nube.peticiones("/drive/v3/files");
        ASSERT_EQ(p.size(), 1u);
        // The query travels percent-encoded. If it cannot be decoded, the empty string makes the
        // comparison below fail instead of reading a missing value.
        auto q = nucleo::http::decodificar(p[0].consulta).value_or("");
        // The order and page size matter beyond this test: oldest first is what makes the first id
        // the folder to keep, and ten is the most that one search can join.
        EXPECT_EQ(q, "q=" + c.en_consulta +
                         " and 'root' in parents and trashed = false&fields=files(id)&orderBy=createdTime&pageSize=10");
    }
}

// A folder id comes from the drive's answers: quoted like a name, a quote in one cannot end the
// search text early and add conditions of its own.
TEST_F(Google, los_ids_de_carpeta_se_escapan_en_la_consulta) {
    // Put unescaped between quotes, this would end the text after pa and turn the rest into
    // conditions of the query.
    const std::string padre = "pa'dre' or name = 'otro";
    auto dentro = nube.drive_crear("x", padre, false);
    // A second item with the same name in another folder: finding it would mean that the parent
    // condition was not applied.
    nube.drive_crear("x", "root", false);
    auto r = pv::buscar_en_carpeta(s, "x", padre, false);
    ASSERT_TRUE(r && *r) << (r ? "" : r.mensaje());
    EXPECT_EQ(**r, dentro);
    auto p = nube.peticiones("/drive/v3/files");
    ASSERT_EQ(p.size(), 1u);
    auto q = nucleo::http::decodificar(p[0].consulta).value_or("");
    EXPECT_NE(q.find(R"('pa\'dre\' or name = \'otro' in parents)"), std::string::npos) << q;

    nube.servidor.olvidar_peticiones();
    // Listing a folder builds a query of its own, so the same parent id is tried there too.
    auto hijos = pv::hijos_de_carpeta(s, padre);
    ASSERT_TRUE(hijos) << hijos.mensaje();
    ASSERT_EQ(hijos->size(), 1u);
    EXPECT_EQ((*hijos)[0].id, dentro);
}

// The upload answers each service gives: the session a large upload goes on with, the revision of
// a download, the ids of a search.
TEST(NubeRespuestasSubida, sesiones_revisiones_y_busquedas) {
    // Each body goes to both readers, which take different keys from it; nullopt means that the
    // reader must fail.
    struct Caso {
        std::string cuerpo;
        std::optional<std::string> onedrive, dropbox;
    };
    // An empty string is refused like a missing key, since an upload could not go on with it; so
    // are a number, a list and text cut short.
    const Caso casos[] = {
        {R"({"uploadUrl":"https://sn3302.up.1drv.com/up/AbC","session_id":"pid.123"})", "https://sn3302.up.1drv.com/up/AbC",
         "pid.123"},
        {R"({"uploadUrl":"","session_id":""})", std::nullopt, std::nullopt},
        {R"({"uploadUrl":7,"session_id":["x"]})", std::nullopt, std::nullopt},
        {R"(["uploadUrl","session_id"])", std::nullopt, std::nullopt},
        {"{", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        auto o = pv::leer_sesion_onedrive(c.cuerpo);
        auto d = pv::leer_sesion_dropbox(c.cuerpo);
        // Turning the result into an optional lets one comparison cover both the value read and
        // the failure.
        EXPECT_EQ(o ? std::optional(*o) : std::nullopt, c.onedrive);
        EXPECT_EQ(d ? std::optional(*d) : std::nullopt, c.dropbox);
        if (!o) EXPECT_FALSE(o.mensaje().empty());
        if (!d) EXPECT_FALSE(d.mensaje().empty());
    }
    EXPECT_EQ(pv::leer_revision_dropbox(R"({"name":"a.zip","rev":"015f9"})"), "015f9");
    // Unlike the session readers, this one reports nothing on a bad body: an empty revision stands
    // for none.
    for (const char* sin : {R"({"rev":5})", "{", "", "[]"}) EXPECT_EQ(pv::leer_revision_dropbox(sin), "") << sin;
    // Entries without a text id are skipped one by one and the rest keep their order, so a single
    // odd entry does not lose the search.
    EXPECT_EQ(pv::leer_busqueda_google(*nucleo::json::analizar(R"({"files":[{"id":"a"},{"id":3},{},"b",{"id":"c"}]})")),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(pv::leer_busqueda_google(*nucleo::json::analizar(R"({"files":{"id":"a"}})")).empty());
    EXPECT_TRUE(pv::leer_busqueda_google(Json()).empty());
}

TEST_F(Google, dos_carpetas_de_la_aplicacion_se_juntan_en_la_mas_antigua) {
    // Created first, and so the oldest: the search sorts by creation time and the join keeps this
    // one.
    auto vieja = nube.drive_crear("Vornelle Kestrun", "root");
    auto juego_viejo = nube.drive_crear("Juego", vieja);
    nube.drive_crear("comun.zip", juego_viejo, false);
    nube.drive_crear("sincronizacion.json", vieja, false);
    auto nueva = nube.drive_crear("Vornelle Kestrun", "root");
    auto juego_nuevo = nube.drive_crear("Juego", nueva);
    nube.drive_crear("comun.zip", juego_nuevo, false);
    nube.drive_crear("solo_nueva.zip", juego_nuevo, false);
    nube.drive_crear("sincronizacion.json", nueva, false);
    nube.drive_crear("Otro", nueva);

    // A plain lookup, with creation off, is enough to set off the join.
    auto id = pv::carpeta_google(s, "", false);
    ASSERT_TRUE(id && *id) << (id ? "" : id.mensaje());
    EXPECT_EQ(**id, vieja);
    // Otro moves whole because the older folder has nothing by that name. Juego exists in both, so
    // the newer one stays where it is and its contents are joined into the older Juego one level
    // down.
    EXPECT_EQ(nombres_en(vieja), (std::vector<std::string>{"Juego", "sincronizacion.json", "Otro"}));
    EXPECT_EQ(nombres_en(juego_viejo), (std::vector<std::string>{"comun.zip", "solo_nueva.zip"}));
    // Same-named files stay in the newer folders.
    EXPECT_EQ(nombres_en(nueva), (std::vector<std::string>{"Juego", "sincronizacion.json"}));
    // solo_nueva.zip has moved out; comun.zip stays, since moving it would put two files with one
    // name in the older folder.
    EXPECT_EQ(nombres_en(juego_nuevo), (std::vector<std::string>{"comun.zip"}));
    // The body of a move carries no fields, so nothing else about the item is changed with it.
    for (auto& p : nube.peticiones())
        if (p.metodo == "PATCH") EXPECT_EQ(p.cuerpo, "{}");
}

TEST_F(Google, de_doce_carpetas_repetidas_una_busqueda_junta_las_nueve_mas_antiguas) {
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(nube.drive_crear("Vornelle Kestrun", "root"));
        // Different names keep the children from clashing, so a child left behind can only mean
        // that its folder was not joined.
        nube.drive_crear("hijo" + std::to_string(i) + ".zip", ids.back(), false);
    }
    auto id = pv::carpeta_google(s, "", true);
    ASSERT_TRUE(id && *id);
    EXPECT_EQ(**id, ids[0]);
    // Its own child plus one from each of the nine folders that came with it in the page of ten.
    // The last two were outside that page and keep theirs.
    EXPECT_EQ(nube.drive_hijos(ids[0]).size(), 10u);
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(nube.drive_hijos(ids[i]).empty()) << i;
    EXPECT_EQ(nube.drive_hijos(ids[10]).size(), 1u);
    EXPECT_EQ(nube.drive_hijos(ids[11]).size(), 1u);
}

TEST_F(Google, una_union_fallida_se_anota_y_la_busqueda_sigue_con_la_mas_antigua) {
    auto vieja = nube.drive_crear("Vornelle Kestrun", "root");
    auto nueva = nube.drive_crear("Vornelle Kestrun", "root");
    auto suelto = nube.drive_crear("x.zip", nueva, false);
    // Only the move of this one file fails; the search before it works.
    nube.fallar("PATCH", "/drive/v3/files/" + suelto, {500, {}, "roto"});
    auto id = pv::carpeta_google(s, "", false);
    ASSERT_TRUE(id && *id);
    EXPECT_EQ(**id, vieja);
    // The failed join shows up in the log alone, once and with its cause. The lookup still gives
    // the oldest folder, so a save is not stopped by tidying up.
    auto lineas = lineas_con("no se pudieron juntar las carpetas repetidas «Vornelle Kestrun»: ");
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("Google Drive respondió con un error (HTTP 500): roto"), std::string::npos) << lineas[0];
}

TEST_F(Google, respuestas_de_la_creacion_y_de_la_version) {
    // A success without an id: there is nothing to return or to cache.
    nube.fallar("POST", "/drive/v3/files", {200, {{"Content-Type", "application/json"}}, "{}"});
    auto id = pv::carpeta_google(s, "", true);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.mensaje(), "Google Drive no creó la carpeta");
    // An entry left here would make later calls use a folder that was never created, without
    // asking the drive.
    EXPECT_TRUE(s.carpetas.empty());

    // The search itself fails this time. Taking that for "not found" would go on to create a
    // second folder, so the error is returned.
    nube.fallar("GET", "/drive/v3/files", {503, {}, "ocupado"});
    id = pv::carpeta_google(s, "", true);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.mensaje(), "Google Drive respondió con un error (HTTP 503): ocupado");

    auto app = nube.drive_crear("Vornelle Kestrun", "root");
    auto v = pv::version_google(s, app);
    ASSERT_TRUE(v && *v);
    EXPECT_EQ(**v, "1");
    // An unknown id is not an error: the result is good and holds no version.
    v = pv::version_google(s, "no-existe");
    ASSERT_TRUE(v);
    EXPECT_FALSE(*v);
    nube.fallar("GET", "/drive/v3/files/" + app, {200, {{"Content-Type", "application/json"}}, R"({"id":"x"})"});
    v = pv::version_google(s, app);
    ASSERT_TRUE(v);
    EXPECT_FALSE(*v) << "no version is as good as no file";
}

}  // namespace
}  // namespace prueba_nube
