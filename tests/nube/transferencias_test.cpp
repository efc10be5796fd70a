// Uploads, downloads, listings and deletions against the loopback fake of the three services:
// size thresholds and pieces, Drive's resumable session with its back-off, conditional writes,
// listings with pages, and failures that must come back as sentences with nothing lost.
#include <cstring>

#include "apoyo/temporal.hpp"
#include "maquina.hpp"
#include "nucleo/http.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;
using apoyo::RespuestaFalsa;
using nucleo::Resultado;

constexpr std::uint64_t MiB = 1024 * 1024;

// Gives 7, 38, 69 and so on: i = 8 gives 255, and i = 9 gives 286, which the mask cuts to 30. As
// 31 is odd, 256 positions in a row take 256 different values, and the pattern starts again at i =
// 256.
char byte_en(std::uint64_t i) { return static_cast<char>((i * 31 + 7) & 0xff); }

// Holds the whole text in memory, for tests that compare the stored content afterwards. It yields
// the same bytes as LectorPatron for the same length.
std::string patron(std::uint64_t n) {
    std::string s(n, '\0');
    for (std::uint64_t i = 0; i < n; ++i) s[i] = byte_en(i);
    return s;
}

// A reader of any length without holding it: the pattern above, generated as it is read.
class LectorPatron final : public nucleo::http::Lector {
public:
    explicit LectorPatron(std::uint64_t n) : n_(n) {}
    // Returns fewer than k bytes near the end and 0 once finished: with n = 10 and k = 4 the calls
    // give 4, 4, 2, 0.
    Resultado<std::size_t> leer(char* d, std::size_t k) override {
        // The minimum is taken in 64 bits and narrowed afterwards, which cannot lose anything
        // because the result is at most k. It also keeps pos_ from passing n_, so the subtraction
        // cannot wrap.
        auto m = static_cast<std::size_t>(std::min<std::uint64_t>(k, n_ - pos_));
        for (std::size_t i = 0; i < m; ++i) d[i] = byte_en(pos_ + i);
        pos_ += m;
        return m;
    }

private:
    // pos_ only moves forward, so a reader serves one upload and each new upload needs a fresh
    // one.
    std::uint64_t n_, pos_ = 0;
};

// Only the length matters where the fake counts bodies instead of keeping them.
class LectorCeros final : public nucleo::http::Lector {
public:
    explicit LectorCeros(std::uint64_t n) : n_(n) {}
    Resultado<std::size_t> leer(char* d, std::size_t k) override {
        auto m = static_cast<std::size_t>(std::min<std::uint64_t>(k, n_ - pos_));
        // The buffer belongs to the caller and may hold old bytes, so it is cleared for exactly
        // the m bytes reported.
        std::memset(d, 0, m);
        pos_ += m;
        return m;
    }

private:
    std::uint64_t n_, pos_ = 0;
};

// Builds the text of an HTTP Date header, which is in GMT by definition, hence gmtime_r and not
// local time. %a and %b give the English names the format demands as long as the C locale is in
// force.
std::string fecha_http(std::chrono::system_clock::time_point t) {
    auto segundos = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&segundos, &tm);
    char texto[64];
    std::strftime(texto, sizeof texto, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return texto;
}

// The name under which the fake keeps each service's accounts and files. The switch has no
// default, so a compiler can warn when a new provider is not handled; the empty return covers
// values outside the enumeration.
const char* clave(Proveedor p) {
    switch (p) {
        case Proveedor::google: return "google";
        case Proveedor::onedrive: return "onedrive";
        case Proveedor::dropbox: return "dropbox";
    }
    return "";
}

