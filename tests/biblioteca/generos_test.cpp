// The genre commands: the stored genres answered at once, and the background completion of the
// missing cards against a fake store on loopback, its 1.5 s pace on the fake clock, its events and
// its one-at-a-time mark.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/despacho.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/generos.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "vecindad_falsa.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the genre commands with real completion threads, a fake store and a fake clock. A test
// calls a command, lets the 1.5 s waits through with pasar_esperas, joins up with the thread
// through esperar_fin, and only then reads the requests and events. The mutex of the shared
// neighbourhood guards both the thread list and the events.
class Generos : public apoyo::Despacho, public testing::Test {
protected:
    // Members go in reverse order of declaration, so the machine outlives the store and the
    // subscription.
    prueba::Maquina m;
    apoyo::TiendaSteamFalsa tienda;
    std::filesystem::path ruta;
    std::shared_ptr<biblioteca::Vecinos> v = std::make_shared<biblioteca::Vecinos>();

    // Must stay above mu and hilos, which are references into this object and are bound in
    // declaration order.
    std::shared_ptr<biblioteca::prueba::Vecindad> f = std::make_shared<biblioteca::prueba::Vecindad>();
    std::mutex& mu = f->mu;
    std::vector<nucleo::Hilo>& hilos = f->hilos;
    struct Evento {
        Json carga;
        std::size_t peticiones;  // store requests seen when it was sent
    };
    std::vector<Evento> eventos;
    void oir(const std::string& nombre, const Json& carga) {
        // Other events are dropped, so the size of the list is the number of genre notices.
        if (nombre != "generos_guardados") return;
        std::lock_guard g(mu);
        // Counting the requests at the moment of the event is what lets a test tell a notice after
        // the tenth request from one at the end.
        eventos.push_back({carga, tienda.cuantas()});
    }
    // Declared last because its lambda uses the mutex, the event list and the store: it starts
    // after they exist and is destroyed before them.
    nucleo::Suscripcion suscripcion{[this](const std::string& nombre, const Json& carga) { oir(nombre, carga); }};

    Generos() {
        // The store's address is set before the commands are registered and so before any request
        // can be made.
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base());
        ruta = *nucleo::carpeta_datos() / "fichas.json";
        v->estado = std::make_shared<biblioteca::Estado>();
        biblioteca::prueba::poner(*v, f);
        biblioteca::registrar_comandos_generos(d, v);
    }
    ~Generos() override {
        // Stop and join the threads before the store and the machine go.
        std::vector<nucleo::Hilo> fin;
        {
            std::lock_guard g(mu);
            // The threads are moved out under the lock but joined outside it. A thread still
            // sending an event needs the same mutex in oir, and joining it with the lock held
            // would never end.
            fin = std::move(hilos);
        }
        fin.clear();
    }

    std::size_t cuantos_hilos() {
        std::lock_guard g(mu);
        return hilos.size();
    }
    // Looks at the newest thread only; the earlier ones stay in the list after they end. With no
    // thread at all the answer is false.
    bool ultimo_en_marcha() {
        std::lock_guard g(mu);
        return !hilos.empty() && hilos.back().en_marcha();
    }
    // Hands back a copy, so the caller can go through it without the lock.
    std::vector<Evento> vistos() {
        std::lock_guard g(mu);
        return eventos;
    }
    // Lets the completion thread through `n` of its 1.5 s waits.
    void pasar_esperas(int n) {
        for (int i = 0; i < n; ++i) {
            // Time moves only once the thread is seen waiting, so each advance falls on a wait
            // that has begun. The 10 s bound makes a missing wait fail instead of hanging.
            ASSERT_TRUE(m.reloj().aguardar_esperas_de(1500ms, 1, 10s)) << "wait " << i;
            m.reloj().avanzar(1500ms);
        }
    }
    void esperar_fin() { ASSERT_TRUE(apoyo::esperar_hasta([this] { return !ultimo_en_marcha(); })); }

    // Writes the file directly, without the commands, so tests call it before their first command.
    void poner_archivo(const fichas::Fichas& f) { apoyo::escribir(ruta, fichas::escribir_fichas(f)); }
    static fichas::DatosTienda con_generos(std::vector<std::string> g) {
        fichas::DatosTienda d;
        d.generos = std::move(g);
        d.guardado = 1'750'000'000;
        return d;
    }
    static Json ids(std::initializer_list<const char*> l) {
        // Starts as an explicit array: a default Json with nothing pushed would be null and not an
        // empty list.
        Json j = Json::array();
        for (const char* s : l) j.push_back(s);
        return j;
    }
};

