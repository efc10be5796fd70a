// Minisign keys and signatures as the real tool writes them: what verifies, what is refused and
// why, in every text form the updater meets.
#include <gtest/gtest.h>

#include "apoyo/firmas.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/minisign.hpp"

namespace {

namespace ms = nucleo::minisign;

struct Par {
    apoyo::ClavesMinisign claves;
    // Parses the public text again on each call and returns the key by value. The result is
    // dereferenced unchecked, so the text must be readable; the first test below asserts that and
    // prints the reason when it is not.
    ms::ClavePublica clave() const { return *ms::leer_clave(claves.publica()); }
};

// One pair for the suite: making keys costs a process start.
Par& par() {
    // Built on the first call and shared by the tests that follow, whatever order they run in.
    // They only sign with it and read from it, so none depends on what another did.
    static Par p;
    return p;
}

// Returns the text with line n, counted from 0, replaced and its line breaks kept. In a signature
// file 1 is the signature, 2 the trusted comment and 3 the global signature. An n past the last
// line gives the text back unchanged.
std::string cambiar_linea(const std::string& texto, int n, const std::string& nueva) {
    std::string r;
    int i = 0;
    std::size_t desde = 0;
    for (;;) {
        auto p = texto.find('\n', desde);
        auto linea = texto.substr(desde, p == std::string::npos ? std::string::npos : p - desde);
        r += (i == n ? nueva : linea);
        if (p == std::string::npos) break;
        r += '\n';
        desde = p + 1;
        ++i;
    }
    return r;
}

TEST(Minisign, la_clave_se_lee_en_sus_tres_formas) {
    const auto& texto = par().claves.publica();
    auto de_archivo = ms::leer_clave(texto);
    ASSERT_TRUE(de_archivo) << de_archivo.mensaje();
    // Drops the comment line and keeps the Base64 line with its newline, so this form also shows
    // that a trailing break is accepted.
    auto linea = texto.substr(texto.find('\n') + 1);
    auto de_linea = ms::leer_clave(linea);
    auto de_base64 = ms::leer_clave(par().claves.publica_base64());
    ASSERT_TRUE(de_linea) << de_linea.mensaje();
    ASSERT_TRUE(de_base64) << de_base64.mensaje();
    EXPECT_EQ(de_linea->clave, de_archivo->clave);
    EXPECT_EQ(de_base64->clave, de_archivo->clave);
    EXPECT_EQ(de_base64->id, de_archivo->id);
}

TEST(Minisign, una_firma_del_programa_verifica_y_su_comentario_se_lee) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehash");
        auto texto = par().claves.firmar("paquete", "timestamp:1 file:x version:26.12.0", legacy);
        auto f = ms::leer_firma(texto);
        ASSERT_TRUE(f) << f.mensaje();
        // Legacy signatures cover the data itself, the others a hash of it. The reader must tell
        // which from the file alone, since verificar is given no such flag.
        EXPECT_EQ(f->prehash, !legacy);
        EXPECT_EQ(f->comentario_confiable, "timestamp:1 file:x version:26.12.0");
        EXPECT_TRUE(ms::verificar(par().clave(), *f, "paquete"));
        // The manifest carries the signature file as Base64.
        auto b = ms::leer_firma(apoyo::base64(texto));
        ASSERT_TRUE(b) << b.mensaje();
        EXPECT_TRUE(ms::verificar(par().clave(), *b, "paquete"));
    }
}

TEST(Minisign, lo_que_no_corresponde_se_rechaza_con_su_motivo) {
    const auto texto = par().claves.firmar("paquete", "version:1.0.0");
    auto f = *ms::leer_firma(texto);
    apoyo::ClavesMinisign otras;

    // Same length, one letter changed: only the signature can tell the two apart.
    auto datos = ms::verificar(par().clave(), f, "paquetE");
    ASSERT_FALSE(datos);
    EXPECT_EQ(datos.mensaje(), "La firma no coincide con los datos");

    // The trusted comment is signed too: another version cannot be written into it.
    auto cambiado = *ms::leer_firma(cambiar_linea(texto, 2, "trusted comment: version:9.9.9"));
    auto comentario = ms::verificar(par().clave(), cambiado, "paquete");
    ASSERT_FALSE(comentario);
    EXPECT_EQ(comentario.mensaje(), "La firma no coincide con los datos");

    // The data is right here and the key ids differ, so the refusal names the key instead of the
    // data.
    auto ajena = ms::verificar(*ms::leer_clave(otras.publica()), f, "paquete");
    ASSERT_FALSE(ajena);
    EXPECT_EQ(ajena.mensaje(), "La firma es de otra clave");

    // Same key id, other key: the signature itself does not verify.
    auto impostora = *ms::leer_clave(otras.publica());
    // With the id copied over, the comparison of ids can no longer refuse the key, and the outcome
    // rests on the signature check alone.
    impostora.id = par().clave().id;
    EXPECT_FALSE(ms::verificar(impostora, f, "paquete"));
}