class Transferencias : public Maquina {
protected:
    // Builds the session by hand, without nube.json or con_sesion, so these tests exercise the
    // transfer alone. The hour of life keeps renewals out of the recorded requests.
    pv::Sesion sesion(Proveedor p) {
        nube.cuenta(clave(p), "acceso", "r");
        pv::Sesion s;
        s.token = token(p, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
        return s;
    }
    // Keeps the order of arrival, which the piece tests rely on. An empty metodo accepts any
    // method.
    std::vector<apoyo::PeticionRecibida> con_prefijo(std::string_view prefijo, std::string_view metodo = {}) {
        std::vector<apoyo::PeticionRecibida> r;
        for (auto& p : nube.peticiones())
            if (p.camino.starts_with(prefijo) && (metodo.empty() || p.metodo == metodo)) r.push_back(p);
        return r;
    }
    // The parse result is dereferenced unchecked, so p must be a request that carries a valid JSON
    // argument in that header.
    Json argumento(const apoyo::PeticionRecibida& p) { return *nucleo::json::analizar(p.cabecera("Dropbox-API-Arg")); }
};

// ---- uploads: thresholds and pieces -----------------------------------------------------------

TEST_F(Transferencias, onedrive_sube_en_una_peticion_hasta_4_mib_y_por_trozos_de_10_mib_por_encima) {
    // Bodies from 1 MiB up are counted and not kept, so the large cases check nube.tamano and
    // never the content.
    nube.contar_desde(MiB);
    struct Caso {
        std::uint64_t tamano;
        bool sesion;
        std::vector<std::string> rangos;
    };
    // 4'194'304 is exactly 4 MiB and still goes in one request. One byte more opens a session,
    // with a single piece because it is under 10 MiB. 25 MiB gives pieces of 10, 10 and 5 MiB.
    // Range ends are inclusive, so the last one is the size minus 1.
    for (const auto& c : std::vector<Caso>{
             {4'194'304, false, {}},
             {4'194'305, true, {"bytes 0-4194304/4194305"}},
             {25 * MiB, true, {"bytes 0-10485759/26214400", "bytes 10485760-20971519/26214400", "bytes 20971520-26214399/26214400"}},
         }) {
        SCOPED_TRACE(c.tamano);
        // Drops the previous case's requests, which would otherwise be counted in this one.
        nube.servidor.olvidar_peticiones();
        auto s = sesion(Proveedor::onedrive);
        LectorCeros l(c.tamano);
        auto r = pv::subir(s, "Partidas/Juego/copia.zip", l, c.tamano);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(nube.tamano("onedrive", "Partidas/Juego/copia.zip"), c.tamano);
        auto sesiones = con_prefijo("/v1.0/me/drive/special/approot:/Kestrun/Partidas/Juego/copia.zip:/createUploadSession");
        EXPECT_EQ(sesiones.size(), c.sesion ? 1u : 0u);
        auto trozos = con_prefijo("/subida/");
        ASSERT_EQ(trozos.size(), c.rangos.size());
        for (std::size_t i = 0; i < trozos.size(); ++i) {
            EXPECT_EQ(trozos[i].cabecera("Content-Range"), c.rangos[i]);
            // The pieces go to the URL that the session handed out, which stands on its own: the
            // access token must not travel with them.
            EXPECT_EQ(trozos[i].cabecera("Authorization"), "");
        }
        if (!c.sesion) EXPECT_EQ(con_prefijo("/v1.0/me/drive/special/approot:", "PUT").size(), 1u);
    }
}

TEST_F(Transferencias, dropbox_sube_hasta_140_mib_de_una_vez_y_200_mib_en_cuatro_anadidos) {
    nube.contar_desde(MiB);
    auto s = sesion(Proveedor::dropbox);
    {
        // 146'800'640 is 140 * 1'048'576, the largest size that still goes in one request.
        LectorCeros l(146'800'640);
        ASSERT_TRUE(pv::subir(s, "uno.zip", l, 146'800'640));
        auto subidas = con_prefijo("/2/files/upload");
        ASSERT_EQ(subidas.size(), 1u);
        // The prefix also matches the upload_session routes, so the exact path is what proves that
        // no session was opened.
        EXPECT_EQ(subidas[0].camino, "/2/files/upload");
        EXPECT_EQ(subidas[0].largo, 146'800'640u);
        EXPECT_EQ(argumento(subidas[0]), (Json{{"path", "/Kestrun/uno.zip"}, {"mode", "overwrite"}, {"mute", true}}));
    }
    nube.servidor.olvidar_peticiones();
    LectorCeros l(200 * MiB);
    ASSERT_TRUE(pv::subir(s, "dos.zip", l, 200 * MiB));
    auto peticiones = con_prefijo("/2/files/upload");
    std::vector<std::string> caminos;
    for (auto& p : peticiones) caminos.push_back(p.camino);
    EXPECT_EQ(caminos, (std::vector<std::string>{"/2/files/upload_session/start", "/2/files/upload_session/append_v2",
                                                 "/2/files/upload_session/append_v2", "/2/files/upload_session/append_v2",
                                                 "/2/files/upload_session/append_v2", "/2/files/upload_session/finish"}));
    std::vector<std::uint64_t> largos, desplazamientos;
    // Index 0 is the start and 5 the finish, so 1 to 4 are the appends. 200 MiB splits into three
    // pieces of 64 MiB and one of 8, and the first append at offset 0 shows that the start carried
    // no data.
    for (std::size_t i = 1; i <= 4; ++i) {
        largos.push_back(peticiones[i].largo);
        desplazamientos.push_back(argumento(peticiones[i])["cursor"]["offset"].get<std::uint64_t>());
    }
    EXPECT_EQ(largos, (std::vector<std::uint64_t>{64 * MiB, 64 * MiB, 64 * MiB, 8 * MiB}));
    EXPECT_EQ(desplazamientos, (std::vector<std::uint64_t>{0, 64 * MiB, 128 * MiB, 192 * MiB}));
    // The finish states the total sent, 200 * 1'048'576 bytes, which is where the last append
    // ended: 192 MiB + 8 MiB.
    EXPECT_EQ(argumento(peticiones[5])["cursor"]["offset"], 209'715'200u);
    EXPECT_EQ(argumento(peticiones[5])["commit"]["path"], "/Kestrun/dos.zip");
    EXPECT_EQ(nube.tamano("dropbox", "dos.zip"), 200 * MiB);
}

TEST_F(Transferencias, google_elige_sesion_o_parche_por_tamano_y_si_el_archivo_existe) {
    struct Caso {
        std::uint64_t tamano;
        bool existe;
        std::vector<std::string> esperado;  // method and query of each upload request, then piece ranges
    };
    // A new file is created with POST and an existing one changed with PATCH, as Drive would
    // accept a second file of the same name. At 5 MiB an existing file goes in one request; at 6
    // MiB it takes a session with one PUT. 20 MiB is cut into 8, 8 and 4 MiB.
    for (const auto& c : std::vector<Caso>{
             {1, false, {"POST uploadType=resumable", "PUT -"}},
             {5 * MiB, true, {"PATCH uploadType=media"}},
             {6 * MiB, true, {"PATCH uploadType=resumable", "PUT -"}},
             {20 * MiB, false,
              {"POST uploadType=resumable", "PUT bytes 0-8388607/20971520", "PUT bytes 8388608-16777215/20971520",
               "PUT bytes 16777216-20971519/20971520"}},
         }) {
        SCOPED_TRACE(c.tamano);
        nube.vaciar();
        auto s = sesion(Proveedor::google);
        const std::string nombre = "Partidas/" + std::to_string(c.tamano) + ".zip";
        // Placed before the requests are forgotten, so what is recorded afterwards belongs to the
        // upload alone.
        if (c.existe) nube.poner("google", nombre, "antes");
        nube.servidor.olvidar_peticiones();
        auto datos = patron(c.tamano);
        pv::LectorTexto l(datos);
        auto r = pv::subir(s, nombre, l, c.tamano);
        ASSERT_TRUE(r) << r.mensaje();
        std::vector<std::string> visto;
        for (auto& p : nube.peticiones()) {
            if (p.camino.starts_with("/upload/drive/v3/files")) visto.push_back(p.metodo + " " + p.consulta);
            if (p.camino.starts_with("/subida/")) {
                // A session sent in one PUT has no Content-Range; the dash makes that absence
                // visible in the expected list.
                auto cr = p.cabecera("Content-Range");
                visto.push_back("PUT " + (cr.empty() ? std::string("-") : cr));
            }
        }
        EXPECT_EQ(visto, c.esperado);
        EXPECT_EQ(nube.contenido("google", nombre), datos);
        int copias = 0;
        // Drive items hold the last part of the path only, so the 9 characters of "Partidas/" are
        // cut off before comparing. Each match adds 1.
        for (auto& i : nube.drive_items()) copias += i.nombre == nombre.substr(9);
        EXPECT_EQ(copias, 1) << "one file, never a second copy";
    }
}

TEST_F(Transferencias, google_por_trozos_espera_pregunta_y_reenvia_tras_un_503) {
    auto s = sesion(Proveedor::google);
    auto datos = patron(20 * MiB);
    // Answers are taken in order: the first piece passes through to the fake, and the second one
    // gets the 503.
    nube.pasar("PUT", "/subida/1");
    nube.fallar("PUT", "/subida/1", RespuestaFalsa{503, {}, "ocupado"});
    pv::LectorTexto l(datos);
    auto r = pv::subir(s, "grande.zip", l, datos.size());
    ASSERT_TRUE(r) << r.mensaje();
    // The wait is measured on the test's clock, so the test itself does not take four seconds.
    EXPECT_EQ(reloj->dormido(), std::chrono::seconds{4});
    std::vector<std::string> rangos;
    for (auto& p : con_prefijo("/subida/")) rangos.push_back(p.cabecera("Content-Range"));
    EXPECT_EQ(rangos, (std::vector<std::string>{"bytes 0-8388607/20971520", "bytes 8388608-16777215/20971520",
                                                "bytes */20971520", "bytes 8388608-16777215/20971520",
                                                "bytes 16777216-20971519/20971520"}));
    EXPECT_EQ(nube.contenido("google", "grande.zip"), datos);
}

TEST_F(Transferencias, google_por_trozos_termina_ante_un_error_final_una_posicion_perdida_o_seis_pasajeros) {
    struct Caso {
        const char* que;
        std::vector<std::optional<RespuestaFalsa>> guion;  // answers of the session, in order (none: the fake's own)
        std::string frase;
        std::chrono::milliseconds espera;
    };
    const std::string cortada = "La subida a Google Drive se ha cortado: se volverá a subir con la próxima copia.";
    RespuestaFalsa caido{503, {}, "caído"};
    // A 400 is final and costs no wait. In the second case the service claims to hold 100 bytes
    // (0-99) when the current piece starts at 8388608: those earlier bytes are gone, so the upload
    // is given up. In the third the waits double from 4 s, stop growing at 30 and add up to 88 s;
    // the sixth failure ends it without another wait.
    for (const auto& c : std::vector<Caso>{
             {"400", {RespuestaFalsa{400, {}, "malo"}}, "Google Drive respondió con un error (HTTP 400): malo", {}},
             {"posición bajo la ventana",
              {std::nullopt, caido, RespuestaFalsa{308, {{"Range", "bytes=0-99"}}, ""}},
              cortada,
              std::chrono::seconds{4}},
             {"seis pasajeros",
              {caido, caido, caido, caido, caido, caido, caido, caido, caido, caido, caido},
              "Google Drive respondió con un error (HTTP 503): caído",
              std::chrono::seconds{4 + 8 + 16 + 30 + 30}},
         }) {
        SCOPED_TRACE(c.que);
        nube.vaciar();
        // The clock adds up its sleeps across the cases, so each one is measured as a difference.
        auto antes = reloj->dormido();
        auto s = sesion(Proveedor::google);
        for (const auto& g : c.guion) {
            // An empty entry uses up one turn of the script and lets the fake answer for itself.
            if (g) nube.fallar("PUT", "/subida/1", *g);
            else nube.pasar("PUT", "/subida/1");
        }
        LectorPatron l(20 * MiB);
        auto r = pv::subir(s, "grande.zip", l, 20 * MiB);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.frase);
        EXPECT_EQ(reloj->dormido() - antes, c.espera);
        // The pieces already accepted do not make a file: nothing appears under the name until the
        // session is completed.
        EXPECT_FALSE(nube.contenido("google", "grande.zip"));
    }
}