// Card 20 is stored with no genres and is left out of the answer just like an id that has no card.
// Entries such as "abc" and "+10" are passed over without an error, and a repeated id gives one
// key.
TEST_F(Generos, guardados_responde_lo_que_hay) {
    poner_archivo({{"10", con_generos({"Acción"})},
                   {"20", con_generos({})},
                   {"en:30", con_generos({"Puzzle"})},
                   {"30", con_generos({"Puzle", "Casual"})}});
    struct Caso {
        Json appids;
        Json esperado;
    } casos[] = {
        {Json::array(), Json::object()},
        {ids({"99", "98"}), Json::object()},
        {ids({"20"}), Json::object()},
        {ids({"10", "abc", "+10", "10"}), {{"10", {"Acción"}}}},
        {ids({"30", "10", "20"}), {{"10", {"Acción"}}, {"30", {"Puzle", "Casual"}}}},
    };
    for (const auto& c : casos) {
        auto r = llamar("generos_guardados", {{"appids", c.appids}});
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_TRUE(nucleo::json::equivalentes(nucleo::json::analizar(r.json).valor_o({}), c.esperado))
            << c.appids << " -> " << r.json;
    }
    // The stored card of the interface language answers.
    idioma::poner_idioma("en");
    // In English the card of 30 is looked up as "en:30". App 10 is stored only under its plain
    // key, so it is missing from the answer: there is no falling back to the other language's
    // card.
    auto r = llamar("generos_guardados", {{"appids", ids({"30", "10"})}});
    EXPECT_EQ(r.json, R"({"30":["Puzzle"]})");
    // Holds for all the calls above: answering from what is stored never asks the store, not even
    // for missing ids.
    EXPECT_EQ(tienda.cuantas(), 0u);
}

TEST_F(Generos, guardados_sin_archivo_o_danado_deja_fuera) {
    EXPECT_EQ(llamar("generos_guardados", {{"appids", ids({"10"})}}).json, "{}");
    nucleo::Ambito nueva(nucleo::Contexto::crear());  // a fresh run of the program
    // The card state is replaced along with the context, so the answer given for the missing file
    // cannot stand in for reading the damaged one.
    v->fichas = std::make_shared<fichas::Estado>();
    // The outer brace is never closed, so the text does not parse and counts as having no cards.
    apoyo::escribir(ruta, "{\"10\":{\"generos\":[\"Acción\"]}");
    EXPECT_EQ(llamar("generos_guardados", {{"appids", ids({"10"})}}).json, "{}");
}

TEST_F(Generos, argumentos_erroneos_se_rechazan) {
    // Three wrong shapes for each command: no appids, a string instead of a list, and a list of
    // numbers instead of strings.
    for (const char* c : {"generos_guardados", "generos_completar"}) {
        EXPECT_FALSE(error(c, Json::object()).empty()) << c;
        EXPECT_FALSE(error(c, {{"appids", "570"}}).empty()) << c;
        EXPECT_FALSE(error(c, {{"appids", {570}}}).empty()) << c;
    }
    // The refusal comes before any thread is started.
    EXPECT_EQ(cuantos_hilos(), 0u);
}

TEST_F(Generos, completar_trae_las_que_faltan_y_avisa_cada_diez_y_al_final) {
    // App 1 already has its card, so it costs no request but does appear in the events.
    poner_archivo({{"1", con_generos({"Ya estaba"})}});
    Json lista = ids({"1"});
    for (std::uint32_t i = 100; i < 112; ++i) {
        tienda.ficha(i, apoyo::TiendaSteamFalsa::datos({"G" + std::to_string(i)}));
        lista.push_back(std::to_string(i));
    }
    lista.push_back("100");  // repeated: fetched once
    lista.push_back("x");    // not an app id: never asked for

    auto r = llamar("generos_completar", {{"appids", lista}});
    ASSERT_TRUE(r.exito);
    EXPECT_EQ(r.json, "null");
    ASSERT_EQ(cuantos_hilos(), 1u);
    // A wait follows each request, the last one included, hence twelve waits for twelve missing
    // cards.
    pasar_esperas(12);
    esperar_fin();

    EXPECT_EQ(tienda.cuantas(), 12u);
    auto e = vistos();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].peticiones, 10u);
    // An event carries everything known for the list, not just what is new: the stored card plus
    // ten fetched makes 11 here, and the stored one plus twelve makes 13 at the end.
    EXPECT_EQ(e[0].carga.size(), 11u);
    EXPECT_EQ(e[1].peticiones, 12u);
    EXPECT_EQ(e[1].carga.size(), 13u);
    EXPECT_EQ(e[1].carga["1"], Json::array({"Ya estaba"}));
    EXPECT_EQ(e[1].carga["111"], Json::array({"G111"}));
    // The cards are in the file, as the command now answers.
    EXPECT_EQ(llamar("generos_guardados", {{"appids", ids({"105"})}}).json, R"({"105":["G105"]})");
}

