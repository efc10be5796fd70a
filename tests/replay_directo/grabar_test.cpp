// The stream's recording: its files and names, a format change, audio before the first frame,
// a folder that cannot be made, and how long it was as the user reads it.
#include "replay/directo/grabar.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "replay/estado.hpp"
#include "pares_reales.hpp"

namespace {

using namespace replay::directo;
namespace fs = std::filesystem;
using plataforma::prueba::Notificacion;

// Sound carries its bytes as a shared, read-only buffer, so the vector is moved into one.
std::shared_ptr<const std::vector<std::uint8_t>> bytes_grabar(std::vector<std::uint8_t> d) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(d));
}

struct Grabacion {
    // The body runs once all members exist, so avisos can be used here although it is declared
    // further down.
    Grabacion() { plataforma::fijar_notificaciones(avisos); }
    ~Grabacion() { plataforma::fijar_notificaciones(nullptr); }
    // Records the packets in one go, the channel closed behind them, the stream live unless not.
    void grabar(const std::vector<MensajeDirecto>& paquetes, const fs::path& donde, const std::string& base = "Directo prueba",
                bool en_directo = true) {
        // Zero means that the stream never went live; the recorder then keeps nothing, as one of
        // the tests below checks.
        g.directo_desde->store(en_directo ? 1 : 0);
        // Nobody reads while the packets go in, so the channel must have room for all of them; a
        // full one would refuse a packet and fail the assertion.
        auto canal = std::make_shared<CanalDirecto>(100'000);
        for (const auto& p : paquetes) ASSERT_TRUE(canal->intentar_enviar(p));
        // The recorder runs on this same thread on the next line. It has to find the channel
        // closed to finish after the last packet instead of waiting for more.
        canal->cerrar();
        hilo_grabacion(g, EntradaGrabacion{canal, donde, base, ++numero});
    }
    std::vector<fs::path> archivos(const fs::path& donde) {
        std::vector<fs::path> r;
        // The iterator throws if the folder does not exist, so a test that expects an empty list
        // also requires that the folder was made.
        for (const auto& e : fs::directory_iterator(donde)) r.push_back(e.path().filename());
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(r.begin(), r.end());
        return r;
    }

    prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    apoyo::CarpetaTemporal tmp;
    replay::Grabador g;
    std::uint64_t numero = 0;
};

// Hours appear only when there are some: 3725 = 3600 + 2 * 60 + 5 gives 1:02:05. Rounding comes
// before the split into minutes, so 59.6 becomes 60 and reads 1:00, not 0:60.
TEST(GrabarDirecto, la_duracion_como_la_lee_el_usuario) {
    EXPECT_EQ(texto_duracion(3725), "1:02:05");
    EXPECT_EQ(texto_duracion(75), "1:15");
    EXPECT_EQ(texto_duracion(59.6), "1:00");
    EXPECT_EQ(texto_duracion(0), "0:00");
}

TEST(GrabarDirecto, una_carpeta_que_no_se_puede_crear_avisa_y_no_deja_archivo) {
    Grabacion gr;
    // A plain file sits where a parent folder is needed, so creating the folder fails whatever the
    // user's permissions are.
    apoyo::escribir(gr.tmp.ruta() / "archivo", "x");
    gr.grabar(pares::paquetes_flv(pares::flv_de_prueba(gr.tmp.ruta(), 1)), gr.tmp.ruta() / "archivo" / "Grabaciones");
    ASSERT_EQ(gr.avisos->mostradas().size(), 1u);
    // Only the start is compared, as the rest is the reason for the failure.
    EXPECT_TRUE(gr.avisos->mostradas()[0].cuerpo.starts_with("No se pudo grabar el directo: ")) << gr.avisos->mostradas()[0].cuerpo;
    EXPECT_FALSE(gr.g.grabacion_estado.bloquear()->has_value());
}

TEST(GrabarDirecto, dos_en_el_mismo_segundo_y_un_cambio_de_formato) {
    Grabacion gr;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(gr.tmp.ruta(), 2));
    const fs::path donde = gr.tmp.ruta() / "Directos" / "Grabaciones";
    gr.grabar(paquetes, donde);
    // The same stream with a second header halfway: the rest goes to a file of its own.
    std::vector<MensajeDirecto> con_cambio;
    std::size_t videos = 0;
    for (const auto& p : paquetes) {
        con_cambio.push_back(p);
        // After the 30th video frame comes a copy of the first header with another width. The
        // packets themselves do not change, so the header alone makes the recorder open a new
        // file.
        if (std::holds_alternative<Video>(p) && ++videos == 30) {
            auto c = std::get<Cabecera>(paquetes.front());
            c.ancho = 160;
            con_cambio.push_back(c);
        }
    }
    gr.grabar(con_cambio, donde);
    // The first run takes the plain name; the second finds it in use and makes (2), then (3) after
    // the header. The plain name sorts last because a space comes before a dot.
    EXPECT_EQ(gr.archivos(donde), (std::vector<fs::path>{"Directo prueba (2).mkv", "Directo prueba (3).mkv", "Directo prueba.mkv"}));
    for (const auto& f : gr.archivos(donde)) {
        const auto info = pares::sondear(donde / f);
        EXPECT_NE(info.find("\"codec_name\": \"h264\""), std::string::npos) << f;
        EXPECT_NE(info.find("\"codec_name\": \"aac\""), std::string::npos) << f;
    }
    const auto avisos = gr.avisos->mostradas();
    // One notice per recording, not per file: the second run wrote two files and still reports its
    // whole 0:02 once.
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].cuerpo, "Directo guardado (0:02)");
    EXPECT_EQ(avisos[1].cuerpo, "Directo guardado (0:02)");
}

TEST(GrabarDirecto, un_directo_que_nunca_salio_no_deja_archivo_ni_aviso) {
    Grabacion gr;
    const fs::path donde = gr.tmp.ruta() / "G";
    gr.grabar(pares::paquetes_flv(pares::flv_de_prueba(gr.tmp.ruta(), 1)), donde, "Directo prueba", false);
    EXPECT_TRUE(gr.archivos(donde).empty());
    EXPECT_TRUE(gr.avisos->mostradas().empty());
}

TEST(GrabarDirecto, el_sonido_antes_del_primer_fotograma_no_se_escribe) {
    Grabacion gr;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(gr.tmp.ruta(), 1));
    // The header stays first, and the early sound goes between it and the first frame. Its 3 bytes
    // are what identify it in the probe's output.
    std::vector<MensajeDirecto> antes{paquetes.front(), Sonido{bytes_grabar({0x21, 0x10, 0x04}), -5'000'000}};
    antes.insert(antes.end(), paquetes.begin() + 1, paquetes.end());
    const fs::path donde = gr.tmp.ruta() / "G";
    gr.grabar(antes, donde);
    const auto info = pares::sondear(donde / "Directo prueba.mkv");
    // Makes sure that the probe listed packets at all; otherwise the two absences checked below
    // would prove nothing.
    ASSERT_NE(info.find("\"packets\""), std::string::npos);
    EXPECT_EQ(info.find("\"size\": \"3\""), std::string::npos);  // the early packet is not in
    // No packet may keep a time from before the first frame, so no negative timestamp is expected.
    EXPECT_EQ(info.find("\"pts\": -"), std::string::npos);
}

}  // namespace