TEST_F(Transferencias, los_fallos_de_subida_dan_la_frase_del_servicio_y_el_archivo_local_queda_intacto) {
    auto local = tmp / "copia.zip";
    apoyo::escribir(local, patron(3000));
    struct Caso {
        Proveedor p;
        std::string metodo, camino;
        RespuestaFalsa r;
        std::string contiene;
    };
    // Four kinds of failure: a refusal, a rate limit, a full account, which has its own sentence
    // instead of the bare code, and a connection cut without any answer.
    for (const auto& c : std::vector<Caso>{
             {Proveedor::onedrive, "PUT", "/v1.0/me/drive/special/approot:/Kestrun/c.zip:/content", {403, {}, "prohibido"}, "HTTP 403"},
             {Proveedor::dropbox, "POST", "/2/files/upload", {429, {}, "despacio"}, "HTTP 429"},
             {Proveedor::dropbox, "POST", "/2/files/upload", {507, {}, ""}, "está lleno"},
             {Proveedor::onedrive, "PUT", "/v1.0/me/drive/special/approot:/Kestrun/c.zip:/content", RespuestaFalsa{.cortar = true}, "No se pudo conectar con OneDrive"},
         }) {
        SCOPED_TRACE(c.contiene);
        auto s = sesion(c.p);
        nube.fallar(c.metodo, c.camino, c.r);
        auto r = nube::subir_archivo(s, "c.zip", local);
        ASSERT_FALSE(r);
        EXPECT_NE(r.mensaje().find(c.contiene), std::string::npos) << r.mensaje();
        // Read again from disk after each failure: an upload may not touch its source, whatever
        // the outcome.
        EXPECT_EQ(apoyo::leer(local), patron(3000));
    }
    auto s = sesion(Proveedor::dropbox);
    auto falta = nube::subir_archivo(s, "c.zip", tmp / "no-existe.zip");
    ASSERT_FALSE(falta);
    // The two requests are those of the Dropbox cases above, since nothing was forgotten in
    // between. The count would be three if the missing file had caused one.
    EXPECT_TRUE(con_prefijo("/2/files/upload").size() == 2u) << "a missing local file sends nothing";
}

