// Pairing from the QR's code, the credential of every request and the limits on failures.
#include <fstream>
#include "maquina.hpp"
#include "movil/peticion.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"

using namespace prueba_movil;

namespace {

// Calls the pairing and signature functions directly, with no socket in between. nuevo_codigo
// issues a code, vincular trades its proof for a stored phone, and comprobar_firma then accepts or
// refuses requests signed with the key derived from that code, so the calls must come in that
// order. Vinculo offers short ways to pair and to read back phones and failure counts; Firmado
// starts each test with one phone already paired. The tests move the clock by hand and read how
// long the code slept.
std::string pide(std::string_view codigo, std::string nombre = "Pixel", std::string anterior = "") {
    Json j = Json::object();
    // Only the proof derived from the code goes into the request, not the code.
    j["prueba"] = movil::prueba_de(codigo);
    j["anterior"] = anterior;
    j["nombre"] = nombre;
    return nucleo::json::escribir(j);
}

class Vinculo : public Maquina {
protected:
    // The default address and name are the same in each call, so pairing twice with them replaces
    // the first phone instead of adding another.
    movil::Respuesta vincular(std::string_view codigo, std::string ip = "192.168.1.5", std::string nombre = "Pixel",
                              std::string anterior = "") {
        return movil::vincular(estado, ip, pide(codigo, std::move(nombre), std::move(anterior)));
    }
    // Reads the settings again on each call, so a test sees the list as last saved.
    std::vector<movil::Movil> moviles() { return movil::leer_ajustes(estado.ajustes).moviles; }
    // Reads the table under its own lock. An address without an entry counts as 0 failures.
    std::uint32_t fallos(const std::string& ip) {
        std::lock_guard g(estado.cerrojo_intentos);
        auto it = estado.intentos.find(ip);
        return it == estado.intentos.end() ? 0 : it->second.fallos;
    }
};

// A phone already paired, signing as its page does.
class Firmado : public Vinculo {
protected:
    std::string codigo;
    std::string llave;
    std::string id;
    // Feeds nonce(), so each call gives a new value and no request is refused as a repeat unless a
    // test sends the same credential again.
    int siguiente = 0;

    void SetUp() override {
        Vinculo::SetUp();
        // Credentials dated before the start are refused, so the start is put one second back and
        // the present time falls after it.
        estado.arranque = movil::ahora_ms() - 1000;
        codigo = movil::nuevo_codigo(estado, false);
        ASSERT_EQ(vincular(codigo).estado, "200 OK");
        llave = movil::llave_de(codigo);
        id = movil::id_de(codigo);
    }
    std::string nonce() { return fmt_nonce(siguiente++); }
    static std::string fmt_nonce(int n) {
        std::string s = std::to_string(n);
        // Pads with zeros to 16 characters: 7 becomes "0000000000000007".
        return std::string(16 - s.size(), '0') + s;
    }
    // Holds the head only; the body goes to comprobar_firma as a separate argument.
    std::string cabeza(const std::string& credencial) {
        return "POST /api/orden HTTP/1.1\r\nHost: 192.168.1.2:8770\r\nx-vornelle: " + credencial + "\r\n\r\n";
    }
    // An empty quien or con means the paired phone's own id or key; passing another one builds a
    // credential that is wrong in just that part.
    std::string credencial(std::uint64_t ts, const std::string& n, const std::string& cuerpo, std::string quien = "",
                           std::string con = "") {
        if (quien.empty()) quien = id;
        if (con.empty()) con = llave;
        // The same text goes into the credential and under the mark, because the time is signed as
        // written and not as a number.
        std::string t = std::to_string(ts);
        return quien + "." + t + "." + n + "." + movil::marca_peticion(con, "POST", "/api/orden", t, n, cuerpo);
    }
    // A credential whose mark is right for the timestamp exactly as written.
    std::string firmada_con_ts(const std::string& t) {
        // The mark covers the body "x", the default that comprobar hands over.
        std::string n = nonce();
        return id + "." + t + "." + n + "." + movil::marca_peticion(llave, "POST", "/api/orden", t, n, "x");
    }
    // The method and path match those that the helpers sign, so a refusal comes from the
    // credential or the body under test.
    std::variant<movil::Autorizado, movil::Rechazo> comprobar(const std::string& cred, const std::string& cuerpo = "x") {
        return movil::comprobar_firma(estado, cabeza(cred), "POST", "/api/orden", cuerpo);
    }
};

}  // namespace

