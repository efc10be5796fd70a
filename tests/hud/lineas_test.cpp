// The HUD's lines from a layout and a snapshot: each section kind with and without values, the
// number forms, the batteries' lines and names, the PC's battery, the warnings, and the
// recorder's texts over a fake recorder on the fake clock.
#include "hud/lineas.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apoyo/zona_horaria.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"

namespace {

using namespace std::chrono_literals;
using hud::Datos;
using hud::Hud;
using hud::Linea;

// Stands in for the recorder: whatever a test writes in `e` is what the next query gets back,
// whether or not free space was asked for, so a missing text comes from the code under test and
// not from the fake.
class GrabadorFalso final : public hud::Grabador {
public:
    hud::EstadoReplay e;
    // Counts the queries that ask for free space. It adds up over the whole test, so it has to be
    // set to zero just before the call being measured.
    int pedidas_con_libre = 0;
    hud::EstadoReplay estado_replay(bool libre) override {
        if (libre) ++pedidas_con_libre;
        return e;
    }
};

// Flattens lines to one string, so that a single comparison covers their number, order, labels and
// values. Each line ends in " | ", the last one too, and a line without a label starts with its
// value; no lines at all give "". Colours are left out and need a check on the Linea itself.
std::string texto(const std::vector<Linea>& ls) {
    std::string r;
    for (const auto& l : ls) r += (l.etiqueta.empty() ? "" : l.etiqueta + " ") + l.valor + " | ";
    return r;
}

// Replaces the default sections by this single one, so the expected text holds no line from the
// default layout.
Hud solo(hud::Elemento e, bool ocultar = false) {
    Hud h;
    h.elementos = {std::move(e)};
    h.ocultar_sin_datos = ocultar;
    return h;
}

// Wall-clock milliseconds since the epoch, the unit of the destinations' times. It reads the same
// replaceable clock as the code under test, so differences such as "125'000 ms ago" come out
// exact.
std::int64_t ms_ahora() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
}

// The expected texts are Spanish and the language is shared by the whole process, so it is set
// before each test and put back after it. The member initialiser of `idioma_antes` runs at
// construction, before SetUp changes the language; reading it any later would save "es" instead of
// the earlier one.
class Lineas : public ::testing::Test {
protected:
    nucleo::reloj::RelojFalso reloj;
    GrabadorFalso grabador;
    std::string idioma_antes = idioma::codigo_actual();
    void SetUp() override { idioma::poner_idioma("es"); }
    void TearDown() override { idioma::poner_idioma(idioma_antes); }
    std::string de(const Hud& h, const Datos& d) { return texto(hud::lineas(h, d, grabador)); }
};

TEST_F(Lineas, el_diseno_por_defecto_sin_datos) {
    EXPECT_EQ(de(Hud{}, Datos{}), "FPS — | CPU — | RAM — | GPU — | VRAM — | ");
    Hud h;
    h.ocultar_sin_datos = true;
    // With ocultar_sin_datos, the four other default lines hold only "—" and drop out.
    EXPECT_EQ(de(h, Datos{}), "FPS — | ") << "the frame rate's line always stays";
    h.elementos = {hud::seccion("otro", "X", "#ffffff", {"uso"}, true)};
    h.ocultar_sin_datos = false;
    EXPECT_EQ(de(h, Datos{}), "X — | ") << "a kind of section no table knows";
    // Every kind switched on, with nothing to read: the clock always, batteries and the recorder
    // nothing, the rest "—".
    apoyo::ZonaHoraria zona("UTC0");
    // The time is rendered in the local zone, so the expected 15:06 holds only while the zone is
    // pinned to UTC.
    Hud todas;
    for (auto& e : todas.elementos) e.activo = true;
    EXPECT_EQ(de(todas, Datos{}), "FPS — | CPU — | RAM — | GPU — | VRAM — | 15:06 | PLACA — | ");
}

