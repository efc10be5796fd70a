// The account slots: cached sessions, the write-back of renewed tokens, one more run after a 401,
// the expired state and its events.
#include "maquina.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;
using Sesiones = Maquina;
using nube::Ranura;

// One request to the account route of the session's provider (OneDrive here).
nucleo::Resultado<void> una_peticion(pv::Sesion& s, const std::string& url) {
    auto p = pv::cliente();
    p.url = url;
    // Authorising comes before sending because a token close to its expiry is renewed here, inside
    // s. A refused renewal ends the function at this point, before the account route is called.
    if (auto a = pv::autorizar(p, s); !a) return a.error();
    // enviar gets the provider but not the session, so it cannot renew anything. A 401 comes back
    // as a plain error, and it is con_sesion that runs the operation again.
    auto r = pv::enviar(p, s.token.proveedor);
    if (!r) return r.error();
    return nucleo::hecho();
}

// SetUp registers the account in the fake but links nothing on this machine. A test that needs a
// connected account calls vincular itself and picks the expiry, which decides whether the first
// request renews.
class SesionesOneDrive : public Sesiones {
protected:
    std::string url_me;
    void SetUp() override {
        Sesiones::SetUp();
        url_me = nube.servidor.url("/v1.0/me");
        nube.cuenta("onedrive", "acceso-1", "renovar-1");
    }
    // veces counts runs of the lambda, not requests, and it goes up before the request so that a
    // failed run counts too.
    nucleo::Resultado<void> operacion(Ranura r = Ranura::principal, int* veces = nullptr) {
        return nube::con_sesion(*propio, r, [&](pv::Sesion& s) {
            if (veces) ++*veces;
            return una_peticion(s, url_me);
        });
    }
    std::vector<std::string> autorizaciones() {
        std::vector<std::string> r;
        for (auto& p : nube.peticiones("/v1.0/me")) r.push_back(p.cabecera("Authorization"));
        return r;
    }
    // Counts requests that reached the token route. Zero therefore proves that no renewal was even
    // tried.
    std::size_t renovaciones() { return nube.peticiones("/common/oauth2/v2.0/token").size(); }
};

TEST_F(SesionesOneDrive, sin_cuenta_no_hay_nube_conectada_y_la_operacion_no_corre) {
    int veces = 0;
    auto r = operacion(Ranura::principal, &veces);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ninguna nube conectada");
    // Zero runs show that the missing account is noticed before the operation is called, not by a
    // request that fails.
    EXPECT_EQ(veces, 0);
    EXPECT_TRUE(eventos_nube().empty());
}

TEST_F(SesionesOneDrive, la_sesion_se_reutiliza_hasta_que_cambia_la_cuenta) {
    // One hour of life is well beyond the 120 s margin for early renewal, so a new access token in
    // this test can come only from a new link.
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 3600));
    ASSERT_TRUE(operacion());
    // The stored token changes behind the session's back: the cached session goes on with its own.
    {
        auto b = nube::bloquear_local(*propio);
        // Written without nueva_generacion, so nothing tells the cached session that its account
        // changed. The expiry test below makes that call after linking by hand.
        b->token->acceso = "cambiado-sin-avisar";
        b.guardar();
    }
    ASSERT_TRUE(operacion());
    EXPECT_EQ(autorizaciones(), (std::vector<std::string>{"Bearer acceso-1", "Bearer acceso-1"}));

    desvincular(Ranura::principal);
    EXPECT_EQ(operacion().mensaje(), "No hay ninguna nube conectada");
    // The fake has to know the new pair before the session presents it.
    nube.cuenta("onedrive", "acceso-2", "renovar-2");
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-2", "renovar-2", ahora() + 3600));
    ASSERT_TRUE(operacion());
    EXPECT_EQ(autorizaciones().back(), "Bearer acceso-2");
    EXPECT_EQ(renovaciones(), 0u);
}

