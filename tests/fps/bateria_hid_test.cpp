// The HID battery readers against scripted devices on the fake clock: the bytes they send, what
// they make of the answers, busy and silent devices, and the entries and log lines that result.
#include "fps/bateria_hid.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fps/protocolos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/hid_falso.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace bateria {
// GoogleTest finds this printer by argument-dependent lookup, so it has to be declared in the
// namespace of Bateria itself. With it a failed EXPECT_EQ on an entry calls this function instead
// of the fallback printing; the definition must be linked into the test program.
void PrintTo(const Bateria& b, std::ostream* os);
}  // namespace bateria

namespace lectores_hid {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bateria::Bateria;
using plataforma::hid::Fallo;
using plataforma::hid::Interfaz;
using plataforma::hid::Transferencia;
using plataforma::prueba::HidFalso;
using B = std::vector<std::uint8_t>;

// Fills the identity a reader selects on: vendor, product, interface number, usage page and usage.
// The tests pass -1 as numero for a controller on Bluetooth, which has no USB interface number.
// The manufacturer stays unset, and a test that needs it writes it on the added device.
Interfaz interfaz(std::uint16_t vid, std::uint16_t pid, int numero, std::uint16_t pagina, std::uint16_t uso, std::string producto = {},
                  std::string serie = {}) {
    Interfaz i;
    i.vendedor = vid;
    i.producto = pid;
    i.interfaz = numero;
    i.pagina = pagina;
    i.uso = uso;
    i.producto_texto = std::move(producto);
    i.serie = std::move(serie);
    return i;
}

// Builds the expected entry for a whole comparison. It has no parameter for aviso, so tests that
// expect a notice compare the fields one by one instead.
Bateria b(std::string id, std::string tipo, std::string nombre, std::optional<std::uint8_t> nivel, bool cargando = false,
          std::optional<bool> micro = std::nullopt) {
    Bateria r;
    r.id = std::move(id);
    r.tipo = std::move(tipo);
    r.nombre = std::move(nombre);
    r.nivel = nivel;
    r.cargando = cargando;
    r.micro = micro;
    return r;
}

// Matches a fragment anywhere inside a line, so the tests pin the part that matters and leave the
// rest of the line free.
bool tiene_linea(const std::vector<std::string>& log, std::string_view trozo) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(trozo) != std::string::npos; });
}

// One simulated machine per test or per case. The member order matters: ctx takes its path from
// maquina and ambito is built from ctx, so each has to be declared after what it uses, and
// destruction runs the other way round.
struct Entorno {
    plataforma::prueba::Maquina maquina;
    std::shared_ptr<nucleo::Contexto> ctx = nucleo::Contexto::crear(maquina.raiz() / "datos");
    nucleo::Ambito ambito{ctx};
    // The tests wait on this clock, so they can check seconds of retries and listening exactly
    // through dormido() without spending them.
    nucleo::reloj::RelojFalso reloj;
    HidFalso hid;
    bateria::Registros registros;  // the logs' lines one application keeps
    Entorno() { fs::create_directories(maquina.raiz() / "datos"); }
    // The destructor body runs before any member is destroyed, so background tasks get up to 10 s
    // to finish while the context, the clock and the temporary directory still exist.
    ~Entorno() { nucleo::esperar_tareas(10s); }
    // Takes a fresh enumeration at each call, so devices must be added, and their interfaz fields
    // changed, before this is called. The result is dereferenced unchecked: the fake's enumeration
    // has to succeed.
    std::vector<Interfaz> lista() { return *hid.enumerar(); }
};

// A feature report a classic Razer device sends back.
Transferencia razer(std::uint8_t estado, std::uint8_t cmd, std::uint8_t valor) {
    B r(91, 0);
    r[1] = estado;
    r[7] = 0x07;
    r[8] = cmd;
    r[10] = valor;
    return {r, std::nullopt};
}

// Declares only the feature report length, report id included; the input and output lengths stay
// at their defaults, which the log shows as "E0 S0 F91".
plataforma::hid::Descriptor con_caracteristica(std::uint32_t largo) {
    plataforma::hid::Descriptor d;
    d.largo_caracteristica = largo;
    return d;
}

// ---- Razer --------------------------------------------------------------------------------------

TEST(BateriaHid, razer_ocupado_cuatro_veces_prueba_la_siguiente_transaccion) {
    // Eight busy answers use up both questions of the first transaction id, so a level can only
    // come from the second id. The queue is consumed in order, which means the order of the pushes
    // below is also the order of the reads being tested.
    Entorno e;
    auto raton = e.hid.agregar(interfaz(0x1532, 0x00B7, 0, 0x0001, 0x0002, "DeathAdder V3"));
    raton->descriptor = con_caracteristica(91);
    for (int k = 0; k < 4; ++k) raton->caracteristicas.push_back(razer(0x01, 0x80, 0));      // tr 1F level: busy
    for (int k = 0; k < 4; ++k) raton->caracteristicas.push_back(razer(0x01, 0x84, 0));      // tr 1F charging: busy
    // The level is a byte on a 0 to 255 scale: 128 * 100 / 255 is 50.2, reported as 50, while the
    // log keeps the raw 128.
    raton->caracteristicas.push_back(razer(0x02, 0x80, 128));                                // tr FF level
    raton->caracteristicas.push_back(razer(0x02, 0x84, 1));                                  // tr FF charging
    auto r = bateria::leer_razer(e.hid, e.lista());

    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0], b("razer:razer deathadder v3", "raton", "Razer DeathAdder V3", 50, true));
    // Ten answers are read but four requests are sent: a busy answer makes the reader read again,
    // not send again. The four are level and charging for 1F, then level and charging for FF.
    ASSERT_EQ(raton->enviados.size(), 4u);
    // The request is copied into a B so that it can be compared with the recorded bytes.
    EXPECT_EQ(raton->enviados[0], [] { auto p = bateria::pedido_razer(0x1F, 0x80); return B(p.begin(), p.end()); }());
    // Byte 2 of the sent report carries the transaction id, so the third request is the first one
    // made with FF.
    EXPECT_EQ(raton->enviados[2][2], 0xFF);
    EXPECT_TRUE(tiene_linea(r.registro, "00b7 if=0 0001:0002 tr=1f nivel=ocupado carga=ocupado"));
    EXPECT_TRUE(tiene_linea(r.registro, "tr=ff nivel=128 carga=1"));
    // Each busy request waits 40 + 80 + 160 + 320 ms; the answers come on the first wait.
    EXPECT_EQ(e.reloj->dormido(), 2 * 600ms + 2 * 40ms);
}

