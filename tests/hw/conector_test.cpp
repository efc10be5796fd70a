// The power-connector watch: its settings, the cards it concerns, and its ticks over published
// hardware-monitor images on the fake clock.
#include "hw/conector.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "apoyo/despacho.hpp"
#include "apoyo/temporal.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "imagen_hwinfo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/aviso_sonoro.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"

namespace {

using namespace std::chrono_literals;

// One matching card in a list joined with " + " is enough. A four-digit number does not decide
// alone: "RTX 6000 Ada" counts but "Quadro RTX 8000" does not, and a laptop model is refused even
// with a number that would pass on a desktop card.
TEST(ConectorTarjetas, que_tarjetas_llevan_el_conector) {
    struct Caso {
        const char* nombres;
        bool con_conector;
    } casos[] = {
        {"NVIDIA GeForce RTX 4090", true},
        {"NVIDIA GeForce RTX 5070 Ti", true},
        {"NVIDIA GeForce RTX 4060", true},
        {"NVIDIA GeForce RTX 4090 Laptop GPU", false},
        {"NVIDIA Quadro RTX 8000", false},
        {"NVIDIA GeForce RTX 3080", false},
        {"NVIDIA GeForce RTX 2080 SUPER", false},
        {"NVIDIA GeForce RTX 3090 Ti", true},
        {"NVIDIA RTX 6000 Ada Generation", true},
        {"NVIDIA RTX PRO 6000 Blackwell", true},
        {"AMD Radeon RX 7900 XTX + NVIDIA GeForce RTX 4080", true},
        {"AMD Radeon RX 7900 XTX", false},
        {"NVIDIA GeForce RTX 40900", false},  // five digits
        {"", false},
        {" + ", false},
    };
    for (const auto& c : casos) EXPECT_EQ(conector::grafica_con_conector(c.nombres), c.con_conector) << c.nombres;
}

// Readings of a card's connector, in the shape the monitor gives them.
constexpr std::uint32_t kTemp = 1, kVolt = 2, kCorriente = 4, kPotencia = 5, kUso = 7;

// Builds readings as the monitor reader would hand them over. The label and its base form get the
// same text, so no case here depends on a label the user has renamed.
std::vector<gpu_extra::LecturaHwinfo> lecturas(std::initializer_list<std::tuple<std::uint32_t, const char*, const char*, double>> l) {
    std::vector<gpu_extra::LecturaHwinfo> r;
    for (auto [tipo, sensor, etiqueta, valor] : l) {
        gpu_extra::LecturaHwinfo x;
        x.tipo = tipo;
        x.sensor = sensor;
        x.etiqueta = x.etiqueta_base = etiqueta;
        x.valor = valor;
        r.push_back(x);
    }
    return r;
}

// The sensor name that marks a reading as the graphics card's. The published images of the watch
// tests use it too.
constexpr const char* kTarjeta = "dGPU [#0]: NVIDIA GeForce RTX 5090";

// Sorts readings into pins, totals, voltages and temperatures, then keeps the worst of each kind.
// The total is the larger of 40 and 41, the voltage the smaller of 12.1 and 11.9 with the 3.3 V
// sense line left out, and the temperature is 61 because the 90 belongs to the chip and not to the
// connector.
TEST(ConectorMedidas, clasifica_las_lecturas) {
    auto m = conector::clasificar(lecturas({
        {kCorriente, kTarjeta, "12V-2x6 Pin #1 Current", 8.0},
        {kCorriente, kTarjeta, "12V-2x6 Pin_2 Current", 7.5},
        {kCorriente, kTarjeta, "12V-2x6 Total Pin 1-6 Current", 40.0},   // a total, despite its pin label
        {kCorriente, kTarjeta, "12VHPWR Current", 41.0},                  // no pin: a total
        {kCorriente, "Power Detector+", "Input pin3 Current", 6.0},       // connector by its sensor's name
        {kCorriente, kTarjeta, "PCIe Slot Pin 4 Current", 1.0},           // not the connector, a GPU pin
        {kCorriente, "Motherboard", "Fan pin 2 Current", 1.0},            // neither
        {kCorriente, kTarjeta, "Pins Current", 3.0},                      // no digit after "pin"
        {kVolt, kTarjeta, "16-pin Input Voltage", 12.1},
        {kVolt, kTarjeta, "16-pin Sense Voltage", 3.3},                   // below 5 V: not the rail
        {kVolt, kTarjeta, "16-pin Input Voltage B", 11.9},
        {kTemp, kTarjeta, "Power Connector Temperature", 61.0},
        {kTemp, kTarjeta, "GPU Temperature", 90.0},
        {kCorriente, kTarjeta, "12V-2x6 Pin #5 Current", NAN},
    }));
    // Four pins remain, in the order read: the fifth pin's NaN is dropped and does not become a
    // reading. This must stop the test on failure, as the lines below index into the list.
    ASSERT_EQ(m.pines.size(), 4u);
    EXPECT_EQ(m.pines[0].first, "12V-2x6 Pin #1 Current");
    EXPECT_EQ(m.pines[2].first, "Input pin3 Current");
    EXPECT_EQ(m.pines[3].first, "PCIe Slot Pin 4 Current");
    EXPECT_EQ(m.total_max, 41.0);
    EXPECT_EQ(m.voltaje_min, 11.9);
    EXPECT_EQ(m.temp_max, 61.0);
}

TEST(ConectorMedidas, condicion_de_alerta) {
    using P = std::vector<std::pair<std::string, float>>;
    // The measures are given as pins, lowest voltage, highest temperature and highest total. The
    // rows fix the edges: 11.6 V is still fine while 75 °C already warns, 9.3 A on a pin warns
    // while 9.6 A is danger, and 0.1 A beside two pins at 8 A means no contact. A pin on its own
    // is not judged, so the row with 12 A falls through to its voltage.
    struct Caso {
        const char* nombre;
        conector::Medidas m;
        std::optional<conector::Alerta> alerta;
    } casos[] = {
        {"pin por encima de 9,5 A", {P{{"Pin 1", 9.6f}, {"Pin 2", 5.0f}}, {}, {}, {}},
         conector::Alerta{"peligro", "Pin 1: 9.6 A",
                          "Un pin del conector de la gráfica lleva 9.6 A (más de 9,5 A): se puede quemar. Guarda la "
                          "partida, cierra el juego y revisa que el cable esté metido a fondo y sin curvas pegadas al "
                          "conector."}},
        {"pin muy cargado", {P{{"Pin 1", 9.3f}, {"Pin 2", 5.0f}}, {}, {}, {}},
         conector::Alerta{"aviso", "Pin 1: 9.3 A",
                          "Un pin del conector de la gráfica va muy cargado (9.3 A). Revisa el cable cuando puedas."}},
        {"el último pin de los iguales", {P{{"Pin 1", 9.3f}, {"Pin 2", 9.3f}}, {}, {}, {}},
         conector::Alerta{"aviso", "Pin 2: 9.3 A",
                          "Un pin del conector de la gráfica va muy cargado (9.3 A). Revisa el cable cuando puedas."}},
        {"pin sin contacto", {P{{"Pin 1", 8}, {"Pin 2", 8}, {"Pin 3", 0.1f}}, {}, {}, {}},
         conector::Alerta{"peligro", "Pin sin contacto",
                          "Un pin del conector de la gráfica no lleva corriente: no hace buen contacto y el resto se "
                          "está calentando de más. Cierra el juego y vuelve a conectar el cable."}},
        {"un solo pin no cuenta", {P{{"Pin 1", 12}}, 11.5, {}, {}},
         conector::Alerta{"aviso", "11.50 V",
                          "El voltaje del conector de la gráfica está bajo (11.50 V). Puede ser un mal contacto: "
                          "revisa que el cable esté metido a fondo."}},
        {"11,6 V justos", {P{}, 11.6, {}, {}}, std::nullopt},
        {"voltaje muy bajo", {P{}, 11.29, {}, {}},
         conector::Alerta{"peligro", "11.29 V",
                          "El voltaje del conector de la gráfica ha bajado mucho (11.29 V): hay mal contacto o el "
                          "cable está dañado. Cierra el juego y revisa el cable."}},
        {"75 °C justos", {P{}, {}, 75.0, {}},
         conector::Alerta{"aviso", "75 °C", "El conector de la gráfica se está calentando (75 °C)."}},
        {"85 °C", {P{}, 12.0, 85.4, {}},
         conector::Alerta{"peligro", "85 °C",
                          "El conector de la gráfica está a 85 °C: demasiado caliente. Cierra el juego y revisa el "
                          "cable."}},
        {"corriente total al límite", {P{}, {}, {}, 50.2},
         conector::Alerta{"aviso", "50 A", "El conector de la gráfica va al límite (50 A)."}},
        {"todo en orden", {P{{"Pin 1", 8}, {"Pin 2", 8}}, 12.0, 60.0, 45.0}, std::nullopt},
    };
    // Compares the whole alert, so level, short text and long text must all match; 85.4 °C, for
    // example, has to read "85 °C" in both texts.
    for (const auto& c : casos) EXPECT_EQ(conector::condicion(c.m), c.alerta) << c.nombre;
}

// ---- the watch's ticks ----------------------------------------------------------------------

class ActividadFijaConector : public conector::Actividad {
public:
    // One switch stands for both playing and measuring. It starts false, so a test that wants the
    // watch at work through a game must turn it on.
    std::atomic<bool> jugando{false};
    bool jugando_o_midiendo() override { return jugando; }
};

// Counts beeps instead of sounding them. Tests wait for the background tasks before reading the
// counter, because the beeps may still be under way when the tick returns.
class PitidoContadoConector : public plataforma::AvisoSonoro {
public:
    std::atomic<int> veces{0};
    void sonar_error() override { ++veces; }
};

struct EventosConector {
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> recibidos;
    // Subscribes while the object is being built, so the mutex and the list have to be declared
    // above it: an event could arrive at once. Payloads are kept as compact text, which lets tests
    // compare them whole.
    std::uint64_t id = nucleo::suscribir([this](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        recibidos.emplace_back(n, nucleo::json::escribir(c));
    });
    // Runs before the members are destroyed, so the subscription is ended while the list it writes
    // to still exists.
    ~EventosConector() { nucleo::desuscribir(id); }
    // Returns copies in the order heard, so back() on the result is the latest event of that name.
    std::vector<std::string> de(const std::string& nombre) {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (auto& [n, c] : recibidos)
            if (n == nombre) r.push_back(c);
        return r;
    }
    void vaciar() {
        std::lock_guard g(m);
        recibidos.clear();
    }
};

// The declaration order is part of the setup. The folder comes before the context that uses it,
// the context's scope before the event listener, and the state, the activity and the origin before
// the watch built from them. Moving a member can hand another one something not yet constructed.
class Conector : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(tmp / "datos");
    nucleo::Ambito ambito{ctx};
    // The process number in the prefix keeps test processes that run side by side from reading
    // each other's published images.
    gpu_extra::Origen origen{tmp / "raiz", 1, "kestrun-conector-" + std::to_string(::getpid()) + "-"};
    std::shared_ptr<ActividadFijaConector> actividad = std::make_shared<ActividadFijaConector>();
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos =
        std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    std::shared_ptr<PitidoContadoConector> pitido = std::make_shared<PitidoContadoConector>();
    EventosConector eventos;
    std::shared_ptr<hw::Estado> hw_estado = std::make_shared<hw::Estado>();
    // An alias into hw_estado, which the watch also receives: settings changed through it are the
    // ones the next tick reads.
    conector::Memoria& memoria = *hw_estado->conector;
    conector::Vigia vigia{hw_estado, actividad, origen};
    std::unique_ptr<Publicado> imagen;