TEST_F(Transferencias, un_lector_que_acaba_antes_de_lo_anunciado_no_deja_archivo) {
    auto s = sesion(Proveedor::onedrive);
    auto datos = patron(100);
    pv::LectorTexto l(datos);
    // The reader holds 100 bytes but 200 are announced. The shortfall has to end as an error,
    // because a stored half copy would look like a good one.
    auto r = pv::subir(s, "corto.zip", l, 200);
    ASSERT_FALSE(r);
    EXPECT_FALSE(nube.contenido("onedrive", "corto.zip"));
}

TEST_F(Transferencias, un_401_renueva_el_token_y_la_subida_se_repite_una_vez) {
    nube.cuenta("dropbox", "acceso", "r");
    // The token is good for an hour, so the renewal counted below can come only from the 401.
    vincular(nube::Ranura::principal, token(Proveedor::dropbox, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600)));
    nube.fallar("POST", "/2/files/upload", RespuestaFalsa{401, {}, "{\"error_summary\": \"expired_access_token/\"}"});
    // The text and its reader are created inside the operation because it runs twice. A reader
    // made outside would already be used up by the first run, and the repeat would have nothing to
    // send.
    auto r = nube::con_sesion(*propio, nube::Ranura::principal, [](pv::Sesion& s) -> Resultado<void> {
        std::string datos = "contenido";
        pv::LectorTexto l(datos);
        return pv::subir(s, "a.zip", l, datos.size());
    });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(nube.contenido("dropbox", "a.zip"), "contenido");
    EXPECT_EQ(con_prefijo("/oauth2/token").size(), 1u);
}

