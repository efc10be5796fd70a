// The potato channel's lines and records over real pipes: the framing both readers share, each
// message and order, what a bad line does, and how a reading ends.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/json.hpp"
#include "potato_ui/canal.hpp"

namespace {

using potato_ui::LectorLineas;
using Leida = LectorLineas::Leida;

// A pipe whose write end a test fills and closes; the read end stays with the reader.
struct Tubo {
    // -1 marks a descriptor that is not open, which the destructor skips.
    int fd[2] = {-1, -1};
    Tubo() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
    ~Tubo() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    // write may accept fewer bytes than it is offered, so the loop goes on from hecho until all
    // are sent. On an error or a zero the assertion leaves the function instead of looping for
    // ever.
    void escribir(const std::string& s) {
        std::size_t hecho = 0;
        while (hecho < s.size()) {
            auto n = ::write(fd[1], s.data() + hecho, s.size() - hecho);
            ASSERT_GT(n, 0);
            hecho += static_cast<std::size_t>(n);
        }
    }
    // The reader sees the end of its input only when the write end is closed; without this call
    // leer_todo would wait for ever after a text that ends well.
    void cerrar_escritura() {
        ::close(fd[1]);
        // Keeps the destructor from closing the number a second time, when it may already belong
        // to another open file.
        fd[1] = -1;
    }
};

// Everything a reader gets from `bytes`, with how the reading ended.
struct Lectura {
    std::vector<std::string> lineas;
    // The first result that is not a line; the lines read before it are kept, even when the
    // reading ended as invalid.
    Leida fin = Leida::fin;
};
// The text is written from a second thread while this one reads until something other than a line
// comes back. Written first and read afterwards, a text larger than the pipe would block with
// nobody to empty it.
Lectura leer_todo(const std::string& bytes, std::size_t maximo = potato_ui::kMaxLinea) {
    Tubo t;
    // A writer of its own: a pipe holds 64 KiB, the large cases hold more.
    std::thread escritor([&] {
        t.escribir(bytes);
        t.cerrar_escritura();
    });
    Lectura r;
    LectorLineas lector(t.fd[0], maximo);
    std::string l;
    for (;;) {
        r.fin = lector.siguiente(l);
        if (r.fin != Leida::linea) break;
        r.lineas.push_back(l);
    }
    // The thread uses t and bytes by reference, so it has to finish before they go. Destroying a
    // thread that has not been joined would also end the program.
    escritor.join();
    return r;
}

TEST(CanalLineas, cortes_finales_y_lineas_que_acaban_la_lectura) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        std::vector<std::string> lineas;
        Leida fin;
    } casos[] = {
        {"line feeds", "{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}, Leida::fin},
        {"carriage return before the line feed", "uno\r\ndos\r\n", {"uno", "dos"}, Leida::fin},
        {"a lone carriage return stays", "a\rb\n", {"a\rb"}, Leida::fin},
        {"empty lines are lines", "\n\nx\n", {"", "", "x"}, Leida::fin},
        {"a last line without its line feed", "uno\ndos", {"uno", "dos"}, Leida::fin},
        {"nothing at all", "", {}, Leida::fin},
        {"a byte-order mark is text to the reader", "\xEF\xBB\xBF{}\n", {"\xEF\xBB\xBF{}"}, Leida::fin},
        {"invalid UTF-8 ends the reading", "bien\n\xC3\x28\nnunca\n", {"bien"}, Leida::invalida},
        {"an overlong form is invalid", "\xC0\xAF\n", {}, Leida::invalida},
        {"invalid UTF-8 in a last line", "bien\n\xFF", {"bien"}, Leida::invalida},
        {"accents and CJK are text", "Pokémon 「ポケモン」\n", {"Pokémon 「ポケモン」"}, Leida::fin},
    };
    // Of the invalid rows, C3 opens a two-byte character but 28 cannot continue it, and C0 AF
    // spells "/" in two bytes where one is enough. In the first of them "bien" is still delivered
    // and "nunca" is not: the reading stops at the bad line and does not skip past it.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = leer_todo(c.bytes);
        EXPECT_EQ(r.lineas, c.lineas);
        EXPECT_EQ(r.fin, c.fin);
    }
}