    void SetUp() override {
        std::filesystem::create_directories(tmp / "datos");
        plataforma::fijar_notificaciones(avisos);
        plataforma::fijar_aviso_sonoro(pitido);
        // Every test starts with a card that has the connector; those about other cards replace
        // the profile.
        perfil("NVIDIA GeForce RTX 4090");
    }
    void TearDown() override {
        // Tasks still running may notify or beep, so they must end before the recorders are taken
        // away.
        ASSERT_TRUE(nucleo::esperar_tareas(30s));
        plataforma::fijar_notificaciones(nullptr);
        plataforma::fijar_aviso_sonoro(nullptr);
    }
    // No value removes the whole profile, as before a first scan, which the watch treats
    // differently from a profile whose card lacks the connector.
    void perfil(std::optional<std::string> gpus) {
        auto g = hw::bloquear_hw(*hw_estado);
        if (!gpus) {
            *g = std::nullopt;
            return;
        }
        hw::Hw h;
        h.gpus = *gpus;
        *g = h;
    }
    // What the monitor publishes from now on; nothing: it is closed. Each tick sees it freshly
    // polled, as a running monitor keeps it.
    std::optional<std::vector<LecturaHw>> actuales;
    void publicar(std::optional<std::vector<LecturaHw>> l) { actuales = std::move(l); }
    void refrescar() {
        // The old image goes first because the new one uses the same mapping name; assigning
        // straight away would create the second while the first still existed. With nothing to
        // publish this also leaves the monitor closed.
        imagen.reset();
        if (actuales)
            imagen = std::make_unique<Publicado>(origen.prefijo_mapeos + "HWiNFO_SENS_SM2",
                                                 hwis(nucleo::reloj::segundos_utc() - 1, {{kTarjeta, ""}}, *actuales));
    }
    // Two pins, because a single one is not judged, and a steady 12.1 V so that only the currents
    // can raise an alert.
    void pines(double a, double b) {
        publicar(std::vector<LecturaHw>{{kCorriente, 0, "12V-2x6 Pin #1 Current", "", a},
                                        {kCorriente, 0, "12V-2x6 Pin #2 Current", "", b},
                                        {kVolt, 0, "12V-2x6 Input Voltage", "", 12.1}});
    }
    // Runs n ticks as the real loop would: publish, step, then move the fake clock by the wait the
    // step asked for. The returned waits show the pace, 2 s while watching and 15 s otherwise.
    std::vector<std::chrono::milliseconds> ticks(int n) {
        std::vector<std::chrono::milliseconds> r;
        for (int i = 0; i < n; ++i) {
            refrescar();
            r.push_back(vigia.paso());
            maquina.reloj().avanzar(r.back());
        }
        return r;
    }
    std::vector<std::string> titulos() {
        std::vector<std::string> r;
        for (const auto& n : avisos->mostradas()) r.push_back(n.titulo);
        return r;
    }
};

