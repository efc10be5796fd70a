// The characters thread's rounds against a scripted window list and process list on the fake
// clock: which titles are characters, how time adds up, when sessions open and close, and when
// the store is written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "fichas/personajes.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pins the title grammar: name, class and version separated by " - ", with spaces around each part
// dropped and anything after the version ignored. The version needs digits and at least one dot,
// so "12", "beta" and "3.1a" are refused, as is an empty name or class.
TEST(PersonajesTitulos, tabla) {
    using R = std::optional<std::pair<std::string, std::string>>;
    struct Caso {
        const char* titulo;
        R esperado;
    } casos[] = {
        {"Kelvar - Warden - 3.1.4.12 - Release", R{{"Kelvar", "Warden"}}},
        {"Kelvar - Warden - 3.1", R{{"Kelvar", "Warden"}}},
        {"  Kelvar  -  Warden -  3.1 ", R{{"Kelvar", "Warden"}}},
        {"Kelvar - Warden - beta", std::nullopt},
        {"Kelvar - Warden - 12", std::nullopt},
        {"Kelvar - Warden - 3.1a", std::nullopt},
        {"Kelvar - Warden", std::nullopt},
        {" - Warden - 3.1", std::nullopt},
        {"Kelvar -  - 3.1", std::nullopt},
        {"Kelvar-Warden-3.1", std::nullopt},
        {"Ankama Launcher", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(personajes::personaje_de_titulo(c.titulo), c.esperado) << c.titulo;
}

TEST(PersonajesTitulos, unidades_utf16) {
    // The game's API keeps 255 units: the 256th is never read, and a pair cut in two or a lone
    // surrogate becomes U+FFFD.
    std::u16string largo(254, u'a');
    // This emoji takes two UTF-16 units, so the string holds 256. The cut at 255 keeps only the
    // first half of the pair, hence 254 letters followed by the three UTF-8 bytes of U+FFFD.
    largo += u"\U0001F600";
    EXPECT_EQ(personajes::titulo_utf8(largo), std::string(254, 'a') + "\xEF\xBF\xBD");
    EXPECT_EQ(personajes::titulo_utf8(std::u16string(300, u'b')), std::string(255, 'b'));
    std::u16string suelto = u"K";
    // A low surrogate with no high one before it. Only that unit is replaced; the rest of the
    // title must survive, separators included.
    suelto += static_cast<char16_t>(0xDC00);
    suelto += u" - W - 1.0";
    EXPECT_EQ(personajes::titulo_utf8(suelto), "K\xEF\xBF\xBD - W - 1.0");
    EXPECT_EQ(personajes::titulo_utf8(u"Émile - Yopuka - 2.0"), "Émile - Yopuka - 2.0");
}

// ---- scripted neighbours ---------------------------------------------------------------------

class ProcesosGuion final : public personajes::ProcesosRecientes {
public:
    // Checks on each call that the scan asks for the same age limit, then answers with a copy of
    // the script. An empty optional plays the case where no recent list can be had, which differs
    // from a list with no processes in it.
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t edad) override {
        EXPECT_EQ(edad, 30u);
        return lista;
    }
    // Starts as a present but empty list because corre() appends through it without checking;
    // after a reset() it must be assigned again before corre() is used.
    std::optional<std::vector<plataforma::Proceso>> lista = std::vector<plataforma::Proceso>{};
};

class VentanasGuion final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override {
        // Counted so that a test can prove the windows were not asked for at all, which an empty
        // result alone would not show.
        ++preguntas;
        return lista;
    }
    std::vector<plataforma::VentanaSuperior> lista;
    int preguntas = 0;
};

// Widens byte by byte, so it is right for ASCII titles only; an accented letter would turn into
// several wrong units.
std::u16string u16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Drives the scan by hand on the test's own thread. Tests edit the scripted lists between rounds,
// and the scan sees the edits because both sides hold the same shared objects.
class Escaneo : public testing::Test {
protected:
    Escaneo() {
        fs::create_directories(*nucleo::carpeta_datos());
        biblioteca::Juego j;
        j.id = "ankama:dofus";
        j.tienda = biblioteca::Tienda::ankama;
        j.carpeta = (m.raiz() / "Dofus").string();
        // Each further game starts as a copy of the first, so a field not set again keeps its
        // value: "ankama:retro" stays in the Ankama store, while the Steam one must override it to
        // become the game that never counts.
        biblioteca::Juego r = j;
        r.id = "ankama:retro";
        r.carpeta = (m.raiz() / "Retro").string();
        biblioteca::Juego otro = j;
        otro.id = "steam:1";
        otro.tienda = biblioteca::Tienda::steam;
        otro.carpeta = (m.raiz() / "Steam").string();
        bib->reemplazar({j, r, otro});
        escaneo = std::make_unique<personajes::Escaneo>(personajes::VecinosEscaneo{almacen, bib, procesos, ventanas});
    }