TEST_F(Vinculo, empareja_y_guarda_la_llave_solo_protegida) {
    std::string codigo = movil::nuevo_codigo(estado, true);
    EXPECT_EQ(codigo.size(), 32u);
    EXPECT_EQ(codigo.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto r = vincular(codigo, "192.168.1.5", "  Pixel\x01\x7f 8  ");
    EXPECT_EQ(r.estado, "200 OK");
    EXPECT_EQ(r.cuerpo, R"({"ok":true})");
    auto m = moviles();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, movil::id_de(codigo));
    // The outer spaces and both control characters are gone, while the space inside the name
    // stays.
    EXPECT_EQ(m[0].nombre, "Pixel 8");
    EXPECT_TRUE(m[0].app);
    EXPECT_EQ(m[0].ip, "192.168.1.5");
    EXPECT_EQ(m[0].desde, movil::ahora_ms());
    // The key is stored protected, and opening it gives back the value that the phone derives from
    // the code by itself.
    EXPECT_EQ(supabase::desproteger(m[0].llave), movil::llave_de(codigo));
    EXPECT_EQ(estado.ajustes.version_moviles.load(), 2u);
    // Neither the key nor the code is anywhere in the file in the clear.
    std::ifstream f(archivo());
    // Takes the whole file as raw text, so a leak in any field would be found.
    std::string texto(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(texto.find(movil::llave_de(codigo)), std::string::npos);
    EXPECT_EQ(texto.find(codigo), std::string::npos);
    // The code is spent.
    EXPECT_EQ(vincular(codigo).estado, "401 Unauthorized");
}

TEST_F(Vinculo, el_codigo_vale_299_segundos) {
    std::string codigo = movil::nuevo_codigo(estado, false);
    // One millisecond short of 300 s the code still pairs; at 300 s exactly, below, it no longer
    // does.
    reloj->avanzar(299'999ms);
    EXPECT_EQ(vincular(codigo).estado, "200 OK");
    codigo = movil::nuevo_codigo(estado, false);
    reloj->avanzar(300s);
    auto r = vincular(codigo);
    EXPECT_EQ(r.estado, "401 Unauthorized");
    EXPECT_EQ(r.cuerpo, R"({"error":"Ese QR ya no vale. Crea uno nuevo en Kestrun."})");
}

TEST_F(Vinculo, cada_qr_nuevo_deja_sin_valor_el_anterior) {
    std::string viejo = movil::nuevo_codigo(estado, false);
    std::string nuevo = movil::nuevo_codigo(estado, false);
    // Only the latest code is current. The failed try with the old one does not spend the new one.
    EXPECT_EQ(vincular(viejo).estado, "401 Unauthorized");
    EXPECT_EQ(vincular(nuevo).estado, "200 OK");
}

TEST_F(Vinculo, rechazos_iguales_y_todos_contados) {
    // A current code exists, so the refusals come from what is sent and not from there being
    // nothing to pair with.
    movil::nuevo_codigo(estado, false);
    auto r1 = movil::vincular(estado, "192.168.1.7", "no es json");
    auto r2 = movil::vincular(estado, "192.168.1.7", "");
    auto r3 = movil::vincular(estado, "192.168.1.7", pide("ffffffffffffffffffffffffffffffff"));
    // Broken JSON, an empty body and a wrong proof get the same text, so the answer does not tell
    // the sender what failed.
    EXPECT_EQ(r1.cuerpo, r2.cuerpo);
    EXPECT_EQ(r2.cuerpo, r3.cuerpo);
    EXPECT_EQ(fallos("192.168.1.7"), 3u);
    EXPECT_EQ(reloj->dormido(), 1500ms);  // 500 ms per failure
}

TEST_F(Vinculo, diez_fallos_bloquean_hasta_un_qr_nuevo) {
    movil::nuevo_codigo(estado, false);
    // An object without a proof is a failure like any other, and ten of them block the address.
    for (int i = 0; i < 10; ++i) movil::vincular(estado, "192.168.1.7", "{}");
    std::string codigo = movil::nuevo_codigo(estado, false);
    EXPECT_EQ(vincular(codigo, "192.168.1.8").estado, "200 OK");  // other addresses are not blocked
    codigo = movil::nuevo_codigo(estado, false);
    // The codes issued above lifted the first block, so ten new failures are needed, this time
    // with the current code already issued.
    for (int i = 0; i < 10; ++i) movil::vincular(estado, "192.168.1.7", "{}");
    // The code is right and still gets 403: a blocked address is turned away whatever proof it
    // brings.
    auto r = vincular(codigo, "192.168.1.7");
    EXPECT_EQ(r.estado, "403 Forbidden");
    EXPECT_EQ(r.cuerpo, R"({"error":"Demasiados intentos. Crea un QR nuevo en Kestrun."})");
    // Issuing a code clears the block, so the same address pairs at once.
    codigo = movil::nuevo_codigo(estado, false);
    EXPECT_EQ(vincular(codigo, "192.168.1.7").estado, "200 OK");
}

TEST_F(Vinculo, la_tabla_de_intentos_tiene_tope) {
    movil::nuevo_codigo(estado, false);
    // This address reaches the block first, so its entry is the one that must survive the flood
    // below.
    for (int i = 0; i < 10; ++i) movil::anotar_fallo(estado, "10.0.0.1");
    for (std::size_t i = 0; i < movil::kMaximoIntentos + 50; ++i)
        movil::anotar_fallo(estado, "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
    EXPECT_LE(estado.intentos.size(), movil::kMaximoIntentos);
    EXPECT_TRUE(movil::bloqueado(estado, "10.0.0.1"));  // a flood of single failures does not free it
}

TEST_F(Vinculo, un_fallo_al_proteger_no_gasta_el_codigo) {
    std::string codigo = movil::nuevo_codigo(estado, false);
    proteccion->fallar_con("sin llavero");
    auto r = vincular(codigo);
    EXPECT_EQ(r.estado, "500 Internal Server Error");
    EXPECT_EQ(r.cuerpo, R"({"error":"No se ha podido guardar la clave del móvil en este PC"})");
    EXPECT_TRUE(moviles().empty());
    // The failure comes before anything is written, so not even an empty settings file is left.
    EXPECT_FALSE(fs::exists(archivo()));
    // A second try while protection still fails; the code must outlast this one too.
    vincular(codigo);
    proteccion->fallar_con(std::nullopt);
    EXPECT_EQ(vincular(codigo).estado, "200 OK");
}

TEST_F(Vinculo, reemplazos_y_el_noveno_movil) {
    std::string c1 = movil::nuevo_codigo(estado, false);
    vincular(c1, "192.168.1.5", "Pixel");
    // Same address, name and kind: the old entry goes.
    vincular(movil::nuevo_codigo(estado, false), "192.168.1.5", "Pixel");
    ASSERT_EQ(moviles().size(), 1u);
    // Kept because the next pairing names this id as the one it replaces.
    std::string id2 = moviles()[0].id;
    // Naming the old id replaces it from any address.
    vincular(movil::nuevo_codigo(estado, false), "192.168.1.99", "Otro", id2);
    ASSERT_EQ(moviles().size(), 1u);
    EXPECT_EQ(moviles()[0].nombre, "Otro");

    // Seven phones with their own names and addresses join "Otro", which makes exactly 8, and no
    // notice is raised yet.
    for (int i = 0; i < 7; ++i) vincular(movil::nuevo_codigo(estado, false), "192.168.1." + std::to_string(10 + i), "M" + std::to_string(i));
    EXPECT_EQ(moviles().size(), 8u);
    EXPECT_FALSE(estado.aviso);
    // The ninth phone pushes out the oldest, "Otro", so M0 moves to the front. Its name of 60
    // letters is cut to 40.
    vincular(movil::nuevo_codigo(estado, false), "192.168.1.50", std::string(60, 'a'));
    auto m = moviles();
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m.front().nombre, "M0");
    EXPECT_EQ(m.back().nombre, std::string(40, 'a'));
    ASSERT_TRUE(estado.aviso);
    EXPECT_EQ(estado.aviso->mensaje, "Había 8 móviles vinculados y se ha quitado el más antiguo («Otro»). Quita tú los que no uses.");
}

TEST(LeerCredencial, partes_y_numero) {
    // A credential has exactly four parts between dots. The time is an unsigned 64-bit decimal:
    // the largest value passes and one more is refused. A single "+" may stand in front, but a
    // leading zero is refused unless the number is 0 itself.
    struct Caso {
        const char* texto;
        std::optional<std::uint64_t> ts;  // nothing: refused
    } casos[] = {
        {"abc.1.n.m", 1},
        {"abc.0.n.m", 0},
        {"abc.+0.n.m", 0},
        {"abc.+1750000000000.n.m", 1750000000000},
        {"abc.18446744073709551615.n.m", UINT64_MAX},
        {"abc.18446744073709551616.n.m", std::nullopt},
        {"abc.000000000000000000001.n.m", std::nullopt},
        {"abc.01.n.m", std::nullopt},
        {"abc.+01.n.m", std::nullopt},
        {"abc.00.n.m", std::nullopt},
        {"abc.++1.n.m", std::nullopt},
        {"abc.-1.n.m", std::nullopt},
        {"abc..n.m", std::nullopt},
        {"abc.1.n", std::nullopt},
        {"abc.1.n.m.x", std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = movil::leer_credencial(c.texto);
        // Stops here on a mismatch, so the values are read only when both sides have one.
        ASSERT_EQ(r.has_value(), c.ts.has_value()) << c.texto;
        if (r) EXPECT_EQ(r->ts, *c.ts) << c.texto;
    }
}

TEST(LimpiarNombre, casos) {
    EXPECT_EQ(movil::limpiar_nombre(""), "Móvil");
    // Once the blanks and control characters are removed nothing is left, so the default name is
    // used, as for an empty one.
    EXPECT_EQ(movil::limpiar_nombre(" \t\x01\x1f "), "Móvil");
    // The two bytes c2 85 are one control character in UTF-8. They must go together, without
    // harming the accented letter, which also takes two bytes.
    EXPECT_EQ(movil::limpiar_nombre("Teléfono\xc2\x85 de Ana"), "Teléfono de Ana");
    // The limit counts characters and not bytes: 39 letters and the "ñ" make 40 characters in 41
    // bytes, so the "ñ" stays whole and the "z" is dropped.
    EXPECT_EQ(movil::limpiar_nombre(std::string(39, 'x') + "ñz"), std::string(39, 'x') + "ñ");
}

TEST_F(Firmado, credencial_buena) {
    auto r = comprobar(credencial(movil::ahora_ms(), "aaaaaaaaaaaaaaaa", "x"));
    ASSERT_TRUE(std::holds_alternative<movil::Autorizado>(r));
    auto& a = std::get<movil::Autorizado>(r);
    EXPECT_EQ(a.id, id);
    EXPECT_EQ(a.llave, llave);
    EXPECT_EQ(a.nonce, "aaaaaaaaaaaaaaaa");
    // A "+" before the timestamp is allowed and signed as sent.
    auto t = "+" + std::to_string(movil::ahora_ms());
    std::string n = nonce();
    // Built by hand because credencial writes the time from a number and so cannot put the "+" in
    // front.
    std::string cred = id + "." + t + "." + n + "." + movil::marca_peticion(llave, "POST", "/api/orden", t, n, "x");
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(cred)));
}

TEST_F(Firmado, razones) {
    using R = movil::Rechazo;
    std::uint64_t ahora = movil::ahora_ms();
    struct Caso {
        const char* que;
        std::string cred;
        // hora is for a time too far off or before the start; the other faults in this table share
        // credencial, whichever part is wrong.
        R razon;
    } casos[] = {
        {"61 s tarde", credencial(ahora - 61'000, nonce(), "x"), R::hora},
        {"61 s pronto", credencial(ahora + 61'000, nonce(), "x"), R::hora},
        {"antes del arranque", credencial(estado.arranque - 1, nonce(), "x"), R::hora},
        {"id desconocido", credencial(ahora, nonce(), "x", "ffffffffffffffff"), R::credencial},
        {"marca mala", credencial(ahora, nonce(), "y"), R::credencial},
        {"otra llave", credencial(ahora, nonce(), "x", "", movil::llave_de("00")), R::credencial},
        {"tres partes", id + "." + std::to_string(ahora) + ".abc", R::credencial},
        {"cinco partes", credencial(ahora, nonce(), "x") + ".z", R::credencial},
        {"ts no numerico", id + ".12a.n.m", R::credencial},
        {"ts demasiado grande", id + ".99999999999999999999.n.m", R::credencial},
        // A zero in front is refused even under a right mark: the phone never writes one.
        {"cero delante", firmada_con_ts("0" + std::to_string(ahora)), R::credencial},
    };
    for (const auto& c : casos) {
        auto r = comprobar(c.cred);
        ASSERT_TRUE(std::holds_alternative<R>(r)) << c.que;
        EXPECT_EQ(std::get<R>(r), c.razon) << c.que;
    }
    // A request without the header has its own reason, apart from a bad credential, because the
    // two are answered differently.
    auto sin = movil::comprobar_firma(estado, "POST /api/orden HTTP/1.1\r\nHost: 1.2.3.4\r\n\r\n", "POST", "/api/orden", "");
    EXPECT_EQ(std::get<R>(sin), R::sin_cabecera);
    // 60 s off either way still passes.
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(credencial(ahora + 60'000, nonce(), "x"))));
    // The start is moved back 100 s. With the one second set in SetUp, a time 60 s old would fall
    // before it and be refused for that.
    estado.arranque = ahora - 100'000;
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(credencial(ahora - 60'000, nonce(), "x"))));
}

TEST_F(Firmado, un_nonce_no_sirve_dos_veces) {
    std::string cred = credencial(movil::ahora_ms(), nonce(), "x");
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(cred)));
    // The time and the mark are still right, so only the used nonce can cause this refusal.
    EXPECT_EQ(std::get<movil::Rechazo>(comprobar(cred)), movil::Rechazo::credencial);
}

TEST_F(Firmado, la_llave_que_no_se_abre_es_un_movil_desconocido) {
    auto a = movil::leer_ajustes(estado.ajustes);
    // This value cannot be opened as a protected key, and the phone is then refused just as an
    // unknown id would be.
    a.moviles[0].llave = "00ff";
    movil::guardar_ajustes(estado.ajustes, a);
    EXPECT_EQ(std::get<movil::Rechazo>(comprobar(credencial(movil::ahora_ms(), nonce(), "x"))), movil::Rechazo::credencial);
}

TEST_F(Firmado, las_respuestas_de_rechazo) {
    auto hora = movil::respuesta_no_autorizado(estado, "192.168.1.9", movil::Rechazo::hora);
    EXPECT_EQ(hora.cuerpo, R"({"hora":true})");
    auto sin = movil::respuesta_no_autorizado(estado, "192.168.1.9", movil::Rechazo::sin_cabecera);
    EXPECT_EQ(sin.cuerpo, R"({"error":""})");
    // Neither a wrong clock nor a missing header counts against the address or makes the caller
    // wait.
    EXPECT_EQ(fallos("192.168.1.9"), 0u);
    EXPECT_EQ(reloj->dormido(), 0ms);
    auto mala = movil::respuesta_no_autorizado(estado, "192.168.1.9", movil::Rechazo::credencial);
    EXPECT_EQ(mala.estado, "401 Unauthorized");
    // A bad credential is counted in the same table as failed pairings and waits the same 500 ms.
    EXPECT_EQ(fallos("192.168.1.9"), 1u);
    EXPECT_EQ(reloj->dormido(), 500ms);
}

TEST_F(Firmado, la_cache_de_claves_tiene_tope) {
    for (int i = 0; i < 500; ++i) {
        // Each turn names a different unknown id of 16 digits, the length of a real one.
        std::string otro = std::to_string(1000000000000000LL + i);
        comprobar(credencial(movil::ahora_ms(), nonce(), "x", otro));
    }
    {
        // The block ends the lock before the next credential is checked.
        std::lock_guard g(estado.ajustes.copia.cerrojo);
        EXPECT_LE(estado.ajustes.copia.claves.size(), movil::kMaximoClaves);
    }
    // The paired phone still signs after the flood of unknown ids.
    EXPECT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(credencial(movil::ahora_ms(), nonce(), "x"))));
}

TEST_F(Firmado, un_movil_quitado_no_firma_mas) {
    // Shows that the key works, and has been used once, before the phone is removed.
    ASSERT_TRUE(std::holds_alternative<movil::Autorizado>(comprobar(credencial(movil::ahora_ms(), nonce(), "x"))));
    {
        // Removing a phone is a read-change-write under the phones' lock; the write forgets every cached key.
        std::lock_guard g(estado.ajustes.cerrojo_moviles);
        auto a = movil::leer_ajustes(estado.ajustes);
        a.moviles.clear();
        movil::guardar_ajustes(estado.ajustes, a);
    }
    // The nonce is new, so the refusal comes from the missing phone and shows that no remembered
    // key still serves it.
    EXPECT_EQ(std::get<movil::Rechazo>(comprobar(credencial(movil::ahora_ms(), nonce(), "x"))), movil::Rechazo::credencial);
}