// Follows one alert through its life: confirmed, repeated, made worse and cleared. Each stage
// depends on the ticks counted in the stage before it.
TEST_F(Conector, un_aviso_se_confirma_en_cinco_ticks_y_empeora_al_momento) {
    actividad->jugando = true;
    pines(9.3, 5.0);
    // 9.3 A is a warning, not danger. Four ticks in a row must leave no trace: no notification and
    // no alert in the shared readings.
    EXPECT_EQ(ticks(4), std::vector<std::chrono::milliseconds>(4, 2s));
    EXPECT_TRUE(avisos->mostradas().empty());
    EXPECT_FALSE(gpu_extra::estado_conector(*hw_estado->lecturas));
    ticks(1);
    EXPECT_EQ(titulos(), std::vector<std::string>{"Aviso del conector de la gráfica"});
    ASSERT_EQ(eventos.de("conector").size(), 1u);
    EXPECT_EQ(gpu_extra::estado_conector(*hw_estado->lecturas)->corto, "12V-2x6 Pin #1 Current: 9.3 A");
    auto guardado = nucleo::json::analizar(apoyo::leer(tmp / "datos" / "conector.json"));
    ASSERT_TRUE(guardado);
    EXPECT_EQ((*guardado)["ultimo"]["nivel"], "aviso");
    // ticks has already moved the clock 2 s past the step that notified, hence the subtraction.
    EXPECT_EQ((*guardado)["ultimo"]["fecha"], nucleo::reloj::segundos_utc() - 2) << "the notifying tick's time";
    // The same level again: nothing new.
    ticks(3);
    EXPECT_EQ(avisos->mostradas().size(), 1u);
    // Worse: danger at once, with the beep.
    pines(9.6, 5.0);
    ticks(1);
    EXPECT_EQ(titulos(), (std::vector<std::string>{"Aviso del conector de la gráfica",
                                                   "⚠ Peligro en el conector de la gráfica"}));
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    // Three beeps in all, after one warning and one danger.
    EXPECT_EQ(pitido->veces, 3);
    EXPECT_EQ(conector::leer_ajustes(memoria).ultimo->nivel, "peligro");
    // Calm: held for four ticks, cleared on the fifth.
    pines(5.0, 5.0);
    ticks(4);
    EXPECT_TRUE(gpu_extra::estado_conector(*hw_estado->lecturas));
    // After four calm ticks the last event is still an alert object; the fifth sends "null", which
    // tells listeners that it is over.
    EXPECT_EQ(eventos.de("conector").back().substr(0, 1), "{");
    ticks(1);
    EXPECT_FALSE(gpu_extra::estado_conector(*hw_estado->lecturas));
    EXPECT_EQ(eventos.de("conector").back(), "null");
    // Clearing the alert notifies nobody: the two notifications are the earlier ones.
    EXPECT_EQ(avisos->mostradas().size(), 2u);
}