TEST(BateriaHid, razer_nombres_y_clases) {
    struct Caso {
        std::string producto;
        std::uint16_t uso;
        std::string nombre, id, tipo;
    };
    // The trailing "HID" or "usb" is dropped, "Razer" is put in front only when it is missing, and
    // a blank name becomes plain "Razer". The id is the lower-case name behind its prefix. The
    // usage decides the type: 0x0002 is a mouse, 0x0006 a keyboard, and 0x0080 falls to "otro".
    const Caso casos[] = {
        {"Razer Basilisk V3 Pro HID", 0x0002, "Razer Basilisk V3 Pro", "razer:razer basilisk v3 pro", "raton"},
        {"DeathAdder V3", 0x0002, "Razer DeathAdder V3", "razer:razer deathadder v3", "raton"},
        {"Razer Thing usb", 0x0006, "Razer Thing", "razer:razer thing", "teclado"},
        {"  ", 0x0080, "Razer", "razer:razer", "otro"},
    };
    for (const auto& c : casos) {
        // A new environment per case keeps the device of one case out of the next enumeration.
        Entorno e;
        auto d = e.hid.agregar(interfaz(0x1532, 0x0099, 0, 0x0001, c.uso, c.producto));
        d->descriptor = con_caracteristica(91);
        // 255 is the top of the level scale and gives 100; the 0 for charging gives false, the
        // default of b().
        d->caracteristicas = {razer(0x02, 0x80, 255), razer(0x02, 0x84, 0)};
        auto r = bateria::leer_razer(e.hid, e.lista());
        ASSERT_EQ(r.entradas.size(), 1u) << c.producto;
        EXPECT_EQ(r.entradas[0], b(c.id, c.tipo, c.nombre, 100)) << c.producto;
    }
}

// A mouse that cannot be read disappears from the entries and leaves its trace in the log alone.
// Headsets are treated differently: the next test expects an entry with a notice.
TEST(BateriaHid, razer_raton_sin_respuesta_no_da_entrada) {
    Entorno e;
    auto d = e.hid.agregar(interfaz(0x1532, 0x00B7, 0, 0x0001, 0x0002, "Razer Viper"));
    d->descriptor = con_caracteristica(91);  // every feature read fails
    auto r = bateria::leer_razer(e.hid, e.lista());
    EXPECT_TRUE(r.entradas.empty());
    EXPECT_TRUE(tiene_linea(r.registro, "nivel=no se lee (falla)"));
    EXPECT_TRUE(tiene_linea(r.registro, "00b7 if=0 0001:0002 Razer Viper largos E0 S0 F91"));
}

// Follows the whole fallback chain of a headset: the classic feature report, then V3, then PA,
// then passive listening. When all of them fail the headset still gets an entry, without a level
// but with a notice that points the user to the log.
TEST(BateriaHid, razer_cascos_mudos_prueban_v3_pa_y_escuchan) {
    Entorno e;
    auto control = e.hid.agregar(interfaz(0x1532, 0x0527, 0, 0x000C, 0x0001, "Razer Kraken V3 Pro"));
    control->descriptor = con_caracteristica(91);
    // Makes the classic request fail at sending, so the reader has to go on to the vendor page on
    // interface 3.
    control->envio_falla = Fallo::no_contesta;
    auto vendedor = e.hid.agregar(interfaz(0x1532, 0x0527, 3, 0xFF14, 0x0001, "Razer Kraken V3 Pro"));
    auto r = bateria::leer_razer(e.hid, e.lista());

    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0].tipo, "cascos");
    EXPECT_EQ(r.entradas[0].nivel, std::nullopt);
    EXPECT_EQ(r.entradas[0].aviso,
              "Estos cascos Razer no han contestado a ninguna de las formas conocidas de pedir la batería (abajo, «Copiar registro»).");
    EXPECT_TRUE(tiene_linea(r.registro, "tr=3f nivel=no se envía (no contesta)"));
    EXPECT_TRUE(tiene_linea(r.registro, "PA 21 intento 3: sin respuesta"));
    EXPECT_TRUE(tiene_linea(r.registro, "solo if=3 ff14: nada en 2,5 s"));
    // V3 asked twice, then PA framed its question with enable … disable.
    ASSERT_GE(vendedor->escritos.size(), 3u);
    EXPECT_EQ(vendedor->escritos[0], bateria::pedido_razer_v3(0x21));
    EXPECT_EQ(vendedor->escritos[1], bateria::pedido_razer_v3(0x21));
    EXPECT_EQ(vendedor->escritos[2], bateria::razer_pa_activar());
    // The disable must be the last write even though every PA attempt went unanswered, so the
    // headset is not left in the enabled state.
    EXPECT_EQ(vendedor->escritos.back(), bateria::razer_pa_desactivar());
}

