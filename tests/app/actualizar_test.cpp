// The updater against a loopback fake of the download site: channels and versions, the install
// gate, the download with its progress, the signature check (keys made at test time with the real
// signing tool), the kept package, the hand-over and the restart, and the title bar's check.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/firmas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "app/actualizar.hpp"
#include "app/configuracion_shell.hpp"
#include "biblioteca/biblioteca.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "puente/formas_comprobar.hpp"
#include "plataforma/instalador.hpp"
#include "plataforma/prueba/instalador_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/capacidades.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
namespace act = app::actualizar;
using namespace std::chrono_literals;

// The version each updater built here claims to run. It is a beta on purpose: it sorts above
// 26.11.2 and below 26.11.3, so the channel table can offer the release of the same number and
// refuse the stable before it.
constexpr const char* kInstalada = "26.11.3-beta.8";

// Events as the page would receive them.
struct Eventos {
    std::mutex m;
    std::vector<std::pair<std::string, Json>> lista;
    // Declared last so that the mutex and the list exist before the first event can come in, and
    // so that the subscription goes first on destruction. It sees only what is emitted while the
    // object lives, which is why tests build an Eventos just before the step they want to count.
    nucleo::Suscripcion sub{[this](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        lista.emplace_back(n, c);
    }};
    // Copies the matching events in order of arrival under the lock, so an event coming in on
    // another thread can't change what a test is already checking.
    std::vector<Json> de(const std::string& nombre) {
        std::lock_guard g(m);
        std::vector<Json> r;
        for (const auto& [n, c] : lista)
            if (n == nombre) r.push_back(c);
        return r;
    }
};

// What the other areas answer the updater, one entry per question; an empty entry answers "no"
// (and the database check fails). Every test sets what it is about.
struct Respuestas {
    std::function<bool()> juego_abierto;
    std::function<bool()> sesion_emulador;
    std::function<bool()> prueba_bench;
    std::function<bool()> grabando;
    std::function<bool()> en_directo;
    std::function<bool()> mandando_cast;
    std::function<bool()> tv_con_clientes;
    std::function<bool()> mandos_movil;
    // The exception to the rule above: left empty, the work runs straight away with no lock around
    // it, so an install still gets as far as the hand-over.
    std::function<void(const std::function<void()>& f)> con_cerrojo_copias;
    std::function<bool()> potato_quieto;
    std::function<void(const std::string& version)> avisar_potato;
    std::function<std::optional<std::string>(std::string_view clave)> direcciones_remotas;
    std::function<nucleo::Resultado<act::EstadoBd>()> actualizar_bd;
    std::function<void(std::vector<biblioteca::Juego>)> enviar_novedades;
};

// One fake provider of every capability the updater receives, answering from its copy of the
// answers.
class Vecindad final : public savevyr::JuegoAbierto,
                       public savevyr::PruebaEnCurso,
                       public act::SesionEmulador,
                       public act::Grabacion,
                       public act::Directo,
                       public act::Pantallas,
                       public act::MandosMovil,
                       public act::CerrojoCopias,
                       public act::ModoPotato,
                       public act::DireccionesRemotas,
                       public act::BaseReglas,
                       public act::Novedades,
                       public puente::DeArea {
public:
    explicit Vecindad(Respuestas r) : DeArea("prueba"), r_(std::move(r)) {}
    // One object serves all twelve capabilities, each through its own base class. The answers are
    // copied here, so a function put into `vecinos` after the updater is built never reaches it;
    // what a lambda captures by reference is still read live.
    static act::Vecinos vecinos(const Respuestas& r) {
        auto v = std::make_shared<Vecindad>(r);
        return {v, v, v, v, v, v, v, v, v, v, v, v};
    }
    bool juego_abierto() override { return si(r_.juego_abierto); }
    bool sesion_emulador() override { return si(r_.sesion_emulador); }
    bool prueba_en_curso() override { return si(r_.prueba_bench); }
    bool grabando() override { return si(r_.grabando); }
    bool en_directo() override { return si(r_.en_directo); }
    bool mandando_cast() override { return si(r_.mandando_cast); }
    bool tv_con_clientes() override { return si(r_.tv_con_clientes); }
    bool mandos_movil() override { return si(r_.mandos_movil); }
    // Must run `f` in either branch: the hand-over happens inside it, and an install would
    // otherwise end with nothing delivered.
    void con_cerrojo_copias(const std::function<void()>& f) override {
        if (r_.con_cerrojo_copias) r_.con_cerrojo_copias(f);
        else f();
    }
    bool potato_quieto() override { return si(r_.potato_quieto); }
    void avisar_potato(const std::string& version) override {
        if (r_.avisar_potato) r_.avisar_potato(version);
    }
    std::optional<std::string> direccion_remota(std::string_view clave) override {
        return r_.direcciones_remotas ? r_.direcciones_remotas(clave) : std::nullopt;
    }
    nucleo::Resultado<act::EstadoBd> actualizar_bd() override {
        return r_.actualizar_bd ? r_.actualizar_bd() : nucleo::fallo("sin base de reglas");
    }
    void enviar_novedades(std::vector<biblioteca::Juego> juegos) override {
        if (r_.enviar_novedades) r_.enviar_novedades(std::move(juegos));
    }

private:
    // Tests the function before calling it, as calling an empty std::function throws
    // std::bad_function_call.
    static bool si(const std::function<bool()>& f) { return f && f(); }
    Respuestas r_;
};

// Writes a body in HTTP chunked coding: each piece preceded by its size in hexadecimal, then a
// zero-size piece as the end. 30000 bytes in pieces of 7000 give four chunks headed 1b58 and one
// headed 7d0. `trozo` must be above zero, or the loop never advances; an empty body gives just the
// end mark.
std::string chunked(std::string_view cuerpo, std::size_t trozo) {
    std::string r;
    for (std::size_t i = 0; i < cuerpo.size(); i += trozo) {
        auto parte = cuerpo.substr(i, trozo);
        r += fmt::format("{:x}\r\n", parte.size());
        r += parte;
        r += "\r\n";
    }
    return r + "0\r\n\r\n";
}

