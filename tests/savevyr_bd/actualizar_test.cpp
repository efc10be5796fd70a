// The signed download of the rules database, against a loopback fake that plays the download
// site, the mirror and the remote base. The publisher's key signs with the real minisign.
#include <atomic>

#include "apoyo_bd.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/esperar.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"

using namespace prueba_bd;
using namespace std::chrono_literals;
namespace bdv = savevyr::bd_vornelle;
using bdv::Novedad;

namespace {

constexpr std::uint64_t kInicio = 1'750'000'000;  // the fixture clock's start

// The remote configuration's address as the test sets it.
struct RemotaFija final : bdv::DireccionRemota {
    // Empty means that no remote base is set, so just the site and the mirror are left.
    std::optional<std::string> direccion;
    std::optional<std::string> direccion_remota() override { return direccion; }
};

// Fixture that publishes signed versions on a loopback server and runs one check at a time on the
// fake clock. Tests judge a check by its result, the files it leaves in the data folder and the
// requests the server saw.
class Actualizar : public MaquinaBd {
protected:
    apoyo::ServidorHttp servidor;
    std::shared_ptr<RemotaFija> fija = std::make_shared<RemotaFija>();
    // A reference into the shared object that direcciones() hands out, so a test changes the
    // remote base by assigning here. It must be declared after fija, because members are
    // initialised in that order.
    std::optional<std::string>& remota = fija->direccion;

    bdv::Direcciones direcciones() {
        bdv::Direcciones d;
        d.sitio = servidor.url("/sitio/");
        d.espejo = servidor.url("/espejo/");
        d.remota = fija;
        return d;
    }

    // Unforced by default, so the check obeys the time stored in the state file. Tests pass true
    // when timing is not their subject.
    Novedad comprobar(bool forzar = false) { return bdv::actualizar_bd(datos(), forzar, direcciones()); }

    Manifest manifest(std::int64_t version, const std::string& url, const std::string& bytes,
                      std::string nombre = "") {
        Manifest m;
        m.version = version;
        m.url = url;
        // Hash and size come from the bytes passed in, so a mismatch arises only where a test
        // serves other bytes or changes a field afterwards.
        m.sha256 = nucleo::http::sha256(bytes);
        m.size = bytes.size();
        m.nombre = std::move(nombre);
        return m;
    }

    // Tests call this again for the same path to replace what the server answers there.
    void servir(const std::string& camino, std::string cuerpo, int estado = 200) {
        servidor.responder("GET", camino, estado, std::move(cuerpo), "application/octet-stream");
    }

    // A new signed version on the site: its manifest, and its file under "/sitio/bd/".
    std::string publicar(std::int64_t version, std::string nombre = "") {
        std::string bytes = bytes_bd(version);
        std::string camino = "/sitio/bd/v" + std::to_string(version) + ".db";
        servir(camino, bytes);
        // The manifest is signed over the address, hash and size of the very bytes served above,
        // so a version published this way can be installed.
        servir("/sitio/bd/manifest.json", publicador.manifest(manifest(version, servidor.url(camino), bytes, nombre)));
        return bytes;
    }

    Json estado() {
        auto j = nucleo::json::analizar(apoyo::leer(datos() / bdv::kArchivoEstado));
        // An absent or unreadable state file gives a null value, so a lookup in it fails the
        // comparison instead of stopping the test.
        return j ? *j : Json();
    }
    std::string instalada() { return apoyo::leer(datos() / bdv::kArchivoBd); }
    std::uint64_t ahora() { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    std::size_t pedidas(std::string_view camino) {
        std::size_t n = 0;
        for (const auto& p : servidor.peticiones())
            if (p.camino == camino) ++n;
        return n;
    }
    // Paths in the order they arrived, for tests where the order of the bases matters.
    std::vector<std::string> caminos() {
        std::vector<std::string> r;
        for (const auto& p : servidor.peticiones()) r.push_back(p.camino);
        return r;
    }
};

}  // namespace

TEST_F(Actualizar, instala_la_version_firmada_y_guarda_su_estado) {
    std::string bytes = publicar(7, "BD-2025.06.14");
    EXPECT_EQ(comprobar(true), Novedad::nueva);
    EXPECT_EQ(instalada(), bytes);
    // The download goes through a temporary file, which must not be left behind after an install.
    EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoTemporal));
    // The clock has not moved since the fixture started, so the check time is exactly kInicio. The
    // comparison also fixes the field order and the compact form.
    EXPECT_EQ(apoyo::leer(datos() / bdv::kArchivoEstado),
              R"({"version":7,"nombre":"BD-2025.06.14","comprobado":)" + std::to_string(kInicio) + "}");
    EXPECT_EQ(bdv::nombre_bd(datos()), "BD-2025.06.14");
}