    // A process belongs to a game through its path alone: the folder given here has to match one
    // of the library folders set in the constructor.
    void corre(plataforma::Pid pid, const char* carpeta) {
        plataforma::Proceso p;
        p.pid = pid;
        p.ruta = m.raiz() / carpeta / "juego.exe";
        procesos->lista->push_back(p);
    }
    // The pid is not checked against the process list, so a test can script a window whose process
    // is unknown.
    void ventana(plataforma::Pid pid, std::string_view titulo, bool visible = true) {
        ventanas->lista.push_back({pid, visible, u16(titulo), std::nullopt, false});
    }
    // Moves the clock before the round, so the first round already falls 10 s after the scan was
    // built. The result is empty when the process list is missing, otherwise the number of new
    // questions.
    std::optional<std::uint32_t> ronda(std::chrono::seconds tras = 10s) {
        m.reloj().avanzar(tras);
        return escaneo->ronda();
    }
    // Returns a copy taken under the lock, so it goes stale with the next round and must be asked
    // for again. It dereferences the sessions unchecked, hence a round has to run first to load
    // them.
    std::vector<personajes::Sesion> sesiones() {
        auto g = almacen->bloquear();
        return *g->sesiones;
    }
    fs::path archivo() { return *nucleo::carpeta_datos() / "personajes_sesiones.json"; }
    std::string dia() {
        return nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
    }

    // Declared first so that it is built before the other members and destroyed after them; the
    // scan, declared last, goes first.
    plataforma::prueba::Maquina m;
    std::shared_ptr<personajes::Almacen> almacen = std::make_shared<personajes::Almacen>();
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<ProcesosGuion> procesos = std::make_shared<ProcesosGuion>();
    std::shared_ptr<VentanasGuion> ventanas = std::make_shared<VentanasGuion>();
    std::unique_ptr<personajes::Escaneo> escaneo;
};

TEST_F(Escaneo, el_tiempo_cuenta_desde_la_segunda_ronda) {
    corre(100, "Dofus");
    ventana(100, "Kelvar - Warden - 3.1.4.12 - Release");
    ventana(100, "Kelvar - Warden - 3.1.4.12 - Release");  // a second window of the same character
    ventana(100, "Ankama Launcher");
    ronda();
    auto s = sesiones();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].personajes.size(), 1u);
    // The clock has not moved since the round, so this is the instant the round saw: it serves as
    // session id and as last time seen.
    const auto t1 = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    EXPECT_EQ(s[0].id, t1);
    EXPECT_EQ(s[0].personajes[0].sesiones, 1u);
    EXPECT_EQ(s[0].personajes[0].segundos, 0u);
    EXPECT_EQ(s[0].personajes[0].ultima_vez, t1);
    EXPECT_TRUE(s[0].personajes[0].dias.empty());

    ronda();
    s = sesiones();
    EXPECT_EQ(s[0].personajes[0].segundos, 10u);
    EXPECT_EQ(s[0].personajes[0].sesiones, 1u);
    EXPECT_EQ(s[0].personajes[0].dias.at(dia()), 10u);

    // A suspended machine counts 30 s, not 300.
    ronda(300s);
    EXPECT_EQ(sesiones()[0].personajes[0].segundos, 40u);
}

// Dofus has to be running here, or the windows would not be looked at and the test would prove
// nothing. Each window then fails for one reason: hidden, owned by a Steam game, owned by an
// unlisted process, or untitled.
TEST_F(Escaneo, ventanas_que_no_cuentan) {
    corre(100, "Dofus");
    corre(200, "Steam");
    ventana(100, "Oculto - Warden - 3.1", false);
    ventana(200, "Ajeno - Warden - 3.1");
    ventana(300, "Sin juego - Warden - 3.1");
    ventana(100, "");
    ronda();
    EXPECT_TRUE(sesiones().empty());
}

TEST_F(Escaneo, varios_personajes_una_sesion_por_juego) {
    corre(100, "Dofus");
    corre(101, "Dofus");
    corre(200, "Retro");
    ventana(100, "A - Warden - 3.1");
    ventana(101, "B - Sram - 3.1");
    ventana(200, "C - Iop - 1.29");
    ronda();
    auto s = sesiones();
    ASSERT_EQ(s.size(), 2u);
    // Sessions opened in the same round share their id, so an id identifies a session only
    // together with its game.
    EXPECT_EQ(s[0].id, s[1].id);
    std::set<std::string> juegos{s[0].juego, s[1].juego};
    EXPECT_EQ(juegos, (std::set<std::string>{"ankama:dofus", "ankama:retro"}));
    for (const auto& x : s) EXPECT_EQ(x.personajes.size(), x.juego == "ankama:dofus" ? 2u : 1u);
}

