// The live features' TLS client against TLS servers on loopback with a test authority: who is
// trusted, which name is checked, which address is used, and the read time-out.
#include "replay/directo/conexion.hpp"

#include <gtest/gtest.h>

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <optional>
#include <thread>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "plataforma/confianza.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "tls_prueba.hpp"

namespace {

using replay::chat::abrir_conexion;
using replay::chat::conectar_tls;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Collects until at least `cuanto` bytes have come, and may return more, since each read takes
// whatever has arrived up to 4096. A short result means the peer closed, failed or stayed silent,
// so callers compare the text itself.
std::string leer_todo(replay::chat::Conexion& c, std::size_t cuanto) {
    std::string r;
    std::vector<std::uint8_t> b(4096);
    for (int i = 0; i < 100 && r.size() < cuanto; ++i) {
        const auto l = c.leer(b);
        // A time-out is checked before other errors because it only means nothing has come yet. It
        // still uses up one of the hundred tries, so a silent server ends the loop rather than
        // hanging the test.
        if (l.error && replay::chat::es_espera(*l.error)) continue;
        if (l.error || l.bytes == 0) break;
        r.append(reinterpret_cast<const char*>(b.data()), l.bytes);
    }
    return r;
}

// Answers only once a newline has come, so clients of this handler must end their text with one.
// The newline is part of what it sends back.
void eco(SSL* s) {
    const auto visto = prueba_tls::leer_hasta(s, "\n");
    prueba_tls::escribir(s, "eco " + visto);
}

// Gives the same answer for any host. Addresses are stored with port 0, and the port asked for is
// put into a copy, so one resolution serves a server on any port.
class NombresFijos final : public plataforma::red::Nombres {
public:
    explicit NombresFijos(plataforma::red::Resolucion r) : r_(std::move(r)) {}
    plataforma::red::Resolucion buscar(const std::string&, std::uint16_t puerto) override {
        auto r = r_;
        for (auto& d : r.direcciones) d.port(puerto);
        return r;
    }

private:
    plataforma::red::Resolucion r_;
};

// Installs the fixed names for the whole process while it lives, so it must outlast the connection
// attempt. The destructor sets null rather than what was there before, so nesting two would lose
// the outer one.
struct NombresDe {
    explicit NombresDe(plataforma::red::Resolucion r) { plataforma::red::fijar_nombres(std::make_shared<NombresFijos>(std::move(r))); }
    ~NombresDe() { plataforma::red::fijar_nombres(nullptr); }
};

TEST(ConexionTls, habla_con_un_servidor_de_la_autoridad_de_prueba) {
    auto [cert, clave] = prueba_tls::autoridad().emitir({"chat.test"}, "chat");
    prueba_tls::ServidorTls servidor(cert, clave, eco);
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza(prueba_tls::autoridad().pem);
    auto c = conectar_tls("chat.test", servidor.puerto());
    ASSERT_TRUE(c) << c.mensaje();
    // Writing returns an error when it fails and nothing when it succeeds, so false is the good
    // outcome here and in the tests below.
    ASSERT_FALSE((*c)->escribir(bytes("hola\n")));
    EXPECT_EQ(leer_todo(**c, 9), "eco hola\n");
}

// Each row breaks one thing: the issuer is unknown, the name differs although the issuer is
// trusted, or the test authority is not added to what the client trusts. The first and last give
// the same error because both leave the chain without a known issuer.
TEST(ConexionTls, rechaza_lo_que_no_verifica) {
    struct Caso {
        const char* que;
        bool otra_autoridad;
        const char* nombre_certificado;
        bool confiar_prueba;
        const char* error;
    };
    const Caso casos[] = {
        {"otra autoridad", true, "chat.test", true, "unable to get local issuer certificate"},
        {"otro nombre", false, "otro.test", true, "la dirección no coincide con el nombre del certificado del servidor"},
        {"solo las raices publicas", false, "chat.test", false, "unable to get local issuer certificate"},
    };
    plataforma::prueba::NombresLocales nombres;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        auto& a = caso.otra_autoridad ? prueba_tls::otra_autoridad() : prueba_tls::autoridad();
        auto [cert, clave] = a.emitir({caso.nombre_certificado}, "servidor");
        bool atendido = false;
        prueba_tls::ServidorTls servidor(cert, clave, [&](SSL*) { atendido = true; });
        // Optional because the last row must run without the test authority. Being local to the
        // loop, the trust from one row is withdrawn before the next.
        std::optional<plataforma::prueba::AutoridadDePrueba> confianza;
        if (caso.confiar_prueba) confianza.emplace(prueba_tls::autoridad().pem);
        auto c = conectar_tls("chat.test", servidor.puerto());
        ASSERT_TRUE(c) << c.mensaje();  // the handshake runs on the first write
        const auto error = (*c)->escribir(bytes("hola\n"));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, caso.error);
        // The server's handler never ran, so the text passed to the write did not reach it.
        EXPECT_FALSE(atendido);
    }
}