TEST_F(Actualizar, sin_red_no_escribe_ni_anota_nada) {
    Diagnosticos diag;
    // Nothing has been published, so neither base yields a manifest. That has a result of its own,
    // apart from a manifest that was found but not used.
    EXPECT_EQ(comprobar(true), Novedad::sin_manifest);
    EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoEstado));
    EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoBd));
    EXPECT_TRUE(diag.lineas().empty());
    // Both bases are asked, the site first and then the mirror.
    EXPECT_EQ(caminos(), (std::vector<std::string>{"/sitio/bd/manifest.json", "/espejo/bd/manifest.json"}));
}

// Whatever was changed after signing, or signed the old way, installs nothing, and the time of the
// last check stays where it was.
TEST_F(Actualizar, un_manifest_alterado_o_de_firma_antigua_no_instala_nada) {
    struct Caso {
        const char* nombre;
        // Applied to the manifest after it is signed, so the signature no longer covers what the
        // file says. The old-signature row has no function here and takes the other branch below.
        std::function<void(Manifest&)> alterar;
        bool legado = false;
    };
    const std::vector<Caso> casos = {
        {"dirección", [&](Manifest& m) { m.url = servidor.url("/espejo/bd/otra.db"); }},
        {"hash", [](Manifest& m) { m.sha256 = std::string(64, 'a'); }},
        {"tamaño", [](Manifest& m) { m.size += 1; }},
        {"versión", [](Manifest& m) { m.version = 9; }},
        {"firma antigua", nullptr, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string bytes = bytes_bd(8);
        // The file served fits the manifest as signed, so in the rows that leave the address alone
        // nothing but the signature stands in the way.
        servir("/sitio/bd/v8.db", bytes);
        Manifest m = manifest(8, servidor.url("/sitio/bd/v8.db"), bytes);
        servir("/sitio/bd/manifest.json",
               c.legado ? publicador.manifest(m, true) : publicador.manifest_alterado(m, c.alterar));
        Diagnosticos diag;
        EXPECT_EQ(comprobar(true), Novedad::nada);
        EXPECT_TRUE(diag.contiene("[bd_publica] manifest sin firma de Vornelle"));
        EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoBd));
        EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoEstado));
        // The refusal comes before the download: the file is not requested even once.
        EXPECT_EQ(pedidas("/sitio/bd/v8.db"), 0u);
    }
}

TEST_F(Actualizar, un_archivo_distinto_del_firmado_no_se_instala_y_la_proxima_comprobacion_llega_en_300_s) {
    std::string viejo = publicar(3);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    // An hour is past the 1800 s between unforced checks, so the next one is due without forcing
    // it.
    maquina.reloj().avanzar(3600s);

    std::string bytes = bytes_bd(4);
    servir("/sitio/bd/v4.db", bytes_bd(4, "CREATE TABLE extra(x);"));  // not the file that was signed
    // The site's file is a real database with one more table, and the mirror's is the signed one
    // plus a byte. Both addresses therefore fail, one by content and the other by length.
    servir("/espejo/bd/v4.db", bytes + "x");
    servir("/sitio/bd/manifest.json", publicador.manifest(manifest(4, servidor.url("/sitio/bd/v4.db"), bytes)));
    Diagnosticos diag;
    EXPECT_EQ(comprobar(), Novedad::nada);
    EXPECT_TRUE(diag.contiene("[bd_publica] la BD descargada no coincide con el manifest"));
    // A failed download must leave the working version, its state and the folder as they were.
    EXPECT_EQ(instalada(), viejo);
    EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoTemporal));
    EXPECT_EQ(estado()["version"], 3);
    // The check time is set 1500 s back. With 1800 s between checks, 300 s remain until the next,
    // which allows an early retry without asking at every call.
    EXPECT_EQ(estado()["comprobado"], ahora() - 1500);

    servidor.olvidar_peticiones();
    // 1500 + 299 is 1799 s, one short of due, so the server gets no request. One more second
    // reaches 1800.
    maquina.reloj().avanzar(299s);
    EXPECT_EQ(comprobar(), Novedad::nada);
    EXPECT_EQ(servidor.cuantas(), 0u);
    maquina.reloj().avanzar(1s);
    EXPECT_EQ(comprobar(), Novedad::nada);
    EXPECT_GT(servidor.cuantas(), 0u);
}

