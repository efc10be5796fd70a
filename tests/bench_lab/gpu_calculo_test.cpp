/*
 * Checks how the parent side of a GPU compute run handles its child process, from single lines of
 * text up to whole runs. The first tests parse single JSON messages. The next ones push bytes
 * through a socket pair into a reader thread, which hands lines to a bounded channel that the test
 * drains. The last ones run the probe and the full calculation against a scripted child, with
 * elapsed time, kills and arguments read back from the fixture. Counters such as `matados()` keep
 * adding up within a test, so a check takes a difference or counts the earlier runs in.
 */
#include "bench/lab/gpu_calculo.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "apoyo/esperar.hpp"
#include "bench/grafica.hpp"
#include "hijo_guionado.hpp"
#include "nucleo/json.hpp"

namespace prueba_gpu_calculo {

using namespace std::chrono_literals;
using hijo_guionado::HijoGuionado;
namespace pp = plataforma::prueba;
namespace lab = bench::lab;
namespace grafica = bench::grafica;

// A complete info line, used both as a parser case and as the first output of many scripted
// children. The full run checks its `adaptador` and its version 3 again at the far end.
const char* kInfo = R"({"info":{"adaptador":"Radeon RX 7800 XT","driver":"24.1","tipo":"dedicada","version":3}})";

TEST(MensajeCalculo, lineas_leidas_y_rechazadas) {
    struct Caso {
        const char* linea;
        bool legible;
    };
    // An unknown key such as `otra`, even with nested values, leaves a line readable. A wrong type
    // under a known key rejects the whole line: a number for `adaptador`, or a curve point with
    // three numbers instead of two.
    const Caso casos[] = {
        {kInfo, true},
        {R"({"avance":0.2})", true},
        {R"({"error":"sin_vram"})", true},
        {R"({"calculo":{"tflops":1.5,"bloque_mb":128},"otra":[1,{"x":2}]})", true},
        {R"({"avance":0.2,"avance":0.3})", false},  // a repeated key
        {R"({"avance":0.2} x)", false},             // something after the object
        {R"({"avance":"0.2"})", false},
        {R"({"info":{"adaptador":1}})", false},
        {R"({"calculo":{"curva":[[1,2,3]]}})", false},
        {R"([0.5])", false},
        {"no es json", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(lab::leer_mensaje_calculo(c.linea).has_value(), c.legible) << c.linea;
}

TEST(MensajeCalculo, info_parcial_y_calculo_parcial_toman_sus_valores_por_defecto) {
    auto m = lab::leer_mensaje_calculo(R"({"info":{"adaptador":"llvmpipe","tipo":"integrada"}})");
    ASSERT_TRUE(m && m->info);
    EXPECT_EQ(m->info->adaptador, "llvmpipe");
    EXPECT_EQ(m->info->tipo, "integrada");
    EXPECT_EQ(m->info->driver, "");
    EXPECT_EQ(m->info->version, 0u);

    // Two kinds of default meet here. A plain figure that is missing, like `lectura`, becomes 0,
    // while an optional one stays empty, whether its key is missing (`bajada`) or null
    // (`errores_vram`). Each curve pair is block then time, so [8192,402] gives `bloque` 8192 and
    // `ns` 402.
    m = lab::leer_mensaje_calculo(
        R"({"calculo":{"tflops":2.5,"errores_vram":null,"subida":12.5,"visible_mb":256,"curva":[[4096,310.5],[8192,402]]}})");
    ASSERT_TRUE(m && m->calculo);
    EXPECT_EQ(m->calculo->tflops, 2.5);
    EXPECT_EQ(m->calculo->lectura, 0);
    EXPECT_FALSE(m->calculo->errores_vram);
    EXPECT_EQ(m->calculo->subida, 12.5);
    EXPECT_FALSE(m->calculo->bajada);
    EXPECT_EQ(m->calculo->visible_mb, 256u);
    ASSERT_EQ(m->calculo->curva.size(), 2u);
    EXPECT_EQ(m->calculo->curva[1].bloque, 8192.f);
    EXPECT_EQ(m->calculo->curva[1].ns, 402.f);
}

// ---- the channel and the reader ------------------------------------------------------------

TEST(LectorLineas, parte_cualquier_byte_en_lineas_sin_su_final) {
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
    auto [emisor, receptor] = grafica::CanalLineas::crear();
    // The reader thread takes `par[0]` into its `Descriptor`, so the test closes only `par[1]`.
    // `mutable` is needed because the body moves `e` out of the closure.
    std::jthread lector([fd = par[0], e = std::move(emisor)]() mutable {
        grafica::lector_lineas(nucleo::Descriptor(fd), std::move(e));
    });
    // A line longer than the buffer, one split across writes, a CRLF split between two writes,
    // a carriage return inside a line (kept), bytes that are no text, an empty line and a last
    // one without its end.
    const std::string larga(grafica::kBufferLector * 2 + 17, 'x');
    // The length is given because the first byte is zero: built from the pointer alone, the string
    // would be empty.
    const std::string binario("\x00\xff\xfe{", 4);
    // Chunk borders are not line borders: "uno" ends the first chunk, " y dos\r" is the second and
    // the newline opens the third, which together must give "uno y dos".
    for (const std::string& trozo : {larga + "\nuno", std::string(" y dos\r"), "\nmedio\rretorno\n" + binario + "\n\n",
                                     std::string("fin")})
        ASSERT_EQ(::write(par[1], trozo.data(), trozo.size()), static_cast<ssize_t>(trozo.size()));
    ::close(par[1]);
    std::vector<std::string> lineas;
    // Closing `par[1]` lets the reader take what is still buffered and then see the end of input.
    // Only `Cerrado` leaves this loop; a receive that brings no line just goes round again. The
    // line arrives as a view, so it is copied before the next receive.
    for (;;) {
        auto r = receptor.recibir(5s);
        if (std::holds_alternative<grafica::CanalLineas::Cerrado>(r)) break;
        if (auto* l = std::get_if<std::string_view>(&r)) lineas.emplace_back(*l);
    }
    EXPECT_EQ(lineas, (std::vector<std::string>{larga, "uno y dos", "medio\rretorno", binario, "", "fin"}));
}

TEST(LectorLineas, una_linea_de_mas_de_32_kib_acaba_la_lectura) {
    struct Caso {
        std::vector<std::string> trozos;
        std::vector<std::string> lineas;
    };
    const std::string justa(grafica::kLineaMaxima, 'j');
    // A line of exactly `kLineaMaxima` passes and one byte more ends the reading, so the "ok" or
    // "dos" after it is not delivered, though lines before it are. In the third case neither chunk
    // is too long alone, but 20000 + 20000 = 40000 passes 32768. The last case has no newline at
    // all: the length alone ends it.
    const Caso casos[] = {
        {{justa + "\n", "ok\n"}, {justa, "ok"}},
        {{std::string(grafica::kLineaMaxima + 1, 'x'), "\nok\n"}, {}},
        {{"uno\n", std::string(20000, 'x'), std::string(20000, 'x') + "\n", "dos\n"}, {"uno"}},
        {{"uno\n" + std::string(grafica::kLineaMaxima + 1, 'x')}, {"uno"}},
    };
    for (const auto& c : casos) {
        int par[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
        auto [emisor, receptor] = grafica::CanalLineas::crear();
        std::jthread lector([fd = par[0], e = std::move(emisor)]() mutable {
            grafica::lector_lineas(nucleo::Descriptor(fd), std::move(e));
        });
        // Writing has its own thread so that this one can drain the channel meanwhile. In the
        // overlong cases the reader may leave before all is sent; `MSG_NOSIGNAL` turns that into a
        // failed send instead of a SIGPIPE that would end the test process. `shutdown` signals the
        // end of input while the descriptor stays open.
        std::jthread escritor([&c, fd = par[1]] {
            for (const auto& t : c.trozos)
                if (::send(fd, t.data(), t.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(t.size())) break;
            ::shutdown(fd, SHUT_WR);
        });
        std::vector<std::string> lineas;
        for (;;) {
            auto r = receptor.recibir(5s);
            if (std::holds_alternative<grafica::CanalLineas::Cerrado>(r)) break;
            if (auto* l = std::get_if<std::string_view>(&r)) lineas.emplace_back(*l);
        }
        // Size and equality are checked apart so that a mismatch does not print lines of 32 KiB.
        EXPECT_EQ(lineas.size(), c.lineas.size());
        EXPECT_TRUE(lineas == c.lineas);
        // The writer must be done with `par[1]` before it is closed, or it could send on a
        // descriptor number that has been reused.
        escritor.join();
        lector.join();
        ::close(par[1]);
    }
}

// Sends wait while the queue is full: a child writing faster than its lines are taken is held
// back instead of piling up in memory.
TEST(CanalLineas, un_emisor_espera_mientras_la_cola_esta_llena) {
    auto [emisor, receptor] = grafica::Canal<int>::crear(4);
    std::atomic<int> enviados{0};
    // Starts as true so that the false expected at the end can only come from the fifth send.
    std::atomic<bool> ultimo{true};
    std::jthread e([&, em = std::move(emisor)]() mutable {
        for (int i = 0; i < 4; ++i)
            if (em.enviar(i)) ++enviados;
        ultimo = em.enviar(4);
    });
    // With room for 4, four sends finish without any receive; the fifth has to wait.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return enviados == 4; }));
    {
        // Moving the receiver into this block destroys it at the closing brace. The fifth send
        // must then return false, whether it was already waiting or had not yet begun.
        auto r = std::move(receptor);
    }
    e.join();
    EXPECT_EQ(enviados, 4);
    EXPECT_FALSE(ultimo) << "the fifth waited for room, and the receiver went";

    // With room for 2 and 500 values the sender has to wait again and again; nothing may be lost
    // or reordered by it.
    auto [em2, re2] = grafica::Canal<int>::crear(2);
    std::jthread e2([em = std::move(em2)]() mutable {
        for (int i = 0; i < 500; ++i) em.enviar(i);
    });
    std::vector<int> vistos;
    while (vistos.size() < 500) {
        auto r = re2.recibir(5s);
        if (auto* v = std::get_if<int>(&r)) vistos.push_back(*v);
        if (std::holds_alternative<grafica::Canal<int>::Cerrado>(r)) break;
    }
    // Must stop the test on a short count, since the loop below indexes up to 499.
    ASSERT_EQ(vistos.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(vistos[i], i);
}

TEST(LectorLineas, acaba_cuando_nadie_recibe) {
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
    std::atomic<bool> acabado{false};
    // Declared outside the block so that the thread outlives the receiver, and after `acabado` so
    // that its joining destructor runs while the flag still exists.
    std::jthread lector;
    {
        auto [emisor, receptor] = grafica::CanalLineas::crear();
        lector = std::jthread([&, fd = par[0], e = std::move(emisor)]() mutable {
            grafica::lector_lineas(nucleo::Descriptor(fd), std::move(e));
            acabado = true;
        });
    }
    // The writer keeps its end open: only the receiver's absence ends the reader.
    ASSERT_EQ(::write(par[1], "a\n", 2), 2);
    lector.join();
    EXPECT_TRUE(acabado);
    ::close(par[1]);
}

// ---- the bounded wait ----------------------------------------------------------------------

class EsperarHijo : public HijoGuionado {};

TEST_F(EsperarHijo, da_diez_segundos_y_luego_mata) {
    struct Caso {
        pp::Guion guion;
        std::chrono::milliseconds dormido;
        int matados;
    };
    // A child that hangs uses up the ten seconds and is killed; one that ends after 3 s is noticed
    // then and not killed; one already gone costs no wait.
    const Caso casos[] = {
        {{pp::colgar()}, 10s, 1},
        {{pp::pausa(3s)}, 3s, 0},
        {{}, 0ms, 0},
    };
    for (const auto& c : casos) {
        hijos_->guion(c.guion);
        // The clock and the kill count run on from case to case, so each case measures from its
        // own start.
        const auto antes = reloj_->dormido();
        const int matados = hijos_->matados();
        auto h = plataforma::hijos()->iniciar({});
        ASSERT_TRUE(h);
        // A script that exits at once must have done so before the first look.
        if (c.guion.empty()) ASSERT_TRUE(apoyo::esperar_hasta([&] { return hijos_->vivos() == 0; }));
        else ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj_->esperando() >= 1; }));
        // By now the child has ended or something is waiting on `reloj_`, so the sleep measured
        // belongs to this case. For the 3 s script it must lie between 3.00 and 3.05 s.
        grafica::esperar_hijo(**h);
        const auto dormido = reloj_->dormido() - antes;
        EXPECT_GE(dormido, c.dormido);
        EXPECT_LE(dormido, c.dormido + 50ms);
        EXPECT_EQ(hijos_->matados() - matados, c.matados);
        EXPECT_EQ((*h)->estado(), plataforma::Hijo::Estado::acabado);
    }
}

// ---- the probe and the lab run -------------------------------------------------------------

class CalculoGuionado : public HijoGuionado {
protected:
    // Runs one calculation under the fixture's `correr`, always as repetition 1 of 2 from 0.4 over
    // a span of 0.2. `paso`, when given, receives the time as it advances. Notices are stored
    // under `m_`; the tests read them without the lock, but only after this has returned.
    lab::SalidaCalculo ejecutar(std::function<void(std::chrono::milliseconds)> paso = nullptr) {
        return correr(
            [this] {
                return lab::ejecutar_calculo(1, 2, 0.4, 0.2, parar_, [this](const std::string& fase, double a) {
                    std::lock_guard l(m_);
                    avisos_.emplace_back(fase, a);
                });
            },
            std::move(paso));
    }
    // Nothing here resets `parar_` or empties `avisos_` between runs of one test: a stop request
    // carries over to the next run, and notices have to be counted before another run adds more.
    std::atomic<bool> parar_{false};
    std::mutex m_;
    std::vector<std::pair<std::string, double>> avisos_;
};

// A finished and a cancelled run both give "(no error)", so comparing the text also fails when an
// expected error did not come.
std::string error_de(const lab::SalidaCalculo& s) {
    auto* e = std::get_if<lab::ErrorCalculo>(&s);
    return e ? e->texto : "(no error)";
}

TEST_F(CalculoGuionado, la_sonda_responde_lo_que_dice_el_hijo_o_su_silencio) {
    // A child that ends on its own may still be on its way out when the probe has its answer and
    // ends it: whether that counts as a kill depends on who gets there first, so only the children
    // that would hang are held to it.
    struct Caso {
        pp::Guion guion;
        std::optional<std::string> respuesta;
        std::optional<bool> matado;
    };
    // An info line means no error text, hence `nullopt`, and the probe does not wait for the child
    // to leave by itself. A first line that is not JSON counts as "cerrada" although the child is
    // still there; the full run skips such a line instead.
    const Caso casos[] = {
        {{pp::linea(R"({"info":{"adaptador":"llvmpipe","tipo":"integrada"}})"), pp::colgar()}, std::nullopt, true},
        {{pp::linea(R"({"error":"sin_vulkan"})")}, "sin_vulkan", std::nullopt},
        {{}, "cerrada", std::nullopt},
        {{pp::linea("Mesa warning: no es JSON"), pp::colgar()}, "cerrada", true},
        {{pp::colgar()}, "sin_respuesta", true},
    };
    for (const auto& c : casos) {
        hijos_->guion(c.guion);
        const int matados = hijos_->matados();
        EXPECT_EQ(correr([] { return lab::sondear_gpu(); }), c.respuesta);
        EXPECT_EQ(hijos_->argumentos().back(), (std::vector<std::string>{"--bench-gpu-calculo", "--sonda"}));
        if (c.matado.value_or(false)) EXPECT_EQ(hijos_->matados() - matados, 1) << testing::PrintToString(c.respuesta);
        EXPECT_EQ(hijos_->vivos(), 0);
    }
    // Read after the loop, so the silent case has to stay last in the table.
    EXPECT_GE(transcurrido_, 20s) << "the silent one was given its 20 s";
    EXPECT_LE(transcurrido_, 21s);
}

TEST_F(CalculoGuionado, la_sonda_sin_programa_responde_no_arranca) {
    // Set once for both calls: the probe answers with a fixed word, while the full run passes on
    // the text of the failure.
    hijos_->fallar_arranque("No such file or directory");
    EXPECT_EQ(lab::sondear_gpu(), "no_arranca");
    EXPECT_EQ(std::get<lab::ErrorCalculo>(ejecutar()).texto, "No such file or directory");
}

TEST_F(CalculoGuionado, un_calculo_completo_con_su_info_y_su_avance) {
    // The stray text between the two progress lines must neither end the run nor produce a notice.
    hijos_->guion({pp::linea(kInfo), pp::linea(R"({"avance":0.05})"), pp::pausa(1s), pp::linea("texto suelto"),
                   pp::linea(R"({"avance":0.5})"), pp::linea(R"({"calculo":{"tflops":1.5}})")});
    auto s = ejecutar();
    auto* hecho = std::get_if<lab::CalculoHecho>(&s);
    ASSERT_TRUE(hecho) << error_de(s);
    EXPECT_EQ(hecho->calculo.tflops, 1.5);
    EXPECT_EQ(hecho->calculo.lectura, 0);
    EXPECT_EQ(hecho->calculo.escritura, 0);
    EXPECT_EQ(hecho->calculo.copia, 0);
    // Figures the child did not send stay empty here instead of turning into 0, which would read
    // as a measured value.
    EXPECT_FALSE(hecho->calculo.errores_vram || hecho->calculo.subida || hecho->calculo.bajada ||
                 hecho->calculo.visible_mb || hecho->calculo.vram_mb);
    EXPECT_TRUE(hecho->calculo.curva.empty());
    ASSERT_TRUE(hecho->info);
    EXPECT_EQ(hecho->info->adaptador, "Radeon RX 7800 XT");
    EXPECT_EQ(hecho->info->version, 3u);
    // Repetition 1 of 2 over 0.4 + 0.2: the start, then 0.4 + 0.2 × (1 + a) / 2.
    ASSERT_EQ(avisos_.size(), 3u);
    EXPECT_EQ(avisos_[0], (std::pair<std::string, double>{"lab_gpu_calculo", 0.4}));
    // Progress 0.05 gives 0.505 and 0.5 gives 0.55; a full 1 would reach 0.6, the end of the span.
    EXPECT_NEAR(avisos_[1].second, 0.4 + 0.2 * 1.05 / 2, 1e-6);
    EXPECT_NEAR(avisos_[2].second, 0.4 + 0.2 * 1.5 / 2, 1e-6);
    EXPECT_EQ(hijos_->argumentos().back(), (std::vector<std::string>{"--bench-gpu-calculo"}));
    EXPECT_EQ(hijos_->matados(), 0);
}

TEST_F(CalculoGuionado, errores_silencio_y_cierre) {
    struct Caso {
        const char* nombre;
        pp::Guion guion;
        std::string error;
        int matados;
    };
    // The kill count is exact here: a child that ends by itself counts 0, and one that hangs after
    // its error, its silence or its overlong line counts 1.
    const Caso casos[] = {
        {"sin_vulkan", {pp::linea(R"({"error":"sin_vulkan"})")}, "sin_vulkan", 0},
        {"error tras su info, sin salir", {pp::linea(kInfo), pp::linea(R"({"error":"gpu_colgada"})"), pp::colgar()},
         "gpu_colgada", 1},
        {"sale callado", {}, "cerrada", 0},
        {"60 s callado", {pp::linea(kInfo), pp::colgar()}, "sin_respuesta", 1},
        // A line past 32 KiB is no child's message: its output is no longer read, as if it had
        // ended, and the child that goes on is ended.
        {"una línea sin fin", {pp::linea(kInfo), pp::bytes(std::string(40 * 1024, 'x')), pp::colgar()}, "cerrada", 1},
    };
    for (const auto& c : casos) {
        hijos_->guion(c.guion);
        const int matados = hijos_->matados();
        EXPECT_EQ(error_de(ejecutar()), c.error) << c.nombre;
        EXPECT_EQ(hijos_->matados() - matados, c.matados) << c.nombre;
        EXPECT_EQ(hijos_->vivos(), 0) << c.nombre;
    }
}

TEST_F(CalculoGuionado, el_silencio_se_cuenta_desde_la_ultima_linea) {
    // Five minutes of progress every 30 s, one of them a line that does not read: never killed.
    pp::Guion g{pp::linea(kInfo)};
    // Ten steps of 30 s make the five minutes. Step 5 repeats its key and cannot be read, which
    // leaves nine progress notices plus the one at the start.
    for (int i = 1; i <= 10; ++i) {
        g.push_back(pp::pausa(30s));
        g.push_back(pp::linea(i == 5 ? R"({"avance":0.5,"avance":0.5})"
                                     : R"({"avance":)" + std::to_string(i / 10.0) + "}"));
    }
    g.push_back(pp::linea(R"({"calculo":{"lectura":410.5,"errores_vram":0}})"));
    hijos_->guion(g);
    auto s = ejecutar();
    ASSERT_TRUE(std::holds_alternative<lab::CalculoHecho>(s)) << error_de(s);
    // A zero that was sent is present, unlike a missing figure, which would be empty and fail this
    // comparison.
    EXPECT_EQ(std::get<lab::CalculoHecho>(s).calculo.errores_vram, 0u);
    EXPECT_GE(transcurrido_, 5min);
    EXPECT_EQ(hijos_->matados(), 0);
    EXPECT_EQ(avisos_.size(), 1u + 9u) << "the unreadable line reports nothing";

    // An unreadable line is still a sign of life: 40 s, the line, 40 s more, and the result.
    hijos_->guion({pp::linea(kInfo), pp::pausa(40s), pp::linea(R"({"avance":0.5,"avance":0.5})"), pp::pausa(40s),
                   pp::linea(R"({"calculo":{"tflops":1}})")});
    s = ejecutar();
    EXPECT_TRUE(std::holds_alternative<lab::CalculoHecho>(s)) << error_de(s);
    EXPECT_GE(transcurrido_, 80s);
    EXPECT_EQ(hijos_->matados(), 0);

    // The same gaps at 61 s: killed after the first.
    hijos_->guion({pp::linea(kInfo), pp::pausa(61s), pp::linea(R"({"avance":0.1})"), pp::colgar()});
    EXPECT_EQ(error_de(ejecutar()), "sin_respuesta");
    // The two earlier runs killed nothing, so the total is this run's single kill.
    EXPECT_EQ(hijos_->matados(), 1);
}

TEST_F(CalculoGuionado, cancelar_mata_al_hijo) {
    hijos_->guion({pp::linea(kInfo), pp::linea(R"({"avance":0.1})"), pp::colgar()});
    // The request comes at 2 s, while the child hangs. The run has to end by 3 s, long before the
    // 60 s of silence that would give "sin_respuesta" instead.
    auto s = ejecutar([this](std::chrono::milliseconds t) {
        if (t >= 2s) parar_ = true;
    });
    EXPECT_TRUE(std::holds_alternative<lab::CalculoCancelado>(s)) << error_de(s);
    EXPECT_EQ(hijos_->matados(), 1);
    EXPECT_LE(transcurrido_, 3s);

    // Already set when the child starts: it never gets to run.
    hijos_->guion({pp::linea(kInfo), pp::colgar()});
    EXPECT_TRUE(std::holds_alternative<lab::CalculoCancelado>(ejecutar()));
    // One kill from each of the two runs.
    EXPECT_EQ(hijos_->matados(), 2);
}

}  // namespace prueba_gpu_calculo