TEST_F(Escaneo, sin_juego_en_marcha_no_se_miran_ventanas) {
    corre(200, "Steam");
    ventana(200, "A - Warden - 3.1");
    ronda();
    EXPECT_EQ(ventanas->preguntas, 0);
}

TEST_F(Escaneo, una_lista_vieja_deja_la_sesion_abierta) {
    corre(100, "Dofus");
    ventana(100, "A - Warden - 3.1");
    ronda();
    ronda();
    // No list at all is not proof that the game ended, even with the windows gone too, so this
    // round must leave the session alone.
    procesos->lista.reset();
    ventanas->lista.clear();
    EXPECT_FALSE(ronda());
    ASSERT_EQ(sesiones().size(), 1u);
    EXPECT_FALSE(sesiones()[0].cerrada);

    // The next fresh list without the game closes it: a new game, so a question.
    std::vector<Json> eventos;
    // Subscribed after the earlier rounds, so only the closing is recorded. The vector is declared
    // before the subscription because the callback holds a reference to it.
    nucleo::Suscripcion oir([&](const std::string& n, const Json& c) {
        if (n == "personajes") eventos.push_back(c);
    });
    procesos->lista = std::vector<plataforma::Proceso>{};
    EXPECT_EQ(ronda(), 1u);
    ASSERT_EQ(sesiones().size(), 1u);
    EXPECT_TRUE(sesiones()[0].cerrada);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0], 1);
    // Only 40 s have passed on the clock, so this write comes from the close and not from the 60 s
    // interval.
    EXPECT_EQ(personajes::leer_sesiones(archivo()).size(), 1u);
}

TEST_F(Escaneo, visto_de_nuevo_tras_una_ronda_sin_ver_cuenta_otra_sesion) {
    corre(100, "Dofus");
    ventana(100, "A - Warden - 3.1");
    ronda();
    ronda();
    auto guardadas = ventanas->lista;
    ventanas->lista.clear();
    // The process still runs, so the session stays open while A is out of sight. The return adds a
    // second sitting but no time: 0, then 10 s, then nothing for the gap, which leaves 10.
    ronda();
    ventanas->lista = guardadas;
    ronda();
    auto p = sesiones()[0].personajes[0];
    EXPECT_EQ(p.sesiones, 2u);
    EXPECT_EQ(p.segundos, 10u);
}

TEST_F(Escaneo, se_escribe_cada_60_s_o_cuando_alguien_se_va) {
    corre(100, "Dofus");
    ventana(100, "A - Warden - 3.1");
    ventana(100, "B - Sram - 3.1");
    for (int i = 0; i < 5; ++i) {
        ronda();
        EXPECT_FALSE(fs::exists(archivo())) << i;
    }
    ronda();  // 60 s after the thread started
    ASSERT_TRUE(fs::exists(archivo()));
    // The round at 10 s only marks the characters as seen; the five after it add 10 s each, which
    // gives 50 and not 60.
    EXPECT_EQ(personajes::leer_sesiones(archivo())[0].personajes[0].segundos, 50u);

    ronda();
    // Memory has moved on to 60 s, but neither reason to write applies, so the file still says 50.
    EXPECT_EQ(personajes::leer_sesiones(archivo())[0].personajes[0].segundos, 50u);
    ventanas->lista.pop_back();
    ronda();  // B is gone: written in that same round
    EXPECT_EQ(personajes::leer_sesiones(archivo())[0].personajes[0].segundos, 70u);
}

TEST_F(Escaneo, una_sesion_abierta_sigue_tras_reiniciar) {
    corre(100, "Dofus");
    ventana(100, "A - Warden - 3.1");
    ronda();
    ronda();
    ventanas->lista.pop_back();
    ronda();  // written because A went out of sight
    apoyo::contexto_nuevo();
    fs::create_directories(*nucleo::carpeta_datos());
    // The new store must exist before the new scan is built, since the scan is handed whatever
    // this pointer holds then. Being empty, it can know the earlier 10 s only from the file.
    almacen = std::make_shared<personajes::Almacen>();
    escaneo = std::make_unique<personajes::Escaneo>(personajes::VecinosEscaneo{almacen, bib, procesos, ventanas});
    ventana(100, "A - Warden - 3.1");
    ronda();
    ronda();
    auto s = sesiones();
    ASSERT_EQ(s.size(), 1u);
    // 10 s come from the file and 10 from the second round after the restart. The first one adds
    // no time but counts a new sitting, hence two.
    EXPECT_EQ(s[0].personajes[0].segundos, 20u);
    EXPECT_EQ(s[0].personajes[0].sesiones, 2u);
}

}  // namespace