// The fifth bad tick never comes, so nothing is confirmed. The ten calm ticks that follow would
// expose a notice that was merely late.
TEST_F(Conector, una_condicion_de_cuatro_ticks_no_avisa) {
    actividad->jugando = true;
    pines(9.3, 5.0);
    ticks(4);
    pines(5.0, 5.0);
    ticks(10);
    EXPECT_TRUE(avisos->mostradas().empty());
    EXPECT_TRUE(eventos.de("conector").empty());
    EXPECT_FALSE(conector::leer_ajustes(memoria).ultimo);
}

TEST_F(Conector, peligro_sin_sonido_no_pita) {
    ASSERT_TRUE(conector::cambiar_ajustes(memoria, [](conector::Ajustes& a) { a.sonido = false; }));
    actividad->jugando = true;
    pines(9.9, 5.0);
    // Five ticks are enough for a first danger to be confirmed; the notification must still appear
    // when the sound is off.
    ticks(5);
    EXPECT_EQ(titulos(), std::vector<std::string>{"⚠ Peligro en el conector de la gráfica"});
    ASSERT_TRUE(nucleo::esperar_tareas(30s));
    EXPECT_EQ(pitido->veces, 0);
}

// With the load rule switched off and no game, even 9.9 A on a pin raises nothing. The state is
// announced once in eight ticks, because it changes only on the first.
TEST_F(Conector, sin_juego_ni_carga_espera_y_no_alerta) {
    ASSERT_TRUE(conector::cambiar_ajustes(memoria, [](conector::Ajustes& a) { a.cargada = false; }));
    pines(9.9, 5.0);
    EXPECT_EQ(ticks(8), std::vector<std::chrono::milliseconds>(8, 15s));
    EXPECT_EQ(conector::estado(memoria), conector::Estado::esperando);
    EXPECT_EQ(eventos.de("conector_vigilancia"), std::vector<std::string>{R"("esperando")"});
    EXPECT_TRUE(avisos->mostradas().empty());
}