// ---- conditional writes and links -------------------------------------------------------------

TEST_F(Transferencias, escritura_condicional_por_servicio) {
    // esperada has three meanings: no value requires that the file does not exist, a version has
    // to match the current one, and an empty version, tried here with Google, writes without
    // looking.
    struct Caso {
        const char* que;
        Proveedor p;
        bool existe;
        std::optional<std::string> esperada;  // "actual": the file's version now
        bool escrito;
    };
    for (const auto& c : std::vector<Caso>{
             {"OneDrive, eTag viejo", Proveedor::onedrive, true, std::string("\"{viejo},1\""), false},
             {"OneDrive, sin versión y el archivo existe", Proveedor::onedrive, true, std::nullopt, false},
             {"OneDrive, eTag actual", Proveedor::onedrive, true, std::string("actual"), true},
             {"OneDrive, sin versión ni archivo", Proveedor::onedrive, false, std::nullopt, true},
             {"Dropbox, rev vieja", Proveedor::dropbox, true, std::string("rev0"), false},
             {"Dropbox, add con archivo", Proveedor::dropbox, true, std::nullopt, false},
             {"Dropbox, rev actual", Proveedor::dropbox, true, std::string("actual"), true},
             {"Google, versión vacía escribe sin mirar", Proveedor::google, true, std::string(""), true},
             {"Google, versión pero sin archivo", Proveedor::google, false, std::string("1"), false},
             {"Google, versión distinta", Proveedor::google, true, std::string("99"), false},
             {"Google, versión actual", Proveedor::google, true, std::string("actual"), true},
             {"Google, sin versión y existe", Proveedor::google, true, std::nullopt, false},
             {"Google, sin versión ni archivo", Proveedor::google, false, std::nullopt, true},
         }) {
        SCOPED_TRACE(c.que);
        nube.vaciar();
        auto s = sesion(c.p);
        if (c.existe) nube.poner(clave(c.p), "sincronizacion.json", "viejo");
        auto esperada = c.esperada;
        // The real version exists only after the file has been placed, so the marker is replaced
        // here. An esperada without a value compares unequal to the text and stays as it is.
        if (esperada == "actual") esperada = nube.version(clave(c.p), "sincronizacion.json");
        auto r = pv::subir_si_no_cambio(s, "sincronizacion.json", "nuevo", esperada);
        // A conflict is not an error: the call succeeds and its value says whether anything was
        // written.
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(*r, c.escrito);
        auto ahora_hay = nube.contenido(clave(c.p), "sincronizacion.json");
        // The content is checked as well as the answer, since a false that had still overwritten
        // the file would lose the other machine's data.
        if (c.escrito) EXPECT_EQ(ahora_hay, "nuevo");
        else if (c.existe) EXPECT_EQ(ahora_hay, "viejo");
        else EXPECT_FALSE(ahora_hay);
    }
}