TEST_F(SesionesOneDrive, un_401_renueva_el_token_y_repite_la_operacion_una_sola_vez) {
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 3600));
    // One scripted failure: the second run gets the fake's own answer. The token still has an hour
    // left, so the 401 is the sole cause of the renewal.
    nube.fallar("GET", "/v1.0/me", {401, {}, "caducado antes de tiempo"});
    int veces = 0;
    auto r = operacion(Ranura::principal, &veces);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(veces, 2);
    EXPECT_EQ(renovaciones(), 1u);
    EXPECT_EQ(autorizaciones().back(), "Bearer onedrive-acceso-1");
    // The renewed token reached nube.json, protected, and nothing else changed.
    auto guardado = token_guardado(archivo_nube()["token"]);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->acceso, "onedrive-acceso-1");
    EXPECT_EQ(guardado->renovar, "onedrive-renovar-1");

    // Five failures are queued although two runs are expected, so a third run would also meet a
    // 401 and show up in veces. The renewal in between succeeds, which is why the account does not
    // count as expired.
    nube.fallar("GET", "/v1.0/me", {401, {}, "otra vez"}, 5);
    veces = 0;
    r = operacion(Ranura::principal, &veces);
    ASSERT_FALSE(r);
    EXPECT_EQ(veces, 2) << "one more run, no further retry";
    EXPECT_EQ(r.mensaje(), "OneDrive respondió con un error (HTTP 401): otra vez");
    EXPECT_FALSE(nube::local(*propio).caducada) << "a failure without expiry leaves the flag alone";
}

TEST_F(SesionesOneDrive, el_token_renovado_se_guarda_sin_tocar_los_demas_campos) {
    const auto clips = token(Proveedor::dropbox, "clips-a", "clips-r", ahora() + 9000);
    {
        auto b = nube::bloquear_local(*propio);
        // Ten seconds left is under the 120 s margin, so the first request renews without needing
        // a 401. The other fields get recognisable values, so that a write-back that reset them
        // would show.
        b->token = token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 10);
        b->token_clips = clips;
        b->cuenta = supabase::Cuenta{"ana", 1, 2};
        b->sincronizar = false;
        b->pendientes = {{"j", "c", "a"}};
        b.guardar();
    }
    auto antes = archivo_nube();
    otro_proceso();  // the renewal finds nothing loaded yet
    ASSERT_TRUE(operacion());
    auto despues = archivo_nube();
    // Compared with the snapshot taken before the renewal, key by key. The two tokens are left out
    // here and checked below through token_guardado.
    for (const char* clave : {"cuenta", "clips_subir", "sincronizar", "equipo_id", "pendientes", "caducada",
                              "caducada_clips", "cuenta_clips"})
        EXPECT_EQ(despues[clave], antes[clave]) << clave;
    EXPECT_EQ(token_guardado(despues["token_clips"])->acceso, "clips-a");
    auto t = token_guardado(despues["token"]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->acceso, "onedrive-acceso-1");
    // An exact comparison works because the test's clock does not advance between the renewal and
    // this line.
    EXPECT_EQ(t->caduca, static_cast<std::uint64_t>(ahora() + 3600));
    EXPECT_EQ(apoyo::leer(ruta_nube()).find("onedrive-acceso-1"), std::string::npos) << "never in clear";
}

TEST_F(SesionesOneDrive, una_renovacion_rechazada_caduca_la_cuenta_y_avisa_una_vez) {
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 3600));
    // Revoking alone would go unnoticed, as the access token has an hour left. The 401 queued next
    // forces the renewal that is then refused.
    nube.revocar("onedrive");
    nube.fallar("GET", "/v1.0/me", {401, {}, ""});
    const std::string caducada = "La sesión de OneDrive ha caducado. Vuelve a conectar la cuenta.";

    auto r = operacion();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), caducada);
    EXPECT_EQ(archivo_nube()["caducada"], true);
    EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"caducada", true}, {"error", caducada}}}));

    // Both calls fail again, but the flag is already true, and an event goes out only when it
    // changes.
    EXPECT_FALSE(operacion());
    EXPECT_FALSE(operacion());
    EXPECT_EQ(eventos_nube().size(), 1u) << "an account already expired is not announced again";

    // The user links again: the next success clears the flag and says so once.
    nube.cuenta("onedrive", "acceso-9", "renovar-9");
    {
        auto b = nube::bloquear_local(*propio);
        b->token = token(Proveedor::onedrive, "acceso-9", "renovar-9", ahora() + 3600);
        // Marks the link as new while the lock is still held, so the cached session with the
        // refused token is replaced. Without it the next operation would go on with the old one.
        nube::nueva_generacion(*propio, b, Ranura::principal);
        b.guardar();
    }
    ASSERT_TRUE(operacion());
    // The second success finds the flag already cleared, so the total below stays at two events.
    ASSERT_TRUE(operacion());
    EXPECT_EQ(archivo_nube()["caducada"], false);
    auto ev = eventos_nube();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1], (Json{{"caducada", false}}));
}