TEST(ConexionTls, usa_solo_la_primera_direccion) {
    auto [cert, clave] = prueba_tls::autoridad().emitir({"chat.test"}, "chat");
    prueba_tls::ServidorTls servidor(cert, clave, eco);
    plataforma::prueba::AutoridadDePrueba confianza(prueba_tls::autoridad().pem);
    // 127.0.0.2 has nothing listening on the server's port; 127.0.0.1, second, would answer.
    plataforma::red::Resolucion r;
    r.direcciones.emplace_back(asio::ip::make_address("127.0.0.2"), 0);
    r.direcciones.emplace_back(asio::ip::make_address("127.0.0.1"), 0);
    NombresDe nombres(r);
    auto c = conectar_tls("chat.test", servidor.puerto());
    ASSERT_FALSE(c);
    EXPECT_EQ(c.mensaje(), "Connection refused");
    // The error alone would not show whether the second address was tried. No session on the
    // server does.
    EXPECT_EQ(servidor.sesiones(), 0);
}

TEST(ConexionTls, errores_de_nombre) {
    {
        // No addresses and no error: the client supplies its own sentence. When the resolver gives
        // an error, as in the next block, its text is passed on unchanged.
        NombresDe nombres({});
        auto c = conectar_tls("nadie.test", 443);
        ASSERT_FALSE(c);
        EXPECT_EQ(c.mensaje(), "no se encuentra el servidor");
    }
    {
        plataforma::red::Resolucion r;
        r.error = "Temporary failure in name resolution";
        NombresDe nombres(r);
        auto c = conectar_tls("chat.test", 443);
        ASSERT_FALSE(c);
        EXPECT_EQ(c.mensaje(), "Temporary failure in name resolution");
    }
    // An address written out is no DNS name for the certificate check.
    auto [cert, clave] = prueba_tls::autoridad().emitir({"chat.test"}, "chat");
    // A server really is listening at that address, so the refusal comes from the form of the host
    // and not from the network. It comes from the connect call, before any handshake.
    prueba_tls::ServidorTls servidor(cert, clave, eco);
    auto c = conectar_tls("127.0.0.1", servidor.puerto());
    ASSERT_FALSE(c);
    EXPECT_EQ(c.mensaje(), "con rtmps:// la dirección tiene que llevar el nombre del servidor, el de su certificado, no una IP");
}

TEST(ConexionTls, lectura_sin_datos_es_una_espera) {
    auto [cert, clave] = prueba_tls::autoridad().emitir({"chat.test"}, "chat");
    prueba_tls::ServidorTls servidor(cert, clave, [](SSL* s) { prueba_tls::leer_hasta(s, "fin"); });
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza(prueba_tls::autoridad().pem);
    auto c = conectar_tls("chat.test", servidor.puerto());
    ASSERT_TRUE(c) << c.mensaje();
    // The first write completes the handshake, so the read below waits for application data and
    // not for the greeting. The server's handler sends nothing while it waits for "fin".
    ASSERT_FALSE((*c)->escribir(bytes("hola")));
    std::vector<std::uint8_t> b(16);
    const auto l = (*c)->leer(b);
    ASSERT_TRUE(l.error);
    EXPECT_TRUE(replay::chat::es_espera(*l.error));
    // Lets the server's handler finish, and shows that the connection can still be written to
    // after a read has timed out.
    ASSERT_FALSE((*c)->escribir(bytes("fin")));
}