TEST_F(Actualizar, la_misma_version_solo_renueva_la_hora_y_no_descarga) {
    publicar(5);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    servidor.olvidar_peticiones();
    // One second short of the interval. No request at all may go out, not even for the manifest.
    maquina.reloj().avanzar(1799s);
    EXPECT_EQ(comprobar(), Novedad::nada);
    EXPECT_EQ(servidor.cuantas(), 0u) << "not due before 1800 s";
    maquina.reloj().avanzar(1s);
    EXPECT_EQ(comprobar(), Novedad::nada);
    // The version offered is the one installed, so the manifest is read and the file is not
    // fetched.
    EXPECT_EQ(pedidas("/sitio/bd/v5.db"), 0u);
    // A verified manifest counts as a completed check even when it brings nothing new, and it
    // starts the next 1800 s.
    EXPECT_EQ(estado()["comprobado"], ahora());
    EXPECT_EQ(estado()["version"], 5);
}

TEST_F(Actualizar, una_hora_de_comprobacion_futura_retrasa_las_no_forzadas) {
    publicar(5);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    // The stored time lies 1000 s after the start, as when the system clock was set back after a
    // check.
    apoyo::escribir(datos() / bdv::kArchivoEstado, R"({"version":5,"nombre":"","comprobado":)" +
                                                      std::to_string(kInicio + 1000) + "}");
    servidor.olvidar_peticiones();
    // 2799 - 1000 leaves an age of 1799 s, one short of due. A time in the future therefore delays
    // the checks by that much and does not switch them off.
    maquina.reloj().avanzar(2799s);
    EXPECT_EQ(comprobar(), Novedad::nada);
    EXPECT_EQ(servidor.cuantas(), 0u);
    // The forced check still finds nothing, as version 5 is already installed. The requests show
    // that it ran.
    EXPECT_EQ(comprobar(true), Novedad::nada);
    EXPECT_GT(servidor.cuantas(), 0u) << "a forced check always runs";
}

TEST_F(Actualizar, sigue_buscando_tras_un_manifest_que_no_es_nuevo) {
    publicar(5);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    std::string bytes = bytes_bd(6);
    servir("/espejo/bd/v6.db", bytes);
    // The site still offers version 5 while the mirror has 6. Stopping at the first valid manifest
    // would miss the newer one.
    servir("/espejo/bd/manifest.json", publicador.manifest(manifest(6, servidor.url("/espejo/bd/v6.db"), bytes)));
    servidor.olvidar_peticiones();
    EXPECT_EQ(comprobar(true), Novedad::nueva);
    // The site has no v6.db, so its turn fails and the bytes come from the mirror.
    EXPECT_EQ(instalada(), bytes);
    // The file named under the mirror is asked of the site first, by the same relative path.
    EXPECT_EQ(caminos(), (std::vector<std::string>{"/sitio/bd/manifest.json", "/espejo/bd/manifest.json",
                                                   "/sitio/bd/v6.db", "/espejo/bd/v6.db"}));
}