// The shell as the updater sees it: its settings are the test's, and what it was asked to do is
// counted.
class ShellFalso final : public act::Shell {
public:
    // A plain value with no lock, so tests change it before any updater thread runs. ajustes()
    // hands out a copy of it on each call.
    app::AjustesActualizador ajustes_;
    // Atomic, like the other counters and the flag, because the watching tests run the updater on
    // a thread of its own while the test reads them.
    std::atomic<int> reinicios{0};
    std::atomic<int> ventanas_guardadas{0};
    std::atomic<bool> escondida{false};
    std::atomic<int> mostrada{0};
    app::AjustesActualizador ajustes() override { return ajustes_; }
    void guardar_ventanas() override { ++ventanas_guardadas; }
    // Only counts and reports success: the test process goes on, so the state left behind by an
    // install can be looked at afterwards.
    nucleo::Resultado<void> reiniciar() override {
        ++reinicios;
        return nucleo::hecho();
    }
    bool principal_escondida() override { return escondida.load(); }
    void mostrar_principal() override { ++mostrada; }
};

// Base of all the tests. Member order matters: `maquina` comes first because the keys are written
// in its temporary folder, and `shell` comes before the references bound to its fields. The same
// server, shell and data folder serve every updater a test creates.
class Actualizar : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    // Made inside the machine's temporary folder, so one pair per test.
    apoyo::ClavesMinisign claves_;
    apoyo::ServidorHttp sitio;
    std::shared_ptr<plataforma::prueba::InstaladorFalso> instalador =
        std::make_shared<plataforma::prueba::InstaladorFalso>();
    // Read through the lambda set in SetUp, so changing it takes effect at once even for an
    // updater already built, unlike replacing the function in `vecinos`.
    std::atomic<bool> jugando{false};
    std::shared_ptr<ShellFalso> shell = std::make_shared<ShellFalso>();
    std::atomic<int>& reinicios = shell->reinicios;
    std::atomic<int>& ventanas_guardadas = shell->ventanas_guardadas;
    Respuestas vecinos;
    app::AjustesActualizador& ajustes = shell->ajustes_;
    // Copied into the updater by crear(), so it has to be set before that call.
    bool tienda = false;
    std::shared_ptr<biblioteca::Biblioteca> biblio = std::make_shared<biblioteca::Biblioteca>();
    // The settings state whose general.json the updater reads.
    std::shared_ptr<configuracion::Estado> general = std::make_shared<configuracion::Estado>();

    const apoyo::ClavesMinisign& claves() const { return claves_; }

    // Points the updater at two addresses on the loopback server, the site first and its mirror
    // second, and gives it the public half of the test's own key. The installer is registered for
    // the whole process, so TearDown has to take it out again.
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        plataforma::fijar_instalador(instalador);
        ajustes.endpoints = {sitio.url("/descargas/latest.json"), sitio.url("/repo/latest.json")};
        ajustes.pubkey = claves().publica_base64();
        vecinos.juego_abierto = [this] { return jugando.load(); };
    }
    // Background tasks are waited for first: one still running could use the installer or the
    // fixture's members after they are gone. The 120 seconds are a ceiling, not a fixed delay.
    void TearDown() override {
        nucleo::esperar_tareas(120s);
        plataforma::fijar_instalador(nullptr);
    }

    // Each call gives a new updater with nothing pending, built from `tienda` and `vecinos` as
    // they stand now. Settings, library and files on disk are shared with those created before, so
    // tests set their answers first and call this last.
    std::shared_ptr<act::Actualizador> crear() {
        act::Servicios s;
        s.tienda = tienda;
        s.version_actual = kInstalada;
        s.shell = shell;
        s.biblioteca = biblio;
        s.configuracion = general;
        return std::make_shared<act::Actualizador>(std::move(s), Vecindad::vecinos(vecinos));
    }

    // A manifest at `camino` offering `version`, its package at /paquetes/<version>.bin signed
    // with the test key for `firmada_para` (the version by default).
    std::string publicar(const std::string& camino, const std::string& version, const std::string& paquete,
                         std::optional<std::string> firmada_para = std::nullopt) {
        // The version goes in the signature's comment, apart from the one in the manifest. Passing
        // a different `firmada_para` gives a signature that fits the bytes but names another
        // version.
        auto comentario = fmt::format("timestamp:1 file:kestrun.AppImage version:{}", firmada_para.value_or(version));
        Json m = {{"version", version},
                  {"notes", "## " + version + "\nNovedades"},
                  {"pub_date", "2026-12-01T00:00:00Z"},
                  {"platforms",
                   {{"linux-x86_64",
                     {{"url", sitio.url("/paquetes/" + version + ".bin")},
                      {"signature", apoyo::base64(claves().firmar(paquete, comentario))}}}}}};
        // Only the manifest goes up here. The package needs servir_paquete, and tests that stop at
        // the check leave it out and sign a dummy "x". Publishing again on the same path replaces
        // the earlier answer.
        sitio.responder("GET", camino, 200, nucleo::json::escribir(m));
        return sitio.url("/paquetes/" + version + ".bin");
    }
    // The bytes must be the same ones given to publicar, since the signature was made over those;
    // the altered package test breaks this on purpose.
    void servir_paquete(const std::string& version, std::string bytes) {
        sitio.responder("GET", "/paquetes/" + version + ".bin", 200, std::move(bytes), "application/octet-stream");
    }
    // Counts the requests that reached the server for this package, whatever they were answered,
    // so it tells a reused package from one fetched again.
    std::size_t descargas_de(const std::string& version) {
        std::size_t n = 0;
        for (const auto& p : sitio.peticiones())
            if (p.camino == "/paquetes/" + version + ".bin") ++n;
        return n;
    }
    fs::path carpeta_paquetes() { return *nucleo::ruta_datos(act::kCarpetaPaquetes); }
    fs::path marca_actualizando() { return *nucleo::ruta_datos(act::kMarcaActualizando); }
};