TEST(CanalLineas, una_linea_por_encima_del_tope_acaba_sin_crecer) {
    // The cap is the reader's: a line at it passes, one byte more ends the reading, also when no
    // line feed ever comes.
    auto justa = leer_todo(std::string(100, 'a') + "\nsigue\n", 100);
    // The line feed is not counted against the cap: 100 letters and their line feed pass with a
    // cap of 100, and "sigue" is read as the second line.
    EXPECT_EQ(justa.lineas.size(), 2u);
    EXPECT_EQ(justa.fin, Leida::fin);
    auto larga = leer_todo("corta\n" + std::string(101, 'a') + "\nnunca\n", 100);
    EXPECT_EQ(larga.lineas, std::vector<std::string>{"corta"});
    EXPECT_EQ(larga.fin, Leida::invalida);
    // No more than the 64 KiB a pipe holds. The reader stops soon after 1000 bytes, and with a
    // longer text the writer could wait for room that never comes, so the join would not return.
    auto sin_fin = leer_todo(std::string(64 * 1024, 'a'), 1000);
    EXPECT_TRUE(sin_fin.lineas.empty());
    EXPECT_EQ(sin_fin.fin, Leida::invalida);
}

TEST(CanalLineas, una_parada_acaba_una_lectura_que_espera) {
    Tubo t;
    std::stop_source parar;
    // Starts at a value the test does not expect, so a reader that never stored its result would
    // make it fail.
    Leida fin = Leida::linea;
    std::thread lector_hilo([&] {
        LectorLineas lector(t.fd[0], potato_ui::kMaxLinea, parar.get_token());
        std::string l;
        fin = lector.siguiente(l);
    });
    // Nothing is written and the write end stays open: only the stop can end the wait.
    parar.request_stop();
    // The stop may be requested before the reader has begun to wait or even exists; a stop token
    // keeps the request, so either order ends the reading. Joining first also makes fin safe to
    // read from this thread.
    lector_hilo.join();
    // A stop is reported just like the end of the input, so a caller that needs to tell them apart
    // has to ask its own token.
    EXPECT_EQ(fin, Leida::fin);
}

// ---- messages ------------------------------------------------------------------------------------