TEST_F(Actualizar, la_base_remota_solo_sirve_su_propia_direccion) {
    remota = servidor.url("/remota/");
    std::string bytes = bytes_bd(2);
    servir("/remota/v2.db", bytes);
    servir("/remota/manifest.json", publicador.manifest(manifest(2, servidor.url("/remota/v2.db"), bytes)));
    EXPECT_EQ(comprobar(true), Novedad::nueva);
    // The remote base is asked last. Its file is requested just at its own address, without trying
    // the same name on the site or the mirror first.
    EXPECT_EQ(caminos(), (std::vector<std::string>{"/sitio/bd/manifest.json", "/espejo/bd/manifest.json",
                                                   "/remota/manifest.json", "/remota/v2.db"}));

    // Without the remote base, the same address lies under no known base.
    remota.reset();
    std::string otro = bytes_bd(3);
    // Version 3 is newer than the installed 2 and properly signed, so the address is the reason
    // for the refusal.
    servir("/sitio/bd/manifest.json", publicador.manifest(manifest(3, servidor.url("/remota/v3.db"), otro)));
    Diagnosticos diag;
    EXPECT_EQ(comprobar(true), Novedad::nada);
    EXPECT_TRUE(diag.contiene("[bd_publica] manifest no válido"));
}

TEST_F(Actualizar, el_tamano_del_manifest_tiene_un_tope_de_64_mib) {
    struct Caso {
        std::uint64_t tamano;
        const char* error;
    };
    // 64ull << 20 is 67,108,864 bytes and still an acceptable size, so that row gets as far as
    // comparing the file. One byte more and the manifest itself is refused.
    for (const Caso& c : {Caso{64ull << 20, "la BD descargada no coincide con el manifest"},
                          Caso{(64ull << 20) + 1, "manifest no válido"}}) {
        SCOPED_TRACE(c.tamano);
        std::string bytes = bytes_bd(4);
        servir("/sitio/bd/v4.db", bytes);
        servir("/espejo/bd/v4.db", bytes);
        Manifest m = manifest(4, servidor.url("/sitio/bd/v4.db"), bytes);
        // Changed before signing, so the signature is valid and the result depends on the size.
        // The served file is far smaller, which is why the first row ends in a mismatch.
        m.size = c.tamano;
        servir("/sitio/bd/manifest.json", publicador.manifest(m));
        Diagnosticos diag;
        EXPECT_EQ(comprobar(true), Novedad::nada);
        EXPECT_TRUE(diag.contiene(c.error)) << testing::PrintToString(diag.lineas());
    }
}

TEST_F(Actualizar, el_hash_en_mayusculas_coincide) {
    std::string bytes = bytes_bd(4);
    servir("/sitio/bd/v4.db", bytes);
    Manifest m = manifest(4, servidor.url("/sitio/bd/v4.db"), bytes);
    // The cast to unsigned char is needed because toupper is undefined for negative values. The
    // signed message has the hash in lower case, so the change of case does not upset the
    // signature.
    for (auto& ch : m.sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    servir("/sitio/bd/manifest.json", publicador.manifest(m));
    EXPECT_EQ(comprobar(true), Novedad::nueva);
}

TEST_F(Actualizar, un_archivo_que_no_es_una_bd_valida_se_borra_y_no_se_prueba_otra_direccion) {
    struct Caso {
        const char* nombre;
        std::string bytes;
    };
    // Three files that match their manifest in hash and size and fail for what is in them: no
    // database, a database without the meta table, and one that says version 99 inside a manifest
    // for 4.
    for (const Caso& c : {Caso{"no es SQLite", std::string(4096, 'x')},
                          Caso{"sin meta", [] {
                                   // The bytes are read before the temporary folder goes out of
                                   // scope and takes the file with it.
                                   apoyo::CarpetaTemporal t;
                                   crear_bd(t / "bd", "CREATE TABLE games(id TEXT);");
                                   return apoyo::leer(t / "bd");
                               }()},
                          Caso{"otra versión dentro", bytes_bd(99)}}) {
        SCOPED_TRACE(c.nombre);
        // The count of mirror requests below must belong to this row alone.
        servidor.olvidar_peticiones();
        servir("/sitio/bd/v4.db", c.bytes);
        servir("/espejo/bd/v4.db", bytes_bd(4));
        servir("/sitio/bd/manifest.json", publicador.manifest(manifest(4, servidor.url("/sitio/bd/v4.db"), c.bytes)));
        Diagnosticos diag;
        EXPECT_EQ(comprobar(true), Novedad::nada);
        EXPECT_TRUE(diag.contiene("[bd_publica] BD no válida: "));
        EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoTemporal));
        EXPECT_FALSE(fs::exists(datos() / bdv::kArchivoBd));
        // The mirror holds a good version 4, yet it is not asked. The file was the one that was
        // signed, so another address could only give the same bytes or a mismatch.
        EXPECT_EQ(pedidas("/espejo/bd/v4.db"), 0u);
    }
}