// ---- check and channels ---------------------------------------------------------------------------

TEST_F(Actualizar, canales_y_versiones) {
    struct Caso {
        bool estable;
        const char* publicada;
        bool ofrecida;
    };
    // The cases share the marker on disk, and the checks after the loop read what the last one
    // left, so the last case has to be a stable one.
    const Caso casos[] = {
        {false, "26.11.3-beta.9", true},
        {false, "26.11.3-beta.8", false},  // the running one
        {false, "26.11.3-beta.7", false},  // older: never offered
        {true, "26.11.2", false},          // a stable below the installed beta
        {true, "26.11.3", true},           // the release above its own beta
        {true, "27.0.0", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.publicada);
        auto a = crear();
        // Only the channel's own file is published: the other channel's would give a 404.
        sitio.responder("GET", "/descargas/latest.json", 404, "");
        // Both paths are reset on every pass because the server outlives the loop; a manifest from
        // an earlier case would otherwise still answer on the other channel's path.
        sitio.responder("GET", "/descargas/latest-estable.json", 404, "");
        publicar(c.estable ? "/descargas/latest-estable.json" : "/descargas/latest.json", c.publicada, "x");
        Eventos ev;
        // The switch checks at once and answers as a check does.
        auto r = a->cambiar_canal(c.estable);
        EXPECT_EQ(act::canal_estable(), c.estable);
        ASSERT_TRUE(r) << r.mensaje();
        // Two levels: the result says whether the check worked, the optional inside it whether
        // there is something to offer. An older or equal version is a success with an empty
        // optional, not an error.
        EXPECT_EQ(r->has_value(), c.ofrecida);
        auto avisos = ev.de("actualizacion");
        // One event per check, also when nothing is offered: its null body is what tells an open
        // page to drop a notice it was showing.
        ASSERT_EQ(avisos.size(), 1u);
        if (c.ofrecida) {
            EXPECT_EQ(avisos[0]["version"], c.publicada);
            EXPECT_EQ(avisos[0]["actual"], kInstalada);
            EXPECT_EQ(avisos[0]["notas"], std::string("## ") + c.publicada + "\nNovedades");
            ASSERT_TRUE(a->pendiente());
        } else {
            EXPECT_TRUE(avisos[0].is_null());
            EXPECT_FALSE(a->pendiente());
        }
    }
    // The marker holds "1" while stable-only; switching back removes it.
    ASSERT_TRUE(act::canal_estable());
    EXPECT_EQ(apoyo::leer(*act::ruta_solo_estables()), "1");
}

TEST_F(Actualizar, el_registro_lleva_sus_claves_en_orden_y_la_descarga_solo_sin_instalador) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    auto a = crear();
    auto r = a->buscar();
    ASSERT_TRUE(r && *r) << r.mensaje();
    // Compared as text and not as JSON values, so the order of the keys is part of the check, and
    // `descarga` has to be absent rather than null.
    EXPECT_EQ(nucleo::json::escribir(Json(**r)),
              R"({"version":"26.12.0","actual":"26.11.3-beta.8","notas":"## 26.12.0\nNovedades"})");
    // Changed on an installer already in use: the updater has to ask it again at the next check,
    // not keep the answer from when it was built.
    instalador->instala_en_sitio = false;
    r = a->buscar();
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->descarga, sitio.url("/paquetes/26.12.0.bin"));
}

TEST_F(Actualizar, comandos_de_la_pagina_de_biblioteca) {
    auto a = crear();
    // Commands answered on the caller's thread, as the bridge would.
    puente::Despachador d{[](std::string, std::function<void()> f) { f(); }};
    act::registrar_comandos(d, a);
    // Sends one command through the dispatcher and returns its JSON, or the error with a prefix so
    // that it can't pass for a value. It works because the dispatcher above runs handlers inline:
    // the answer has been written to `json` by the time despachar returns.
    auto llamar = [&](const char* comando) {
        std::string json;
        puente::Invocacion inv;
        inv.comando = comando;
        inv.webview = inv.ventana = "main";
        inv.contestar = [&](puente::Respuesta r) { json = r.exito ? r.json : "error: " + r.error; };
        d.despachar(std::move(inv));
        return json;
    };
    // The answer is JSON, so a plain string comes with its quotes.
    EXPECT_EQ(llamar("version_app"), "\"26.11.3-beta.8\"");
    EXPECT_EQ(llamar("actualizacion_pendiente"), "null");
    publicar("/descargas/latest.json", "26.12.0", "x");
    ASSERT_TRUE(a->buscar());
    EXPECT_EQ(llamar("actualizacion_pendiente"),
              R"({"version":"26.12.0","actual":"26.11.3-beta.8","notas":"## 26.12.0\nNovedades"})");
    // Without an installer in place a page opened after the check still learns that the user
    // installs it by hand, as the event told the pages open then.
    instalador->instala_en_sitio = false;
    Eventos ev;
    ASSERT_TRUE(a->buscar());
    ASSERT_EQ(ev.de("actualizacion").size(), 1u);
    const std::string registro = llamar("actualizacion_pendiente");
    // The doubled braces are fmt's escape for literal ones; the single pair near the end takes the
    // address. In the raw string \n stays as two characters, which is how JSON writes a line
    // break.
    EXPECT_EQ(registro, fmt::format(R"({{"version":"26.12.0","actual":"26.11.3-beta.8","notas":"## 26.12.0\nNovedades","descarga":"{}"}})",
                                    sitio.url("/paquetes/26.12.0.bin")));
    // A page that asks late and a page that got the event must end up with the same record, so the
    // two are compared whole.
    EXPECT_EQ(Json::parse(registro), ev.de("actualizacion")[0]);
    EXPECT_EQ(puente::formas::comprobar_respuesta("actualizacion_pendiente", Json::parse(registro)), std::vector<std::string>{});
}

// Going from a newer version to the running one, as when a release is withdrawn, must clear what
// was pending. The events are collected only from the second check on, so the single null event
// belongs to it.
TEST_F(Actualizar, una_version_igual_vacia_lo_pendiente_y_avisa_null) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    auto a = crear();
    ASSERT_TRUE(a->buscar());
    ASSERT_TRUE(a->pendiente());
    publicar("/descargas/latest.json", kInstalada, "x");
    Eventos ev;
    auto r = a->buscar();
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_FALSE(a->pendiente());
    ASSERT_EQ(ev.de("actualizacion").size(), 1u);
    EXPECT_TRUE(ev.de("actualizacion")[0].is_null());
}

