// The fault hook: a fault in any thread leaves one anonymised pending report.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <fmt/core.h>

#include "apoyo/marco.hpp"
#include "maquina.hpp"
#include "supabase/informe_fallo.hpp"
#include "nucleo/caja_negra.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/utf8.hpp"

using namespace prueba_supabase;

// Outside any unnamed namespace: only exported functions have a name to show.
namespace informe_prueba {
APOYO_MARCO_PROPIO void abrir_partida(const std::string& ruta) { throw std::runtime_error("no abre " + ruta); }
}  // namespace informe_prueba

namespace {

// The hook that was in place before the report's: it must still hear of every fault.
std::vector<std::string>& anteriores() {
    static std::vector<std::string> v;
    return v;
}
std::mutex m_anteriores;

class InformeFallo : public Maquina {
protected:
    // Once per process: the report's hook keeps the one that was there at its first
    // installation, so a repeated run must not put a fresh one in its place.
    static void SetUpTestSuite() {
        static std::once_flag una_vez;
        std::call_once(una_vez, [] {
            nucleo::fijar_manejador_fallos([](const nucleo::FalloHilo& f) {
                std::lock_guard g(m_anteriores);
                anteriores().push_back(f.hilo + ": " + f.mensaje);
            });
        });
    }

    // The application as a fault report reads it: opened when the test started, in potato mode.
    struct EstadoFijo final : informe_fallo::Estado {
        nucleo::reloj::Mono::time_point apertura = nucleo::reloj::monotono();
        std::optional<std::string> pantalla_;
        std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura() override { return apertura; }
        std::optional<std::string> pantalla() override { return pantalla_; }
        bool potato_activo() override { return true; }
        bool potato_por_juego() override { return false; }
        bool potato_bench_activo() override { return false; }
    };
    std::shared_ptr<EstadoFijo> estado = std::make_shared<EstadoFijo>();
    std::optional<std::string>& pantalla = estado->pantalla_;

    void SetUp() override {
        Maquina::SetUp();
        fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador"}, {"USERNAME", "Jugador"}});
        {
            std::lock_guard g(m_anteriores);
            anteriores().clear();
        }
        estado->apertura = nucleo::reloj::monotono();
        instalar();
    }

    // A fault that ends the process runs in a fresh copy of this program, which sets the test up
    // again in a folder of its own: it writes its report into the folder of the test that runs it
    // (the variable is set only while the copy runs).
    fs::path carpeta_de_informes() const {
        const char* padre = std::getenv(kCarpetaDelPadre);
        return padre ? fs::path(padre) : datos();
    }

    void instalar() { informe_fallo::instalar(carpeta_de_informes(), "2.0.0", estado); }

    std::vector<supabase::Fallo> cola() { return supabase::leer_fallos_pendientes(datos()); }

    void senal_fatal(void (*fallar)(), const char* donde);

public:
    static constexpr const char* kCarpetaDelPadre = "KESTRUN_PRUEBA_INFORMES_DEL_PADRE";
};

struct Modulos {
    std::optional<plataforma::Modulo> operator()(std::uintptr_t d) const {
        if (d >= 0x400000 && d < 0x500000) return plataforma::Modulo{"C:\\juego\\kestrun.exe", 0x400000};
        if (d >= 0x7f0000 && d < 0x800000) return plataforma::Modulo{"/usr/lib/libc.so.6", 0x7f0000};
        if (d >= 0x900000 && d < 0x900100) return plataforma::Modulo{"", 0x900000};
        return std::nullopt;
    }
};

}  // namespace

TEST(Traza, cada_linea_de_la_pila_se_convierte_o_se_descarta) {
    const std::string traza =
        "      at antes_de_todo.rs:1\n"
        "   0: 0x400123 - main\r\n"
        "             at C:\\src\\main.rs:10\n"
        "   1: 0x7f0010 - <unknown>\n"
        "   2: 0x999\n"
        "+3: 0x400200\n"
        "   4: 0x900010 - f\n"
        "basura sin dos puntos\n"
        "   x: 0x1 - a\n"
        "   5: 0x12345678901234567 - demasiado larga\n"
        "   6: 1234 - sin prefijo\n"
        "   7: 0xzz - no hex";
    EXPECT_EQ(informe_fallo::convertir_traza(traza, Modulos{}),
              "kestrun.exe+0x123 main\n"
              "    en C:\\src\\main.rs:10\n"
              "libc.so.6+0x10\n"
              "0x999\n"
              "kestrun.exe+0x200\n"
              "?+0x10 f");
}