TEST_F(Actualizar, un_manifest_firmado_mas_viejo_se_rechaza_aunque_falte_bd_publica) {
    std::string nueva = publicar(7);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    // An attacker replays the signed manifest and file of an older release.
    std::string vieja = bytes_bd(5);
    servir("/sitio/bd/v5.db", vieja);
    servir("/sitio/bd/manifest.json", publicador.manifest(manifest(5, servidor.url("/sitio/bd/v5.db"), vieja)));
    // The state file missing, present with version 0, and cut off: three ways to lose the number
    // that would show version 5 to be old.
    for (const char* estado_previo : {"", R"({"version":0,"nombre":"","comprobado":0})", "{dañado"}) {
        SCOPED_TRACE(estado_previo);
        std::error_code ec;
        // The error_code form does not throw, and a file that is already gone is no error.
        fs::remove(datos() / bdv::kArchivoEstado, ec);
        if (*estado_previo) apoyo::escribir(datos() / bdv::kArchivoEstado, estado_previo);
        // An unforced check is enough, because a lost or zero check time leaves it due at once.
        EXPECT_EQ(comprobar(), Novedad::nada);
        EXPECT_EQ(instalada(), nueva);
        EXPECT_EQ(pedidas("/sitio/bd/v5.db"), 0u);
        EXPECT_EQ(estado()["version"], 7) << "the version comes back from the file itself";
    }
}

TEST_F(Actualizar, un_manifest_firmado_mas_viejo_se_rechaza_sin_bd_publica_ni_base_legible) {
    std::string nueva = publicar(7);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    std::string vieja = bytes_bd(5);
    servir("/sitio/bd/v5.db", vieja);
    servir("/sitio/bd/manifest.json", publicador.manifest(manifest(5, servidor.url("/sitio/bd/v5.db"), vieja)));
    // The state file gone and the database missing or damaged: nothing on disk names version 7.
    for (const char* base : {"", "esto ya no es una base de datos"}) {
        SCOPED_TRACE(base);
        for (const char* estado_previo : {"", "{dañado"}) {
            std::error_code ec;
            fs::remove(datos() / bdv::kArchivoEstado, ec);
            // State and database both go in each round. The file kArchivoMaxima is left alone, and
            // it is what still remembers version 7.
            fs::remove(datos() / bdv::kArchivoBd, ec);
            if (*estado_previo) apoyo::escribir(datos() / bdv::kArchivoEstado, estado_previo);
            if (*base) apoyo::escribir(datos() / bdv::kArchivoBd, base);
            // Forced, so the refusal cannot be put down to the check not being due.
            EXPECT_EQ(comprobar(true), Novedad::nada);
            EXPECT_EQ(pedidas("/sitio/bd/v5.db"), 0u) << "the older release is not even fetched";
        }
    }
    // The same release may come back.
    publicar(7);
    // With the database gone, version 7 has to be fetched again. The limit refuses versions below
    // the highest one seen, not that version itself.
    fs::remove(datos() / bdv::kArchivoBd);
    EXPECT_EQ(comprobar(true), Novedad::nueva);
    EXPECT_EQ(instalada(), nueva);
    // Installing version 7 again leaves the stored maximum at 7.
    EXPECT_EQ(apoyo::leer(datos() / bdv::kArchivoMaxima), R"({"version":7})");
}

TEST_F(Actualizar, solo_un_manifest_verificado_renueva_la_hora_de_comprobacion) {
    std::string bytes = publicar(5);
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    std::string antes = apoyo::leer(datos() / bdv::kArchivoEstado);
    // Far enough on that the check is due and would store a new time if the manifest counted.
    maquina.reloj().avanzar(3600s);
    Manifest m = manifest(5, servidor.url("/sitio/bd/v5.db"), bytes);
    servir("/sitio/bd/manifest.json", Publicador::a_texto(m));  // no signature at all
    Diagnosticos diag;
    EXPECT_EQ(comprobar(), Novedad::nada);
    // The whole text is compared, so neither the check time nor any other field may have moved.
    EXPECT_EQ(apoyo::leer(datos() / bdv::kArchivoEstado), antes);
    EXPECT_TRUE(diag.lineas().empty()) << "an unsigned manifest that is not newer is not news";
}