TEST_F(Transferencias, dropbox_409_sin_conflicto_es_un_error_con_su_codigo) {
    auto s = sesion(Proveedor::dropbox);
    // Dropbox answers 409 to a conflict and to other request errors alike, so the summary has to
    // tell them apart. A malformed path reported as a conflict would make the caller believe that
    // someone else had written.
    nube.fallar("POST", "/2/files/upload",
                RespuestaFalsa{409, {}, "{\"error_summary\": \"path/malformed_path/\"}"});
    auto r = pv::subir_si_no_cambio(s, "sincronizacion.json", "x", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_NE(r.mensaje().find("HTTP 409"), std::string::npos) << r.mensaje();
}

TEST_F(Transferencias, el_enlace_de_un_clip_solo_existe_en_google_drive) {
    auto local = tmp / "clip.mp4";
    apoyo::escribir(local, "video");
    auto d = sesion(Proveedor::dropbox);
    auto sin = pv::subir_con_enlace(d, "Clips/clip.mp4", local);
    ASSERT_TRUE(sin) << sin.mensaje();
    // Success with an empty value: the upload worked, and there is simply no link to give.
    EXPECT_FALSE(*sin);

    auto g = sesion(Proveedor::google);
    auto con = pv::subir_con_enlace(g, "Clips/clip.mp4", local);
    ASSERT_TRUE(con) << con.mensaje();
    ASSERT_TRUE(*con);
    // The file is created after its folder, so it is the last item and its id is the one the link
    // must carry.
    auto id = nube.drive_items().back().id;
    EXPECT_EQ(**con, "https://drive.google.com/file/d/" + id + "/view?usp=sharing");
    // Exactly one permission, for reading, so the link opens for whoever has it and lets nobody
    // change the file.
    EXPECT_EQ(nube.permisos(), std::vector<std::string>{id + ":reader:anyone"});
    EXPECT_EQ(nube.contenido("google", "Clips/clip.mp4"), "video");
}

// ---- downloads, listings, deletion ------------------------------------------------------------

TEST_F(Transferencias, bajar_devuelve_el_contenido_o_nada_en_los_tres_servicios) {
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave(p));
        auto s = sesion(p);
        // The accents and the space have to survive the encoding of the path, which differs
        // between the three services.
        nube.poner(clave(p), "Partidas/Año 1/ñ.zip", "bytes");
        auto r = nube::bajar_archivo(s, "Partidas/Año 1/ñ.zip");
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(*r, "bytes");
        auto nada = nube::bajar_archivo(s, "Partidas/Año 1/otro.zip");
        // A file that is not there is a success with an empty value, so the caller can tell it
        // from a failed download.
        ASSERT_TRUE(nada) << nada.mensaje();
        EXPECT_FALSE(*nada);
    }
}

TEST_F(Transferencias, las_descargas_fallidas_son_frases_y_nunca_contenido_a_medias) {
    struct Caso {
        RespuestaFalsa r;
        std::string contiene;
    };
    // The last case announces 100 bytes, sends 14 and closes. The status is 200, so the missing
    // length is the one sign that the content is incomplete.
    for (const auto& c : std::vector<Caso>{
             {{403, {}, "prohibido"}, "HTTP 403"},
             {{500, {}, "roto"}, "HTTP 500"},
             {RespuestaFalsa{.cortar = true}, "No se pudo conectar con OneDrive"},
             {RespuestaFalsa{200, {{"Content-Length", "100"}}, "solo una parte", std::chrono::milliseconds{0}, false,
                             std::chrono::milliseconds{50}},
              // The provider was reached and cut its answer: not a connection failure.
              "OneDrive cortó su respuesta a medias"},
         }) {
        SCOPED_TRACE(c.contiene);
        auto s = sesion(Proveedor::onedrive);
        // The file does exist in full, so the error comes from the scripted answer and not from a
        // missing file.
        nube.poner("onedrive", "a.zip", "completo");
        nube.fallar("GET", "/v1.0/me/drive/special/approot:/Kestrun/a.zip:/content", c.r);
        auto r = nube::bajar_archivo(s, "a.zip");
        ASSERT_FALSE(r);
        EXPECT_NE(r.mensaje().find(c.contiene), std::string::npos) << r.mensaje();
    }
}

TEST_F(Transferencias, la_descarga_con_version_da_la_etiqueta_y_el_desfase_del_reloj) {
    // The service's clock runs one hour ahead of the test's, so the offset, service minus local,
    // has to come out as +3600 s.
    nube.fecha_http(fecha_http(nucleo::reloj::ahora() + std::chrono::hours{1}));
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave(p));
        auto s = sesion(p);
        nube.poner(clave(p), "sincronizacion.json", "{}");
        auto r = pv::bajar_con_version(s, "sincronizacion.json");
        ASSERT_TRUE(r) << r.mensaje();
        ASSERT_TRUE(*r);
        EXPECT_EQ((*r)->contenido, "{}");
        // The version must be the one the fake reports, as it is what a later subir_si_no_cambio
        // is compared against.
        EXPECT_EQ((*r)->version, nube.version(clave(p), "sincronizacion.json"));
        EXPECT_EQ(s.desfase, 3600);
        auto nada = pv::bajar_con_version(s, "otro.json");
        ASSERT_TRUE(nada);
        EXPECT_FALSE(*nada);
    }
}

TEST_F(Transferencias, dropbox_sin_cabecera_de_resultado_da_version_vacia) {
    auto s = sesion(Proveedor::dropbox);
    // A recognisable value: if the unreadable date were taken as zero or as an offset of its own,
    // the 7 would be gone.
    s.desfase = 7;
    // The scripted answer has no header with the file's details, which is where Dropbox puts the
    // revision. The content is still good, so the version is left empty and the download does not
    // fail.
    nube.fallar("POST", "/2/files/download", RespuestaFalsa{200, {{"Date", "no es una fecha"}}, "datos"});
    auto r = pv::bajar_con_version(s, "sincronizacion.json");
    ASSERT_TRUE(r && *r) << (r ? "" : r.mensaje());
    EXPECT_EQ((*r)->contenido, "datos");
    EXPECT_EQ((*r)->version, "");
    EXPECT_EQ(s.desfase, 7) << "an unreadable Date leaves the offset alone";
}