TEST(Traza, se_corta_en_80_lineas) {
    std::string traza;
    for (int i = 0; i < 100; ++i) traza += fmt::format("{}: 0x{:x} - f{}\n", i, 0x400000 + i, i);
    auto r = informe_fallo::convertir_traza(traza, Modulos{});
    EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 79);
    EXPECT_EQ(r.substr(r.rfind('\n') + 1), "kestrun.exe+0x4f f79");
}

TEST(Traza, la_del_sistema_se_entiende) {
    auto r = informe_fallo::convertir_traza(plataforma::traza_actual(), plataforma::modulo_en);
    EXPECT_FALSE(r.empty());
    EXPECT_NE(r.find("+0x"), std::string::npos) << r;
}

TEST_F(InformeFallo, un_fallo_en_un_hilo_deja_un_informe_anonimo) {
    nucleo::anotar_paso("abrir biblioteca");
    pantalla = "Biblioteca";
    reloj->avanzar(10min + 59s);
    {
        nucleo::Hilo h("vigilante", [](std::stop_token) {
            informe_prueba::abrir_partida("C:\\Users\\Jugador\\Documents\\partida.sav");
        });
    }
    auto lista = cola();
    ASSERT_EQ(lista.size(), 1u);
    const auto& f = lista[0];
    EXPECT_EQ(f.origen, "motor");
    EXPECT_EQ(f.mensaje, "no abre <ruta>");
    // Where it was thrown, not where the wrapper caught it: the wrapper may only show further
    // down, as a caller (how far down depends on what the compiler inlined).
    EXPECT_EQ(f.donde.rfind("informe_prueba::abrir_partida < ", 0), 0u) << f.donde;
    const auto envoltorio = f.donde.find("ejecutar_protegido");
    EXPECT_TRUE(envoltorio == std::string::npos || envoltorio > f.donde.find(" < ")) << f.donde;
    EXPECT_NE(f.detalle.find("informe_prueba::abrir_partida"), std::string::npos) << f.detalle;
    EXPECT_EQ(f.version, "2.0.0");
    EXPECT_EQ(f.fecha, "2025-06-15 15:17");
    const std::string inicio =
        "hilo: vigilante\n"
        "abierto: 10 min · pantalla: Biblioteca · POTATO: true · al jugar: false · Benchvyr: false\n"
        "-- últimos pasos --\n"
        "hace 659.0 s: abrir biblioteca\n"
        "-- traza --\n";
    EXPECT_EQ(f.detalle.substr(0, inicio.size()), inicio);
    EXPECT_GT(f.detalle.size(), inicio.size());  // the stack follows
    EXPECT_EQ(f.detalle.find("Jugador"), std::string::npos);
    std::lock_guard g(m_anteriores);
    EXPECT_EQ(anteriores(), std::vector<std::string>{"vigilante: no abre C:\\Users\\Jugador\\Documents\\partida.sav"});
}

TEST_F(InformeFallo, sin_texto_es_panic_y_los_hilos_sin_nombre) {
    std::thread([] { nucleo::ejecutar_protegido("", [] { throw 42; }); }).join();
    nucleo::ejecutar_protegido("", [] { throw std::logic_error("en el principal"); });
    auto lista = cola();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].mensaje, "panic");
    EXPECT_EQ(lista[0].detalle.rfind("hilo: ?\nabierto: 0 min · pantalla: ? ·", 0), 0u) << lista[0].detalle;
    EXPECT_EQ(lista[1].detalle.rfind("hilo: main\n", 0), 0u);
}

TEST_F(InformeFallo, el_informe_se_corta_en_8000_caracteres) {
    pantalla = std::string(9000, 'p');
    nucleo::ejecutar_protegido("largo", [] { throw std::runtime_error("x"); });
    auto lista = cola();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(nucleo::utf8::a_u32(lista[0].detalle).size(), 8000u);
}