TEST(BateriaHid, razer_v3_descarta_un_nivel_imposible) {
    Entorno e;
    auto d = e.hid.agregar(interfaz(0x1532, 0x0555, 3, 0xFF14, 0x0001, "Razer Barracuda X"));
    // A V3 answer as the reader expects it: command echoed at byte 10 and value at byte 13.
    auto v3 = [](std::uint8_t cmd, std::uint8_t valor) {
        B r(20, 0);
        r[0] = 0x02, r[1] = 0x02, r[2] = 0x60, r[6] = 5, r[10] = cmd, r[13] = valor;
        return r;
    };
    d->al_escribir = [&](const B& w) -> std::vector<B> {
        // Both answers arrive for a single question. 0x65 is 101, past 100, so it is discarded
        // instead of clamped, and the reader goes on to the next report, 0x64, which gives 100.
        if (w == bateria::pedido_razer_v3(0x21)) return {v3(0x21, 0x65), v3(0x21, 0x64)};
        // The second question, 0x2A, is the charging state; 1 becomes cargando=true.
        if (w == bateria::pedido_razer_v3(0x2A)) return {v3(0x2A, 1)};
        return {};
    };
    auto r = bateria::leer_razer(e.hid, e.lista());
    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0], b("razer:razer barracuda x", "cascos", "Razer Barracuda X", 100, true));
    EXPECT_TRUE(tiene_linea(r.registro, "V3 0555: 100 % cargando=true"));
    EXPECT_TRUE(tiene_linea(r.registro, "02 02 60 00 00 00 05 00 00 00 21 00 00 65"));  // the rejected one, logged
}

// A rejected write must not end the PA exchange: the reader tries again and still gets to its
// questions once writes are accepted.
TEST(BateriaHid, razer_pa_reintenta_escrituras_y_lee_el_nivel) {
    Entorno e;
    auto d = e.hid.agregar(interfaz(0x1532, 0x0556, 3, 0xFF00, 0x0001, "Razer Blackshark V2 Pro"));
    d->escrituras_rechazadas = 2;  // the first two enables fail
    // A PA answer has the command at byte 12 and the data at byte 15, not at the V3 offsets.
    auto pa = [](std::uint8_t cmd, std::uint8_t dato) {
        B r(16, 0);
        r[0] = 0x02, r[12] = cmd, r[13] = 0x01, r[14] = 1, r[15] = dato;
        return r;
    };
    d->al_escribir = [&](const B& w) -> std::vector<B> {
        // 150 comes out as 100. PA clamps a level above the range, where V3 throws the report
        // away.
        if (w == bateria::pedido_razer_pa(0x21)) return {pa(0x21, 150)};
        if (w == bateria::pedido_razer_pa(0x2A)) return {pa(0x2A, 0)};
        return {};
    };
    auto r = bateria::leer_razer(e.hid, e.lista());
    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0].nivel, 100);
    EXPECT_FALSE(r.entradas[0].cargando);
    EXPECT_TRUE(tiene_linea(r.registro, "PA if=3 ff00: 100 % cargando=false"));
}

// ---- Logitech -----------------------------------------------------------------------------------

// A receiver speaking HID++ 2.0: per device index, its features at their indexes and the answers.
struct Logi {
    struct Disp {
        std::map<std::uint16_t, std::uint8_t> rasgos;  // feature id → index
        std::map<std::pair<std::uint8_t, std::uint8_t>, B> funciones;  // (index, function) → result bytes
        std::string nombre;
    };
    std::map<std::uint8_t, Disp> dispositivos;
    std::vector<B> preguntas;

    std::vector<B> operator()(const B& w) {
        preguntas.push_back(w);
        // The high nibble of byte 3 is the function; the low nibble belongs to the caller and is
        // echoed whole in the answer so that the reader can match it to its question.
        const std::uint8_t disp = w[1], indice = w[2], funcion = w[3] >> 4;
        B r(20, 0);
        r[0] = 0x11, r[1] = disp, r[2] = indice, r[3] = w[3];
        auto it = dispositivos.find(disp);
        // An index with no device gets the short error report, 0x10 with 0x8F in the feature
        // position.
        if (it == dispositivos.end()) return {B{0x10, disp, 0x8F, indice, w[3], 0x09, 0}};
        auto& d = it->second;
        // Index 0 is the root feature, which turns a feature id (big-endian in bytes 4 and 5) into
        // its index on this device. An answer of 0 means the device lacks the feature.
        if (indice == 0) {
            const std::uint16_t rasgo = (w[4] << 8) | w[5];
            auto f = d.rasgos.find(rasgo);
            r[4] = f == d.rasgos.end() ? 0 : f->second;
            return {r};
        }
        // For a device without 0x0005 the [] operator inserts a 0, which cannot match here because
        // index 0 has already returned above.
        if (indice == d.rasgos[0x0005]) {
            // Function 0 gives the length of the name, function 1 up to 16 bytes of it from the
            // offset in byte 4, and function 2 the device type. at(0) throws if a test forgets to
            // declare the type of a named device.
            if (funcion == 0) r[4] = static_cast<std::uint8_t>(d.nombre.size());
            if (funcion == 1)
                for (std::size_t k = 0; k < 16 && w[4] + k < d.nombre.size(); ++k) r[4 + k] = d.nombre[w[4] + k];
            if (funcion == 2) r[4] = d.funciones[{indice, 2}].at(0);
            return {r};
        }
        auto f = d.funciones.find({indice, funcion});
        // A feature that exists but has no scripted function answers with the long error report,
        // marked by 0xFF in the feature position. Tests use this to make a battery request fail.
        if (f == d.funciones.end()) return {B{0x11, disp, 0xFF, indice, w[3], 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        std::copy(f->second.begin(), f->second.end(), r.begin() + 4);
        return {r};
    }
};

// One receiver, two devices, two battery features. The 18 letters of "G Pro X Superlight" also
// force the name to be read in two pieces, 16 and 2.
TEST(BateriaHid, logitech_receptor_con_raton_y_teclado) {
    Entorno e;
    auto rec = e.hid.agregar(interfaz(0x046D, 0xC52B, 2, 0xFF00, 0x0002, "USB Receiver"));
    auto logi = std::make_shared<Logi>();
    logi->dispositivos[0xFF] = {};  // the receiver itself has no feature set
    // 0x1001 reports a voltage: 0x0F3C is 3900 mV, which the reader turns into 66 %. Type 3 is a
    // mouse. The name lacks the brand, so the reader adds it.
    logi->dispositivos[1] = {{{0x1001, 3}, {0x0005, 4}}, {{{3, 0}, B{0x0F, 0x3C, 0x00}}, {{4, 2}, B{3}}}, "G Pro X Superlight"};
    // 0x1004 gives the percentage directly, 80, from function 1. Type 0 is a keyboard, and
    // "Logitech" is not added twice.
    logi->dispositivos[2] = {{{0x1004, 2}, {0x0005, 5}}, {{{2, 1}, B{80, 0, 3}}, {{5, 2}, B{0}}}, "Logitech K780"};
    rec->al_escribir = [logi](const B& w) { return (*logi)(w); };
    auto r = bateria::leer_logitech(e.hid, e.lista());

    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], b("logitech:logitech g pro x superlight", "raton", "Logitech G Pro X Superlight", 66));
    EXPECT_EQ(r[1], b("logitech:logitech k780", "teclado", "Logitech K780", 80));
    // Index 3 is asked for each of the four battery features, twice each, and gives nothing.
    const auto a3 = std::count_if(logi->preguntas.begin(), logi->preguntas.end(), [](const B& w) { return w[1] == 3; });
    EXPECT_EQ(a3, 8);
}

