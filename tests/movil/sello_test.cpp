// Digests, marks and the key stream against published vectors and their own inverse.
#include <gtest/gtest.h>

#include <string>

#include "movil/sello.hpp"

namespace {
// Checks the digest, the keyed mark and the body cipher in three ways: against fixed outputs,
// against values rebuilt here from hmac_sha256, and by running flujo twice with equal arguments,
// which gives the input back. The later tests lean on the earlier ones: with hmac_sha256 pinned,
// it serves to derive the expected pads and marks by hand. flujo changes its string in place, so a
// test that needs the plain text keeps a copy.
std::string hex(const movil::Digesto& d) { return movil::a_hex(d); }
std::string repetido(char c, std::size_t n) { return std::string(n, c); }
}  // namespace

TEST(Sello, sha256_de_fips_180) {
    EXPECT_EQ(movil::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(movil::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes fit one 64-byte block, but the padding byte and the 8-byte length do not fit
    // behind them, so a second block is needed.
    EXPECT_EQ(movil::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sello, hmac_de_rfc_4231) {
    struct Caso {
        std::string llave, datos, esperado;
    } casos[] = {
        {repetido('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {repetido('\xaa', 20), repetido('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        // A key longer than a block is hashed first.
        {repetido('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    // The data doubles as the label that tells which case failed.
    for (const auto& c : casos) EXPECT_EQ(hex(movil::hmac_sha256(c.llave, {c.datos})), c.esperado) << c.datos;
    // The parts are concatenated.
    EXPECT_EQ(hex(movil::hmac_sha256("Jefe", {"what do ya ", "", "want for nothing?"})),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Sello, flujo_ida_y_vuelta) {
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    // The lengths sit around the 32-byte pad: just under, equal and just over. 70 ends inside the
    // third pad and 1000 needs 32 of them.
    for (std::size_t largo : {0u, 1u, 31u, 32u, 33u, 70u, 1000u}) {
        std::string plano;
        // The cast keeps the low byte, so the values wrap: i = 37 gives 259, stored as 3.
        for (std::size_t i = 0; i < largo; ++i) plano.push_back(static_cast<char>(i * 7));
        std::string s = plano;
        movil::flujo(llave, 'r', "0123456789abcdef", s);
        // An empty string has nothing to change, so the inequality holds only for longer ones.
        if (largo > 0) EXPECT_NE(s, plano);
        std::string otra = s;
        movil::flujo(llave, 'q', "0123456789abcdef", otra);  // the other direction does not open it
        if (largo > 0) EXPECT_NE(otra, plano);
        movil::flujo(llave, 'r', "0123456789abcdef", s);
        EXPECT_EQ(s, plano) << largo;
    }
}

TEST(Sello, bloques_del_flujo) {
    // 70 bytes of zeros show the pads: blocks 0, 1 and the first 6 bytes of block 2.
    const std::string llave = movil::llave_de("ffeeddccbbaa99887766554433221100");
    // The stream is combined by XOR, so a body of zeros comes out as the pad bytes themselves.
    std::string s(70, '\0');
    movil::flujo(llave, 'q', "n", s);
    // The pads are keyed by a digest of the label "flujo" under the phone's key, not by that key
    // directly. kt only views the raw bytes of k, so k must outlive it.
    auto k = movil::hmac_sha256(llave, {movil::kPrefijo, "flujo"});
    std::string_view kt(reinterpret_cast<const char*>(k.data()), k.size());
    std::string esperado;
    for (const char* i : {"0", "1", "2"}) {
        // A pad covers the direction, the nonce and the block number in decimal, so changing one
        // of them changes the pad.
        auto pad = movil::hmac_sha256(kt, {"q\nn\n", i});
        esperado.append(reinterpret_cast<const char*>(pad.data()), pad.size());
    }
    // Three pads make 96 bytes; the last 26 go unused.
    EXPECT_EQ(s, esperado.substr(0, 70));
}

TEST(Sello, flujo_fijado_por_un_calculo_ajeno) {
    // Worked out apart from this code, with Python's hmac module: 100 bytes i*7 enciphered towards
    // the phone, so four pads (the last one cut short) over a non-zero body.
    const std::string llave = movil::llave_de("00112233445566778899aabbccddeeff");
    // The key is used as its 64 hex characters. A wrong key stops the test here, since the
    // comparison below would then say nothing about the stream.
    ASSERT_EQ(llave, "0b1e844c1d4bc0ad9a4d66e867db34b90e7006767f2f37185dc57f3ab8c8c8dd");
    std::string s;
    for (std::size_t i = 0; i < 100; ++i) s.push_back(static_cast<char>(i * 7));
    movil::flujo(llave, 'r', "0011223344556677", s);
    EXPECT_EQ(movil::a_hex(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())),
              "ba3c984735114b9b64e7c2d927c5a9bd5468c2af0cf04fa6eb8af83d228b5483ef1a9fed983395b22e643e81acad7caaee99be75"
              "27da1193a10f3875e1b0e3767c88ae52c8f9e1b586fbe164bdee3a5f44677f63ef3dbc2b46e0910da5aeee24fa675b06");
}

TEST(Sello, marcas_de_respuesta_y_pagina) {
    const std::string llave = movil::llave_de("00000000000000000000000000000000");
    // Answers are marked under their own derived key, with the label "respuesta" where the stream
    // has "flujo".
    auto k = movil::hmac_sha256(llave, {movil::kPrefijo, "respuesta"});
    std::string_view kt(reinterpret_cast<const char*>(k.data()), k.size());
    // An empty answer is still marked: over the nonce and the code only.
    EXPECT_EQ(movil::marca_respuesta(llave, "abc", "204 No Content", ""), movil::a_hex(movil::hmac_sha256(kt, {"abc\n204\n"})));
    std::string cuerpo = "{\"a\":1}";
    // The body is enciphered first because the mark covers the sealed bytes, which lets the
    // receiver check before opening.
    movil::flujo(llave, 'r', "abc", cuerpo);
    std::string marca = movil::marca_respuesta(llave, "abc", "200 OK", cuerpo);
    EXPECT_EQ(marca.size(), 64u);
    std::string tocado = cuerpo;
    tocado[3] ^= 1;  // one bit changed in the sealed body
    EXPECT_NE(movil::marca_respuesta(llave, "abc", "200 OK", tocado), marca);
    // The nonce is part of the mark, so an answer cannot pass for the reply to another request.
    EXPECT_NE(movil::marca_respuesta(llave, "abd", "200 OK", cuerpo), marca);
    EXPECT_NE(movil::marca_pagina(llave, "abc", "<html>"), movil::marca_pagina(llave, "abc", "<html> "));
}

TEST(Sello, valores_del_codigo) {
    const std::string codigo = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(movil::prueba_de(codigo), movil::sha256_hex(std::string(movil::kPrefijo) + "prueba:" + codigo));
    EXPECT_EQ(movil::llave_de(codigo).size(), 64u);
    // The id is the first 16 hex digits of its digest, that is 8 bytes.
    EXPECT_EQ(movil::id_de(codigo), movil::sha256_hex(std::string(movil::kPrefijo) + "id:" + codigo).substr(0, 16));
    // The proof is sent when pairing, so it must differ from the key, which stays with both ends.
    EXPECT_NE(movil::prueba_de(codigo), movil::llave_de(codigo));
}

TEST(Sello, iguales) {
    EXPECT_TRUE(movil::iguales("", ""));
    EXPECT_TRUE(movil::iguales("abc", "abc"));
    EXPECT_FALSE(movil::iguales("abc", "abd"));
    EXPECT_FALSE(movil::iguales("abc", "ab"));
    // The explicit length of 3 keeps the bytes behind the zero. Without it both strings would be
    // just "a" and compare equal.
    EXPECT_FALSE(movil::iguales(std::string("a\0b", 3), std::string("a\0c", 3)));
}