// All readings are present at once, so what appears depends only on the names a section asks for.
// The cases ask in a scrambled order and the text still comes out in a fixed one: {"frametime",
// "fps"} gives "144  6.9 ms". A name asked for twice ("uso") prints once, and an unknown one
// ("desconocida") prints nothing, which leaves "—".
TEST_F(Lineas, cada_seccion_con_sus_valores_en_el_orden_de_la_tabla) {
    Datos d;
    auto& l = d.valores;
    // Halves round up here: 143.5 shows as 144, 34.5 as 35, 48.5 as 49 and 99.5 as 100.
    l.fps = 143.5f;
    l.frametime_ms = 6.94f;
    l.cpu_uso = 34.5f;
    l.cpu_temp = 61.4f;
    l.cpu_mhz = 4200;
    l.cpu_consumo_w = 88.6f;
    l.cpu_vcore = 1.2504f;
    l.cpu_ventilador = 1200;
    l.cpu_ppt = 70.2f;
    l.cpu_tdc = 40.5f;
    // Just under the half: it must show 55. Rounding first to one decimal (55.5) and then to a
    // whole number would give 56.
    l.cpu_edc = 55.49f;
    l.cpu_soc_v = 1.1f;
    l.cpu_fclk = 2000;
    l.gpu_uso = 99.5f;
    l.gpu_temp = 70.0f;
    l.gpu_hotspot = 82.2f;
    // Feeds two sections: the fourth value of the GPU line and the temperature of the VRAM line.
    l.gpu_vram_temp = 76.0f;
    l.gpu_mhz = 2610;
    l.gpu_ventilador = 1650;
    // Shown as "87 % TDP" as long as gpu_consumo_w has no value.
    l.gpu_consumo = 87.0f;
    l.ram_gb = 9.84f;
    // The total is rounded to a whole number while the used amount keeps one decimal: "9.8 / 32
    // GB". Asking for "total" alone gives that same pair, and asking for both does not print the
    // used amount twice.
    l.ram_total_gb = 31.9f;
    l.ram_temp = 44.0f;
    l.vram_gb = 7.2f;
    l.vram_total_gb = 12.0f;
    l.placa_vrm = 55.0f;
    l.placa_chipset = 48.5f;
    l.placa_sistema = 33.0f;
    l.placa_bomba = 2400;
    struct Caso {
        hud::Elemento e;
        const char* esperado;
    } casos[] = {
        {hud::seccion("fps", "FPS", "#fff", {"frametime", "fps"}, true), "FPS 144  6.9 ms | "},
        {hud::seccion("cpu", "CPU", "#fff", {"mhz", "uso"}, true), "CPU 35 %  4200 MHz | "},
        {hud::seccion("cpu", "CPU", "#fff",
                      {"fclk", "soc", "edc", "tdc", "ppt", "ventilador", "vcore", "consumo", "mhz", "temp", "uso", "uso"}, true),
         "CPU 35 %  61 °C  4200 MHz  89 W  1.250 V  1200 RPM  PPT 70 %  TDC 41 %  EDC 55 %  SoC 1.100 V  FCLK 2000 | "},
        {hud::seccion("gpu", "GPU", "#fff", {"consumo", "ventilador", "mhz", "vram_temp", "hotspot", "temp", "uso"}, true),
         "GPU 100 %  70 °C  82 °C  76 °C  2610 MHz  1650 RPM  87 % TDP | "},
        {hud::seccion("ram", "RAM", "#fff", {"usada"}, true), "RAM 9.8 GB | "},
        {hud::seccion("ram", "RAM", "#fff", {"total"}, true), "RAM 9.8 / 32 GB | "},
        {hud::seccion("ram", "RAM", "#fff", {"temp", "usada", "total"}, true), "RAM 9.8 / 32 GB  44 °C | "},
        {hud::seccion("vram", "VRAM", "#fff", {"usada", "temp"}, true), "VRAM 7.2 GB  76 °C | "},
        {hud::seccion("placa", "PLACA", "#fff", {"bomba", "sistema", "chipset", "vrm"}, true),
         "PLACA VRM 55 °C  PCH 49 °C  SYS 33 °C  2400 RPM | "},
        {hud::seccion("cpu", "", "#fff", {"desconocida"}, true), "— | "},
    };
    for (const auto& c : casos) EXPECT_EQ(de(solo(c.e), d), c.esperado) << c.e.id;
    // Once watts are known they replace the percentage: the same "consumo" now reads "180 W",
    // although gpu_consumo still holds 87.
    l.gpu_consumo_w = 180.4f;
    EXPECT_EQ(de(solo(hud::seccion("gpu", "GPU", "#fff", {"consumo"}, true)), d), "GPU 180 W | ");
    // Without a frame rate, "—" takes its place in front of the frame time. Other values that are
    // missing are simply skipped.
    l.fps.reset();
    EXPECT_EQ(de(solo(hud::seccion("fps", "FPS", "#fff", {"fps", "frametime"}, true)), d), "FPS —  6.9 ms | ")
        << "the frame rate's value is never left out";
}