TEST(BateriaHid, logitech_error_al_pedir_la_bateria_deja_fuera_el_dispositivo) {
    Entorno e;
    auto d = e.hid.agregar(interfaz(0x046D, 0xC547, 2, 0xFF00, 0x0002, "Mouse"));
    auto logi = std::make_shared<Logi>();
    // The device answers on 0xFF and knows 0x0001, so it is read directly and not as a receiver.
    // 0x1000 would give 50, but the error on 0x1004 must end the search before it is tried.
    logi->dispositivos[0xFF] = {{{0x0001, 1}, {0x1004, 2}, {0x1000, 3}}, {{{3, 0}, B{50, 0, 0}}}, "MX"};  // 0x1004 answers an error
    d->al_escribir = [logi](const B& w) { return (*logi)(w); };
    EXPECT_TRUE(bateria::leer_logitech(e.hid, e.lista()).empty());
    // Feature index 3 is 0x1000 in this script, so no question may carry it in byte 2.
    const bool pidio_1000 = std::any_of(logi->preguntas.begin(), logi->preguntas.end(), [](const B& w) { return w[2] == 3; });
    EXPECT_FALSE(pidio_1000);
}

TEST(BateriaHid, logitech_dispositivo_silencioso_espera_su_tiempo) {
    Entorno e;
    e.hid.agregar(interfaz(0x046D, 0xC547, 2, 0xFF43, 0x0202, "Pad"));
    EXPECT_TRUE(bateria::leer_logitech(e.hid, e.lista()).empty());
    // Feature 0x0001 on 0xFF, then four lookups on each of six indexes, each tried twice for 700 ms.
    EXPECT_EQ(e.reloj->dormido(), (1 + 6 * 4) * 2 * 700ms);
}

// ---- headsets -----------------------------------------------------------------------------------

TEST(BateriaHid, corsair_legado_y_propiedades) {
    Entorno e;
    auto void_ = e.hid.agregar(interfaz(0x1B1C, 0x0A14, 3, 0xFFC5, 0x0001, "VOID PRO"));
    void_->al_escribir = [](const B& w) -> std::vector<B> {
        // The first report does not start with 0x64 and must be skipped. In the second, 0xBC is
        // 188 = 128 + 60: the top bit is the microphone state, here giving micro=false, and the
        // other seven bits are the level, 60.
        if (w == B{0xC9, 0x64}) return {B{0x01, 0x02}, B{0x64, 0x00, 0xBC, 0x00, 0x01}};
        return {};
    };
    auto hs80 = e.hid.agregar(interfaz(0x1B1C, 0x0A97, 4, 0xFF42, 0x0001));
    hs80->entrada.push_back(B{0x99});  // stale, drained first
    hs80->al_escribir = [](const B& w) -> std::vector<B> {
        switch (w[4]) {
        // Little-endian tenths of a percent: 0x01C7 is 455, so 45.5 %, cut down to 45.
        case 0x0F: return {B{0x02, 0, 0, 0, 0xC7, 0x01}};  // 455
        // Property 0x10 set to 1 is charging, and 0xA6 set to 1 gives micro=false.
        case 0x10: return {B{0x02, 0, 0, 0, 0x01, 0x00}};
        case 0xA6: return {B{0x02, 0, 0, 0, 0x01, 0x00}};
        }
        return {};
    };
    bateria::LectorCascos cascos;
    auto r = cascos.leer(e.hid, e.registros);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], b("corsair:corsair void pro wireless", "cascos", "Corsair VOID PRO Wireless", 60, false, false));
    EXPECT_EQ(r[1], b("corsair:corsair hs80 max wireless", "cascos", "Corsair HS80 MAX Wireless", 45, true, false));
}

