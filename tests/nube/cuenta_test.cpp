// The account's name and quota, from each provider's answers.
#include "maquina.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;
using Cuenta = Maquina;

// Feeds cuenta_de two ready-made answers, with no server in between, so each row tests just how
// the fields are read. A missing or unusable name ends as "" and an unusable number as 0, never as
// an error.
TEST_F(Cuenta, campos_de_las_respuestas) {
    struct Caso {
        const char* nombre;
        Proveedor p;
        Json primera;
        Json segunda;
        supabase::Cuenta esperada;
    };
    // For OneDrive a null mail falls through to userPrincipalName and a missing one down to
    // displayName, but an empty mail counts as found and gives "". Google's quota must be decimal
    // text: "+7" reads as 7, 18446744073709551615 is the largest value that fits, and one more,
    // "12a", "-5" or the bare number 5 give 0. The other two providers send numbers, where -1 and
    // the floating-point 1.5e9 give 0.
    const std::vector<Caso> casos = {
        {"OneDrive de trabajo con mail null", Proveedor::onedrive,
         Json{{"mail", nullptr}, {"userPrincipalName", "ana@empresa.com"}, {"displayName", "Ana"}},
         Json{{"quota", {{"used", 10}, {"total", 20}}}}, {"ana@empresa.com", 10, 20}},
        {"OneDrive solo con nombre", Proveedor::onedrive, Json{{"displayName", "Ana"}}, Json::object(), {"Ana", 0, 0}},
        {"OneDrive con mail vacío", Proveedor::onedrive, Json{{"mail", ""}, {"displayName", "Ana"}},
         Json{{"quota", {{"used", -1}, {"total", 1.5e9}}}}, {"", 0, 0}},
        {"Google sin límite", Proveedor::google,
         Json{{"user", {{"emailAddress", "ana@gmail.com"}}}, {"storageQuota", {{"usage", "2000"}}}}, Json(),
         {"ana@gmail.com", 2000, 0}},
        {"Google con + y sin correo", Proveedor::google,
         Json{{"user", {{"displayName", "Ana"}}}, {"storageQuota", {{"usage", "+7"}, {"limit", "18446744073709551615"}}}},
         Json(), {"Ana", 7, 18446744073709551615ull}},
        {"Google con números que no valen", Proveedor::google,
         Json{{"user", 5}, {"storageQuota", {{"usage", "18446744073709551616"}, {"limit", "12a"}}}}, Json(), {"", 0, 0}},
        {"Google con cuota numérica", Proveedor::google, Json{{"storageQuota", {{"usage", 5}, {"limit", "-5"}}}}, Json(),
         {"", 0, 0}},
        {"Dropbox sin email", Proveedor::dropbox, Json{{"name", {{"display_name", "Ana P."}}}},
         Json{{"used", 300}, {"allocation", {{"allocated", 1000}}}}, {"Ana P.", 300, 1000}},
        {"Dropbox con cuota decimal", Proveedor::dropbox, Json{{"email", "a@b.c"}},
         Json{{"used", 1.5e9}, {"allocation", {{".tag", "team"}}}}, {"a@b.c", 0, 0}},
        {"respuestas que no son objetos", Proveedor::dropbox, Json::array(), Json("x"), {"", 0, 0}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = nube::cuenta_de(c.p, c.primera, c.segunda);
        EXPECT_EQ(r.nombre, c.esperada.nombre);
        EXPECT_EQ(r.usado, c.esperada.usado);
        EXPECT_EQ(r.total, c.esperada.total);
    }
}

TEST_F(Cuenta, cada_proveedor_por_sus_rutas) {
    struct Caso {
        Proveedor p;
        const char* nombre;
        // Paths with their query, in the order they must be sent.
        std::vector<std::string> objetivos;
        supabase::Cuenta esperada;
    };
    const std::vector<Caso> casos = {
        {Proveedor::onedrive, "onedrive",
         {"/v1.0/me?$select=displayName,mail,userPrincipalName", "/v1.0/me/drive?$select=quota"},
         {"ana@ejemplo.com", 1000, 5000}},
        {Proveedor::google, "google", {"/drive/v3/about?fields=user(displayName,emailAddress),storageQuota"},
         {"ana@gmail.com", 2000, 16106127360ull}},
        {Proveedor::dropbox, "dropbox", {"/2/users/get_current_account", "/2/users/get_space_usage"},
         {"ana@dropbox.com", 300, 2147483648ull}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The fake keeps its record from one provider to the next; without this the second row
        // would also find OneDrive's two requests.
        nube.servidor.olvidar_peticiones();
        nube.cuenta(c.nombre, "acceso", "r");
        pv::Sesion s;
        s.token = token(c.p, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
        auto r = nube::leer_cuenta(s);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->nombre, c.esperada.nombre);
        EXPECT_EQ(r->usado, c.esperada.usado);
        EXPECT_EQ(r->total, c.esperada.total);
        std::vector<std::string> objetivos;
        for (auto& p : nube.peticiones()) {
            objetivos.push_back(p.objetivo);
            EXPECT_EQ(p.cabecera("Authorization"), "Bearer acceso");
        }
        // Comparing whole vectors checks number and order at once: Google answers name and quota
        // in one request, the others need two.
        EXPECT_EQ(objetivos, c.objetivos);
    }
}

TEST_F(Cuenta, un_fallo_de_la_segunda_peticion_hace_fallar_toda_la_lectura) {
    nube.cuenta("onedrive", "acceso", "r");
    // Only the quota request meets this answer. The one for /v1.0/me before it succeeds, yet the
    // name it brought is not returned on its own.
    nube.fallar("GET", "/v1.0/me/drive", {503, {}, "Service Unavailable"});
    pv::Sesion s;
    s.token = token(Proveedor::onedrive, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
    auto r = nube::leer_cuenta(s);
    ASSERT_FALSE(r);
    // The message is built from the service's name, the HTTP status and the body of the answer.
    EXPECT_EQ(r.mensaje(), "OneDrive respondió con un error (HTTP 503): Service Unavailable");

    // Status 200 with a body that is not JSON: the failure has to come from parsing, not from the
    // status, so only the presence of a message is checked.
    nube.fallar("POST", "/2/users/get_current_account", {200, {}, "no es json"});
    nube.cuenta("dropbox", "acceso", "r");
    s.token = token(Proveedor::dropbox, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
    r = nube::leer_cuenta(s);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.mensaje().empty());
}

TEST_F(Cuenta, por_la_sesion_de_la_ranura_principal) {
    nube.cuenta("google", "acceso", "r");
    // Links the account to the main slot alone; the clips slot stays without one for the last
    // check.
    vincular(nube::Ranura::principal, token(Proveedor::google, "acceso", "r", ahora() + 3600));
    nube::Nube area(propio);
    auto r = area.cuenta(nube::Ranura::principal);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->nombre, "ana@gmail.com");
    // A slot with no link gives its own message and does not fall back on the main slot's account.
    EXPECT_EQ(area.cuenta(nube::Ranura::clips).mensaje(), "No hay ninguna nube conectada");
}

}  // namespace
}  // namespace prueba_nube
