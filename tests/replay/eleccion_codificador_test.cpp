/*
 * Checks which encoders are tried for a device choice, which settings each one is given, and what
 * happens when one refuses or does not open. The tests replace the host's encoder lists through
 * ConCodificadores and the codec's property interface through ApiFalsa, so most cases need no
 * graphics hardware; several still open libx264 for real. Two pieces of state are shared by the
 * whole process: the log, cleared before a case looks for a line in it, and gop_corto, which a
 * test that sets it must put back to 0.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "codificadores_falsos.hpp"
#include "orden_salida.hpp"
#include "replay/fmp4.hpp"
#include "replay/superficies.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/registro.hpp"

namespace prueba_eleccion {
namespace {

namespace co = replay::codificador;
namespace ed = replay::editor;
using Tipo = co::Dispositivo::Tipo;
using ed::Candidato;
using ed::Propiedad;

// The name carries the id in decimal, so 0x300 becomes "Tarjeta 768"; the adapter test relies on
// that.
plataforma::GraficaCodificadora grafica(std::uint64_t id, std::vector<plataforma::CodificadorVideo> c) {
    return {id, "Tarjeta " + std::to_string(id), false, std::move(c)};
}

TEST(EleccionCodificador, candidatos_por_dispositivo) {
    const std::vector<plataforma::CodificadorVideo> todos = {{"hevc", "hevc_vaapi"}, {"h264", "h264_vaapi"}};
    const std::vector<plataforma::CodificadorVideo> solo_hevc = {{"hevc", "hevc_vaapi"}};
    // A candidate is an encoder name with the device it runs on; no device means the CPU.
    const Candidato sw{"libx264", std::nullopt}, g1{"h264_vaapi", 0x100}, g2{"h264_vaapi", 0x200};
    // One row is a device list, the device asked for and the preferred one, with the candidates in
    // the order they are to be tried.
    struct Caso {
        const char* que;
        std::vector<plataforma::GraficaCodificadora> graficas;
        co::Dispositivo d;
        std::optional<std::uint64_t> preferida;
        std::vector<Candidato> esperado;
    };
    // Automatic never yields the CPU, and a device asked for by id wins over the preferred one.
    // With a single device the preferred list is followed by the full list, so the same candidate
    // may appear twice. With two devices a preference narrows the list to that device.
    const Caso casos[] = {
        {"no render node, automatic: nothing", {}, {Tipo::Automatico, 0}, std::nullopt, {}},
        {"no render node, the CPU", {}, {Tipo::Cpu, 0}, std::nullopt, {sw}},
        {"no render node, a device asked for", {}, {Tipo::Adaptador, 0x100}, std::nullopt, {}},
        {"one device, automatic", {grafica(0x100, todos)}, {Tipo::Automatico, 0}, std::nullopt, {g1}},
        {"one device, preferred: its list, then every device's", {grafica(0x100, todos)}, {Tipo::Automatico, 0}, 0x100, {g1, g1}},
        {"one device whose own list comes back empty still gets every device's",
         {grafica(0x100, todos)}, {Tipo::Automatico, 0}, 0x999, {g1}},
        {"two devices, preferred: only the preferred one's",
         {grafica(0x100, todos), grafica(0x200, todos)}, {Tipo::Automatico, 0}, 0x200, {g2}},
        {"two devices, automatic without preference: both in the host's order",
         {grafica(0x100, todos), grafica(0x200, todos)}, {Tipo::Automatico, 0}, std::nullopt, {g1, g2}},
        {"two devices, one asked for", {grafica(0x100, todos), grafica(0x200, todos)}, {Tipo::Adaptador, 0x200}, 0x100, {g2}},
        {"a device without the codec", {grafica(0x100, solo_hevc)}, {Tipo::Adaptador, 0x100}, std::nullopt, {}},
        {"the CPU ignores the devices", {grafica(0x100, todos)}, {Tipo::Cpu, 0}, 0x100, {sw}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Built anew for each case, so no list is carried over from the one before.
        prueba_replay::ConCodificadores cc;
        cc.falsos->lista_graficas = c.graficas;
        // HEVC stands first on purpose: a choice by position instead of by codec would return
        // libx265.
        cc.falsos->lista_software = {{"hevc", "libx265"}, {"h264", "libx264"}};
        EXPECT_EQ(ed::candidatos(co::Codec::H264, c.d, c.preferida), c.esperado);
    }
}

TEST(EleccionCodificador, adaptadores_son_las_graficas_con_su_numero_pci_y_nombre) {
    prueba_replay::ConCodificadores cc;
    // The two ids share their low 16 bits, so cutting them short would merge the devices. The
    // second encodes AV1 only, which shows that the list is not filtered by codec.
    cc.falsos->lista_graficas = {grafica(0x300, {{"h264", "h264_vaapi"}}), grafica(0x10300, {{"av1", "av1_vaapi"}})};
    EXPECT_EQ(ed::adaptadores(), (std::vector<std::pair<std::uint64_t, std::string>>{{0x300, "Tarjeta 768"},
                                                                                     {0x10300, "Tarjeta 66304"}}));
}

// An encoder that refuses what the test says and records what it took.
class ApiFalsa final : public ed::ApiCodec {
public:
    // Refusals are for a property and a value together, so control mode 3 can be turned down while
    // mode 0 is still taken.
    std::set<std::pair<Propiedad, std::uint64_t>> rechaza;
    // Holds the last value accepted for each property; after a fallback only the mode that was
    // finally taken remains.
    std::map<Propiedad, std::uint64_t> puesto;
    bool poner(Propiedad p, std::uint64_t v, std::string& error) override {
        // A refused value is not recorded, and the error text set here is the one the log line
        // must end with.
        if (rechaza.count({p, v})) {
            error = "no admitido";
            return false;
        }
        puesto[p] = v;
        return true;
    }
};

TEST(EleccionCodificador, modo_de_tasa_con_sus_caidas) {
    using P = Propiedad;
    // The refusals go into ApiFalsa, the expected map is what it must have accepted in the end,
    // and the last field says whether a refused quantizer must leave a line in the log.
    struct Caso {
        const char* que;
        bool qp_constante, baja_latencia;
        std::set<std::pair<P, std::uint64_t>> rechaza;
        std::map<P, std::uint64_t> esperado;  // rate-control properties only
        bool linea_qp;
    };
    const std::uint64_t qp = 27;
    // The per-type quantizer packs the same number three times, 16 bits apart: 27 is 0x1B, giving
    // 0x1B'001B'001B. When the quality mode is refused, the fallback is peak-constrained with low
    // latency and constant bit rate without it; when peak-constrained is refused too, constant bit
    // rate remains. The peak is one and a half times the average, 12,000,000 for 8,000,000.
    const Caso casos[] = {
        {"quality mode", true, false, {}, {{P::ModoControl, 3}, {P::Qp, qp}, {P::QpPorTipo, qp + qp * 65'536 + qp * 4'294'967'296ull}}, false},
        {"quality refused: constant bit rate", true, false, {{P::ModoControl, 3}}, {{P::ModoControl, 0}, {P::BitrateMedio, 8'000'000}}, false},
        {"quality refused with low latency: peak-constrained", true, true, {{P::ModoControl, 3}},
         {{P::ModoControl, 1}, {P::BitrateMedio, 8'000'000}, {P::BitrateMaximo, 12'000'000}, {P::Buffer, 750'000}}, false},
        {"quantizer refused: logged, quality mode kept", true, false, {{P::Qp, qp}},
         {{P::ModoControl, 3}, {P::QpPorTipo, qp + qp * 65'536 + qp * 4'294'967'296ull}}, true},
        {"peak-constrained refused: constant bit rate", false, true, {{P::ModoControl, 1}}, {{P::ModoControl, 0}, {P::BitrateMedio, 8'000'000}}, false},
        {"bit rate", false, false, {}, {{P::ModoControl, 0}, {P::BitrateMedio, 8'000'000}}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The log outlives a case; without this a quantizer line from an earlier row would be
        // found again.
        replay::borrar_registro();
        co::AjustesCodificador a;
        a.qp_constante = c.qp_constante;
        a.qp = static_cast<std::uint32_t>(qp);
        a.baja_latencia = c.baja_latencia;
        a.bitrate = 8'000'000;
        a.ancho = 1920;
        a.alto = 1080;
        ApiFalsa api;
        api.rechaza = c.rechaza;
        ed::aplicar_ajustes(api, a, false);
        std::map<P, std::uint64_t> tasa;
        // Other properties, such as the key frame interval, are set in the same call, so only the
        // rate-control ones are compared. Testing with count first keeps operator[] from adding
        // zeros for properties that were never set.
        for (auto p : {P::ModoControl, P::Qp, P::QpPorTipo, P::BitrateMedio, P::BitrateMaximo, P::Buffer})
            if (api.puesto.count(p)) tasa[p] = api.puesto[p];
        EXPECT_EQ(tasa, c.esperado);
        // The number comes from the case's quantizer and the ending from ApiFalsa, so the line
        // proves that the codec's own error text is passed on.
        const bool linea = replay::texto_registro().find("el codificador no admite el QP 27: no admitido") != std::string::npos;
        EXPECT_EQ(linea, c.linea_qp) << replay::texto_registro();
    }
}

TEST(EleccionCodificador, intervalo_de_claves_y_ajustes_de_latencia) {
    using P = Propiedad;
    // An empty optional means the property must not be set at all, which is not the same as
    // setting it to 0.
    struct Caso {
        const char* que;
        std::uint32_t fps, ancho, alto;
        bool baja_latencia, calidad, corto;
        std::uint64_t gop;
        std::optional<std::uint64_t> bframes, calidad_velocidad;
    };
    // Low latency asks for a key frame every three seconds, 60 * 3 = 180, or every half second
    // once the short interval is on, 60 / 2 = 30. At 1 fps the half would round down to 0, so it
    // is held at 1. A live quality uses two seconds, 30 * 2 = 60, and the recording one second.
    // B-frames are set to 0 for the live cases and left alone for the recording.
    const Caso casos[] = {
        {"low latency, 60 fps, 1440p", 60, 2560, 1440, true, false, false, 180, 0, 80},
        {"low latency after the TV's short GOP", 60, 2560, 1440, true, false, true, 30, 0, 80},
        {"low latency above 1440 lines is faster", 60, 3840, 2160, true, false, false, 180, 0, 60},
        {"short GOP at 1 fps is never 0", 1, 640, 360, true, false, true, 1, 0, 80},
        {"a live quality at 30 fps", 30, 1920, 1080, false, true, false, 60, 0, std::nullopt},
        {"a live quality ignores the short GOP without low latency", 30, 1920, 1080, false, true, true, 60, 0, std::nullopt},
        {"the recording", 60, 1920, 1080, false, false, false, 60, std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Set before the call because the short interval is read from this shared variable, not
        // from the settings.
        ed::gop_corto = c.corto ? 1 : 0;
        co::AjustesCodificador a;
        a.fps = c.fps;
        a.ancho = c.ancho;
        a.alto = c.alto;
        a.baja_latencia = c.baja_latencia;
        ApiFalsa api;
        ed::aplicar_ajustes(api, a, c.calidad);
        // A property that was never set reads as 0 here, which no row expects, so a missing
        // interval fails as well.
        EXPECT_EQ(api.puesto[P::Gop], c.gop);
        // The interval is also available on its own and must agree with the one given to the
        // codec.
        EXPECT_EQ(ed::intervalo_clave(a, c.calidad), c.gop);
        EXPECT_EQ(api.puesto.count(P::BFrames) ? std::optional(api.puesto[P::BFrames]) : std::nullopt, c.bframes);
        EXPECT_EQ(api.puesto.count(P::CalidadVelocidad) ? std::optional(api.puesto[P::CalidadVelocidad]) : std::nullopt,
                  c.calidad_velocidad);
        EXPECT_EQ(api.puesto.count(P::BajaLatencia) == 1, c.baja_latencia);
        EXPECT_EQ(api.puesto.count(P::Cabac) == 1, c.baja_latencia) << "CABAC only for low-latency H.264";
    }
    // Later tests open low-latency encoders and would inherit the short interval.
    ed::gop_corto = 0;
}

// Each candidate that fails is logged and the next one tried; the last one's error comes back.
TEST(EleccionCodificador, un_candidato_que_no_abre_se_anota_y_se_prueba_el_siguiente) {
    prueba_replay::ConCodificadores cc;
    // The missing encoder comes first, so success is possible only by moving on to the second.
    cc.falsos->lista_software = {{"h264", "no_existe_x"}, {"h264", "libx264"}};
    replay::borrar_registro();
    co::AjustesCodificador a;
    a.dispositivo = {Tipo::Cpu, 0};
    a.ancho = 64;
    a.alto = 64;
    a.fps = 30;
    // Opens from the candidate list alone; the fallback to the CPU belongs to crear, tested
    // further down.
    auto e = co::crear_codificador(a);
    ASSERT_TRUE(e.ok()) << e.mensaje();
    EXPECT_EQ(e->nombre, "libx264");
    replay::editor::cerrar_codificador(*e);
    EXPECT_NE(replay::texto_registro().find("el codificador no_existe_x no vale: no hay codificador no_existe_x"),
              std::string::npos)
        << replay::texto_registro();

    // With nothing left to try, the candidate's own error is returned.
    cc.falsos->lista_software = {{"h264", "no_existe_x"}};
    auto f = co::crear_codificador(a);
    EXPECT_EQ(f.mensaje(), "no hay codificador no_existe_x");
    // An empty list has no candidate error to give back, so a general message takes its place.
    cc.falsos->lista_software = {};
    EXPECT_EQ(co::crear_codificador(a).mensaje(), "no hay codificador");
    a.dispositivo = {Tipo::Automatico, 0};
    EXPECT_FALSE(ed::abrir_codificador(a).ok()) << "the automatic choice is hardware only";
}

// The recorder's own encoder: without hardware encoders the automatic choice is the CPU's,
// silently; a device that does not encode falls back to the CPU with a line in the log.
TEST(EleccionCodificador, el_grabador_cae_a_la_cpu) {
    prueba_replay::ConCodificadores cc;
    cc.falsos->lista_software = {{"h264", "libx264"}};
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 64;
    a.fps = 30;
    // The last field tells a silent choice of the CPU from a fallback that must be logged.
    struct Caso {
        const char* que;
        std::vector<plataforma::GraficaCodificadora> graficas;
        co::Dispositivo d;
        bool linea;
    };
    // A line is due when there was something to fall back from: a listed device that failed, or
    // one asked for by id. Automatic with an empty list has lost nothing and stays silent.
    const Caso casos[] = {
        {"no device", {}, {Tipo::Automatico, 0}, false},
        {"a device that cannot be reached", {grafica(0xFFFF'FFFF, {{"h264", "h264_vaapi"}})}, {Tipo::Automatico, 0}, true},
        {"a device asked for that has no encoder", {}, {Tipo::Adaptador, 0x300}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        replay::borrar_registro();
        cc.falsos->lista_graficas = c.graficas;
        a.dispositivo = c.d;
        auto e = co::crear(a);
        ASSERT_TRUE(e.ok()) << e.mensaje();
        // The result is the same in the three cases; only the log tells them apart.
        EXPECT_EQ(e->nombre, "libx264");
        ed::cerrar_codificador(*e);
        EXPECT_EQ(replay::texto_registro().find("con la CPU") != std::string::npos, c.linea) << replay::texto_registro();
    }
}

TEST(EleccionCodificador, abrir_codificador_da_una_celda_vacia_propia) {
    prueba_replay::ConCodificadores cc;
    cc.falsos->lista_software = {{"h264", "libx264"}};
    co::AjustesCodificador a;
    a.dispositivo = {Tipo::Cpu, 0};
    a.ancho = 64;
    a.alto = 64;
    a.fps = 30;
    // Opened from the same settings and alive at the same time, so a cell shared between encoders
    // would show up as equal pointers.
    auto uno = ed::abrir_codificador(a), dos = ed::abrir_codificador(a);
    ASSERT_TRUE(uno.ok() && dos.ok());
    EXPECT_NE(uno->celda.get(), dos->celda.get());
    // No frame has gone in yet, so there is no stream description.
    EXPECT_FALSE(uno->celda->bloquear()->descripcion.has_value());
    // The first encoder is stopped before closing and the second is closed directly, so both ways
    // of ending are run.
    ed::parar_transformacion(uno->estado);
    ed::cerrar_codificador(uno->estado);
    ed::cerrar_codificador(dos->estado);
}

TEST(EleccionCodificador, probar_codificador_sin_nodo_de_render_es_falso) {
    prueba_replay::ConCodificadores cc;
    cc.falsos->lista_software = {{"h264", "libx264"}};
    // libx264 is in the software list and would open, yet the answer is no: this probe counts
    // hardware encoders only.
    for (const char* f : {"h264", "hevc", "av1", "vp9"}) EXPECT_FALSE(replay::video::probar_codificador(f)) << f;
    // A device listed whose node cannot be reached does not count either.
    cc.falsos->lista_graficas = {grafica(0xFFFF'FFFF, {{"h264", "h264_vaapi"}})};
    EXPECT_FALSE(replay::video::probar_codificador("h264"));
}

// Once the TV wants short intervals, a low-latency encoder opened afterwards makes a key frame
// every half second: the recorder's own MKV file of its frames shows them to ffprobe.
TEST(EleccionCodificador, con_gop_corto_un_clave_cada_medio_segundo_en_el_archivo) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing";
    prueba_replay::ConCodificadores cc;
    cc.falsos->lista_software = {{"h264", "libx264"}};
    // The interval is fixed when the encoder opens, so the variable is needed only around that
    // call. It goes back to 0 before the assertion, because a failed ASSERT leaves the test at
    // once and would let the value leak into later ones.
    ed::gop_corto = 1;
    co::AjustesCodificador a;
    a.dispositivo = {Tipo::Cpu, 0};
    a.ancho = 128;
    a.alto = 96;
    a.fps = 30;
    a.bitrate = 400'000;
    // Without low latency the short interval is ignored and the key frames would lie further
    // apart.
    a.baja_latencia = true;
    auto e = co::crear_codificador(a);
    ed::gop_corto = 0;
    ASSERT_TRUE(e.ok()) << e.mensaje();
    // An unlimited window, so the frames from the start of the clip are still there when it is
    // saved.
    auto almacen = replay::almacen::compartir(*replay::almacen::crear(std::nullopt, replay::almacen::kVentanaSinFin));
    co::CeldaCompartida celda;
    // NV12 at 128x96: one byte of brightness per pixel, then interleaved colour at half height.
    // The value 128 is neutral, so the picture is grey.
    std::vector<std::uint8_t> y(128 * 96), uv(128 * 48, 128);
    for (int i = 0; i < 60; ++i) {
        // A still picture with a small square moving: no scene cut makes a key frame of its own.
        for (std::size_t k = 0; k < y.size(); ++k) y[k] = static_cast<std::uint8_t>(64 + (k % 128) / 2);
        // The 8x8 square starts at column i, at most 59, so it ends at column 66 and never runs
        // over the edge of the row.
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x) y[static_cast<std::size_t>((40 + r) * 128 + i + x)] = 235;
        // Times are in units of 100 ns and computed from i each time, so the rounding of 1/30 s
        // does not add up over the clip.
        co::CuadroNv12 c{i * 10'000'000ll / 30, 10'000'000 / 30, y.data(), 128, uv.data(), 128, false};
        ASSERT_TRUE(ed::procesar_muestra(*e, c, *almacen, celda).ok());
    }
    // Brings out frames the encoder still holds; it has to come before closing, or the file could
    // have fewer than 60 packets.
    ASSERT_TRUE(ed::vaciar_codificador(*e, *almacen, celda).ok());
    ed::cerrar_codificador(*e);
    apoyo::CarpetaTemporal dir;
    const auto ruta = dir / "corto.mkv";
    // The description is filled in while frames are processed, so the cell can be read only after
    // encoding.
    ASSERT_TRUE(replay::fmp4::guardar_clip(ruta, *celda.bloquear()->descripcion, {},
                                           *replay::almacen::copiar_ultimos(*almacen, replay::almacen::kVentanaSinFin), true)
                    .ok());
    std::string banderas;
    const auto lineas = prueba_replay::salida_de("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" +
                                                 ruta.string() + "'");
    // ffprobe prints one line of flags per packet, and a key frame's line begins with K. Only that
    // first character is kept, then the loop jumps past the newline; a last line without one ends
    // it.
    for (std::size_t i = 0; i < lineas.size();) {
        banderas += lineas[i] == 'K' ? 'K' : '.';
        const std::size_t fin = lineas.find('\n', i);
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    ASSERT_EQ(banderas.size(), 60u);
    // Half a second at 30 fps is 15 frames, so the key frames must be packets 0, 15, 30 and 45 and
    // no others.
    for (std::size_t i = 0; i < banderas.size(); ++i) EXPECT_EQ(banderas[i] == 'K', i % 15 == 0) << "packet " << i << ": " << banderas;
}

}  // namespace
}  // namespace prueba_eleccion
