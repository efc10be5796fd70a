/*
 * Checks the replay log, which keeps recent lines in memory and mirrors them to a file once a path
 * is installed. Text goes through cleaning, which hides stream keys and the user's folder and cuts
 * long lines, and a quick repeat of the last line is dropped. Tests that write to the log create a
 * Maquina first, then take the data path and the clock from it. Installing the path loads what the
 * file already holds, so a test that needs old contents writes them before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/registro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The lines kept, without their time stamps.
std::vector<std::string> textos() {
    std::vector<std::string> r;
    std::string t = replay::texto_registro();
    std::size_t i = 0;
    while (i < t.size()) {
        // Relies on the log ending each line with a newline. Without one, find gives npos, and
        // npos + 1 wraps to 0, starting the loop over.
        auto fin = t.find('\n', i);
        std::string l = t.substr(i, fin - i);
        // The stamp takes 19 characters and a space follows it. A line of 20 or fewer is kept
        // whole, as it has no text after a stamp.
        r.push_back(l.size() > 20 ? l.substr(20) : l);
        i = fin + 1;
    }
    return r;
}

TEST(RegistroReplay, al_arrancar_carga_las_ultimas_200_lineas_no_vacias) {
    plataforma::prueba::Maquina maquina;
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    std::string texto;
    // Every seventh line ends in CRLF and every fiftieth is followed by two blank ones. Blank
    // lines must not use up places among the 200, so the lines kept are exactly 151 to 350, with
    // the carriage returns gone.
    for (int i = 1; i <= 350; ++i) {
        texto += "linea " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
        if (i % 50 == 0) texto += "   \t\n\n";
    }
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, texto);
    ASSERT_TRUE(replay::instalar_ruta_registro(ruta));
    const std::string cargado = replay::texto_registro();
    std::string esperado;
    for (int i = 151; i <= 350; ++i) esperado += "linea " + std::to_string(i) + "\n";
    EXPECT_EQ(cargado, esperado);
    // Installed once: a second start-up keeps what the first loaded.
    apoyo::escribir(ruta, "otra\n");
    EXPECT_FALSE(replay::instalar_ruta_registro(ruta));
    EXPECT_EQ(replay::texto_registro(), esperado);
}

TEST(RegistroReplay, lineas_del_archivo_cargadas) {
    struct Caso {
        const char* nombre;
        std::string texto;
        std::deque<std::string> lineas;
    };
    // A line is dropped only if it is nothing but blanks. One with text keeps its trailing spaces,
    // and a carriage return in the middle does not split it.
    const Caso casos[] = {
        {"última sin salto", "a\nb", {"a", "b"}},
        {"solo blancos", " \n\t\n  \r\n", {}},
        {"blancos detrás se guardan", "texto  \n", {"texto  "}},
        {"retorno suelto en medio", "a\rb\n", {"a\rb"}},
        {"vacío", "", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::ultimas_lineas(c.texto), c.lineas) << c.nombre;
}

TEST(RegistroReplay, un_archivo_que_no_existe_deja_la_memoria_y_la_ruta_queda_puesta) {
    plataforma::prueba::Maquina maquina;
    // Registered before any path is set, so it lives in memory only.
    replay::registrar("antes");
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    // The folder exists but the file does not. Installing must still succeed and must not clear
    // the lines already in memory.
    fs::create_directories(ruta.parent_path());
    ASSERT_TRUE(replay::instalar_ruta_registro(ruta));
    EXPECT_EQ(textos(), std::vector<std::string>{"antes"});
    replay::registrar("después");
    EXPECT_EQ(textos(), (std::vector<std::string>{"antes", "después"}));
    // Only what came after the path was installed reaches the file.
    const std::string archivo = apoyo::leer(ruta);
    // Skips the 19-character stamp and compares all the rest, which also proves that "antes" is
    // not in the file.
    EXPECT_EQ(archivo.substr(19), " después\n");
}

TEST(RegistroReplay, una_linea_repetida_en_menos_de_30_segundos_no_se_escribe) {
    plataforma::prueba::Maquina maquina;
    // Runs of blanks collapse to one space and the ends are trimmed before comparing, so the next
    // call counts as a repeat of this one.
    replay::registrar("  hola\n\tmundo  ");
    replay::registrar("hola mundo");
    maquina.reloj().avanzar(29s);
    replay::registrar("hola mundo");
    EXPECT_EQ(textos(), std::vector<std::string>{"hola mundo"});
    // Exactly 30 s after the line was written it is accepted again. The repeat dropped at 29 s did
    // not restart the count, or this one would be dropped too.
    maquina.reloj().avanzar(1s);
    replay::registrar("hola mundo");
    // Only the last line is compared: with "otra" in between, the same text is written again at
    // once. The blank line that follows adds nothing.
    replay::registrar("otra");
    replay::registrar("hola mundo");
    replay::registrar(" \n\t ");
    EXPECT_EQ(textos(), (std::vector<std::string>{"hola mundo", "hola mundo", "otra", "hola mundo"}));
}

TEST(RegistroReplay, nunca_guarda_claves_de_emision_ni_la_carpeta_del_usuario) {
    plataforma::prueba::Maquina maquina;
    const std::string casa = maquina.carpeta(plataforma::Carpeta::perfil).string();
    struct Caso {
        std::string texto;
        std::string guardado;
    };
    // In a stream address everything after the host's slash goes, up to the next blank, which is
    // why the colon after the key vanishes in the first case. The port and the scheme's capitals
    // stay. Bare keys are replaced on their own, while an address without a path and a device
    // number with colons must come through unchanged.
    const Caso casos[] = {
        {"no conecta con rtmp://live.twitch.tv/app/live_123456789_AbCdEf: cerrado",
         "no conecta con rtmp://live.twitch.tv/*** cerrado"},
        {"destino RTMPS://a.rtmp.youtube.com:443/live2/abcd-efgh-ijkl-mnop-qrst fallo",
         "destino RTMPS://a.rtmp.youtube.com:443/*** fallo"},
        {"clave live_123456789_AbCdEf leída", "clave *** leída"},
        {"clave sk_us-west-2_AbCdEf1234 leída", "clave *** leída"},
        {"clave abcd-efgh-ijkl-mnop-qrst leída", "clave *** leída"},
        {"rtmp://servidor.local sin ruta", "rtmp://servidor.local sin ruta"},
        {"falta " + casa + "/Videos/x.mkv", "falta %USERPROFILE%/Videos/x.mkv"},
        {"encoder h264_vaapi on 0000:03:00.0", "encoder h264_vaapi on 0000:03:00.0"},
    };
    for (const auto& c : casos) EXPECT_EQ(replay::limpiar_linea(c.texto), c.guardado) << c.texto;

    // Written lines and loaded lines alike.
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, "2025-01-01 10:00:00 emitiendo en rtmp://x.tv/app/live_1_abc\n");
    ASSERT_TRUE(replay::instalar_ruta_registro(ruta));
    replay::registrar("clave live_123456789_AbCdEf");
    const std::string memoria = replay::texto_registro();
    EXPECT_EQ(memoria.find("live_1"), std::string::npos) << memoria;
    EXPECT_NE(memoria.find("rtmp://x.tv/***"), std::string::npos) << memoria;
    // "AbCdEf" occurs only in the line registered after the install, so this covers what is
    // appended to the file.
    EXPECT_EQ(apoyo::leer(ruta).find("AbCdEf"), std::string::npos);
}

TEST(RegistroReplay, una_linea_larga_se_corta_en_600_caracteres) {
    plataforma::prueba::Maquina maquina;
    const std::string larga(700, 'x');
    // The mark is added after the 600 characters, so a cut line has 601.
    EXPECT_EQ(replay::limpiar_linea(larga), std::string(600, 'x') + "\u2026");
    std::string acentos;
    // Each "é" takes two bytes in UTF-8. These 600 make 1200 bytes and must stay whole: the limit
    // counts characters, and a cut by bytes could split one.
    for (int i = 0; i < 600; ++i) acentos += "é";
    EXPECT_EQ(replay::limpiar_linea(acentos), acentos);
    EXPECT_EQ(replay::limpiar_linea(acentos + "é"), acentos + "\u2026");
}

TEST(RegistroReplay, el_archivo_se_recorta_a_200_lineas_tras_400_anadidas) {
    plataforma::prueba::Maquina maquina;
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, "vieja\n");
    ASSERT_TRUE(replay::instalar_ruta_registro(ruta));  // one line loaded, counted as written
    auto lineas_archivo = [&] {
        const std::string t = apoyo::leer(ruta);
        return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
    };
    // One loaded line plus 399 new ones make 400, still untrimmed; the next write trims the file
    // to 200. The clock stands still here, so each text has to differ or it would be dropped as a
    // repeat.
    for (int i = 1; i <= 399; ++i) replay::registrar("n" + std::to_string(i));
    EXPECT_EQ(lineas_archivo(), 400u);
    replay::registrar("n400");
    EXPECT_EQ(lineas_archivo(), 200u);
    // The six characters include the space after the stamp, so the line that set off the trim is
    // itself kept, at the end.
    EXPECT_EQ(apoyo::leer(ruta).substr(apoyo::leer(ruta).size() - 6), " n400\n");
    // After a trim, lines are appended again without trimming each time: 200 becomes 201.
    replay::registrar("n401");
    EXPECT_EQ(lineas_archivo(), 201u);
}

TEST(RegistroReplay, borrar_vacia_la_memoria_olvida_la_ultima_y_borra_el_archivo) {
    plataforma::prueba::Maquina maquina;
    const fs::path ruta = *nucleo::ruta_datos(replay::kArchivoRegistro);
    fs::create_directories(ruta.parent_path());
    ASSERT_TRUE(replay::instalar_ruta_registro(ruta));
    replay::registrar("uno");
    // Makes sure there is a file to delete; otherwise the check after the deletion would pass for
    // nothing.
    ASSERT_TRUE(fs::exists(ruta));
    replay::borrar_registro();
    EXPECT_EQ(replay::texto_registro(), "");
    EXPECT_FALSE(fs::exists(ruta));
    // Not taken for a repeat.
    replay::registrar("uno");
    EXPECT_EQ(textos(), std::vector<std::string>{"uno"});
}

}  // namespace