TEST_F(Actualizar, las_direcciones_del_canal_y_la_remota) {
    auto a = crear();
    auto beta = a->direcciones(false);
    ASSERT_TRUE(beta);
    EXPECT_EQ(*beta, (std::vector<std::string>{sitio.url("/descargas/latest.json"), sitio.url("/repo/latest.json")}));
    auto estable = a->direcciones(true);
    ASSERT_TRUE(estable);
    // The stable address is the beta one with latest.json turned into latest-estable.json, on the
    // mirror as well as on the site.
    EXPECT_EQ(estable->back(), sitio.url("/repo/latest-estable.json"));

    // The remote configuration's base: https with a host only, a slash added when missing.
    struct Caso {
        Json valor;
        std::optional<std::string> base;
    };
    // What decides each refusal: a scheme other than https, an empty host between the slashes, or
    // a value that isn't a string. A refused value gives no address at all rather than a repaired
    // one.
    const Caso casos[] = {
        {"https://espejo.example/bajar", "https://espejo.example/bajar/"},
        {"https://espejo.example/bajar/", "https://espejo.example/bajar/"},
        {"http://espejo.example/bajar/", std::nullopt},
        {"https:///sin-host/", std::nullopt},
        {"ftp://espejo.example/", std::nullopt},
        {42, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        // Goes through the real file and its loader, with a fresh state for each case, so nothing
        // from the previous value can remain.
        apoyo::escribir(*nucleo::ruta_datos("ajustes_remotos.json"),
                        nucleo::json::escribir(Json{{"direcciones", {{"descargas", c.valor}}}}));
        supabase::Estado remoto;
        supabase::cargar_ajustes_remotos(remoto);
        EXPECT_EQ(act::direccion_remota(remoto, "descargas"), c.base);
    }
    vecinos.direcciones_remotas = [](std::string_view) { return std::optional<std::string>("https://espejo.example/b/"); };
    auto con_remota = crear()->direcciones(false);
    ASSERT_TRUE(con_remota);
    ASSERT_EQ(con_remota->size(), 3u);
    EXPECT_EQ((*con_remota)[2], "https://espejo.example/b/latest.json");

    // Plain http reaches only this machine.
    ajustes.endpoints = {"http://vornelle.example/descargas/latest.json"};
    // One address that isn't allowed fails the whole call instead of being skipped. The test
    // server is also plain http, but on loopback, which is why the other tests get through.
    auto r = crear()->direcciones(false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La dirección «http://vornelle.example/descargas/latest.json» no es válida");
}

TEST_F(Actualizar, el_espejo_responde_cuando_el_sitio_falla) {
    // A server error on the first address isn't the end of the check: the second one is asked, and
    // its manifest counts as the answer.
    sitio.responder("GET", "/descargas/latest.json", 500, "caído");
    publicar("/repo/latest.json", "26.12.0", "x");
    auto r = crear()->buscar();
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_EQ((*r)->version, "26.12.0");
}

TEST_F(Actualizar, un_fallo_no_toca_lo_pendiente_ni_avisa) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    auto a = crear();
    ASSERT_TRUE(a->buscar());
    struct Caso {
        const char* nombre;
        std::string cuerpo;
        const char* error;
    };
    // Each body fails at a different step: parsing, missing platforms, the version's format, no
    // entry for this system, and a package address over plain http to another machine. Most of
    // them claim 27.0.0, newer than the pending 26.12.0, so accepting one by mistake would show.
    const Caso casos[] = {
        {"no es JSON", "<html>", "La información de la versión nueva no es válida"},
        {"sin plataformas", R"({"version":"27.0.0"})", "La información de la versión nueva no es válida"},
        {"versión rara", R"({"version":"v27","platforms":{"linux-x86_64":{"url":"https://a/b","signature":"s"}}})",
         "La información de la versión nueva no es válida"},
        {"otro sistema", R"({"version":"27.0.0","platforms":{"windows-x86_64":{"url":"https://a/b","signature":"s"}}})",
         "La versión nueva no está publicada para este sistema"},
        {"paquete por http", R"({"version":"27.0.0","platforms":{"linux-x86_64":{"url":"http://a/b","signature":"s"}}})",
         "La dirección «http://a/b» no es válida"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        sitio.responder("GET", "/descargas/latest.json", 200, c.cuerpo);
        // The mirror gets the same bad body; a good one there could turn the failure into a
        // success.
        sitio.responder("GET", "/repo/latest.json", 200, c.cuerpo);
        Eventos ev;
        auto r = a->buscar();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.error);
        // No event at all, not even a null one: null would make the page drop the notice for
        // 26.12.0, which can still be installed.
        EXPECT_TRUE(ev.de("actualizacion").empty());
        ASSERT_TRUE(a->pendiente());
        EXPECT_EQ(a->pendiente()->version, "26.12.0");
    }
}

TEST_F(Actualizar, la_version_de_la_tienda_no_busca) {
    tienda = true;
    publicar("/descargas/latest.json", "27.0.0", "x");
    Eventos ev;
    auto a = crear();
    auto r = a->buscar();
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    // The store build must not even ask. An empty result alone wouldn't prove that, because a
    // check that finds nothing looks the same.
    EXPECT_EQ(sitio.cuantas(), 0u);
    EXPECT_TRUE(ev.de("actualizacion").empty());
    auto n = a->buscar_novedades();
    ASSERT_TRUE(n);
    EXPECT_TRUE((*n)["version"].is_null());
    // A null version with no error means there was nothing to look for; the same null with
    // version_error true means that the check failed.
    EXPECT_EQ((*n)["version_error"], false);
}

TEST_F(Actualizar, cambiar_de_canal) {
    auto a = crear();
    sitio.responder("GET", "/descargas/latest.json", 404, "");
    sitio.responder("GET", "/repo/latest.json", 404, "");
    // To beta with no marker is no error; the check that follows is what fails here.
    auto r = a->cambiar_canal(false);
    EXPECT_EQ(r.mensaje(), "El servidor de actualizaciones respondió con el estado 404");
    EXPECT_FALSE(act::canal_estable());

    // With no application data folder the marker can't be written, and the switch fails on that
    // before the check's own 404 could be reported. It comes last because the data folder is gone
    // from here on.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    auto sin_carpeta = a->cambiar_canal(true);
    ASSERT_FALSE(sin_carpeta);
    EXPECT_EQ(sin_carpeta.mensaje(), "No se pudo guardar el cambio");
}

// ---- install --------------------------------------------------------------------------------------

TEST_F(Actualizar, sin_version_nueva_no_descarga_nada) {
    // With nothing pending, instalar makes its own check. When that one fails, the user is told
    // that there is no new version, not which network error happened.
    sitio.responder("GET", "/descargas/latest.json", 404, "");
    sitio.responder("GET", "/repo/latest.json", 404, "");
    auto r = crear()->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ninguna versión nueva");
    EXPECT_TRUE(instalador->entregas().empty());
}

TEST_F(Actualizar, descarga_verificada_se_entrega_y_reinicia) {
    const std::string paquete(200'000, 'p');
    publicar("/descargas/latest.json", "26.12.0", paquete);
    servir_paquete("26.12.0", paquete);
    Eventos ev;
    auto r = crear()->instalar();
    ASSERT_TRUE(r) << r.mensaje();
    // A null answer means that the package was handed over and Kestrun restarts; an installation
    // by hand answers with an object holding `ruta`.
    EXPECT_TRUE(r->is_null());
    ASSERT_EQ(instalador->entregas().size(), 1u);
    EXPECT_EQ(instalador->entregas()[0].contenido, paquete);
    EXPECT_EQ(instalador->entregas()[0].paquete.filename(), "26.12.0.bin");
    EXPECT_EQ(reinicios.load(), 1);
    EXPECT_EQ(ventanas_guardadas.load(), 1);
    EXPECT_TRUE(fs::exists(marca_actualizando())) << "the next start removes it";
    auto progreso = ev.de("actualizacion_progreso");
    ASSERT_FALSE(progreso.empty());
    // Progress is a pair of bytes received and total, and it must end with both equal, here 200000
    // and 200000. The loop below wants each step strictly larger, so a repeated count fails too.
    EXPECT_EQ(progreso.back(), Json::array({paquete.size(), paquete.size()}));
    for (std::size_t i = 1; i < progreso.size(); ++i) EXPECT_GT(progreso[i][0], progreso[i - 1][0]);
}

// When the system can't install in place, the verified package stays on disk for the user and its
// path is the answer. Nothing restarts, so the mark that the next start would clear mustn't be
// there.
TEST_F(Actualizar, a_mano_deja_el_paquete_y_dice_donde) {
    instalador->instala_en_sitio = false;
    publicar("/descargas/latest.json", "26.12.0", "appimage");
    servir_paquete("26.12.0", "appimage");
    auto r = crear()->instalar();
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_TRUE(r->contains("ruta"));
    EXPECT_EQ(apoyo::leer((*r)["ruta"].get<std::string>()), "appimage");
    EXPECT_EQ(reinicios.load(), 0);
    EXPECT_FALSE(fs::exists(marca_actualizando()));
}

TEST_F(Actualizar, un_juego_durante_la_descarga_guarda_el_paquete_para_la_siguiente) {
    const std::string paquete(50'000, 'q');
    publicar("/descargas/latest.json", "26.12.0", paquete);
    servir_paquete("26.12.0", paquete);
    // The game starts while the bytes arrive.
    std::atomic<int> preguntas{0};
    // The first two questions get a no whatever `jugando` says, which lets the install past its
    // gate and through the download; from the third on the real value counts. It is set before
    // crear(), which copies it.
    vecinos.juego_abierto = [&] { return ++preguntas > 2 && jugando.load(); };
    auto a = crear();
    jugando = true;
    auto r = a->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Cierra el juego antes de actualizar Kestrun");
    EXPECT_EQ(descargas_de("26.12.0"), 1u);
    EXPECT_TRUE(instalador->entregas().empty());

    jugando = false;
    Eventos ev;
    r = a->instalar();
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(descargas_de("26.12.0"), 1u) << "the kept package is used";
    ASSERT_EQ(ev.de("actualizacion_progreso").size(), 1u);
    // The pair 1 of 1 stands for a finished download when the kept package is used: a single
    // event, with no byte counts.
    EXPECT_EQ(ev.de("actualizacion_progreso")[0], Json::array({1, 1}));
    ASSERT_EQ(instalador->entregas().size(), 1u);
    EXPECT_EQ(instalador->entregas()[0].contenido, paquete);
}

TEST_F(Actualizar, una_version_mas_nueva_descarta_el_paquete_guardado) {
    publicar("/descargas/latest.json", "26.12.0", "viejo");
    servir_paquete("26.12.0", "viejo");
    std::atomic<int> preguntas{0};
    // Only the third question gets a yes, so the first install is refused after its download and
    // the second one isn't held back by the game.
    vecinos.juego_abierto = [&] { return ++preguntas == 3; };
    auto a = crear();
    ASSERT_FALSE(a->instalar());
    publicar("/descargas/latest.json", "26.12.1", "nuevo");
    servir_paquete("26.12.1", "nuevo");
    auto r = a->instalar();
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(instalador->entregas().size(), 1u);
    EXPECT_EQ(instalador->entregas()[0].contenido, "nuevo");
    // The older package has to be deleted, not just ignored, so that the folder doesn't gather one
    // file per version.
    EXPECT_EQ(apoyo::entradas(carpeta_paquetes()), std::vector<std::string>{"26.12.1.bin"});
}

TEST_F(Actualizar, descargas_que_fallan_no_dejan_nada) {
    struct Caso {
        const char* nombre;
        std::function<void()> servir;
        std::string error;
    };
    const std::string paquete(40'000, 'r');
    const Caso casos[] = {
        {"404", [&] { sitio.responder("GET", "/paquetes/26.12.0.bin", 404, "no"); },
         "Download request failed with status: 404 Not Found"},
        {"paquete alterado", [&] { servir_paquete("26.12.0", paquete + "!"); }, "La firma no coincide con los datos"},
        {"corta",
         [&] {
             // Announces 40000 bytes and sends 1000. The missing part must be noticed from the
             // length, before the signature is looked at, as the expected message shows.
             sitio.ruta("GET", "/paquetes/26.12.0.bin", [&](const apoyo::PeticionRecibida&) {
                 return apoyo::RespuestaFalsa{200, {{"Content-Length", std::to_string(paquete.size())}}, paquete.substr(0, 1000)};
             });
         },
         "La respuesta del servidor llegó incompleta"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        publicar("/descargas/latest.json", "26.12.0", paquete);
        c.servir();
        auto r = crear()->instalar();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.error);
        // The common rule of the three failures: whether the download was refused, altered or cut
        // short, no file stays that a later install could take for a good package.
        EXPECT_TRUE(apoyo::entradas(carpeta_paquetes()).empty()) << "no partial or unverified file stays";
        EXPECT_TRUE(instalador->entregas().empty());
        EXPECT_FALSE(fs::exists(marca_actualizando()));
        EXPECT_EQ(reinicios.load(), 0);
    }
}

// The signature fits the bytes, but it was made for 26.11.0 and the manifest offers 26.12.0.
// Without this check an old signed package could be passed off as a new version. It is made before
// the download, hence the zero requests for the package.
TEST_F(Actualizar, la_firma_debe_nombrar_la_version) {
    publicar("/descargas/latest.json", "26.12.0", "bytes", "26.11.0");
    servir_paquete("26.12.0", "bytes");
    auto r = crear()->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La firma no es de la versión 26.12.0");
    EXPECT_EQ(descargas_de("26.12.0"), 0u);
}

TEST_F(Actualizar, otra_clave_no_instala_nada) {
    apoyo::ClavesMinisign otras;
    // publicar goes on signing with the fixture's key while the updater trusts this second one.
    // The error is its own, different from the one for altered bytes.
    ajustes.pubkey = otras.publica_base64();
    publicar("/descargas/latest.json", "26.12.0", "bytes");
    servir_paquete("26.12.0", "bytes");
    auto r = crear()->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La firma es de otra clave");
    EXPECT_TRUE(instalador->entregas().empty());
}

TEST_F(Actualizar, sin_content_length_el_total_es_null) {
    const std::string paquete(30'000, 's');
    publicar("/descargas/latest.json", "26.12.0", paquete);
    sitio.ruta("GET", "/paquetes/26.12.0.bin", [&](const apoyo::PeticionRecibida&) {
        // A chunked answer carries no Content-Length, so the total can't be known: the second
        // value of every pair has to be null, while the first still reaches 30000.
        return apoyo::RespuestaFalsa{200, {{"Transfer-Encoding", "chunked"}}, chunked(paquete, 7000)};
    });
    Eventos ev;
    auto r = crear()->instalar();
    ASSERT_TRUE(r) << r.mensaje();
    auto progreso = ev.de("actualizacion_progreso");
    ASSERT_FALSE(progreso.empty());
    for (const auto& p : progreso) EXPECT_TRUE(p[1].is_null()) << p;
    EXPECT_EQ(progreso.back()[0], paquete.size());
}

TEST_F(Actualizar, un_instalador_que_falla_quita_la_marca) {
    // Makes the hand-over itself fail, after a good download. The mark must be gone afterwards and
    // Kestrun must go on running, with the installer's own message passed on.
    instalador->fallo = "el instalador no arrancó";
    publicar("/descargas/latest.json", "26.12.0", "bytes");
    servir_paquete("26.12.0", "bytes");
    auto r = crear()->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "el instalador no arrancó");
    EXPECT_FALSE(fs::exists(marca_actualizando()));
    EXPECT_EQ(reinicios.load(), 0);
}

TEST_F(Actualizar, la_entrega_espera_al_cerrojo_de_copias) {
    publicar("/descargas/latest.json", "26.12.0", "bytes");
    servir_paquete("26.12.0", "bytes");
    std::mutex copias;
    std::atomic<bool> dentro{false};
    vecinos.con_cerrojo_copias = [&](const std::function<void()>& f) {
        std::lock_guard g(copias);
        dentro = true;
        f();
        dentro = false;
    };
    // Held by the test as if a copy were being written, so the updater has to block when it asks
    // for the lock.
    std::unique_lock copia_en_marcha(copias);
    auto a = crear();
    std::optional<nucleo::Resultado<Json>> r;
    // The install needs its own thread because it will block. The wrapper lets that thread work
    // with this test's fake machine. `r` is written there and read only after the join.
    std::thread t(apoyo::en_este_contexto([&] { r.emplace(a->instalar()); }));
    // Two requests are the manifest and the package, so from here on the only thing left to hold
    // the install back is the lock, apart from finishing and verifying the download.
    ASSERT_TRUE(sitio.esperar_peticiones(2));
    std::this_thread::sleep_for(100ms);  // lets a wrong implementation hand over early
    EXPECT_TRUE(instalador->entregas().empty()) << "no hand-over while a copy is written";
    // Has to come before the join: the thread is waiting for this mutex and would never end.
    copia_en_marcha.unlock();
    t.join();
    ASSERT_TRUE(r && *r) << (r ? r->mensaje() : "");
    EXPECT_EQ(instalador->entregas().size(), 1u);
}

// ---- install gate -------------------------------------------------------------------------------

TEST_F(Actualizar, el_impedimento_sigue_su_orden) {
    struct Caso {
        std::function<bool()> Respuestas::*cual;
        const char* frase;
    };
    const Caso casos[] = {
        {&Respuestas::juego_abierto, "Cierra el juego antes de actualizar Kestrun"},
        {&Respuestas::sesion_emulador, "Cierra el juego antes de actualizar Kestrun"},
        {&Respuestas::prueba_bench, "Espera a que acabe la prueba de Benchvyr antes de actualizar Kestrun"},
        {&Respuestas::grabando, "Para la grabación de Replayvyr antes de actualizar Kestrun"},
        {&Respuestas::en_directo, "Para el directo antes de actualizar Kestrun"},
        {&Respuestas::mandando_cast, "Deja de mandar la pantalla a la TV antes de actualizar Kestrun"},
        {&Respuestas::tv_con_clientes, "Deja de mandar la pantalla a la TV antes de actualizar Kestrun"},
        {&Respuestas::mandos_movil, "Deja de usar el móvil como mando antes de actualizar Kestrun"},
    };
    // Also drops the game question that SetUp put in, so nothing stands in the way of the first
    // check.
    vecinos = {};
    EXPECT_FALSE(crear()->impedimento());
    // Each holds alone; with it and every later one holding, it still gives the answer.
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].frase);
        vecinos = {};
        // With i = 3 the recording and the four after it all hold, and the answer must be the
        // recording's. Neighbouring cases with the same sentence, such as the two game ones, can't
        // be told apart by this.
        for (std::size_t j = i; j < std::size(casos); ++j) vecinos.*(casos[j].cual) = [] { return true; };
        EXPECT_EQ(crear()->impedimento(), casos[i].frase);
    }
    vecinos = {};
    vecinos.grabando = [] { return true; };
    auto r = crear()->instalar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Para la grabación de Replayvyr antes de actualizar Kestrun");
    EXPECT_EQ(sitio.cuantas(), 0u) << "refused before any check";
}

// ---- the title bar's check --------------------------------------------------------------------

TEST_F(Actualizar, buscar_novedades_reune_version_y_base_de_datos) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    std::atomic<int> envios{0};
    vecinos.actualizar_bd = [] { return nucleo::Resultado<act::EstadoBd>(act::EstadoBd{false, "Reglas 2026.12"}); };
    vecinos.enviar_novedades = [&](std::vector<biblioteca::Juego>) { ++envios; };
    auto r = crear()->buscar_novedades();
    ASSERT_TRUE(r) << r.mensaje();
    // `bd` false with a name means that the rules were checked and nothing changed, unlike the
    // null given when that check fails.
    EXPECT_EQ(nucleo::json::escribir(*r),
              R"({"version":{"version":"26.12.0","actual":"26.11.3-beta.8","notas":"## 26.12.0\nNovedades"},)"
              R"("version_error":false,"envio":"","bd":false,"bd_nombre":"Reglas 2026.12"})");
    // The page reads the found update as a record, as its declaration says.
    EXPECT_EQ(puente::formas::comprobar_respuesta("buscar_novedades", *r), std::vector<std::string>{});
    // The library is sent in a background task, so the count is only final once the tasks have
    // ended.
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(envios.load(), 1);
}

