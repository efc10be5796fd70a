// Automatic save states with a real emulator, through the real start-up: Debian's RetroArch with
// its NES core runs a generated cartridge that the library's launch started, with its network
// commands on. The application's own thread asks it for a state; RetroArch writes it, the state
// becomes an "auto-" copy, the player's slot gets its bytes and time back, and the copy is listed
// and put back through the dispatcher with a safety copy of what it replaces.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/escucha.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/hijo.hpp"
#include "apoyo/juegos_emulados.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/abiertos.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;
using namespace std::chrono_literals;
using apoyo::kNestopia;
using apoyo::kRetroarch;

// The player's own state in RetroArch's slot 1, written long ago, to the nanosecond.
constexpr std::int64_t kTiempoRanura = 1'600'000'000'123'456'789;

// A UDP port of the loopback that nothing holds at this moment.
std::uint16_t puerto_red_retroarch() {
    nucleo::Descriptor s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = apoyo::direccion_loopback();
    if (!s.valido() || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
    socklen_t l = sizeof a;
    ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &l);
    return ntohs(a.sin_port);
}

// One network command to RetroArch and its one-datagram answer, if one comes within 200 ms.
std::optional<std::string> orden_retroarch(std::uint16_t puerto, const std::string& orden) {
    nucleo::Descriptor s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.valido()) return std::nullopt;
    timeval t{0, 200'000};
    ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    const sockaddr_in a = apoyo::direccion_loopback(puerto);
    if (::sendto(s.get(), orden.data(), orden.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0)
        return std::nullopt;
    char b[512];
    const auto n = ::recv(s.get(), b, sizeof b, 0);
    if (n <= 0) return std::nullopt;
    return std::string(b, static_cast<std::size_t>(n));
}

class EstadosRetroarch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kRetroarch) && fs::exists(kNestopia))
            << kRetroarch << " or " << kNestopia << " is missing: scripts/dependencias.sh installs retroarch and libretro-nestopia";
        // A build without network commands can only be made to save by its key, which the
        // stand-in window of test_emuvyr_partidas (TeclasX11) checks.
        const fs::path rasgos = casa.ruta() / "rasgos.txt";
        ASSERT_EQ(apoyo::correr_programa({kRetroarch.string(), "--features"}, rasgos.string()), 0) << apoyo::leer(rasgos);
        if (!std::regex_search(apoyo::leer(rasgos), std::regex(R"(Network Command interface support:\s*yes)")))
            GTEST_SKIP() << "this RetroArch has no network command interface";

        e.escribir();
        puerto = puerto_red_retroarch();
        ASSERT_NE(puerto, 0);
        apoyo::escribir(e.retroarch / "retroarch.cfg", ajustes_retroarch());
        ASSERT_TRUE(plataforma::archivos::fijar_escritura(e.estado, kTiempoRanura));
        // The start the application asks for is real, with RetroArch's settings where the
        // application reads them. No display: the command needs no window.
        m.procesos().al_iniciar([this](const plataforma::Orden& o) -> std::optional<plataforma::Pid> {
            std::vector<std::string> args{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + casa.ruta().string(),
                                          "XDG_CONFIG_HOME=" + e.retroarch.parent_path().string(), o.programa.string(),
                                          "--verbose"};
            args.insert(args.end(), o.argumentos.begin(), o.argumentos.end());
            const pid_t pid = apoyo::lanzar_programa(args, registro.string());
            if (pid <= 0) return std::nullopt;
            emulador = pid;
            return static_cast<plataforma::Pid>(pid);
        });

        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        ok("listar_juegos", Json::object());
        const auto copia = (*a)->biblioteca().copia();
        ASSERT_TRUE(copia);
        const auto j = std::find_if(copia->begin(), copia->end(), [&](const biblioteca::Juego& x) { return x.id == e.id_mario; });
        ASSERT_NE(j, copia->end()) << "the library refresh did not list the NES game";
        const Json estado = ok("savevyr_estado", Json::object());
        ASSERT_TRUE(estado.is_object());
        carpeta = p::carpeta_estados(fs::path(estado.value("carpeta", "")), *j);
    }
    void TearDown() override {
        if (emulador > 0) {
            apoyo::terminar_hijo(emulador, SIGKILL);
            // The session ends as the application sees an emulator end, so no later test finds
            // this game still open.
            m.procesos().finalizar(static_cast<plataforma::Pid>(emulador));
            for (int i = 0; i < 10 && abierta(); ++i) {
                (void)m.reloj().aguardar_esperas_de(15s, 1, 10s);
                m.reloj().avanzar(15s);
                (void)apoyo::esperar_hasta([&] { return !abierta(); }, 5s);
            }
            EXPECT_FALSE(abierta());
        }
        a.reset();
    }

    // Debian's own defaults where RetroArch needs them (without its core folder and the core
    // information it would take the NES core for one that cannot save states), no audio or
    // video, paced to the game's frame rate, and the player's slot 1 as the slot to save to.
    std::string ajustes_retroarch() const {
        const std::string estados = e.estado.parent_path().string();
        return "network_cmd_enable = \"true\"\n"
               "network_cmd_port = \"" + std::to_string(puerto) + "\"\n"
               "libretro_directory = \"" + kNestopia.parent_path().string() + "\"\n"
               "libretro_info_path = \"/usr/share/libretro/info\"\n"
               "video_driver = \"null\"\n"
               "audio_driver = \"null\"\n"
               "audio_enable = \"false\"\n"
               "input_driver = \"null\"\n"
               "input_joypad_driver = \"null\"\n"
               "midi_driver = \"null\"\n"
               "vrr_runloop_enable = \"true\"\n"
               "savestate_directory = \"" + estados + "\"\n"
               "savefile_directory = \"" + e.srm.parent_path().string() + "\"\n"
               "state_slot = \"1\"\n"
               "savestate_auto_save = \"false\"\n"
               "savestate_auto_load = \"false\"\n"
               "savestate_auto_index = \"false\"\n"
               "savestate_thumbnail_enable = \"false\"\n"
               "savestate_file_compression = \"false\"\n"
               "sort_savestates_enable = \"false\"\n"
               "sort_savestates_by_content_enable = \"false\"\n"
               "config_save_on_exit = \"false\"\n";
    }
    Json ok(const std::string& comando, Json args) {
        auto r = a->despachar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return nucleo::json::analizar(r.json).valor_o(Json());
    }
    bool abierta() {
        const auto l = emuvyr::sesiones_abiertas((*a)->emuvyr());
        return std::find(l.begin(), l.end(), e.id_mario) != l.end();
    }
    // The size RetroArch's log gives for the state it saves to the player's slot.
    std::optional<std::uint64_t> bytes_del_estado() const {
        std::smatch s;
        const std::string texto = apoyo::leer(registro);
        if (!std::regex_search(texto, s, std::regex(R"re(Saving state "([^"]+)", (\d+) bytes)re"))) return std::nullopt;
        if (fs::path(s[1].str()) != e.estado) return std::nullopt;
        return std::stoull(s[2].str());
    }
    // RetroArch has written its state in full: the slot has the size its log gives.
    bool estado_escrito() const {
        const auto n = bytes_del_estado();
        const auto d = plataforma::archivos::detalles(e.estado);
        return n && d && d->tamano == *n;
    }
    std::vector<std::string> copias(const std::string& prefijo) const {
        std::vector<std::string> r;
        for (const auto& n : apoyo::entradas(carpeta))
            if (n.starts_with(prefijo)) r.push_back(n);
        return r;
    }
    std::string diagnostico() const { return "RetroArch's log:\n" + apoyo::leer(registro); }

    plataforma::prueba::Maquina m;
    const apoyo::JuegosEmulados e{m};
    apoyo::CarpetaTemporal casa;
    fs::path registro = casa.ruta() / "retroarch.log";
    std::uint16_t puerto = 0;
    pid_t emulador = -1;
    std::optional<apoyo::AplicacionPrueba> a;
    fs::path carpeta;  // the game's state folder
};

TEST_F(EstadosRetroarch, el_hilo_pide_el_estado_por_red_y_se_guarda_lista_y_vuelve) {
    ok("emuvyr_estados_ajustar", {{"id", e.id_mario}, {"cada", 15}, {"maximo", 3}});
    ok("lanzar_juego", {{"id", e.id_mario}});
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    ASSERT_GT(emulador, 0);
    // Running the game, it answers its network commands.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const auto r = orden_retroarch(puerto, "GET_STATUS");
        return r && r->find("PLAYING") != std::string::npos;
    }, 60s)) << diagnostico();
    ASSERT_TRUE(abierta());

    // The thread's first pass starts the game's interval; its next one is at least a step later,
    // 15 minutes or more, and sends the command. A step the thread misses while it is still in a
    // pass only moves the clock on.
    const fs::path marca = p::ruta_en_curso(carpeta);
    const auto comenzada = [&] { return fs::exists(marca) || !copias("auto-").empty(); };
    const auto fin = std::chrono::steady_clock::now() + 60s;
    while (!comenzada() && std::chrono::steady_clock::now() < fin) {
        if (!m.reloj().aguardar_esperas_de(60s, 1, 1s)) continue;
        m.reloj().avanzar(16min);
        (void)apoyo::esperar_hasta(comenzada, 200ms);
    }
    ASSERT_TRUE(comenzada()) << "no capture began\n" << diagnostico();

    // The capture's checks, half a second apart: the first waits for RetroArch's real write, so
    // the checks cannot run out before the emulator has had its time.
    std::optional<bool> escrito;
    for (int i = 0; i < 45 && fs::exists(marca); ++i) {
        if (!m.reloj().aguardar_esperas_de(500ms, 1, 10s)) continue;
        if (!escrito) escrito = apoyo::esperar_hasta([&] { return estado_escrito(); }, 30s);
        m.reloj().avanzar(500ms);
        (void)apoyo::esperar_hasta([&] { return !fs::exists(marca) || m.reloj().aguardar_esperas_de(500ms, 1, 0ms); }, 10s);
    }
    ASSERT_TRUE(escrito.value_or(false)) << "RetroArch wrote no state\n" << diagnostico();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !fs::exists(marca); }, 30s)) << diagnostico();

    // The state RetroArch wrote is the "auto-" copy, with its record.
    const auto autos = copias("auto-");
    ASSERT_EQ(autos.size(), 1u) << diagnostico();
    const fs::path copia = carpeta / autos[0];
    ASSERT_TRUE(fs::exists(copia / p::kMetaEstado));
    const auto meta = p::leer_meta_texto(apoyo::leer(copia / p::kMetaEstado));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->rutas, (std::vector<std::string>{e.estado.string()}));
    EXPECT_EQ("auto-" + std::to_string(meta->fecha), autos[0]);
    const std::string del_emulador = apoyo::leer(copia / e.estado.filename());
    EXPECT_EQ(del_emulador.size(), bytes_del_estado());
    EXPECT_TRUE(del_emulador.starts_with("RASTATE")) << del_emulador.substr(0, 16);
    // The player's slot has its bytes and its time back.
    EXPECT_EQ(apoyo::leer(e.estado), "estado-ra");
    EXPECT_EQ(plataforma::archivos::detalles(e.estado)->escrito_ns, kTiempoRanura);

    // Listed, with how RetroArch was made to save. The pass notes the attempt once the capture has
    // returned, a moment after the marker goes.
    Json lista;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        lista = ok("emuvyr_estados", {{"id", e.id_mario}});
        return lista["ultimo"] != nullptr;
    }, 30s)) << diagnostico();
    EXPECT_EQ(lista["como"], "red");
    EXPECT_EQ(lista["error"], nullptr);
    ASSERT_EQ(lista["lista"].size(), 1u);
    EXPECT_EQ(lista["lista"][0]["nombre"], autos[0]);

    // Put back: the slot holds RetroArch's state, an "antes-" copy the player's.
    EXPECT_TRUE(ok("emuvyr_estado_poner", {{"id", e.id_mario}, {"nombre", autos[0]}}).is_null());
    EXPECT_EQ(apoyo::leer(e.estado), del_emulador);
    const auto antes = copias("antes-");
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(apoyo::leer(carpeta / antes[0] / e.estado.filename()), "estado-ra");
    const Json despues = ok("emuvyr_estados", {{"id", e.id_mario}});
    EXPECT_EQ(despues["lista"].size(), 2u);
}

}  // namespace
