// Token protection: the per-user key of this host, the protected text and the token fields.
#include <sys/stat.h>

#include "maquina.hpp"

using namespace prueba_supabase;

namespace {

// Seals and opens texts with the host's real protection, using key files inside the temporary
// folder, while the token tests further down use the double that Maquina installs. Protection is a
// process-wide setting: proteger and desproteger use whichever was fixed last, so a test switches
// user by fixing another one. Maquina clears it again in TearDown.
class Proteccion : public Maquina {
protected:
    // The host's real protection under a key file of a given "user".
    void usar_clave_de(const std::string& usuario) {
        plataforma::fijar_proteccion(plataforma::proteccion_con_clave(tmp / usuario / "clave"));
    }
};

// Keeps the double from Maquina, so a test can order a sealing failure with fallar_con.
class Tokens : public Maquina {
protected:
    supabase::Token token(std::string acceso = "acc-secreto") {
        // Both the access and the renewal text contain "secreto", so a single search finds either
        // of them leaking.
        return supabase::Token{supabase::Proveedor::onedrive, std::move(acceso), "ren-secreto", 1750003600};
    }
};

unsigned modo(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits and leaves the permissions, so a private key file compares
    // equal to 0600.
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(Proteccion, ida_y_vuelta_con_la_clave_del_usuario) {
    usar_clave_de("ana");
    auto p = supabase::proteger("{\"acceso\":\"ñ\"}");
    ASSERT_TRUE(p) << p.mensaje();
    // The blob is lower-case hex, two digits per byte, hence the even length.
    EXPECT_EQ(p->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(p->size() % 2, 0u);
    EXPECT_EQ(supabase::desproteger(*p), "{\"acceso\":\"ñ\"}");
    EXPECT_EQ(modo(tmp / "ana" / "clave"), 0600u);

    // Upper case reads the same; an odd last character is ignored; a non-hex pair is nothing.
    std::string mayus = *p;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (auto& c : mayus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(supabase::desproteger(mayus), "{\"acceso\":\"ñ\"}");
    EXPECT_EQ(supabase::desproteger(*p + "f"), "{\"acceso\":\"ñ\"}");
    EXPECT_EQ(supabase::desproteger("zz" + p->substr(2)), std::nullopt);
    EXPECT_EQ(supabase::desproteger(""), std::nullopt);
    // The same text sealed twice gives two different blobs.
    EXPECT_NE(*supabase::proteger("x"), *supabase::proteger("x"));
}

TEST_F(Proteccion, el_texto_de_otro_usuario_no_se_abre) {
    usar_clave_de("ana");
    auto de_ana = *supabase::proteger("secreto");
    usar_clave_de("bea");
    ASSERT_TRUE(supabase::proteger("otro"));  // bea has a key of her own now
    // A wrong key gives nothing at all, not garbled text.
    EXPECT_EQ(supabase::desproteger(de_ana), std::nullopt);
    usar_clave_de("ana");
    // Going back to ana's file opens the old blob, so bea's key left hers untouched.
    EXPECT_EQ(supabase::desproteger(de_ana), "secreto");
}

TEST_F(Proteccion, una_clave_que_otros_pueden_leer_no_sirve) {
    usar_clave_de("ana");
    // Sealed while the key file is still private, so the failure to open it at the end can only
    // come from the changed permissions.
    auto p = *supabase::proteger("secreto");
    ::chmod((tmp / "ana" / "clave").c_str(), 0644);
    usar_clave_de("ana");  // a fresh instance reads the key file again
    auto r = supabase::proteger("x");
    ASSERT_FALSE(r);
    EXPECT_NE(r.mensaje().find("no es privada"), std::string::npos) << r.mensaje();
    EXPECT_EQ(supabase::desproteger(p), std::nullopt);
}

TEST_F(Proteccion, una_clave_danada_no_se_reemplaza) {
    // Five bytes, where a whole key has 32; the 0600 below leaves the length as the only reason to
    // refuse it.
    apoyo::escribir(tmp / "ana" / "clave", "corta");
    ::chmod((tmp / "ana" / "clave").c_str(), 0600);
    usar_clave_de("ana");
    EXPECT_FALSE(supabase::proteger("x"));
    // The damaged file must stay as it was: a new key in its place could not open anything sealed
    // with the old one.
    EXPECT_EQ(apoyo::leer(tmp / "ana" / "clave"), "corta");
}

TEST_F(Proteccion, la_del_sistema_guarda_la_clave_en_la_carpeta_local_del_usuario) {
    plataforma::fijar_proteccion(plataforma::proteccion_del_sistema());
    auto p = supabase::proteger("hola");
    ASSERT_TRUE(p) << p.mensaje();
    // LOCALAPPDATA points at tmp / "local" in this fixture, so the system's protection writes its
    // key inside the temporary folder.
    auto clave = tmp / "local" / nucleo::kIdentificador / "clave_proteccion";
    EXPECT_EQ(modo(clave), 0600u);
    EXPECT_EQ(fs::file_size(clave), 32u);
    EXPECT_EQ(supabase::desproteger(*p), "hola");
}

TEST_F(Proteccion, lo_que_no_es_utf8_no_se_devuelve) {
    usar_clave_de("ana");
    // Sealing takes any bytes; the check comes on opening, and 0xff never occurs in UTF-8.
    EXPECT_EQ(supabase::desproteger(*supabase::proteger("\xff\xfe")), std::nullopt);
}

TEST_F(Tokens, un_token_se_guarda_protegido_y_se_lee) {
    auto j = supabase::guardar_tokens(token(), supabase::CampoToken::principal);
    ASSERT_TRUE(j.is_string());
    EXPECT_EQ(nucleo::json::escribir(j).find("secreto"), std::string::npos);
    auto t = supabase::leer_tokens(j, supabase::CampoToken::principal);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->proveedor, supabase::Proveedor::onedrive);
    EXPECT_EQ(t->acceso, "acc-secreto");
    EXPECT_EQ(t->caduca, 1750003600u);
    // What was protected is the token's compact JSON in field order.
    EXPECT_EQ(supabase::desproteger(j.get<std::string>()),
              R"({"proveedor":"onedrive","acceso":"acc-secreto","renovar":"ren-secreto","caduca":1750003600})");
    // No token is written as JSON null, the same value a token that can't be sealed gives.
    EXPECT_TRUE(supabase::guardar_tokens(std::nullopt, supabase::CampoToken::principal).is_null());
}

TEST_F(Tokens, un_token_en_claro_de_un_archivo_viejo_se_lee_y_se_protege_al_escribir) {
    auto claro = Json::parse(R"({"proveedor":"dropbox","acceso":"a","renovar":"r","caduca":5})");
    // An object is read as it stands, without opening anything; writing it back turns it into a
    // sealed string.
    auto t = supabase::leer_tokens(claro, supabase::CampoToken::principal);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->proveedor, supabase::Proveedor::dropbox);
    EXPECT_TRUE(supabase::guardar_tokens(t, supabase::CampoToken::principal).is_string());
}

TEST_F(Tokens, lo_que_no_es_un_token_completo_no_es_token) {
    auto protegido = [](const std::string& texto) { return Json(*supabase::proteger(texto)); };
    const std::string completo = R"({"proveedor":"google","acceso":"a","renovar":"r","caduca":1})";
    // protegido seals with whichever protection is fixed at that moment, so this one case is built
    // under another key and the usual double returns before the rest.
    plataforma::fijar_proteccion(std::make_shared<plataforma::prueba::ProteccionFalsa>("otra"));
    const Json de_otra_cuenta = protegido(completo);
    plataforma::fijar_proteccion(proteccion);
    // Besides the blob of another account, these cover missing fields, an unknown provider, text
    // after the JSON, an expiry that is negative or fractional, and values that are neither a
    // sealed string nor an object.
    const std::vector<Json> casos = {
        de_otra_cuenta,
        protegido(R"({"proveedor":"google"})"),
        protegido(R"({"proveedor":"icloud","acceso":"a","renovar":"r","caduca":1})"),
        protegido(R"({"proveedor":"google","acceso":"a","renovar":"r","caduca":1} x)"),
        protegido("no json"),
        Json::parse(R"({"proveedor":"google","acceso":"a","renovar":"r","caduca":-1})"),
        Json::parse(R"({"proveedor":"google","acceso":"a","renovar":"r","caduca":1.5})"),
        Json::parse(R"({"proveedor":"google","acceso":"a","caduca":1})"),
        Json("sellado"),
        Json(17),
        Json::array({"google", "a", "r", 1}),
    };
    for (const auto& c : casos)
        EXPECT_FALSE(supabase::leer_tokens(c, supabase::CampoToken::principal)) << nucleo::json::escribir(c);
    // The unchanged token is accepted, so the sealed cases above fail for what was altered in them
    // and not for the way they were built.
    EXPECT_TRUE(supabase::leer_tokens(protegido(completo), supabase::CampoToken::principal));
}

TEST_F(Tokens, un_token_que_no_se_puede_proteger_nunca_se_escribe) {
    proteccion->fallar_con("Acceso denegado. (5)");
    auto j = supabase::guardar_tokens(token("primero"), supabase::CampoToken::principal);
    // Null goes to the file in place of the token, so the secret is never written in the clear.
    EXPECT_TRUE(j.is_null());
    proteccion->fallar_con("Otro error (87)");
    EXPECT_TRUE(supabase::guardar_tokens(token("clips"), supabase::CampoToken::clips).is_null());

    // It lives for this run only; the first failure is the one kept.
    EXPECT_TRUE(supabase::token_solo_en_sesion(supabase::CampoToken::principal));
    // A null field falls back to the token kept aside, and each field has its own: "primero" and
    // "clips" don't mix.
    EXPECT_EQ(supabase::leer_tokens(nullptr, supabase::CampoToken::principal)->acceso, "primero");
    EXPECT_EQ(supabase::leer_tokens(nullptr, supabase::CampoToken::clips)->acceso, "clips");
    EXPECT_EQ(supabase::tomar_fallo_cifrado(), "Acceso denegado. (5)");
    // Taking the failure clears it, so it is reported once.
    EXPECT_EQ(supabase::tomar_fallo_cifrado(), std::nullopt);

    // Once protection works again the token is stored and no longer kept aside.
    proteccion->fallar_con(std::nullopt);
    EXPECT_TRUE(supabase::guardar_tokens(token("primero"), supabase::CampoToken::principal).is_string());
    EXPECT_FALSE(supabase::token_solo_en_sesion(supabase::CampoToken::principal));
    // Disconnecting forgets the one kept aside too.
    EXPECT_TRUE(supabase::guardar_tokens(std::nullopt, supabase::CampoToken::clips).is_null());
    EXPECT_FALSE(supabase::leer_tokens(nullptr, supabase::CampoToken::clips));
}

TEST_F(Tokens, cuenta_y_pendiente_exigen_todos_sus_campos) {
    // Unknown fields such as "x" are ignored, and an array is read by position; in either form,
    // leaving out one field rejects the whole record.
    EXPECT_TRUE(nucleo::json::a_registro<supabase::Cuenta>(Json::parse(R"({"nombre":"a","usado":1,"total":2,"x":0})")));
    EXPECT_TRUE(nucleo::json::a_registro<supabase::Cuenta>(Json::parse(R"(["a",1,2])")));
    EXPECT_FALSE(nucleo::json::a_registro<supabase::Cuenta>(Json::parse(R"({"nombre":"a","usado":1})")));
    EXPECT_FALSE(nucleo::json::a_registro<supabase::Cuenta>(Json::parse(R"(["a",1])")));
    EXPECT_TRUE(nucleo::json::a_registro<supabase::Pendiente>(Json::parse(R"({"juego_id":"j","carpeta":"c","archivo":"f"})")));
    EXPECT_FALSE(nucleo::json::a_registro<supabase::Pendiente>(Json::parse(R"({"carpeta":"c","archivo":"f"})")));
}
