// Minisign signatures made by the real minisign program, checked with the built-in key setting.
#include "apoyo_bd.hpp"
#include "nucleo/minisign.hpp"
#include "savevyr/bd/firma.hpp"

using namespace prueba_bd;
namespace bdv = savevyr::bd_vornelle;

namespace {
// Two levels of checking are covered: firma_valida decides about a signature and its message,
// while leer_firma and leer_clave judge the text format alone. The fixture adds nothing to
// MaquinaBd, which supplies publicador to sign and maquina to set the key. The key is read from
// KESTRUN_BD_CLAVE when a signature is checked, so the first test depends on its order: the other
// publisher is refused until that variable is changed.
class Firma : public MaquinaBd {};
}  // namespace

TEST_F(Firma, valida_solo_la_firma_de_la_clave_para_ese_mensaje) {
    const std::string mensaje = "kestrun-bd-v01\n7\nhttps://x/bd/v7.db\nabc\n10";
    const std::string firma = publicador.firmar(mensaje);
    EXPECT_TRUE(bdv::firma_valida(mensaje, firma));
    EXPECT_FALSE(bdv::firma_valida(mensaje + " ", firma));
    EXPECT_FALSE(bdv::firma_valida(mensaje, publicador.firmar(mensaje, true))) << "legacy signatures are refused";

    // The trusted comment is covered by the global signature.
    std::string otro_comentario = firma;
    auto p = otro_comentario.find("\ntrusted comment: ");
    ASSERT_NE(p, std::string::npos);
    // The searched text is 18 characters with its newline, so the x lands at the start of the
    // comment itself and the line prefix stays valid.
    otro_comentario.insert(p + 18, "x");
    EXPECT_FALSE(bdv::firma_valida(mensaje, otro_comentario));

    // Another publisher's key.
    Publicador otro;
    EXPECT_FALSE(bdv::firma_valida(mensaje, otro.firmar(mensaje)));
    maquina.variable("KESTRUN_BD_CLAVE", otro.clave());
    EXPECT_TRUE(bdv::firma_valida(mensaje, otro.firmar(mensaje))) << "the key is a setting";

    // No key at all verifies nothing.
    maquina.variable("KESTRUN_BD_CLAVE", "no es base64");
    EXPECT_FALSE(bdv::firma_valida(mensaje, otro.firmar(mensaje)));
}

TEST_F(Firma, textos_mal_formados) {
    const std::string firma = publicador.firmar("m");
    EXPECT_TRUE(nucleo::minisign::leer_firma(firma).ok());
    // A final newline adds no empty piece, so a signature ending in one still gives 4 lines.
    // Without a newline, f - i is a huge count and substr takes the rest.
    auto lineas = [&](const std::string& t) {
        std::vector<std::string> r;
        std::size_t i = 0;
        while (i < t.size()) {
            auto f = t.find('\n', i);
            r.push_back(t.substr(i, f - i));
            if (f == std::string::npos) break;
            i = f + 1;
        }
        return r;
    };
    auto l = lineas(firma);
    ASSERT_EQ(l.size(), 4u);
    // In order: empty, last line missing, first two lines swapped, one padding sign too many, 4
    // base64 characters (3 bytes) short, and a fifth line.
    const std::string casos[] = {
        "",
        l[0] + "\n" + l[1] + "\n" + l[2],
        l[1] + "\n" + l[0] + "\n" + l[2] + "\n" + l[3],
        l[0] + "\n" + l[1] + "=\n" + l[2] + "\n" + l[3],
        l[0] + "\n" + l[1].substr(4) + "\n" + l[2] + "\n" + l[3],
        l[0] + "\n" + l[1] + "\n" + l[2] + "\n" + l[3] + "\nextra",
    };
    for (const auto& c : casos) EXPECT_FALSE(nucleo::minisign::leer_firma(c).ok()) << c;
    EXPECT_TRUE(nucleo::minisign::leer_firma(l[0] + "\r\n" + l[1] + "\r\n" + l[2] + "\r\n" + l[3] + "\r\n").ok());

    EXPECT_FALSE(nucleo::minisign::leer_clave("").ok());
    EXPECT_FALSE(nucleo::minisign::leer_clave("untrusted comment: x\nRWQ=").ok());
}