TEST_F(Actualizar, un_archivo_instalado_ilegible_reinicia_el_estado_y_se_descarga_de_nuevo) {
    std::string bytes = publicar(5, "BD-1.2.3");
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    apoyo::escribir(datos() / bdv::kArchivoBd, "esto ya no es una base de datos");
    servidor.olvidar_peticiones();
    // Just 60 s after the last check, far below 1800. The unreadable database is what makes the
    // check due.
    maquina.reloj().avanzar(60s);
    EXPECT_EQ(comprobar(), Novedad::nueva) << "due at once, and the same version is fetched again";
    EXPECT_EQ(instalada(), bytes);
    // A state that still claimed version 5 would have stopped the download, as the manifest offers
    // that same version.
    EXPECT_EQ(pedidas("/sitio/bd/v5.db"), 1u);
}

TEST_F(Actualizar, nombres_de_version) {
    EXPECT_TRUE(bdv::es_nombre_publicado("BD-2025.06.14"));
    EXPECT_TRUE(bdv::es_nombre_publicado("BD-1.2.3"));
    // Too few parts, a first number of five digits, another prefix, a fourth part, an empty part,
    // no numbers, a prefix in lower case and no text at all.
    for (const char* n : {"BD-2025.6", "BD-12345.1.1", "Base-1.2.3", "BD-1.2.3.4", "BD-1..3", "BD-", "bd-1.2.3", ""})
        EXPECT_FALSE(bdv::es_nombre_publicado(n)) << n;

    struct Caso {
        const char* estado;
        const char* nombre;
    };
    // A published name wins. Otherwise the number is padded with zeros to three places: 7 gives
    // v007, 1234 stays whole, and -5 gives v-05 because the sign takes one place. Version 0 and
    // unreadable text give no name.
    for (const Caso& c : {Caso{R"({"version":7,"nombre":"","comprobado":0})", "v007"},
                          Caso{R"({"version":1234})", "v1234"},
                          Caso{R"({"version":-5})", "v-05"},
                          Caso{R"({"version":7,"nombre":"BD-1.2.3"})", "BD-1.2.3"},
                          Caso{R"({"version":0})", ""},
                          Caso{"[", ""}}) {
        SCOPED_TRACE(c.estado);
        apoyo::escribir(datos() / bdv::kArchivoEstado, c.estado);
        EXPECT_EQ(bdv::nombre_bd(datos()), c.nombre);
    }
    std::error_code ec;
    fs::remove(datos() / bdv::kArchivoEstado, ec);
    EXPECT_EQ(bdv::nombre_bd(datos()), "");
}

TEST_F(Actualizar, un_nombre_que_no_es_de_version_se_instala_vacio) {
    publicar(7, "BD-2025.6");
    ASSERT_EQ(comprobar(true), Novedad::nueva);
    // The name is checked on its own. A bad one does not block the signed version, it is stored
    // empty and the display falls back to the number.
    EXPECT_EQ(estado()["nombre"], "");
    EXPECT_EQ(bdv::nombre_bd(datos()), "v007");
}

