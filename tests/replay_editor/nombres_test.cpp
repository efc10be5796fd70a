// Names of exported clips: the number after the greatest one in use, the game, the recording's
// date.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "apoyo/temporal.hpp"
#include "replay/editor/nombres.hpp"

namespace prueba_nombres {
namespace {

namespace fs = std::filesystem;
namespace ed = replay::editor;
using apoyo::escribir;

// The prefix is "Clip" with a capital and exactly one space. The number may carry a plus sign,
// must be followed by a space or the end of the name, and must fit in 32 bits: 4294967295 is
// accepted, one more is not.
TEST(NombreExportado, el_numero_de_cada_entrada) {
    struct Caso {
        const char* nombre;
        std::optional<std::uint32_t> numero;
    };
    const Caso casos[] = {
        {"Clip 1 - Carreras - 2025-01-02 10-00-00.mkv", 1},
        {"Clip 3-a.mkv", std::nullopt},
        {"Clipboard.txt", std::nullopt},
        {"Clip +9 x", 9},
        {"Clip 12", 12},
        {"Clip ", std::nullopt},
        {"Clip +", std::nullopt},
        {"clip 4 - x.mkv", std::nullopt},
        {"Clip  4", std::nullopt},
        {"Clip 4294967295 x", 4294967295u},
        {"Clip 4294967296 x", std::nullopt},
        {"Clip -1", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(ed::numero_de_entrada(c.nombre), c.numero) << c.nombre;
}

// A date needs every digit and dashes in the time, so a missing last digit or colons give none. It
// may touch other characters on either side, and with two dates the later one in the name wins.
TEST(NombreExportado, la_fecha_mas_a_la_derecha_del_nombre) {
    struct Caso {
        const char* tallo;
        std::optional<std::string> fecha;
    };
    const Caso casos[] = {
        {"Carreras 2025-03-14 21-07-45", "2025-03-14 21-07-45"},
        {"2024-01-01 00-00-00 y 2025-03-14 21-07-45 (2)", "2025-03-14 21-07-45"},
        {"2025-03-14 21-07-4", std::nullopt},
        {"2025-03-14 21:07:45", std::nullopt},
        {"Partida", std::nullopt},
        {"ñ2025-03-14 21-07-45ñ", "2025-03-14 21-07-45"},
    };
    for (const auto& c : casos) EXPECT_EQ(ed::fecha_en_nombre(c.tallo), c.fecha) << c.tallo;
}

TEST(NombreExportado, junto_a_los_clips_del_juego_con_el_siguiente_numero_libre) {
    apoyo::CarpetaTemporal tmp;
    const fs::path juego = tmp / "Carreras";
    const fs::path clips = juego / "Clips";
    const fs::path fuente = clips / "Carreras 2025-03-14 21-07-45.mkv";
    escribir(fuente, "x");
    escribir(clips / "Clip 1 - Carreras - 2025-01-02 10-00-00.mkv", "x");
    escribir(clips / "Clip 4 - Carreras - 2025-02-03 11-00-00.mp4", "x");
    escribir(clips / "Clip 3-a.mkv", "x");
    escribir(clips / "Clipboard.txt", "x");
    // The numbers in use are 1 and 4, so the next is 5. The gap at 2 and 3 is not filled, "Clip
    // 3-a.mkv" does not count, and the .mp4 counts although the source is .mkv.
    EXPECT_EQ(ed::nombre_exportado(fuente), clips / "Clip 5 - Carreras - 2025-03-14 21-07-45.mkv");
    // A taken name, even by a folder, moves on.
    fs::create_directories(clips / "Clip 5 - Carreras - 2025-03-14 21-07-45.mkv");
    EXPECT_EQ(ed::nombre_exportado(fuente), clips / "Clip 6 - Carreras - 2025-03-14 21-07-45.mkv");

    // From "Grabaciones" or the game's own folder into "Clips"; a missing "Clips" starts at 1.
    apoyo::CarpetaTemporal otro;
    // The extension is carried over as written, capitals included.
    const fs::path grabacion = otro / "Vuelo" / "Grabaciones" / "Vuelo 2024-12-31 23-59-59.MP4";
    escribir(grabacion, "x");
    EXPECT_EQ(ed::nombre_exportado(grabacion), otro / "Vuelo" / "Clips" / "Clip 1 - Vuelo - 2024-12-31 23-59-59.MP4");
    const fs::path suelto = otro / "Vuelo" / "a 2024-12-31 23-59-59";
    escribir(suelto, "x");
    // A source without an extension gets .mkv. The number is still 1 because asking for the
    // previous name created no file.
    EXPECT_EQ(ed::nombre_exportado(suelto), otro / "Vuelo" / "Clips" / "Clip 1 - Vuelo - 2024-12-31 23-59-59.mkv");
}

TEST(NombreExportado, sin_fecha_en_el_nombre_la_hora_local_de_la_ultima_escritura) {
    apoyo::CarpetaTemporal tmp;
    // With no date in the name, the game still comes from the folder and the date from the file's
    // time.
    const fs::path fuente = tmp / "Juego" / "partida.mkv";
    escribir(fuente, "x");
    // 2025-03-14 21:07:45 local time.
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 125 and 2 mean March 2025.
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = 21;
    t.tm_min = 7;
    t.tm_sec = 45;
    // A negative value lets mktime work out whether summer time applies, so the hour stays 21 in
    // the local zone.
    t.tm_isdst = -1;
    const std::time_t local = std::mktime(&t);
    // File times use their own clock, so the system time is converted before it is set.
    fs::last_write_time(fuente, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(local)));
    EXPECT_EQ(ed::nombre_exportado(fuente).filename(), "Clip 1 - Juego - 2025-03-14 21-07-45.mkv");
}

}  // namespace
}  // namespace prueba_nombres