TEST_F(Lineas, la_hora_siempre_y_en_la_hora_local) {
    apoyo::ZonaHoraria zona("CET-1");
    // The fake clock starts at 1750000000 s: 15:06:40 UTC.
    EXPECT_EQ(de(solo(hud::seccion("hora", "", "#fff", {}, true)), Datos{}), "16:06 | ");
}

// Ties go away from zero, at both signs: 2.5 gives 3 and not the even 2, and -1.25 gives "-1.3". A
// small negative that rounds to zero loses its sign (-0.04 is "0.0"), and a NaN becomes 0. 1e300
// is held at 9.2e18, just inside the range of int64, since converting a double beyond that range
// is undefined behaviour.
TEST_F(Lineas, formas_de_los_numeros) {
    struct Caso {
        double v;
        std::int64_t entero;
        const char* una;
    } casos[] = {{0.5, 1, "0.5"},   {-0.5, -1, "-0.5"}, {2.5, 3, "2.5"},      {1.25, 1, "1.3"},       {-1.25, -1, "-1.3"},
                 {-0.04, 0, "0.0"}, {9.96, 10, "10.0"}, {std::nan(""), 0, "0.0"}, {1e300, 9'200'000'000'000'000'000, "?"}};
    for (const auto& c : casos) {
        EXPECT_EQ(hud::redondear(c.v), c.entero) << c.v;
        // "?" marks a case that checks only the whole number. The std::string makes this compare
        // the contents and not two pointers.
        if (std::string(c.una) != "?") EXPECT_EQ(hud::con_decimales(c.v, 1), c.una) << c.v;
    }
    // Trailing zeros stay, so a voltage keeps its width while it changes.
    EXPECT_EQ(hud::con_decimales(1.2504, 3), "1.250");
    // Hours appear only from 3600 s on, and the minutes are then padded to two digits: 307 is
    // "5:07", while 3723 = 3600 + 2 * 60 + 3 is "1:02:03".
    struct Duracion {
        std::uint64_t s;
        const char* texto;
    } duraciones[] = {{0, "0:00"}, {307, "5:07"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}};
    for (const auto& d : duraciones) EXPECT_EQ(hud::duracion(d.s), d.texto) << d.s;
}