TEST_F(SesionesOneDrive, una_desconexion_durante_la_operacion_no_guarda_el_token_ni_cambia_caducada) {
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 60));
    auto r = nube::con_sesion(*propio, Ranura::principal, [&](pv::Sesion& s) {
        // Runs before the request, so the renewal ends when the slot is already empty. The session
        // keeps its own token, and the request itself still succeeds.
        desvincular(Ranura::principal);  // the user disconnects while the request is under way
        return una_peticion(s, url_me);  // renews: the token expires within 120 s
    });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(renovaciones(), 1u);
    auto j = archivo_nube();
    EXPECT_TRUE(j["token"].is_null()) << "the renewed token of a removed account is never written";
    EXPECT_EQ(j["caducada"], false);
    EXPECT_TRUE(eventos_nube().empty());

    // The same with an expiry: the flag stays as the disconnect left it.
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "", 0));
    r = nube::con_sesion(*propio, Ranura::principal, [&](pv::Sesion& s) {
        desvincular(Ranura::principal);
        return una_peticion(s, url_me);
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(archivo_nube()["caducada"], false);
    EXPECT_TRUE(eventos_nube().empty());
}

TEST_F(SesionesOneDrive, un_vinculo_nuevo_durante_la_operacion_gana_al_token_renovado) {
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", ahora() + 60));
    // Another provider's token, so the stored value shows at once which of the two writes won.
    const auto nuevo = token(Proveedor::google, "google-nuevo", "google-r", ahora() + 3600);
    ASSERT_TRUE(nube::con_sesion(*propio, Ranura::principal, [&](pv::Sesion& s) {
        vincular(Ranura::principal, nuevo);
        return una_peticion(s, url_me);
    }));
    auto t = token_guardado(archivo_nube()["token"]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->acceso, "google-nuevo");
}

TEST_F(SesionesOneDrive, los_clips_sin_cuenta_propia_usan_la_principal_y_su_bandera) {
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "", 0));
    auto l = nube::local(*propio);
    // No clips token is stored, so the clips fall back to the main slot, and the expiry below
    // marks caducada and not caducada_clips.
    EXPECT_EQ(nube::ranura_clips(l), Ranura::principal);
    EXPECT_FALSE(nube::con_sesion(*propio, nube::ranura_clips(l), [&](pv::Sesion& s) { return una_peticion(s, url_me); }));
    EXPECT_EQ(archivo_nube()["caducada"], true);
    EXPECT_EQ(archivo_nube()["caducada_clips"], false);

    // Once the clips have their own token, ranura_clips picks their slot and the expiry goes to
    // its own flag.
    vincular(Ranura::clips, token(Proveedor::onedrive, "acceso-1", "", 0));
    EXPECT_EQ(nube::ranura_clips(nube::local(*propio)), Ranura::clips);
    EXPECT_FALSE(operacion(Ranura::clips));
    EXPECT_EQ(archivo_nube()["caducada_clips"], true);
    EXPECT_EQ(eventos_nube().size(), 2u) << "the clips slot uses the same key";
    EXPECT_EQ(eventos_nube()[1]["caducada"], true);
}

TEST_F(SesionesOneDrive, ningun_token_llega_a_un_diagnostico_ni_a_un_evento) {
    // An expiry of 0 forces a renewal in both halves of the test: first a refused one, then a
    // granted one, so the diagnostics of both outcomes are searched.
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", 0));
    nube.revocar("onedrive");
    EXPECT_FALSE(operacion());
    nube.cuenta("onedrive", "acceso-1", "renovar-1");
    vincular(Ranura::principal, token(Proveedor::onedrive, "acceso-1", "renovar-1", 0));
    EXPECT_TRUE(operacion());
    for (const auto& l : lineas)
        for (const char* secreto : {"acceso-1", "renovar-1", "onedrive-acceso", "onedrive-renovar", "client_id"})
            EXPECT_EQ(l.find(secreto), std::string::npos) << l;
    for (const auto& e : eventos_nube()) EXPECT_EQ(e.dump().find("acceso"), std::string::npos) << e.dump();
}

}  // namespace
}  // namespace prueba_nube