TEST(BateriaHid, corsair_casos_de_enlace_y_valores) {
    struct Caso {
        const char* que;
        std::uint16_t pid;
        B respuesta;
        std::optional<Bateria> esperado;
    };
    // The last byte is the link state: 1 is in use, 4 charging and 0 off. While charging the level
    // is dropped although the report still carries 0x3C (60), and a headset that is off gives no
    // entry. The first case has the same 0xBC as the VOID PRO, so its top bit must be masked out
    // of the level even where it says nothing about a microphone.
    const Caso legado[] = {
        {"HS70 has no microphone switch", 0x0A38, B{0x64, 0, 0xBC, 0, 1}, b("corsair:corsair hs70 wireless", "cascos", "Corsair HS70 Wireless", 60)},
        {"charging", 0x0A38, B{0x64, 0, 0x3C, 0, 4}, b("corsair:corsair hs70 wireless", "cascos", "Corsair HS70 Wireless", std::nullopt, true)},
        {"off", 0x0A38, B{0x64, 0, 0x3C, 0, 0}, std::nullopt},
    };
    for (const auto& c : legado) {
        Entorno e;
        auto d = e.hid.agregar(interfaz(0x1B1C, c.pid, 3, 0xFFC5, 1));
        d->al_escribir = [r = c.respuesta](const B&) { return std::vector<B>{r}; };
        bateria::LectorCascos cascos;
        auto r = cascos.leer(e.hid, e.registros);
        if (c.esperado) {
            ASSERT_EQ(r.size(), 1u) << c.que;
            EXPECT_EQ(r[0], *c.esperado) << c.que;
        } else {
            EXPECT_TRUE(r.empty()) << c.que;
        }
    }
    // 1000 is the top of the scale and 1001 is refused, not clamped; -1 stands for "no entry
    // expected".
    for (auto [valor, nivel] : {std::pair<int, int>{1000, 100}, {455, 45}, {1001, -1}}) {
        Entorno e;
        auto d = e.hid.agregar(interfaz(0x1B1C, 0x2A0C, 3, 0xFF42, 1));
        // valor is a structured binding, which C++17 does not let a lambda capture by plain name,
        // so it is copied into v.
        d->al_escribir = [v = valor](const B& w) -> std::vector<B> {
            if (w[4] == 0x0F) return {B{0x02, 0, 0, 0, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}};
            // A nonzero byte 3 marks a failed property. Losing these must cost only the microphone
            // and charging details, not the level.
            return {B{0x02, 0, 0, 1, 0, 0}};  // the other properties fail
        };
        bateria::LectorCascos cascos;
        auto r = cascos.leer(e.hid, e.registros);
        if (nivel < 0) {
            EXPECT_TRUE(r.empty()) << valor;
            continue;
        }
        ASSERT_EQ(r.size(), 1u) << valor;
        EXPECT_EQ(r[0].nivel, nivel);
        EXPECT_EQ(r[0].micro, std::nullopt);
        EXPECT_FALSE(r[0].cargando);
    }
}

TEST(BateriaHid, steelseries_por_variante) {
    struct Caso {
        std::uint16_t pid;
        int numero;
        std::uint16_t pagina;
        B pedido;
        B respuesta;
        std::string nombre;
        std::optional<std::uint8_t> nivel;
    };
    // Each variant has its own request, level position and scale. The last two rows send identical
    // bytes to different products: a 3 is three of four steps on 0x2202, so 75 %, but already a
    // percentage on 0x22A1, so 3 %. Choosing the wrong variant would still give a believable
    // number.
    const Caso casos[] = {
        {0x12C2, 0, 0xFF00, B{0x00, 0x20}, B{0, 0, 0, 127, 0}, "SteelSeries Arctis 9", 50},
        {0x12E0, 4, 0xFF00, [] { B p(31, 0); p[0] = 0x06, p[1] = 0xB0; return p; }(), [] { B r(16, 0); r[6] = 4; return r; }(),
         "SteelSeries Arctis Nova Pro Wireless", 50},
        {0x2202, 3, 0xFFC0, B{0x00, 0xB0}, B{0, 0, 3, 1}, "SteelSeries Arctis Nova 7", 75},
        {0x22A1, 3, 0xFFC0, B{0x00, 0xB0}, B{0, 0, 3, 1}, "SteelSeries Arctis Nova 7", 3},
    };
    for (const auto& c : casos) {
        Entorno e;
        auto otra = e.hid.agregar(interfaz(0x1038, c.pid, c.numero, 0x000C, 1));  // a page the variant does not use
        // For the variants on interface 3 the decoy shares the interface number, so only the page
        // tells it apart. For the others it moves to interface 9 and differs in both.
        if (c.numero != 3) otra->interfaz.interfaz = 9;
        auto d = e.hid.agregar(interfaz(0x1038, c.pid, c.numero, c.pagina, 1));
        // Answers only the exact request, so a wrong length or report id shows up as a missing
        // headset.
        d->al_escribir = [c](const B& w) { return w == c.pedido ? std::vector<B>{c.respuesta} : std::vector<B>{}; };
        bateria::LectorCascos cascos;
        auto r = cascos.leer(e.hid, e.registros);
        ASSERT_EQ(r.size(), 1u) << c.nombre;
        EXPECT_EQ(r[0].nombre, c.nombre);
        EXPECT_EQ(r[0].nivel, c.nivel) << c.nombre << " " << std::hex << c.pid;
        EXPECT_EQ(r[0].micro, std::nullopt);
    }
}