TEST_F(Transferencias, listar_una_carpeta_que_no_existe_da_vacio_y_no_crea_nada) {
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave(p));
        auto s = sesion(p);
        auto r = pv::listar(s, "Nunca");
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_TRUE(r->empty());
    }
    // Folders are items in Drive, so an empty list shows that looking for "Nunca" did not create
    // it on the way.
    EXPECT_TRUE(nube.drive_items().empty());
}

TEST_F(Transferencias, listar_lee_todas_las_paginas_y_salta_subcarpetas_donde_toca) {
    // Two entries per page against five files and a sub-folder: a listing that stopped at the
    // first page would miss most of them.
    nube.por_pagina(2);
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave(p));
        auto s = sesion(p);
        for (auto n : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"}) nube.poner(clave(p), std::string("J/") + n, "12345");
        nube.poner(clave(p), "J/Huecos/h.zip", "1");
        auto r = pv::listar(s, "J");
        ASSERT_TRUE(r) << r.mensaje();
        std::vector<std::string> nombres;
        for (auto& a : *r) {
            nombres.push_back(a.nombre);
            if (a.nombre != "Huecos") {
                EXPECT_EQ(a.tamano, 5u);
                // A recent Unix time in seconds, as a lower bound: a date left at 0 or misread as
                // a small number fails here.
                EXPECT_GT(a.fecha, 1'700'000'000u);
            } else {
                EXPECT_EQ(a.tamano, 0u);
            }
        }
        // The order of the entries is not part of what is tested. After sorting, "Huecos" comes
        // first because capitals precede lower-case letters, which is why it is inserted at the
        // front below.
        std::sort(nombres.begin(), nombres.end());
        // Drive lists its sub-folders as entries; the other two skip them.
        std::vector<std::string> esperado{"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"};
        if (p == Proveedor::google) esperado.insert(esperado.begin(), "Huecos");
        EXPECT_EQ(nombres, esperado);
    }
}

TEST_F(Transferencias, onedrive_no_sigue_un_enlace_de_pagina_a_otro_servidor) {
    nube.por_pagina(2);
    // The link to the second page names another server. Following it would send the access token
    // there along with the request.
    nube.enlace_ajeno(true);
    auto s = sesion(Proveedor::onedrive);
    for (auto n : {"a.zip", "b.zip", "c.zip"}) nube.poner("onedrive", std::string("J/") + n, "x");
    auto r = pv::listar(s, "J");
    ASSERT_TRUE(r) << r.mensaje();
    // The listing ends after the first page and still succeeds: two of the three files, and a
    // single request.
    EXPECT_EQ(r->size(), 2u);
    EXPECT_EQ(con_prefijo("/v1.0/me/drive/special/approot:").size(), 1u);
}

TEST_F(Transferencias, google_lee_los_tamanos_como_texto_decimal_estricto) {
    auto s = sesion(Proveedor::google);
    // Gives the session the id of the root folder beforehand, so no folder search uses up the
    // scripted answer meant for the listing.
    s.carpetas[""] = "carpeta";
    Json files = Json::array();
    // Drive sends sizes as text. A leading plus is accepted, but a sign below zero, a stray
    // letter, an empty text or a JSON number gives 0. The last value is 2^64, one more than 64
    // bits can hold, and gives 0 instead of wrapping.
    for (auto [n, t] : std::vector<std::pair<const char*, Json>>{
             {"mas", "+12"}, {"menos", "-1"}, {"letra", "12a"}, {"vacio", ""}, {"numero", 12}, {"enorme", "18446744073709551616"}})
        files.push_back(Json{{"name", n}, {"size", t}, {"createdTime", "1969-12-31T23:59:59Z"}});
    nube.fallar("GET", "/drive/v3/files", RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"files", files}})});
    auto r = pv::listar(s, "");
    ASSERT_TRUE(r) << r.mensaje();
    std::map<std::string, std::uint64_t> tamanos;
    for (auto& a : *r) {
        tamanos[a.nombre] = a.tamano;
        // The date is one second before the epoch, that is -1. Stored unsigned without a check it
        // would become a huge date in the future.
        EXPECT_EQ(a.fecha, 0u) << "before 1970";
    }
    EXPECT_EQ(tamanos, (std::map<std::string, std::uint64_t>{
                           {"mas", 12}, {"menos", 0}, {"letra", 0}, {"vacio", 0}, {"numero", 0}, {"enorme", 0}}));
}