// All the cases have fewer than ten ids, so only the closing notice is possible. It comes after
// the last request, not when the card arrives: with {true, false, false} it is seen at 3, and with
// no card obtained it is not sent.
TEST_F(Generos, aviso_solo_con_alguna_ficha_conseguida) {
    struct Caso {
        std::vector<bool> hay_datos;  // per app id, in order
        std::vector<std::size_t> avisos;  // requests seen at each event
    } casos[] = {
        {{false, false}, {}},
        {{true, false, false}, {3}},
        {{false, true}, {2}},
    };
    for (const auto& c : casos) {
        // A fresh run of the program, heard as the one before.
        nucleo::Ambito nueva(nucleo::Contexto::crear());
        v->fichas = std::make_shared<fichas::Estado>();
        // Each case listens in its own context. An event heard twice would show up as a repeated
        // number in avisos.
        nucleo::Suscripcion oyente{[this](const std::string& nombre, const Json& carga) { oir(nombre, carga); }};
        {
            std::lock_guard g(mu);
            eventos.clear();
        }
        // The store lives through all the cases, so each one counts from where the previous one
        // stopped.
        const auto base = tienda.cuantas();
        Json lista = Json::array();
        for (std::size_t i = 0; i < c.hay_datos.size(); ++i) {
            // Ended threads stay in the list, so the ids differ per case: 1000 and 1001 with no
            // threads yet, 2000 onwards with one, 3000 onwards with two. No case meets a reply
            // prepared for another.
            const auto id = static_cast<std::uint32_t>(1000 * (cuantos_hilos() + 1) + i);
            if (c.hay_datos[i]) tienda.ficha(id, apoyo::TiendaSteamFalsa::datos({"G"}));
            else tienda.sin_datos(id);
            lista.push_back(std::to_string(id));
        }
        ASSERT_TRUE(llamar("generos_completar", {{"appids", lista}}).exito);
        pasar_esperas(static_cast<int>(c.hay_datos.size()));
        esperar_fin();
        std::vector<std::size_t> avisos;
        for (const auto& e : vistos()) avisos.push_back(e.peticiones - base);
        EXPECT_EQ(avisos, c.avisos) << ::testing::PrintToString(c.hay_datos);
    }
}

TEST_F(Generos, segunda_llamada_mientras_corre_no_hace_nada) {
    tienda.ficha(7, apoyo::TiendaSteamFalsa::datos({"Rol"}));
    tienda.ficha(8, apoyo::TiendaSteamFalsa::datos({"Acción"}));
    ASSERT_TRUE(llamar("generos_completar", {{"appids", ids({"7"})}}).exito);
    // Seeing the wait proves that the first pass is still running when the second call comes.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(1500ms, 1, 10s));
    // Running: the second call answers null and its ids are not queued.
    auto r = llamar("generos_completar", {{"appids", ids({"8"})}});
    EXPECT_EQ(r.json, "null");
    EXPECT_EQ(cuantos_hilos(), 1u);
    m.reloj().avanzar(1500ms);
    esperar_fin();
    // Only app 7 was asked for, so app 8 was dropped and not left for later.
    EXPECT_EQ(tienda.consultas(), (std::vector<std::string>{"appids=7&l=spanish&cc=ES"}));

    // Ended: the mark is clear and a new call starts a new pass.
    ASSERT_TRUE(llamar("generos_completar", {{"appids", ids({"8"})}}).exito);
    // Two because the ended thread is still listed; a call that did nothing would leave one.
    EXPECT_EQ(cuantos_hilos(), 2u);
    pasar_esperas(1);
    esperar_fin();
    EXPECT_EQ(tienda.cuantas(), 2u);
}

TEST_F(Generos, parar_la_aplicacion_corta_la_espera_y_libera) {
    for (std::uint32_t id : {1u, 2u, 3u}) tienda.ficha(id, apoyo::TiendaSteamFalsa::datos({"G"}));
    ASSERT_TRUE(llamar("generos_completar", {{"appids", ids({"1", "2", "3"})}}).exito);
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(1500ms, 1, 10s));
    {
        std::lock_guard g(mu);
        // The clock is not advanced, so it is the stop that ends the wait. App 1 has been asked
        // for by then; 2 and 3 never are.
        hilos.back().parar();
    }
    EXPECT_EQ(tienda.cuantas(), 1u);
    // The mark is cleared when a pass is cut short too; left set, it would make later calls do
    // nothing.
    EXPECT_FALSE(v->estado->generos_en_curso.load());
}

}  // namespace