// Here no game runs, so the watch depends on the card's load alone, with the load rule on as it is
// by default.
TEST_F(Conector, la_carga_reciente_vigila_un_minuto) {
    publicar(std::vector<LecturaHw>{{kUso, 0, "GPU Core Load", "", 95},
                                    {kCorriente, 0, "12V-2x6 Pin #1 Current", "", 6},
                                    {kCorriente, 0, "12V-2x6 Pin #2 Current", "", 6}});
    EXPECT_EQ(ticks(1), std::vector<std::chrono::milliseconds>{2s});
    EXPECT_EQ(conector::estado(memoria), conector::Estado::vigilando);
    // Idle again, yet watched until the minute runs out.
    publicar(std::vector<LecturaHw>{{kUso, 0, "GPU Core Load", "", 5},
                                    {kPotencia, 0, "GPU Power", "", 40},
                                    {kCorriente, 0, "12V-2x6 Pin #1 Current", "", 1}});
    // The loaded tick was at second 0 and ticks moved the clock to 2, so this makes it 59: still
    // within the minute. The next tick falls at 61 and goes back to waiting.
    maquina.reloj().avanzar(57s);
    EXPECT_EQ(ticks(1), std::vector<std::chrono::milliseconds>{2s});
    EXPECT_EQ(ticks(1), std::vector<std::chrono::milliseconds>{15s});
    EXPECT_EQ(conector::estado(memoria), conector::Estado::esperando);
    // Power alone is a load too.
    publicar(std::vector<LecturaHw>{{kPotencia, 0, "GPU Power", "", 300},
                                    {kCorriente, 0, "12V-2x6 Pin #1 Current", "", 1}});
    ticks(1);
    EXPECT_EQ(conector::estado(memoria), conector::Estado::vigilando);
}