TEST(Manifest, lectura_estricta) {
    struct Caso {
        const char* texto;
        bool valido;
    };
    // Extra fields and trailing space are accepted. A missing or repeated field, a version given
    // as text or as 1.0, a negative size, text after the object and a list are not.
    const Caso casos[] = {
        {R"({"version":1,"url":"https://a/b","sha256":"ab","size":3})", true},
        {R"({"version":1,"url":"https://a/b","sha256":"ab","size":3,"otra":[1]} )", true},
        {R"({"version":1,"url":"https://a/b","sha256":"ab"})", false},
        {R"({"version":1,"version":2,"url":"https://a/b","sha256":"ab","size":3})", false},
        {R"({"version":"1","url":"https://a/b","sha256":"ab","size":3})", false},
        {R"({"version":1.0,"url":"https://a/b","sha256":"ab","size":3})", false},
        {R"({"version":1,"url":"https://a/b","sha256":"ab","size":-3})", false},
        {R"({"version":1,"url":"https://a/b","sha256":"ab","size":3}x)", false},
        {R"([1,"https://a/b","ab",3])", false},
    };
    for (const auto& c : casos) EXPECT_EQ(bdv::leer_manifest(c.texto).ok(), c.valido) << c.texto;
}

TEST(Manifest, mensaje_firmado_en_cinco_lineas) {
    Manifest m;
    m.version = 12;
    m.url = "https://x/bd/v12.db";
    m.sha256 = "ABCdef";
    m.size = 99;
    // Label, version, address, hash and size, joined by line breaks with none at the end. The hash
    // is put in lower case, so ABCdef is signed as abcdef. Any change here would make existing
    // signatures fail.
    EXPECT_EQ(bdv::mensaje_firmado(m), "kestrun-bd-v01\n12\nhttps://x/bd/v12.db\nabcdef\n99");
    EXPECT_EQ(bdv::kEtiquetaFirma.size(), 14u);
}

TEST(Manifest, direcciones_remotas_solo_https) {
    struct Caso {
        Json valor;
        std::optional<std::string> esperado;
    };
    // An accepted address always ends in a slash, because relative paths are appended to it. The
    // scheme must be in lower case, the host may not be empty or contain a space, and values that
    // are not text give nullopt.
    const std::vector<Caso> casos = {
        {"https://bd.example.org/x", "https://bd.example.org/x/"},
        {"https://bd.example.org/", "https://bd.example.org/"},
        {"http://bd.example.org/", std::nullopt},
        {"HTTPS://bd.example.org/", std::nullopt},
        {"https:///x", std::nullopt},
        {"https://a b/", std::nullopt},
        {"bd.example.org", std::nullopt},
        {5, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(bdv::direccion_https(c.valor), c.esperado) << c.valor.dump();
}

// The background thread on the fake clock: nothing at all while a game runs, then a forced check.
TEST_F(Actualizar, el_hilo_no_comprueba_mientras_hay_un_juego_abierto) {
    publicar(5);
    auto jugando = std::make_shared<apoyo::Actividad>();
    // Set before the thread starts, so its first look already finds a game running.
    jugando->juego = true;
    bdv::Vecinos v{tablas, jugando, jugando, direcciones(), nullptr};
    {
        // The inner block ends the thread's life before the last check, and before the neighbours
        // it uses by reference.
        nucleo::Hilo hilo("bd_publica", [&](std::stop_token parada) { bdv::hilo_bd(parada, false, v); });
        for (int minuto = 0; minuto < 5; ++minuto) {
            // The clock moves only once the thread is asleep in its 60 s wait. Otherwise the jump
            // could come before the wait began and the thread would not wake.
            ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
            maquina.reloj().avanzar(60s);
        }
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        // Five minutes of play, and not even the manifest was requested.
        EXPECT_EQ(servidor.cuantas(), 0u);
        jugando->juego = false;
        maquina.reloj().avanzar(60s);
        // The thread is back in its wait, so the check it made after the game closed has finished
        // and the requests can be counted.
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        EXPECT_EQ(pedidas("/sitio/bd/v5.db"), 1u);
        // After a manifest was obtained, checks are no longer forced: nothing for 30 minutes.
        servidor.olvidar_peticiones();
        // 29 steps of 60 s make 1740 s, still short of the 1800 s interval. The step after the
        // loop completes it.
        for (int minuto = 0; minuto < 29; ++minuto) {
            maquina.reloj().avanzar(60s);
            ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        }
        EXPECT_EQ(servidor.cuantas(), 0u);
        maquina.reloj().avanzar(60s);
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(60s));
        EXPECT_EQ(pedidas("/sitio/bd/manifest.json"), 1u);
    }
    EXPECT_TRUE(fs::exists(datos() / bdv::kArchivoBd));
}

TEST_F(Actualizar, el_hilo_termina_en_potato_plus_sin_cargar_nada) {
    publicar(5);
    auto nadie = std::make_shared<apoyo::Actividad>();
    bdv::Vecinos v{tablas, nadie, nadie, direcciones(), nullptr};
    // Runs on the test's own thread with a token that can never ask for a stop, so the call
    // returns because of the true flag. Without that it would loop and the test would hang.
    bdv::hilo_bd(std::stop_token{}, true, v);
    EXPECT_EQ(servidor.cuantas(), 0u);
}