potato_ui::JuegoPotato juego(int i) {
    // Odd numbers carry a last time and even ones none, so a run of games covers both forms:
    // juego(3) has 1700000003, juego(2) has nothing.
    return {"steam:" + std::to_string(i), "Juego " + std::to_string(i), "steam", "Steam", "#66c0f4",
            i % 2 ? std::optional<std::uint64_t>(1'700'000'000u + static_cast<std::uint64_t>(i)) : std::nullopt};
}

TEST(CanalMensajes, lo_que_escribe_el_proceso_principal_se_lee_tal_cual) {
    std::vector<potato_ui::JuegoPotato> mil;
    for (int i = 0; i < 1000; ++i) mil.push_back(juego(i));
    // All five messages go through the pipe as one text, so the test also shows that linea ends
    // each of them where the reader splits.
    const std::string lineas = potato_ui::linea(potato_ui::mensaje_juegos(mil)) +
                               potato_ui::linea(potato_ui::mensaje_jugando({"steam:3"})) +
                               potato_ui::linea(potato_ui::mensaje_bench({"lab_cpu", 0.34f})) +
                               potato_ui::linea(potato_ui::mensaje_version("2.4.0")) +
                               potato_ui::linea(potato_ui::mensaje_error("Juego 1: no arranca"));
    auto r = leer_todo(lineas);
    ASSERT_EQ(r.lineas.size(), 5u) << "one line each, the thousand games included";
    EXPECT_GT(r.lineas[0].size(), 64u * 1024) << "more than a pipe holds at once";
    auto juegos = potato_ui::leer_mensaje(r.lineas[0]);
    // Two separate checks: the line was readable, and the message holds a list of games. Both are
    // needed before the double dereference below.
    ASSERT_TRUE(juegos && juegos->juegos);
    EXPECT_EQ(*juegos->juegos, mil);
    // A message sets only the members its line carried, which is how the receiving side knows what
    // to update.
    EXPECT_FALSE(juegos->jugando || juegos->bench || juegos->version_nueva || juegos->error);
    EXPECT_EQ(potato_ui::leer_mensaje(r.lineas[1])->jugando, std::vector<std::string>{"steam:3"});
    EXPECT_EQ(potato_ui::leer_mensaje(r.lineas[2])->bench, (potato_ui::AvanceBench{"lab_cpu", 0.34f}));
    EXPECT_EQ(potato_ui::leer_mensaje(r.lineas[3])->version_nueva, "2.4.0");
    EXPECT_EQ(potato_ui::leer_mensaje(r.lineas[4])->error, "Juego 1: no arranca");
    // The compact form, members in their order, no time as null.
    EXPECT_EQ(potato_ui::linea(potato_ui::mensaje_juegos({juego(2)})),
              R"({"juegos":[{"id":"steam:2","nombre":"Juego 2","tienda":"steam","tienda_nombre":"Steam","color":"#66c0f4","ultima_vez":null}]})"
              "\n");
    // JSON has no way to write NaN, so the progress goes out as null and the line stays valid.
    EXPECT_EQ(potato_ui::linea(potato_ui::mensaje_bench({"fin", std::nanf("")})), "{\"bench\":{\"fase\":\"fin\",\"avance\":null}}\n");
}

TEST(CanalMensajes, una_linea_mala_se_descarta_entera) {
    struct Caso {
        const char* linea;
        bool leida;
    } casos[] = {
        {R"({"juegos":[{"id":"a","nombre":"A","tienda":"gog","tienda_nombre":"GOG","color":"#b06bff"}]})", true},
        {R"({"juegos":[{"id":"a","nombre":"A","tienda":"gog","tienda_nombre":"GOG"}]})", false},  // no colour
        {R"({"juegos":[{"id":"a","nombre":"A","tienda":"gog","tienda_nombre":"GOG","color":"#b06bff","ultima_vez":-1}]})", false},
        {R"({"jugando":["a"],"jugando":[]})", false},  // a member given twice
        {R"({"jugando":"a"})", false},
        {R"({"bench":{"fase":"x"}})", false},
        {R"({"bench":{"fase":"x","avance":"0.5"}})", false},
        {R"({"error":null})", true},
        {R"({"otro":1})", true},
        {"[1,2]", false},
        {"7", false},
        {"no es json", false},
        {"", false},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{\"error\":\"x\"}", true},  // any number of byte-order marks
    };
    // Only acceptance is compared. A missing or wrongly typed field inside a known member rejects
    // the whole line, as with "#b06bff" left out or a time of -1, while an unknown member such as
    // "otro" is passed over and the line still counts.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        EXPECT_EQ(potato_ui::leer_mensaje(c.linea).has_value(), c.leida);
    }
    // Null leaves a field as it was; two members apply together.
    auto m = potato_ui::leer_mensaje(R"({"error":null,"version_nueva":"3.0","jugando":[]})");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->error);
    EXPECT_EQ(m->version_nueva, "3.0");
    // An empty list is a value, not an absence: a field left unset would not compare equal to it.
    // It is how a message can say that no game is running any more.
    EXPECT_EQ(m->jugando, std::vector<std::string>{});
}

// ---- orders --------------------------------------------------------------------------------------

TEST(CanalOrdenes, solo_las_tres_ordenes_con_su_tipo_cuentan) {
    // Orders are read more leniently than messages: a member of the wrong type, such as a "lanzar"
    // of 7 or a "salir" of 1, is ignored and the line still counts as read. Only a line that is
    // not a JSON object gives no order at all.
    struct Caso {
        const char* linea;
        std::optional<std::string> lanzar;
        bool cancelar;
        bool salir;
        // True unless a row says otherwise, so only the last two rows have to state it.
        bool leida = true;
    } casos[] = {
        {R"({"lanzar":"steam:1"})", "steam:1", false, false},
        {R"({"lanzar":"/bin/sh"})", "/bin/sh", false, false},  // an id the main side does not hold
        {R"({"lanzar":7})", std::nullopt, false, false},
        {R"({"bench_cancelar":true})", std::nullopt, true, false},
        {R"({"bench_cancelar":"true"})", std::nullopt, false, false},
        {R"({"salir":true})", std::nullopt, false, true},
        {R"({"salir":false})", std::nullopt, false, false},
        {R"({"salir":1})", std::nullopt, false, false},
        {R"({"lanzar":"gog:2","salir":true})", "gog:2", false, true},
        {R"({"borrar":"todo"})", std::nullopt, false, false},
        {"\xEF\xBB\xBF{\"salir\":true}", std::nullopt, false, true},
        {R"(["lanzar","steam:1"])", std::nullopt, false, false, false},
        {"salir", std::nullopt, false, false, false},
    };
    // Any string is accepted for "lanzar": the reader hands "/bin/sh" on just as it does
    // "steam:1", without comparing it with the known games. One line may carry two orders, as
    // "gog:2" with "salir" shows, and both are set.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        auto o = potato_ui::leer_orden(c.linea);
        ASSERT_EQ(o.has_value(), c.leida);
        // A refused line has no fields to compare, and the assertion above has already confirmed
        // that the refusal was expected.
        if (!o) continue;
        EXPECT_EQ(o->lanzar, c.lanzar);
        EXPECT_EQ(o->bench_cancelar, c.cancelar);
        EXPECT_EQ(o->salir, c.salir);
    }
    // The exact bytes sent, line feed included, since the reader at the other end needs it to
    // deliver the order at once.
    EXPECT_EQ(potato_ui::linea(potato_ui::orden_lanzar("steam:1")), "{\"lanzar\":\"steam:1\"}\n");
    EXPECT_EQ(potato_ui::linea(potato_ui::orden_salir()), "{\"salir\":true}\n");
    EXPECT_EQ(potato_ui::linea(potato_ui::orden_bench_cancelar()), "{\"bench_cancelar\":true}\n");
}

}  // namespace