// An empty result is remembered for 30 s, since this reading is repeated often. The test does not
// call lista(), which would enumerate by itself and disturb the count.
TEST(BateriaHid, lectura_rapida_sin_cascos_no_enumera_durante_30_s) {
    Entorno e;
    bateria::LectorCascos cascos;
    EXPECT_TRUE(cascos.leer(e.hid, e.registros).empty());
    e.reloj->avanzar(29s);
    EXPECT_TRUE(cascos.leer(e.hid, e.registros).empty());
    EXPECT_EQ(e.hid.enumeraciones(), 1);
    // Plugged in at 29 s, inside the pause; it is found only once the next second completes the
    // 30.
    auto d = e.hid.agregar(interfaz(0x1B1C, 0x0A38, 3, 0xFFC5, 1));
    d->al_escribir = [](const B&) { return std::vector<B>{B{0x64, 0, 0x50, 0, 1}}; };
    e.reloj->avanzar(1s);
    auto r = cascos.leer(e.hid, e.registros);
    EXPECT_EQ(e.hid.enumeraciones(), 2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].nivel, 80);
    // A headset found: every reading enumerates again.
    cascos.leer(e.hid, e.registros);
    EXPECT_EQ(e.hid.enumeraciones(), 3);
}

TEST(BateriaHid, hyperx) {
    Entorno e;
    auto flight = e.hid.agregar(interfaz(0x0951, 0x16C4, 0, 0xFF53, 1));
    // Captured by reference below, so changing it alters the next answer of the same device.
    int mv = 3860;
    flight->al_escribir = [&](const B& w) -> std::vector<B> {
        if (w.size() == 20 && w[0] == 0x21 && w[1] == 0xFF && w[2] == 0x05) {
            B r(20, 0);
            // The voltage is big-endian in bytes 3 and 4: 3860 is 0x0F14 and is read as 70 %.
            r[3] = static_cast<std::uint8_t>(mv >> 8), r[4] = static_cast<std::uint8_t>(mv & 0xFF);
            return {r};
        }
        return {};
    };
    auto r = bateria::leer_hyperx(e.hid, e.lista());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], b("hyperx:hyperx cloud flight", "cascos", "HyperX Cloud Flight", 70));
    // 4200 mV is a voltage the reader takes as charging, so it reports no level instead of a full
    // battery.
    mv = 4200;
    r = bateria::leer_hyperx(e.hid, e.lista());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], b("hyperx:hyperx cloud flight", "cascos", "HyperX Cloud Flight", std::nullopt, true));

    Entorno e2;
    auto cloud2 = e2.hid.agregar(interfaz(0x03F0, 0x0696, 0, 0xFF90, 1));
    cloud2->al_escribir = [](const B& w) -> std::vector<B> {
        B r(20, 0);
        // The first four bytes of the question come back as the header of the answer; byte 3 tells
        // which question it was, and 0x03 asks for the charging state, answered in byte 4.
        std::copy(w.begin(), w.begin() + 4, r.begin());
        r[7] = 120;  // level past 100
        r[4] = w[3] == 0x03 ? 1 : 0;
        return {r};
    };
    r = bateria::leer_hyperx(e2.hid, e2.lista());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], b("hyperx:hyperx cloud ii wireless", "cascos", "HyperX Cloud II Wireless", 100, true));
    // This model expects its question padded to 52 bytes, unlike the 20 of the Cloud Flight.
    EXPECT_EQ(cloud2->escritos[0].size(), 52u);
}

// ---- controllers and receivers ------------------------------------------------------------------

B informe_sony(std::uint8_t id, std::size_t largo, std::size_t indice, std::uint8_t byte) {
    B r(largo, 0);
    r[0] = id;
    r[indice] = byte;
    return r;
}

TEST(BateriaHid, sony_dos_mandos_y_uno_repetido) {
    Entorno e;
    auto a = e.hid.agregar(interfaz(0x054C, 0x09CC, 3, 0x0001, 0x0005, "Wireless Controller", "aa"));
    // The first report is too short to hold the battery byte and is skipped. In 0x13 the low
    // nibble is the level, 3, read as 35, and bit 0x10 is the cable, so it is charging.
    a->entrada = {B{0x01, 0x02}, informe_sony(0x01, 64, 30, 0x13)};
    // The serial "aa" repeats, so this second path to the controller must not add an entry; its
    // 0x05 would otherwise show a different level.
    auto bt = e.hid.agregar(interfaz(0x054C, 0x09CC, -1, 0x0001, 0x0005, "Wireless Controller", "aa"));  // the same one on Bluetooth
    bt->entrada = {informe_sony(0x11, 78, 32, 0x05)};
    auto c = e.hid.agregar(interfaz(0x054C, 0x05C4, 3, 0x0001, 0x0005, "Wireless Controller", "bb"));
    // Report 0x11 arrives on an interface that is not marked as Bluetooth, so the layout has to
    // follow the report id. In 0x1B the cable bit is set but the level nibble is 11, past 10:
    // full, hence 100 and no longer charging.
    c->entrada = {informe_sony(0x11, 78, 32, 0x1B)};
    auto basico = e.hid.agregar(interfaz(0x054C, 0x0CE6, -1, 0x0001, 0x0005, "DualSense", "cc"));
    // Parentheses make ten bytes of 0x01, a short report whose id is 0x01 too. It has no battery
    // byte, so the controller gets a notice instead of a level.
    basico->entrada = {B(10, 0x01), B(10, 0x01)};
    e.hid.agregar(interfaz(0x054C, 0x0CE6, -1, 0x0001, 0x0005, "DualSense", "dd"));  // sends nothing: left out
    bateria::IdsUnicos ids;
    auto r = bateria::leer_sony(e.hid, e.lista(), ids);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], b("ps:dualshock 4 (playstation)", "mando", "DualShock 4 (PlayStation)", 35, true));
    // Same model but another serial: ids adds the " 2" to both the id and the name, so the two
    // entries stay distinct.
    EXPECT_EQ(r[1], b("ps:dualshock 4 (playstation) 2", "mando", "DualShock 4 (PlayStation) 2", 100));
    EXPECT_EQ(r[2].nivel, std::nullopt);
    ASSERT_TRUE(r[2].aviso);
    EXPECT_NE(r[2].aviso->find("Por Bluetooth solo da la batería"), std::string::npos);
}