TEST_F(Actualizar, buscar_novedades_sin_red_ni_base_de_datos) {
    // Nothing is expected to listen on port 1 of this machine, so the connection fails without
    // leaving it.
    ajustes.endpoints = {"http://127.0.0.1:1/descargas/latest.json"};
    vecinos.actualizar_bd = [] { return nucleo::Resultado<act::EstadoBd>(nucleo::fallo("sin red")); };
    auto r = crear()->buscar_novedades();
    ASSERT_TRUE(r) << r.mensaje();
    // Both halves fail and the call still succeeds: each failure goes in its own field, so one
    // part being down doesn't hide what the other found.
    EXPECT_EQ(nucleo::json::escribir(*r),
              R"({"version":null,"version_error":true,"envio":"","bd":null,"bd_nombre":""})");
    // Nothing of the neighbour areas built: only the version check answers.
    vecinos = {};
    r = crear()->buscar_novedades();
    ASSERT_TRUE(r);
    EXPECT_TRUE((*r)["bd"].is_null());
}

TEST_F(Actualizar, buscar_novedades_con_la_biblioteca_envenenada) {
    {
        // The inner block lets go of the lock before the call. The poisoned state stays behind,
        // and the check must report it before it asks the server anything.
        auto g = biblio->mapa().bloquear();
        g.envenenar();
    }
    auto r = crear()->buscar_novedades();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "poisoned lock: another task failed inside");
    EXPECT_EQ(sitio.cuantas(), 0u);
}