// Nothing has been published, so the monitor counts as closed. The first tick only sets the state;
// the second tells the user, and the four after it stay silent.
TEST_F(Conector, sin_monitor_en_partida_avisa_al_segundo_tick_una_vez) {
    actividad->jugando = true;
    EXPECT_EQ(ticks(1), std::vector<std::chrono::milliseconds>{15s});
    EXPECT_EQ(conector::estado(memoria), conector::Estado::sin_hwinfo);
    EXPECT_TRUE(eventos.de("conector_no_vigila").empty());
    ticks(5);
    ASSERT_EQ(avisos->mostradas().size(), 1u);
    EXPECT_EQ(avisos->mostradas()[0].titulo, "El vigilante del conector no puede vigilar");
    ASSERT_EQ(eventos.de("conector_no_vigila").size(), 1u);
    EXPECT_NE(eventos.de("conector_no_vigila")[0].find("HWiNFO abierto"), std::string::npos);
    // The monitor without the connector's sensors, in the next game.
    actividad->jugando = false;
    // One tick outside the game ends that episode, so the next game may be told about again.
    ticks(1);
    actividad->jugando = true;
    // The monitor is open now but has no connector reading. That is a state of its own, and it too
    // takes two ticks to be notified.
    publicar(std::vector<LecturaHw>{{kTemp, 0, "GPU Temperature", "", 60}});
    ticks(2);
    ASSERT_EQ(avisos->mostradas().size(), 2u);
    EXPECT_EQ(conector::estado(memoria), conector::Estado::sin_sensores);
}

// The card is looked at before the switch: a card without the connector gives sin_grafica even
// when the watch is off. With no profile the watch cannot tell, so during a game it goes by what
// the monitor shows, and outside one it gives sin_grafica.
TEST_F(Conector, estados_segun_tarjeta_y_ajustes) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> gpus;
        bool activo, jugando, monitor;
        conector::Estado estado;
    } casos[] = {
        {"apagado con conector", "NVIDIA GeForce RTX 4090", false, true, true, conector::Estado::apagado},
        {"apagado sin conector", "NVIDIA GeForce RTX 3080", false, true, true, conector::Estado::sin_grafica},
        {"sin conector en partida", "NVIDIA GeForce RTX 3080", true, true, true, conector::Estado::sin_grafica},
        {"sin perfil fuera de partida", std::nullopt, true, false, true, conector::Estado::sin_grafica},
        {"sin perfil en partida", std::nullopt, true, true, true, conector::Estado::vigilando},
        {"sin perfil en partida sin monitor", std::nullopt, true, true, false, conector::Estado::sin_hwinfo},
        {"con conector en partida", "NVIDIA GeForce RTX 4090", true, true, true, conector::Estado::vigilando},
    };
    // All rows share one watch and one settings object, so each row sets the profile, the switch,
    // the game and the monitor anew.
    for (const auto& c : casos) {
        perfil(c.gpus);
        ASSERT_TRUE(conector::cambiar_ajustes(memoria, [&](conector::Ajustes& a) { a.activo = c.activo; }));
        actividad->jugando = c.jugando;
        if (c.monitor) pines(5, 5);
        else publicar(std::nullopt);
        ticks(1);
        EXPECT_EQ(conector::estado(memoria), c.estado) << c.nombre;
    }
}