TEST_F(InformeFallo, un_fallo_que_termina_el_proceso_tambien_deja_su_informe) {
    // Forking a process that has threads (earlier tests' pools, in a shuffled run) can leave the
    // child waiting forever on a lock another thread held: the child is a fresh run instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv(kCarpetaDelPadre, datos().c_str(), 1);
    EXPECT_DEATH(std::thread([] { informe_prueba::abrir_partida("C:\\Users\\Jugador\\a.txt"); }).join(), "");
    ::unsetenv(kCarpetaDelPadre);
    GTEST_FLAG_SET(death_test_style, "fast");
    auto lista = cola();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].mensaje, "no abre <ruta>");
    EXPECT_EQ(lista[0].donde.rfind("informe_prueba::abrir_partida", 0), 0u) << lista[0].donde;
    EXPECT_EQ(lista[0].detalle.rfind("hilo: ?\n", 0), 0u);
}

namespace {

std::string leer_texto(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A bad memory access of the instruction itself, which runs again under the handler that was
// there before once the report's has written.
APOYO_MARCO_PROPIO void leer_nulo() {
    volatile int* nada = nullptr;
    (void)*nada;
}

}  // namespace

// A fatal signal writes its report in the data folder, which the next start queues as it does an
// uncaught exception's record, with the signal, the last command and screen and the build.
void InformeFallo::senal_fatal(void (*fallar)(), const char* donde) {
    const fs::path informe = datos() / informe_fallo::kArchivoFatal;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv(kCarpetaDelPadre, datos().c_str(), 1);
    EXPECT_DEATH(
        {
            nucleo::caja_negra::comando("replay_grabar");
            nucleo::caja_negra::pantalla("replay");
            fallar();
        },
        "");
    ::unsetenv(kCarpetaDelPadre);
    GTEST_FLAG_SET(death_test_style, "fast");

    const std::string texto = leer_texto(informe);
    for (const char* linea : {"senal: SIGSEGV\n", "comando: replay_grabar\n", "pantalla: replay\n", "version: 2.0.0\n", "\ntraza:\n"})
        EXPECT_NE(texto.find(linea), std::string::npos) << linea << "\n" << texto;
    EXPECT_NE(texto.find("test_supabase+0x"), std::string::npos) << texto;
    // Nothing of the machine's folders: module names and offsets only.
    EXPECT_EQ(texto.find('/'), std::string::npos) << texto;
    EXPECT_TRUE(cola().empty());

    instalar();  // the next start
    EXPECT_FALSE(fs::exists(informe));
    auto lista = cola();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].origen, "motor");
    EXPECT_EQ(lista[0].mensaje, "señal SIGSEGV");
    EXPECT_EQ(lista[0].version, "2.0.0");
    EXPECT_EQ(lista[0].donde.rfind(donde, 0), 0u) << lista[0].donde;
    EXPECT_NE(lista[0].detalle.find("pantalla: replay · último comando: replay_grabar"), std::string::npos)
        << lista[0].detalle;
    EXPECT_NE(lista[0].detalle.find("-- traza --\n"), std::string::npos) << lista[0].detalle;
}

TEST_F(InformeFallo, una_senal_enviada_deja_su_informe_y_el_siguiente_arranque_lo_encola) {
    senal_fatal([] { ::raise(SIGSEGV); }, "libc.so.6+0x");
}

// The faulting instruction runs again under the handler that was there before (the sanitizer's).
TEST_F(InformeFallo, un_acceso_indebido_deja_su_informe_y_el_siguiente_arranque_lo_encola) {
    senal_fatal([] { leer_nulo(); }, "test_supabase+0x");
}

// A report cut short or written over by hand still makes one record, with what it lacks unknown.
TEST_F(InformeFallo, un_informe_de_senal_incompleto_se_encola_con_lo_que_falta_por_saber) {
    const fs::path informe = datos() / informe_fallo::kArchivoFatal;
    apoyo::escribir(informe, "senal: SIGBUS\nhilo: kestrun\nbasura sin campo\ntraza:\nlibfoo.so+0x10\n" + std::string(200'000, 'x'));
    EXPECT_TRUE(informe_fallo::recoger_fallo_fatal(datos()));
    EXPECT_FALSE(informe_fallo::recoger_fallo_fatal(datos()));
    auto lista = cola();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].mensaje, "señal SIGBUS");
    EXPECT_EQ(lista[0].donde, "libfoo.so+0x10");
    EXPECT_EQ(lista[0].version, "?");
    EXPECT_EQ(lista[0].detalle.rfind("hilo: kestrun\nabierto: 0 min · pantalla: ? · último comando: ?\n", 0), 0u)
        << lista[0].detalle;
}