TEST(BateriaHid, switch_pro) {
    // The high nibble holds the level in steps of two up to 8, with its lowest bit for charging:
    // 0x90 is 8 + 1, so 100 % and charging; 0x60 is 6 of 8, so 75 %.
    for (auto [byte, nivel, carga] : {std::tuple<std::uint8_t, int, bool>{0x90, 100, true}, {0x60, 75, false}}) {
        Entorno e;
        auto d = e.hid.agregar(interfaz(0x057E, 0x2009, 0, 0x0001, 0x0005, "Pro Controller", "x"));
        // Report 0x3F is the simple mode and has no battery; the reader has to keep reading until
        // a 0x30 arrives.
        d->entrada = {B{0x3F, 0, 0}, B{0x30, 0x00, byte}};
        bateria::IdsUnicos ids;
        auto r = bateria::leer_switch(e.hid, e.lista(), ids);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], b("switch:mando pro de switch", "mando", "Mando Pro de Switch", nivel, carga));
    }
    Entorno e;
    auto d = e.hid.agregar(interfaz(0x057E, 0x2009, 0, 0x0001, 0x0005, "Pro Controller"));
    // With only simple reports the controller is known to be there, so it is listed with a notice
    // and not left out.
    d->entrada = {B{0x3F, 0, 0}};
    bateria::IdsUnicos ids;
    auto r = bateria::leer_switch(e.hid, e.lista(), ids);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].aviso, "Solo da la batería si Steam o un juego lo tiene en su modo completo.");
}

// Builds a valid answer: the level at 6, the cable at 7, and a last byte that makes all 17 add up
// to 0x55 modulo 256. For 70 with cable the sum is 8 + 4 + 70 + 1 = 83 (0x53), so the last byte is
// 2. The subtraction may wrap, which is harmless in unsigned arithmetic because only the low byte
// is kept.
B respuesta_receptor(std::uint8_t nivel, std::uint8_t cable) {
    B r(17, 0);
    r[0] = 0x08, r[1] = 0x04, r[6] = nivel, r[7] = cable;
    unsigned s = 0;
    for (int k = 0; k < 16; ++k) s += r[k];
    r[16] = static_cast<std::uint8_t>(0x55 - s);
    return r;
}

TEST(BateriaHid, receptores_compx) {
    Entorno e;
    // The mouse collection of the same receiver: not a source of an entry, but it has to appear in
    // the log listing.
    auto otro = e.hid.agregar(interfaz(0x3554, 0xF000, 0, 0x0001, 0x0002, "2.4G Receiver"));
    (void)otro;
    auto d = e.hid.agregar(interfaz(0x3554, 0xF000, 1, 0xFF02, 0x0002, "2.4G Receiver"));
    d->al_escribir = [](const B& w) -> std::vector<B> {
        // 0x49 is the same checksum rule applied to a request of 08 04 and zeros: 0x55 - 0x0C.
        if (w.size() != 17 || w[16] != 0x49) return {};
        B malo = respuesta_receptor(70, 1);
        malo[16] ^= 1;
        // Three answers in the order that tests both filters: a broken checksum, then a valid
        // checksum with the impossible level 101, then the good one. Accepting either of the first
        // two would change the entry or the log line.
        return {malo, respuesta_receptor(101, 0), respuesta_receptor(70, 1)};
    };
    e.hid.agregar(interfaz(0x3710, 0x1234, 1, 0xFF00, 0x0001, ""));  // silent, no name
    auto r = bateria::leer_receptores(e.hid, e.lista());
    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0], b("compx:2.4g", "raton", "2.4G", 70, true));
    EXPECT_TRUE(tiene_linea(r.registro, "3554:f000 ff02:0002 → 70 % cable=1 [08 04"));
    EXPECT_TRUE(tiene_linea(r.registro, "3710:1234 ff00:0001 sin respuesta (dormido o no es esta parte)"));
    EXPECT_TRUE(tiene_linea(r.registro, "3554:f000 if=0 0001:0002 2.4G Receiver"));
}

// Two interfaces of one keyboard give one entry. What the vendor interface sends is only logged,
// never turned into a level, so the notice appears even though a report did arrive.
TEST(BateriaHid, ochobitdo_siempre_con_aviso) {
    Entorno e;
    e.hid.agregar(interfaz(0x2DC8, 0x5200, 0, 0x0001, 0x0006, "8BitDo Retro Keyboard"));
    auto v = e.hid.agregar(interfaz(0x2DC8, 0x5200, 2, 0xFF00, 0x0001, "8BitDo Retro Keyboard"));
    v->entrada = {B{0x04, 0x55}};
    auto r = bateria::leer_8bitdo(e.hid, e.lista());
    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_EQ(r.entradas[0].id, "8bitdo:8bitdo retro keyboard");
    EXPECT_EQ(r.entradas[0].tipo, "teclado");
    EXPECT_EQ(r.entradas[0].nivel, std::nullopt);
    EXPECT_EQ(r.entradas[0].aviso, "Por el receptor USB todavía no se sabe pedirle la batería (abajo, «Copiar registro»).");
    EXPECT_TRUE(tiene_linea(r.registro, "5200 if=2 E 04 55"));
    EXPECT_EQ(e.reloj->dormido(), 3000ms - 0ms);  // listened its 3 s
}

// ---- the standard battery strength ----------------------------------------------------------------