// ---- settings -------------------------------------------------------------------------------

TEST_F(Conector, ajustes_por_defecto_y_claves_que_faltan) {
    // No settings file exists yet, so this is what a new installation gets, with the keys in the
    // order they are written.
    EXPECT_EQ(nucleo::json::escribir(conector::escribir_ajustes(conector::leer_ajustes(memoria))),
              R"({"activo":true,"cargada":true,"sonido":true,"ultimo":null})");
}

TEST_F(Conector, un_archivo_a_medias_toma_lo_que_falta_por_defecto) {
    apoyo::escribir(tmp / "datos" / "conector.json", R"({"activo": false})");
    auto a = conector::leer_ajustes(memoria);
    EXPECT_FALSE(a.activo);
    EXPECT_TRUE(a.cargada);
    EXPECT_TRUE(a.sonido);
    EXPECT_FALSE(a.ultimo);
}

// A value of the wrong type makes the whole file unreadable, not just that key, so activo comes
// back as true. Reading leaves the file in place; the next save moves it aside before writing.
TEST_F(Conector, un_archivo_danado_da_los_de_siempre_y_no_se_pierde) {
    apoyo::escribir(tmp / "datos" / "conector.json", R"({"activo": "no"})");
    EXPECT_TRUE(conector::leer_ajustes(memoria).activo);
    ASSERT_TRUE(conector::cambiar_ajustes(memoria, [](conector::Ajustes& a) { a.sonido = false; }));
    bool apartado = false;
    // Looks for the old content under any other name that starts with "conector", so the test does
    // not depend on how the copy is called.
    for (const auto& n : apoyo::entradas(tmp / "datos"))
        if (n != "conector.json" && n.starts_with("conector")) apartado = apoyo::leer(tmp / "datos" / n) == R"({"activo": "no"})";
    EXPECT_TRUE(apartado) << "the unreadable file is set aside before the save";
}

// The same settings take two forms: indented by two spaces in the file, compact in the event.
TEST_F(Conector, guardar_escribe_bonito_y_anuncia) {
    conector::Ajustes a;
    a.cargada = false;
    a.ultimo = conector::Ultimo{1750000000, "aviso", "11.52 V"};
    ASSERT_TRUE(conector::guardar_ajustes(memoria, a));
    EXPECT_EQ(apoyo::leer(tmp / "datos" / "conector.json"),
              "{\n  \"activo\": true,\n  \"cargada\": false,\n  \"sonido\": true,\n  \"ultimo\": {\n    \"fecha\": "
              "1750000000,\n    \"nivel\": \"aviso\",\n    \"corto\": \"11.52 V\"\n  }\n}");
    EXPECT_EQ(eventos.de("conector_ajustes"),
              std::vector<std::string>{
                  R"({"activo":true,"cargada":false,"sonido":true,"ultimo":{"fecha":1750000000,"nivel":"aviso","corto":"11.52 V"}})"});
}