TEST(Minisign, archivos_se_verifican_por_partes) {
    apoyo::CarpetaTemporal t;
    std::string grande(300'000, 'k');
    // In a file of equal bytes, parts read in the wrong order would go unnoticed; one odd byte
    // well inside makes position matter.
    grande[123'456] = 'z';
    apoyo::escribir(t / "p", grande);
    for (bool legacy : {false, true}) {
        // The signature is made from the string in memory and checked against the file, in both
        // modes, so reading by parts must amount to the same bytes.
        auto f = *ms::leer_firma(par().claves.firmar(grande, "c", legacy));
        EXPECT_TRUE(ms::verificar_archivo(par().clave(), f, t / "p"));
    }
    // Must be signed before the next line changes the string: the file written afterwards then
    // differs from the signed content in one byte, near its start.
    auto f = *ms::leer_firma(par().claves.firmar(grande, "c"));
    grande[5] = 'x';
    apoyo::escribir(t / "p", grande);
    EXPECT_FALSE(ms::verificar_archivo(par().clave(), f, t / "p"));
    // A file that cannot be opened comes back as a failed result, like a bad signature, and not as
    // an exception.
    EXPECT_FALSE(ms::verificar_archivo(par().clave(), f, t / "falta"));
}

TEST(Minisign, textos_mal_formados) {
    const auto firma = par().claves.firmar("x", "c");
    const auto clave = par().claves.publica();
    struct Caso {
        const char* nombre;
        std::string texto;
    };
    // Each text breaks one thing, and all give the same message. The foreign algorithm case has 2
    // + 40 = 42 bytes, the full size of a key (2 of algorithm, 8 of id, 32 of key), so its length
    // cannot be what gets it refused.
    const Caso claves[] = {
        {"vacío", ""},
        {"no Base64", "untrusted comment: x\n@@@@\n"},
        {"corta", "untrusted comment: x\nRWQAAAA=\n"},
        {"algoritmo ajeno", "untrusted comment: x\n" + apoyo::base64("Xx" + std::string(40, 'a')) + "\n"},
        {"tres líneas", clave + "otra\n"},
        {"sin comentario", "hola\n" + clave.substr(clave.find('\n') + 1)},
        {"una firma", firma},
    };
    for (const auto& c : claves) {
        SCOPED_TRACE(c.nombre);
        auto r = ms::leer_clave(c.texto);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "La clave pública no es válida");
    }
    // Made from a good signature by spoiling one line, except for the empty text, the key and the
    // Base64 one. The foreign algorithm again has the right size, 2 + 72 = 74 bytes. The last
    // decodes well, but what it holds is not a signature file.
    const Caso firmas[] = {
        {"vacía", ""},
        {"tres líneas", cambiar_linea(firma, 3, "")},
        {"sin comentario confiable", cambiar_linea(firma, 2, "comment: c")},
        {"global corta", cambiar_linea(firma, 3, apoyo::base64("abc"))},
        {"firma corta", cambiar_linea(firma, 1, apoyo::base64("ED1234"))},
        {"algoritmo ajeno", cambiar_linea(firma, 1, apoyo::base64("XD" + std::string(72, 'a')))},
        {"una clave", clave},
        {"Base64 de basura", apoyo::base64("untrusted comment: nada más")},
    };
    for (const auto& c : firmas) {
        SCOPED_TRACE(c.nombre);
        auto r = ms::leer_firma(c.texto);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "La firma no es válida");
    }
    // Windows line ends are the same file.
    std::string crlf;
    for (char ch : firma) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(ms::leer_firma(crlf));
}

TEST(Minisign, campos_del_comentario) {
    struct Caso {
        const char* comentario;
        const char* esperado;
    };
    // Fields are split at spaces and tabs, and the name must start its field and be followed at
    // once by the colon. So "file:version:2 version:3.0.0" gives 3.0.0, and "versions:" does not
    // match. A missing field and an empty one both give "".
    const Caso casos[] = {
        {"timestamp:1\tfile:x version:26.12.0", "26.12.0"},
        {"version:1.0.0", "1.0.0"},
        {"file:version:2 version:3.0.0", "3.0.0"},
        {"versions:1.0.0", ""},
        {"version:", ""},
        {"", ""},
        {"  version:4.0.0-beta.1  ", "4.0.0-beta.1"},
    };
    for (const auto& c : casos) EXPECT_EQ(ms::campo_comentario(c.comentario, "version"), c.esperado) << c.comentario;
}

}  // namespace