plataforma::hid::Descriptor fuerza(std::int32_t minimo, std::int32_t maximo) {
    plataforma::hid::Descriptor d;
    d.largo_caracteristica = 2;
    plataforma::hid::CapacidadValor c;
    c.tipo = plataforma::hid::Tipo::caracteristica;
    c.informe = 0x05;
    c.pagina = 0x06;
    c.uso = 0x20;
    c.minimo = minimo;
    c.maximo = maximo;
    c.bits = 8;
    c.cuenta = 1;
    d.valores.push_back(c);
    return d;
}

TEST(BateriaHid, hid_estandar) {
    struct Caso {
        std::int32_t minimo, maximo;
        std::uint8_t valor;
        int esperado;
    };
    // The level is the position between minimum and maximum: 15 in 10..20 is 50, and 5 is below
    // the range and stops at 0. A 0..0 range says nothing, so the value is taken as a percentage,
    // with 187 held at 100.
    for (auto c : {Caso{0, 255, 128, 50}, {0, 0, 87, 87}, {0, 0, 187, 100}, {10, 20, 5, 0}, {10, 20, 15, 50}}) {
        Entorno e;
        auto d = e.hid.agregar(interfaz(0x1234, 0x0001, 0, 0x0001, 0x0006, "Wireless Keyboard"));
        d->descriptor = fuerza(c.minimo, c.maximo);
        d->caracteristicas = {Transferencia{B{0x05, c.valor}, std::nullopt}};
        auto r = bateria::leer_hid_estandar(e.hid, e.lista());
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].nivel, c.esperado) << c.minimo << ".." << c.maximo << " " << int(c.valor);
        EXPECT_EQ(r[0].id, "hid:wireless keyboard");
    }
    Entorno e;
    // Two collections of one product report the same battery and must merge into one entry.
    for (int k = 0; k < 2; ++k) {
        auto d = e.hid.agregar(interfaz(0x2222, 0x0002, k, 0x0001, 0x0080, "Wireless Thing"));
        d->interfaz.fabricante = "Acme";
        d->descriptor = fuerza(0, 100);
        d->caracteristicas = {Transferencia{B{0x05, 40}, std::nullopt}};
    }
    // Both battery collections have usage 0x0080, which names no type; the entry becomes "raton"
    // because of this sibling, which has no battery value itself.
    e.hid.agregar(interfaz(0x2222, 0x0002, 3, 0x0001, 0x0002, "Wireless Thing"));  // its mouse collection
    auto sony = e.hid.agregar(interfaz(0x054C, 0x0CE6, 0, 0x0001, 0x0005, "DualSense"));
    sony->descriptor = fuerza(0, 100);  // read by its own reader, not here
    auto r = bateria::leer_hid_estandar(e.hid, e.lista());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], b("hid:acme wireless thing", "raton", "Acme Wireless Thing", 40));
}


TEST(BateriaHid, lectura_lenta_escribe_los_registros) {
    Entorno e;
    e.hid.agregar(interfaz(0x2DC8, 0x5200, 0, 0x0001, 0x0006, "8BitDo Retro Keyboard"));
    // A device that cannot be opened gives no entry, yet its failure must still reach the written
    // log.
    e.hid.agregar(interfaz(0x1532, 0x00B7, 0, 0x0001, 0x0002, "Razer Viper"))->abre = false;
    auto r = bateria::leer_hid_lentas(e.hid, e.lista(), e.registros);
    ASSERT_EQ(r.size(), 1u);
    auto texto = bateria::texto_registros();
    EXPECT_NE(texto.find("== VornelleKestrun-8bitdo.txt\n"), std::string::npos);
    EXPECT_NE(texto.find("00b7 if=0 0001:0002 no se abre"), std::string::npos);
}

// Lists everything known about the controllers as soon as one of them has no matching level, and
// stays silent when all are covered or there are none.
TEST(BateriaHid, diagnostico_de_mandos_solo_cuando_alguno_queda_sin_nivel) {
    Entorno e;
    e.hid.agregar(interfaz(0x054C, 0x0CE6, 3, 0x0001, 0x0005, "DualSense Wireless Controller"));
    e.hid.agregar(interfaz(0x046D, 0xC52B, 0, 0x0001, 0x0002, "USB Receiver"));  // not a gamepad
    // The second controller exists only in evdev, with no HID device behind it, so it is the one
    // left without a level at first.
    const std::vector<plataforma::JoystickEvdev> mandos = {{5, 0x0003, 0x054C, 0x0CE6, "DualSense Wireless Controller", "", ""},
                                                           {12, 0x0003, 0x044F, 0xB10A, "T.16000M", "", ""}};
    const std::vector<Bateria> uno = {b("ps:dualsense (playstation)", "mando", "DualSense (PlayStation)", 80)};
    auto lineas = bateria::diagnostico_mandos(mandos, e.hid, e.lista(), uno);
    // The order is evdev devices, HID gamepads, then the readings obtained. The USB receiver is
    // absent because its usage is a mouse.
    EXPECT_EQ(lineas, (std::vector<std::string>{"evdev 5: bus 0003 054c:0ce6 DualSense Wireless Controller",
                                                "evdev 12: bus 0003 044f:b10a T.16000M",
                                                "hid 054c:0ce6 if=3 0001:0005  DualSense Wireless Controller sin descriptor ruta=/dev/hidraw0",
                                                "lectura ps:dualsense (playstation) nivel=80"}));
    const std::vector<Bateria> dos = {uno[0], b("mando:t.16000m", "mando", "T.16000M", 20)};
    EXPECT_TRUE(bateria::diagnostico_mandos(mandos, e.hid, e.lista(), dos).empty());
    EXPECT_TRUE(bateria::diagnostico_mandos({}, e.hid, e.lista(), {}).empty());
}

}  // namespace lectores_hid