// A switch the user turns off while the watch notes its alerts is never put back.
TEST_F(Conector, un_cambio_del_usuario_no_lo_deshace_el_vigia) {
    std::atomic<bool> parar{false};
    // This local thread plays the watch and hides the fixture member of the same name. It needs an
    // Ambito of its own, since the one in the fixture was opened on the test's thread.
    std::thread vigia([&, c = ctx] {
        nucleo::Ambito a{c};
        // Each change touches only ultimo, but the whole settings are saved. If reading, changing
        // and saving were not one step, a save from here could carry an old activo over the
        // user's.
        for (std::int64_t i = 0; !parar; ++i)
            ASSERT_TRUE(conector::cambiar_ajustes(memoria, [&](conector::Ajustes& s) { s.ultimo = conector::Ultimo{i, "aviso", "x"}; }));
    });
    for (int i = 0; i < 50; ++i) {
        bool valor = i % 2 == 0;
        ASSERT_TRUE(conector::cambiar_ajustes(memoria, [&](conector::Ajustes& s) { s.activo = valor; }));
        std::this_thread::yield();
        // Checked after yielding, which gives the other thread a chance to save in between.
        EXPECT_EQ(conector::leer_ajustes(memoria).activo, valor) << i;
    }
    parar = true;
    vigia.join();
    // The last round is i = 49, an odd number, so the switch ends off. The thread is joined first,
    // so no later save can change what is compared here and in the file.
    EXPECT_FALSE(conector::leer_ajustes(memoria).activo);
    auto archivo = nucleo::json::analizar(apoyo::leer(tmp / "datos" / "conector.json"));
    ASSERT_TRUE(archivo);
    EXPECT_EQ((*archivo)["activo"], false);
}

// A save the disk refuses: the command answers the error, and the settings, the file and the
// watch's state stay as they were.
class ConectorComandos : public Conector, public apoyo::Despacho {
protected:
    void SetUp() override {
        Conector::SetUp();
        // The commands get the same settings object the watch uses, so a change made by command
        // shows at the next tick.
        conector::registrar_comandos(d, hw_estado->conector);
    }
    void TearDown() override {
        // The rename hook is removed first, so the base teardown and later tests rename files
        // normally again.
        plataforma::prueba::fijar_renombrar(nullptr);
        Conector::TearDown();
    }
};

TEST_F(ConectorComandos, un_cambio_que_no_se_guarda_responde_error_y_nada_cambia) {
    // Saves something unlike the defaults: with sonido off, a fall back to default settings after
    // the failed save could not pass for the old ones.
    auto r = llamar("conector_cambiar", Json{{"activo", true}, {"cargada", true}, {"sonido", false}});
    ASSERT_TRUE(r.exito) << r.error;
    actividad->jugando = true;
    pines(5, 5);
    ticks(1);
    ASSERT_EQ(llamar("conector_estado").json, R"("vigilando")");
    const auto archivo = apoyo::leer(tmp / "datos" / "conector.json");
    // Forgets the announcement of the first save, so any "conector_ajustes" event seen later must
    // come from the refused one.
    eventos.vaciar();

    // The save reaches its final file by a rename, so failing the rename as if the disk were full
    // refuses the save at its last step.
    plataforma::prueba::fijar_renombrar(
        [](const std::filesystem::path&, const std::filesystem::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    EXPECT_NE(error("conector_cambiar", Json{{"activo", false}, {"cargada", false}, {"sonido", true}}), "");
    // The state is worked out on each tick, so one is needed to show that the watch still goes by
    // the old settings and not by the refused ones.
    ticks(1);
    EXPECT_EQ(llamar("conector_estado").json, R"("vigilando")");
    EXPECT_EQ(llamar("conector_ajustes").json, R"({"activo":true,"cargada":true,"sonido":false,"ultimo":null})");
    EXPECT_EQ(apoyo::leer(tmp / "datos" / "conector.json"), archivo);
    EXPECT_TRUE(eventos.de("conector_ajustes").empty()) << "nothing announced that was not kept";

    // The same command with the rename restored: it now succeeds, and one tick turns the watch off
    // although the game is still on. This shows that the failed save left nothing blocked.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_TRUE(llamar("conector_cambiar", Json{{"activo", false}, {"cargada", false}, {"sonido", true}}).exito);
    ticks(1);
    EXPECT_EQ(llamar("conector_estado").json, R"("apagado")");
}

}  // namespace