// ---- background tasks -----------------------------------------------------------------------------

class VigilarVersiones : public Actualizar {
protected:
    std::atomic<int>& mostrada = shell->mostrada;
    std::atomic<bool>& escondida = shell->escondida;

    // The window starts hidden, as after a minimised start, so bringing it forward is something
    // the updater can be seen to do.
    VigilarVersiones() { escondida = true; }
    // Like crear(), but without the library or the store flag, which the background watch is
    // tested without.
    std::shared_ptr<act::Actualizador> crear_con_ventana() {
        act::Servicios s;
        s.version_actual = kInstalada;
        s.shell = shell;
        s.configuracion = general;
        return std::make_shared<act::Actualizador>(std::move(s), Vecindad::vecinos(vecinos));
    }
};

TEST_F(VigilarVersiones, con_minimizado_trae_la_ventana_una_vez_por_version) {
    ASSERT_TRUE(configuracion::cambiar_general(*general, [](configuracion::Ajustes& a) { a.actualizar_solo = false; }));
    publicar("/descargas/latest.json", "26.12.0", "x");
    auto a = crear_con_ventana();
    // The lambda holds its own shared pointer, so the updater lives as long as the thread. The
    // final true says that Kestrun was started minimised.
    nucleo::Hilo h("actualizar", [a](std::stop_token s) { a->vigilar_versiones(s, true); });
    // The fake clock moves only when told. The test first waits until the thread is asleep on
    // these 3 seconds, because moving the clock earlier would leave the thread waiting for a
    // moment that never comes.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s));
    maquina.reloj().avanzar(3s);
    // Being asleep for 1800 seconds means that the round is over, check and window included, so
    // the counters can be read without a race.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    EXPECT_EQ(mostrada.load(), 1) << "the minimised start shows it even without actualizar_solo";
    // The same version again: not brought forward twice.
    maquina.reloj().avanzar(1800s);
    // The first address answers, so each round adds one request: two after the second round and
    // three after the third. This proves that the new round did ask before its result is judged.
    ASSERT_TRUE(sitio.esperar_peticiones(2));
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    EXPECT_EQ(mostrada.load(), 1);
    // A newer one without the mark: only with actualizar_solo and bienvenida.
    publicar("/descargas/latest.json", "26.12.1", "x");
    maquina.reloj().avanzar(1800s);
    ASSERT_TRUE(sitio.esperar_peticiones(3));
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    EXPECT_EQ(mostrada.load(), 1);
    h.parar();
}