TEST_F(Lineas, baterias_de_perifericos) {
    // Builds one device. An empty `nivel` is a device that gives no level, and an empty `micro`
    // one without a microphone state, which adds no MIC text.
    auto pila = [](const char* id, const char* tipo, const char* nombre, std::optional<std::uint8_t> nivel, bool carga,
                   std::optional<bool> micro = std::nullopt) {
        bateria::Bateria b;
        b.id = id;
        b.tipo = tipo;
        b.nombre = nombre;
        b.nivel = nivel;
        b.cargando = carga;
        b.micro = micro;
        return b;
    };
    Hud h = solo(hud::seccion("bateria", "", "#8ce04a", {"nivel", "cargando", "micro"}, true));
    EXPECT_EQ(de(h, Datos{}), "") << "no device at all: no line, not even —";
    Datos d;
    // Five devices give three lines. 15 and 16 sit on either side of the low limit; "c" is as low
    // as "a" but charging; "d" has neither a level nor a charge to show; "e" is switched off in
    // the layout.
    d.baterias = {pila("a", "cascos", "Arctis", 15, false, true), pila("b", "cascos", "Otros", 16, false),
                  pila("c", "cascos", "Terceros", 15, true), pila("d", "otro", "Wireless Controller Pro", std::nullopt, false),
                  pila("e", "mando", "Oculto", 50, false)};
    // Settings per device, matched by id: the user's own name, then whether it is shown. Devices
    // without an entry are shown.
    h.baterias = {{"e", "", false}, {"b", "   ", true}};
    const auto ls = hud::lineas(h, d, grabador);
    // Stops the test here if the count is wrong, since the lines below are read by index.
    ASSERT_EQ(ls.size(), 3u) << texto(ls);
    EXPECT_EQ(ls[0].valor, "15 %  MIC ON");
    EXPECT_EQ(ls[0].color, "#ff3b3b") << "low and not charging";
    EXPECT_EQ(ls[1].etiqueta, "Cascos") << "a blank own name falls back to the kind";
    EXPECT_EQ(ls[1].color, "#8ce04a");
    EXPECT_EQ(ls[2].valor, "15 %  ⚡");
    EXPECT_EQ(ls[2].color, "#8ce04a") << "low but charging";
    // The unnamed device without a level gives nothing; a switched-off one is skipped.
    d.baterias = {pila("d", "otro", "Wireless Controller Pro", std::nullopt, true)};
    // The charging mark alone is enough for a line. The kind "otro" yields no name of its own
    // here, so the device's name is used, cut to its first 12 characters: "Wireless Con".
    EXPECT_EQ(de(h, d), "Wireless Con ⚡ | ");
}

// The limits for the remaining minutes: 59 stays in minutes, 60 turns into "1 h 00 min", and 125 =
// 2 * 60 + 5 pads its minutes to "05". The red of a low battery is dropped while it charges, as
// with the devices' batteries.
TEST_F(Lineas, la_bateria_del_equipo) {
    Hud h = solo(hud::seccion("portatil", "BAT", "#c6f432", {"nivel", "cargando", "tiempo"}, true));
    EXPECT_EQ(de(h, Datos{}), "") << "no battery of its own";
    struct Caso {
        hud::Energia e;
        const char* esperado;
        const char* color;
    } casos[] = {
        {{80, false, false, 59}, "BAT 80 %  59 min | ", "#c6f432"},
        {{80, false, false, 60}, "BAT 80 %  1 h 00 min | ", "#c6f432"},
        {{80, false, false, 125}, "BAT 80 %  2 h 05 min | ", "#c6f432"},
        {{15, false, false, std::nullopt}, "BAT 15 % | ", "#ff3b3b"},
        {{15, true, true, std::nullopt}, "BAT 15 %  ⚡ | ", "#c6f432"},
    };
    for (const auto& c : casos) {
        Datos d;
        d.bateria_equipo = c.e;
        EXPECT_EQ(de(h, d), c.esperado);
        // The colour is read from the line itself because the flattened text does not carry it.
        EXPECT_EQ(hud::lineas(h, d, grabador)[0].color, c.color) << c.esperado;
    }
    // Only the charging mark is asked for and the battery is not charging, so the value is empty.
    // This section then gives no line at all, not "—", even with ocultar_sin_datos off.
    h.elementos[0].datos = {"cargando"};
    Datos d;
    d.bateria_equipo = hud::Energia{50, false, false, std::nullopt};
    EXPECT_EQ(de(h, d), "") << "no value, no line";
}

TEST_F(Lineas, avisos_del_conector_y_de_calor_primero) {
    Datos d;
    d.valores.alerta_conector = conector::Alerta{"peligro", "11.52 V", "..."};
    d.alerta_temp = hud::AlertaTemp{88.5f, 95.4f};
    // The only section is switched off, so both lines come from the warnings, which need no
    // section of their own.
    const auto ls = hud::lineas(solo(hud::seccion("cpu", "CPU", "#fff", {"uso"}, false)), d, grabador);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0].etiqueta, "⚠ CONECTOR");
    EXPECT_EQ(ls[0].color, "#ff3b3b");
    EXPECT_EQ(ls[0].valor, "11.52 V");
    EXPECT_EQ(ls[1].etiqueta, "⚠ CALOR");
    EXPECT_EQ(ls[1].color, "#ff7a1a");
    // GPU before CPU, each rounded to a whole degree: 88.5 gives 89 and 95.4 gives 95.
    EXPECT_EQ(ls[1].valor, "GPU 89 °C  CPU 95 °C");
    // The lower level changes the mark from "⚠" to "!". A heat warning with only one temperature
    // names only that part.
    d.valores.alerta_conector->nivel = "aviso";
    d.alerta_temp = hud::AlertaTemp{std::nullopt, 97.0f};
    EXPECT_EQ(de(solo(hud::seccion("cpu", "CPU", "#fff", {}, false)), d), "! CONECTOR 11.52 V | ⚠ CALOR CPU 97 °C | ");
}