TEST(ConexionTls, un_par_que_no_contesta_al_saludo_tls_no_cuelga_la_escritura) {
    // Takes the connection and reads, but never answers the TLS handshake.
    asio::io_context io;
    // Port 0 lets the system pick a free one, which the client then takes from `local_endpoint()`.
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::atomic<bool> fin{false};
    std::thread t([&] {
        asio::ip::tcp::socket s(io);
        a.accept(s);
        char b[4096];
        std::error_code e;
        // The error code overload keeps a failed read from throwing inside the thread. The socket
        // then stays open until `fin` is set: closing it early would give the client a different
        // error from the time-out expected here.
        s.read_some(asio::buffer(b), e);
        while (!fin) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    plataforma::prueba::NombresLocales nombres;
    auto c = conectar_tls("chat.test", a.local_endpoint().port());
    ASSERT_TRUE(c) << c.mensaje();
    const auto error = (*c)->escribir(bytes("hola"));
    // The thread is released and joined before the result is checked, because a failed assertion
    // returns at once and destroying a thread still running ends the process.
    fin = true;
    t.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Connection timed out");
}

TEST(ConexionTls, nombres_dns) {
    struct Caso {
        const char* host;
        bool valido;
    };
    // A final dot is accepted, while an empty label, a leading hyphen, an underscore, a port, a
    // non-ASCII letter and a written-out address are not.
    const Caso casos[] = {{"irc.chat.twitch.tv", true}, {"a-b.test", true}, {"x.test.", true}, {"127.0.0.1", false},
                          {"", false},      {"-a.test", false}, {"a..test", false}, {"a_b.test", false},
                          {"chat.test:443", false}, {"ñ.test", false}};
    for (const auto& c : casos) EXPECT_EQ(replay::chat::nombre_dns_valido(c.host), c.valido) << c.host;
    // DNS allows at most 63 characters in a label, and this one has 64.
    EXPECT_FALSE(replay::chat::nombre_dns_valido(std::string(64, 'a') + ".test"));
}

TEST(ConexionTcp, sin_tls_los_bytes_van_tal_cual) {
    // A plain connection (rtmp://) to a listener that answers with what it read.
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::thread t([&] {
        asio::ip::tcp::socket s(io);
        a.accept(s);
        char b[4];
        // Blocks until all four bytes of the buffer are filled, so the client has to send exactly
        // the "RTMP" that is echoed. A TLS greeting would put other bytes there.
        asio::read(s, asio::buffer(b));
        asio::write(s, asio::buffer(b));
    });
    plataforma::prueba::NombresLocales nombres;
    auto c = abrir_conexion("rtmp.test", a.local_endpoint().port(), {false, std::chrono::milliseconds(200), true});
    ASSERT_TRUE(c) << c.mensaje();
    ASSERT_FALSE((*c)->escribir(bytes("RTMP")));
    EXPECT_EQ(leer_todo(**c, 4), "RTMP");
    t.join();
}

}  // namespace

namespace {

TEST(RaicesPublicas, son_autoridades_de_raiz_que_se_leen_todas) {
    const auto pem = plataforma::confianza::raices_publicas();
    // The BIO reads the text in place without copying it, so `pem` has to stay valid until the
    // loop ends.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    int leidas = 0;
    // Reading stops with null both at the end of the text and at a block it cannot parse. The
    // count of opening lines further down tells the two apart: a bad block leaves `leidas` short
    // of `bloques`.
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // Exactly 1 means a certificate whose extensions declare it an authority. Other non-zero
        // answers cover older or looser forms, so testing for non-zero would accept more.
        EXPECT_EQ(X509_check_ca(c), 1) << leidas;
        // A root signs itself.
        EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(c), X509_get_issuer_name(c)), 0) << leidas;
        X509_free(c);
        ++leidas;
    }
    // Reaching the end of the text leaves an error in OpenSSL's queue for this thread, where a
    // later TLS call could take it for its own.
    ERR_clear_error();
    EXPECT_GE(leidas, 100);
    std::size_t bloques = 0;
    for (auto i = pem.find("-----BEGIN CERTIFICATE-----"); i != std::string_view::npos; i = pem.find("-----BEGIN CERTIFICATE-----", i + 1)) ++bloques;
    EXPECT_EQ(static_cast<std::size_t>(leidas), bloques);
    // What a connection trusts by default is exactly that set.
    EXPECT_EQ(plataforma::confianza::autoridades()->pem(), pem);
}

}  // namespace