TEST_F(Transferencias, borrar_dos_veces_funciona_las_dos) {
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        SCOPED_TRACE(clave(p));
        auto s = sesion(p);
        nube.poner(clave(p), "J/a.zip", "x");
        nube.poner(clave(p), "J/b.zip", "y");
        ASSERT_TRUE(pv::borrar(s, "J/a.zip"));
        // The file is already gone, which is the state the caller asked for, so a missing file
        // counts as deleted. A clean-up that was interrupted can thus be repeated.
        ASSERT_TRUE(pv::borrar(s, "J/a.zip"));
        EXPECT_FALSE(nube.contenido(clave(p), "J/a.zip"));
        EXPECT_EQ(nube.contenido(clave(p), "J/b.zip"), "y");
    }
    auto s = sesion(Proveedor::onedrive);
    // Absence is forgiven, a server error is not: here the file may still exist, so the caller has
    // to hear of it.
    nube.fallar("DELETE", "/v1.0/me/drive/special/approot:/Kestrun/J/b.zip:", RespuestaFalsa{500, {}, "roto"});
    EXPECT_FALSE(pv::borrar(s, "J/b.zip"));
}

TEST_F(Transferencias, un_nombre_que_sale_de_la_carpeta_se_rechaza_sin_ninguna_peticion) {
    // The list mixes empty, "." and ".." parts, backslashes, invisible characters and a byte that
    // is not valid UTF-8. The name is refused as a whole and not tidied up, since a corrected name
    // could point to another file.
    for (auto p : {Proveedor::onedrive, Proveedor::dropbox, Proveedor::google}) {
        auto s = sesion(p);
        // Unicode's controls and format characters as much as ASCII's: a right-to-left override
        // makes "zip.exe" read as "exe.zip", a C1 control or a next-line ends a line in a log.
        for (std::string nombre : std::vector<std::string>{"", "..", "../x.zip", "a/../../b", "./a", "a//b", "a/", "/a", "a\\..\\b",
                                   std::string("a\x01.zip"), std::string("a\n.zip"), "copia\u202Eexe.zip", "a\u0085b.zip",
                                   "a\u009B2J.zip", "a\u200Bb.zip", "J/\u2066b.zip", "a\uFEFF.zip", std::string("a\xff.zip")}) {
            SCOPED_TRACE(nombre);
            nube.servidor.olvidar_peticiones();
            std::string datos = "x";
            pv::LectorTexto l(datos);
            auto r1 = pv::subir(s, nombre, l, 1);
            auto r2 = nube::bajar_archivo(s, nombre);
            auto r3 = pv::borrar(s, nombre);
            auto r4 = pv::subir_si_no_cambio(s, nombre, "x", std::nullopt);
            auto r5 = pv::bajar_con_version(s, nombre);
            // True if any of the five had succeeded, so each of them has to refuse the name on its
            // own.
            EXPECT_FALSE(r1 || r2 || r3 || r4 || r5);
            EXPECT_NE(r1.mensaje().find("no es válido"), std::string::npos) << r1.mensaje();
            // The empty name is left out because for a listing it means the root folder, which is
            // valid.
            if (!nombre.empty()) EXPECT_FALSE(pv::listar(s, nombre));
            // Refused before anything is sent, so not even a folder search or a token renewal goes
            // out.
            EXPECT_EQ(nube.servidor.cuantas(), 0u);
        }
    }
}

// ---- through the main account ----------------------------------------------------------------

TEST_F(Transferencias, bajar_de_la_nube_conectada_sin_cuenta_con_archivo_y_sin_el) {
    auto sin = nube::bajar_de_nube_conectada(*propio, "ajustes.json");
    // No account is an error, whereas a file missing from a connected account is a success without
    // content, as checked further down.
    ASSERT_FALSE(sin);
    EXPECT_EQ(sin.mensaje(), "No hay ninguna nube conectada");

    nube.cuenta("onedrive", "acceso", "r");
    vincular(nube::Ranura::principal, token(Proveedor::onedrive, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600)));
    {
        auto b = nube::bloquear_local(*propio);
        // Set by hand to stand for an earlier expiry. The token itself works, so the next
        // operation can succeed and clear the mark.
        b->caducada = true;
        b.guardar();
    }
    auto nada = nube::bajar_de_nube_conectada(*propio, "ajustes.json");
    ASSERT_TRUE(nada) << nada.mensaje();
    // The file is missing, yet the service did answer, and that is enough for the account to count
    // as working again.
    EXPECT_FALSE(*nada);
    EXPECT_FALSE(nube::local(*propio).caducada) << "a successful operation clears the expired mark";

    nube.poner("onedrive", "ajustes.json", "{\"a\": 1}");
    auto hay = nube::bajar_de_nube_conectada(*propio, "ajustes.json");
    // Two checks, because r can hold a success without a file: the first asks whether the call
    // worked, the second whether there was content.
    ASSERT_TRUE(hay && *hay);
    EXPECT_EQ(**hay, "{\"a\": 1}");
}

}  // namespace
}  // namespace prueba_nube