TEST_F(Lineas, textos_del_grabador) {
    const std::vector<std::string> todo = {"directo", "grabando", "libre", "clip"};
    // A reference to the fake's own state: each write through `e` is what the next query returns.
    auto& e = grabador.e;
    EXPECT_EQ(hud::textos_replay(todo, grabador), std::nullopt) << "nothing recorded, nothing to say";
    EXPECT_EQ(de(Hud{}, Datos{}), "FPS — | CPU — | RAM — | GPU — | VRAM — | ") << "and no REC line";

    // `poner` fills a fresh state when its case runs, so times are taken from the clock at that
    // moment. The elapsed 3599.6 s round up to "1:00:00", while free space is cut down to whole
    // decimal gigabytes: 12'999'999'999 bytes are "12 GB".
    struct Caso {
        const char* nombre;
        std::function<void(hud::EstadoReplay&)> poner;
        std::vector<std::string> datos;
        // Null means that no text at all is expected, which is not the same as an empty one.
        const char* esperado;
    } casos[] = {
        {"recording with free space",
         [](auto& x) { x.grabacion = hud::EstadoReplay::Grabacion{3599.6, false, 12'999'999'999u}; }, todo,
         "● 1:00:00  12 GB libres"},
        {"paused", [](auto& x) { x.grabacion = hud::EstadoReplay::Grabacion{75, true, std::nullopt}; }, {"grabando"},
         "En pausa 1:15"},
        {"free space only when asked", [](auto& x) { x.grabacion = hud::EstadoReplay::Grabacion{10, false, 5'000'000'000u}; },
         {"libre"}, "5 GB libres"},
        {"live with no destination", [](auto& x) { x.directo = true; }, {"directo"}, "● Conectando el directo…"},
        {"live, sending, with bad health",
         [](auto& x) {
             // The time shown is Twitch's 125 s (2:05), not Kick's 60 s. Only the "mal" health is
             // named, and the scene comes last.
             x.directo = true;
             x.destinos = {{"Twitch", "directo", "mal", ms_ahora() - 125'000, 0, 0, 0},
                           {"Kick", "directo", "justa", ms_ahora() - 60'000, 0, 0, 0}};
             x.escena = "Juego";
         },
         {"directo"}, "● EN DIRECTO 2:05 · Twitch: se pierden imágenes · Juego"},
        {"live, fair health without upload notices",
         [](auto& x) {
             x.directo = true;
             // With upload notices off, the "justa" health adds nothing to the text.
             x.avisos_subida = false;
             x.destinos = {{"Kick", "directo", "justa", ms_ahora() - 1000, 0, 0, 0}};
         },
         {"directo"}, "● EN DIRECTO 0:01"},
        {"reconnecting",
         [](auto& x) {
             // A destination that is connecting takes the place of the health notice: Twitch is
             // "mal" here and yet only "Reconectando…" appears.
             x.directo = true;
             x.destinos = {{"Twitch", "directo", "mal", ms_ahora() - 5000, 0, 0, 0}, {"YouTube", "conectando", "", 0, 0, 0, 0}};
         },
         {"directo"}, "● EN DIRECTO 0:05 · Reconectando…"},
        {"data stopped going out",
         [](auto& x) {
             // No health is reported, but the last field lies 2.5 s in the past, and that alone
             // brings up the lost-images notice.
             x.directo = true;
             x.destinos = {{"Twitch", "directo", "", ms_ahora() - 5000, 0, 0, ms_ahora() - 2500}};
         },
         {"directo"}, "● EN DIRECTO 0:05 · Twitch: se pierden imágenes"},
        {"delayed start",
         [](auto& x) {
             // The wait is cut to whole seconds, not rounded: 90'500 ms give 1:30, not 1:31.
             x.directo = true;
             x.destinos = {{"Twitch", "retraso", "", 0, 0, ms_ahora() + 90'500, 0}};
         },
         {"directo"}, "● Directo con retraso: sale en 1:30"},
        {"every destination ends",
         [](auto& x) {
             // When every destination has an end, the countdown runs to the latest one: 61 s gives
             // 1:01, although Twitch ends after 30.
             x.directo = true;
             x.destinos = {{"Twitch", "directo", "", ms_ahora() - 5000, ms_ahora() + 30'000, 0, 0},
                           {"Kick", "directo", "", ms_ahora() - 5000, ms_ahora() + 61'000, 0, 0}};
         },
         {"directo"}, "● El directo acaba en 1:01"},
        {"one ends, one does not",
         [](auto& x) {
             // An end of 0 means none is set. One such destination keeps the broadcast open, so
             // the elapsed time is shown and no countdown.
             x.directo = true;
             x.destinos = {{"Twitch", "directo", "", ms_ahora() - 5000, ms_ahora() + 30'000, 0, 0},
                           {"Kick", "directo", "", ms_ahora() - 5000, 0, 0, 0}};
         },
         {"directo"}, "● EN DIRECTO 0:05"},
        {"microphone muted", [](auto& x) { x.micro_silenciado = true; }, {"clip"}, "Micro silenciado"},
        {"microphone muted, not asked", [](auto& x) { x.micro_silenciado = true; }, {"libre"}, nullptr},
        {"a notice 4 s old",
         [](auto& x) {
             // A notice lasts less than 5 s: at 4 it is shown, at exactly 5 it is gone. Its age is
             // measured on the monotonic clock, unlike the destinations' times.
             x.aviso = "Clip guardado";
             x.aviso_momento = nucleo::reloj::monotono() - 4s;
         },
         {"clip"}, "Clip guardado"},
        {"a notice 5 s old",
         [](auto& x) {
             x.aviso = "Clip guardado";
             x.aviso_momento = nucleo::reloj::monotono() - 5s;
         },
         {"clip"}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Starts each case from an empty state; otherwise a destination or notice from the case
        // before would show up in this one.
        e = hud::EstadoReplay{};
        c.poner(e);
        const auto t = hud::textos_replay(c.datos, grabador);
        if (c.esperado) EXPECT_EQ(t, std::optional<std::string>(c.esperado));
        else EXPECT_EQ(t, std::nullopt);
    }
    e = hud::EstadoReplay{};
    e.grabacion = hud::EstadoReplay::Grabacion{10, false, std::nullopt};
    // The table above also asked for "libre", so the count is no longer zero.
    grabador.pedidas_con_libre = 0;
    EXPECT_EQ(hud::textos_replay({"grabando"}, grabador), "● 0:10");
    EXPECT_EQ(grabador.pedidas_con_libre, 0) << "the disk is asked only for free space";
    // The same text, now through a whole layout, as the value of the section's line.
    EXPECT_EQ(de(solo(hud::seccion("replay", "REC", "#ff3b3b", {"grabando"}, true)), Datos{}), "REC ● 0:10 | ");
}

// Both the recorder's texts and the names of device kinds follow the current language. TearDown
// puts the earlier one back.
TEST_F(Lineas, en_otra_lengua) {
    idioma::poner_idioma("en");
    grabador.e.grabacion = hud::EstadoReplay::Grabacion{75, true, 3'000'000'000u};
    EXPECT_EQ(hud::textos_replay({"grabando", "libre"}, grabador), "Paused 1:15  3 GB free");
    // No own settings and no device name, so the label can only come from the kind.
    bateria::Bateria b;
    b.tipo = "raton";
    EXPECT_EQ(hud::nombre_periferico({}, b), "Mouse");
}

}  // namespace