TEST_F(VigilarVersiones, sin_bienvenida_no_se_muestra_y_un_juego_aplaza) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    auto a = crear_con_ventana();
    // bienvenida false by default: never forward without the mark.
    nucleo::Hilo h("actualizar", [a](std::stop_token s) { a->vigilar_versiones(s, false); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s));
    maquina.reloj().avanzar(3s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    EXPECT_EQ(mostrada.load(), 0);
    h.parar();

    // Welcome finished, but a game is running: it waits 30 s and checks nothing.
    ASSERT_TRUE(configuracion::cambiar_general(*general, [](configuracion::Ajustes& c) { c.bienvenida = true; }));
    // Clears the requests of the first half, so that the zero below speaks only of the updater
    // that finds a game open.
    sitio.olvidar_peticiones();
    jugando = true;
    a = crear_con_ventana();
    nucleo::Hilo h2("actualizar", [a](std::stop_token s) { a->vigilar_versiones(s, false); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s));
    maquina.reloj().avanzar(3s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(30s));
    EXPECT_EQ(sitio.cuantas(), 0u);
    jugando = false;
    maquina.reloj().avanzar(30s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    // The first half left the count at zero, so this one comes from the round after the game
    // closed: the wait for the game put the notice off and didn't lose it.
    EXPECT_EQ(mostrada.load(), 1);
    h2.parar();
}

TEST_F(VigilarVersiones, un_fallo_reintenta_a_los_300_segundos) {
    sitio.responder("GET", "/descargas/latest.json", 500, "");
    sitio.responder("GET", "/repo/latest.json", 500, "");
    auto a = crear_con_ventana();
    nucleo::Hilo h("actualizar", [a](std::stop_token s) { a->vigilar_versiones(s, true); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(3s));
    maquina.reloj().avanzar(3s);
    // A failed check sleeps 300 seconds instead of 1800. The good manifest is published during
    // that sleep, before the clock moves, so the retry is sure to find it.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(300s));
    publicar("/descargas/latest.json", "26.12.0", "x");
    maquina.reloj().avanzar(300s);
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1800s));
    EXPECT_EQ(mostrada.load(), 1);
    h.parar();
}

TEST_F(VigilarVersiones, el_aviso_de_potato_manda_la_version) {
    publicar("/descargas/latest.json", "26.12.0", "x");
    std::mutex m;
    std::vector<std::string> avisos;
    vecinos.avisar_potato = [&](const std::string& v) {
        std::lock_guard g(m);
        avisos.push_back(v);
    };
    auto a = crear_con_ventana();
    std::atomic<bool> fin{false};
    // `fin` is set only when avisar_potato returns by itself, which tells a notice that has
    // finished from one still waiting for another try.
    nucleo::Hilo h("actualizar_potato", [a, &fin](std::stop_token s) {
        a->avisar_potato(s);
        fin = true;
    });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(20s));
    maquina.reloj().avanzar(20s);
    // Polled in real time, since after its success the thread no longer sleeps on the fake clock
    // and there is no wait to watch for.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return fin.load(); })) << "the notice ends after its first success";
    h.parar();
    std::lock_guard g(m);
    EXPECT_EQ(avisos, std::vector<std::string>{"26.12.0"});
}

}  // namespace
