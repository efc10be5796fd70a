// Which Wine prefix a game runs in, through the real start-up, on three layouts a Linux player
// has: a Steam game whose manifest says nothing of Proton but whose prefix is there; a Steam
// game whose running process names another prefix than the client's; a Windows game added by
// hand that lies inside a prefix Wine made. For each, the graphics page, the save engine and the
// measured session's settings all look in the same prefix, and the hand-added game starts in it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/pasadas.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "fps/informe.hpp"
#include "fps/sesion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/procesos.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "supabase/informe/conectar.hpp"
#include "supabase/informe/informe.hpp"

namespace prueba_prefijos_arranque {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An Unreal-style settings file, as the search finds it by the game's name in the user's local
// folder of the environment the game runs in.
constexpr const char* kAjustes = "[/Script/Engine.GameUserSettings]\nbUseVSync=False\nResolutionSizeX=2560\nResolutionSizeY=1440\n"
                                 "FullscreenMode=1\n[ScalabilityGroups]\nsg.ShadowQuality=3\n";

fs::path ajustes_en(const fs::path& prefijo, const std::string& usuario, const std::string& carpeta) {
    const fs::path a = prefijo / "drive_c" / "users" / usuario / "AppData" / "Local" / carpeta / "Saved" / "Config" /
                       "Windows" / "GameUserSettings.ini";
    apoyo::escribir(a, kAjustes);
    return a;
}

// A prefix as Proton leaves it: its drives are links, Z: is the root.
void unidades(const fs::path& prefijo) {
    fs::create_directories(prefijo / "dosdevices");
    fs::create_directories(prefijo / "drive_c" / "windows");
    fs::create_symlink("../drive_c", prefijo / "dosdevices" / "c:");
    fs::create_symlink("/", prefijo / "dosdevices" / "z:");
}

class PrefijosArranque : public ::testing::Test {
protected:
    void SetUp() override {
        // The real process table: the games are real processes, started and ended by it.
        procesos = plataforma::procesos_del_sistema();
        plataforma::fijar_procesos(procesos);
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        // The window stays open while a game runs: these tests ask the pages' commands meanwhile.
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true,"cerrar_ventana_al_jugar":false})");
    }
    void TearDown() override {
        for (auto pid : pids) (void)procesos->terminar(pid, 5s);
        plataforma::fijar_procesos(nullptr);
    }

    void arrancar(const char* reglas) {
        apoyo::crear_bd_reglas(datos / savevyr::bd_vornelle::kArchivoBd, reglas);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        savevyr::bd_vornelle::cargar_reglas((*a)->contexto_bd().tablas(), datos);
        ASSERT_TRUE(a->llamar("listar_juegos").exito);
    }

    // What each of the three readers takes for the game: the graphics page's file, the save
    // engine's folders, the settings a measured session records.
    std::string origen_graficos(const std::string& id) {
        auto r = a->llamar("graficos_juego", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        const Json v = nucleo::json::analizar(r.json).valor_o(Json());
        return v.is_object() ? v.value("origen", "") : "";
    }
    std::vector<std::string> partidas(const std::string& id) {
        auto r = a->despachar("savevyr_partidas", {{"id", id}});
        EXPECT_TRUE(r.exito) << r.error;
        std::vector<std::string> l;
        for (const auto& u : nucleo::json::analizar(r.json).valor_o(Json::object()).value("ubicaciones", Json::array()))
            l.push_back(u.value("ruta", ""));
        return l;
    }
    std::string origen_medido(const std::string& id, const fs::path& exe) {
        fps::MedidaTerminada m;
        m.juegos = {id};
        fps::Estadisticas e;
        e.ruta = exe.string();
        e.nombre = exe.filename().string();
        e.histograma = std::make_unique<std::array<std::uint32_t, fps::kCubetas>>();
        e.histograma->fill(0);
        (*e.histograma)[2] = informe::kFramesMinimos;
        e.frames = informe::kFramesMinimos;
        e.ms = 10.0 * informe::kFramesMinimos;
        e.total_ms = e.ms;
        m.procesos.emplace(4242, std::move(e));
        m.anunciar = false;
        (*a)->informe_sesiones().crear_informe(std::move(m));
        for (const auto& s : fps::leer_sesiones())
            if (s.id == id && s.graficos.is_object()) return s.graficos.value("origen", "");
        return "";
    }

    // A game as Proton runs it: a copy of sleep called as Wine's loader, its first argument the
    // game's Windows path on Z:, STEAM_COMPAT_DATA_PATH naming the prefix's folder.
    void jugar_con_proton(const fs::path& exe, const fs::path& compat) {
        const fs::path cargador = tmp.ruta() / "proton" / "files" / "bin" / "wine64-preloader";
        if (!fs::exists(cargador)) {
            fs::create_directories(cargador.parent_path());
            fs::copy_file("/bin/sleep", cargador);
        }
        std::string windows = "Z:" + exe.string();
        std::replace(windows.begin(), windows.end(), '/', '\\');
        plataforma::Orden o;
        o.programa = "/bin/bash";
        o.argumentos = {"-c", "exec -a \"$0\" \"$1\" 600", windows, cargador.string()};
        o.entorno = {{"STEAM_COMPAT_DATA_PATH", compat.string()}, {"WINEPREFIX", (compat / "pfx").string()}};
        auto r = procesos->iniciar(o);
        ASSERT_TRUE(r) << r.mensaje();
        pids.push_back(*r);
    }

    bool rondas_hasta(const std::function<bool()>& c) { return apoyo::pasadas_hasta(m.maquina.reloj(), (*a)->sesiones(), c); }
    bool en_marcha(const std::string& id) {
        const auto l = *(*a)->sesiones().juegos_en_marcha.bloquear();
        return std::find(l.begin(), l.end(), id) != l.end();
    }

    apoyo::MaquinaGraficos m;
    apoyo::SteamConProton steam{m.maquina};
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::vector<plataforma::Pid> pids;
    fs::path datos;
    std::optional<apoyo::AplicacionPrueba> a;
};

// Installed from a library Windows shares: the manifest names no build and the client no tool,
// yet the prefix the tool made for it is there.
TEST_F(PrefijosArranque, un_manifiesto_sin_pistas_con_su_prefijo) {
    steam.manifiesto("300", "Rio Hondo", "Rio Hondo");
    const fs::path pfx = steam.biblioteca / "steamapps" / "compatdata" / "300" / "pfx";
    unidades(pfx);
    const fs::path ajustes = ajustes_en(pfx, "steamuser", "RioHondo");
    const fs::path guardadas = pfx / "drive_c" / "users" / "steamuser" / "Saved Games" / "Rio Hondo";
    apoyo::escribir(guardadas / "rio1.sav", "rio");
    // The same names on the host, which are not the game's.
    apoyo::escribir(m.local() / "RioHondo" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini", kAjustes);
    apoyo::escribir(m.maquina.carpeta(plataforma::Carpeta::juegos_guardados) / "Rio Hondo" / "ajena.sav", "no");
    ASSERT_NO_FATAL_FAILURE(arrancar(R"(
        INSERT INTO games VALUES('rio', 'Rio Hondo', 'game', 'rio hondo');
        INSERT INTO game_store_ids VALUES('rio', 'steam', '300');
        INSERT INTO save_paths VALUES('rio', '<home>/Saved Games/Rio Hondo', 0);)"));

    EXPECT_EQ(origen_graficos("steam:300"), ajustes.string());
    EXPECT_EQ(partidas("steam:300"), std::vector<std::string>{guardadas.string()});
    EXPECT_EQ(origen_medido("steam:300", steam.biblioteca / "steamapps" / "common" / "Rio Hondo" / "rio.exe"), ajustes.string());
}

// The client maps the game to a tool whose prefix is beside it, but the game's own process runs
// in another one (a launch option, a library moved by hand): that one is believed, while the game
// runs and after it closes.
TEST_F(PrefijosArranque, el_proceso_que_corre_nombra_otro_prefijo) {
    const fs::path compat = m.maquina.ruta("D:\\Prefijos\\cuervo");
    unidades(compat / "pfx");
    const fs::path ajustes = ajustes_en(compat / "pfx", "steamuser", "CuervoLejano");
    const fs::path guardadas = compat / "pfx" / "drive_c" / "users" / "steamuser" / "AppData" / "Roaming" / "Estudio Cuervo" / "Partidas";
    apoyo::escribir(guardadas / "slot1.sav", "la buena");
    ajustes_en(steam.prefijo, "steamuser", "CuervoLejano");
    ASSERT_NO_FATAL_FAILURE(arrancar(apoyo::SteamConProton::kReglas));
    const std::string id = apoyo::SteamConProton::kIdProton;
    EXPECT_EQ(partidas(id), std::vector<std::string>{steam.partidas_proton.string()}) << "the client's prefix, before it runs";

    const fs::path exe = steam.biblioteca / "steamapps" / "common" / "Cuervo Lejano" / "cuervo.exe";
    ASSERT_NO_FATAL_FAILURE(jugar_con_proton(exe, compat));
    ASSERT_TRUE(rondas_hasta([&] { return en_marcha(id); }));
    EXPECT_EQ(origen_graficos(id), ajustes.string());
    EXPECT_EQ(partidas(id), std::vector<std::string>{guardadas.string()});

    ASSERT_TRUE(procesos->terminar(pids.back(), 5s));
    pids.pop_back();
    ASSERT_TRUE(rondas_hasta([&] { return !en_marcha(id); }));
    EXPECT_EQ(origen_graficos(id), ajustes.string());
    EXPECT_EQ(partidas(id), std::vector<std::string>{guardadas.string()});
    EXPECT_EQ(origen_medido(id, exe), ajustes.string());

    // A restart remembers it.
    a.reset();
    ASSERT_NO_FATAL_FAILURE(arrancar(apoyo::SteamConProton::kReglas));
    EXPECT_EQ(partidas(id), std::vector<std::string>{guardadas.string()});
}

// A game installed into a prefix Wine or Lutris made, added by hand: it starts in that prefix
// (WINEPREFIX read back from the started process), and its settings and saves are looked for there.
TEST_F(PrefijosArranque, un_exe_anadido_a_mano_dentro_de_su_prefijo_wine) {
    const fs::path pfx = m.usuario() / "Games" / "bosque-hondo";
    fs::create_directories(pfx / "dosdevices");
    apoyo::escribir(pfx / "system.reg", "WINE REGISTRY Version 2\n");
    const std::string usuario = m.maquina.carpeta(plataforma::Carpeta::perfil).filename().string();
    const fs::path exe = pfx / "drive_c" / "Program Files" / "Bosque Hondo" / "BosqueHondo.exe";
    apoyo::escribir(exe, "MZ");
    const fs::path ajustes = ajustes_en(pfx, usuario, "BosqueHondo");
    const fs::path guardadas = pfx / "drive_c" / "users" / usuario / "AppData" / "Roaming" / "Bosque Hondo";
    apoyo::escribir(guardadas / "partida1.sav", "bosque");
    // Wine on the PATH: it notes its pid and becomes a long sleep, its environment kept.
    const fs::path bin = tmp.ruta() / "bin";
    const fs::path anotado = tmp.ruta() / "pid";
    apoyo::escribir(bin / "wine", "#!/bin/sh\necho $$ > '" + anotado.string() + "'\nexec /bin/sleep 600\n");
    fs::permissions(bin / "wine", fs::perms::owner_all, fs::perm_options::replace);
    m.maquina.variable("PATH", bin.string());
    ASSERT_NO_FATAL_FAILURE(arrancar(""));

    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(exe.string()));
    ASSERT_TRUE(a->llamar("sueltos_anadir_juego").exito);
    const std::string id = biblioteca::id_sin_launcher(exe.string());
    ASSERT_TRUE(a->llamar("listar_juegos").exito);
    EXPECT_EQ(origen_graficos(id), ajustes.string());
    // Found by the game's name, in the prefix's own folders and nowhere else.
    const auto lugares = partidas(id);
    EXPECT_NE(std::find(lugares.begin(), lugares.end(), guardadas.string()), lugares.end());
    for (const auto& l : lugares) EXPECT_TRUE(l.starts_with((pfx / "drive_c" / "users").string())) << l;

    auto r = a->llamar("lanzar_juego", {{"id", id}});
    ASSERT_TRUE(r.exito) << r.error;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !apoyo::leer(anotado).empty(); }, 30s));
    const auto pid = static_cast<plataforma::Pid>(std::stoul(apoyo::leer(anotado)));
    pids.push_back(pid);
    // Read once the script has become the sleep: during an exec the kernel shows an empty
    // environment for a moment, which is not the game's.
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::string entorno;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            entorno = apoyo::leer(proc / "environ");
            return !entorno.empty() && apoyo::leer(proc / "comm") == "sleep\n";
        },
        30s))
        << "the started process never became the sleep";
    EXPECT_NE(entorno.find(std::string("WINEPREFIX=") + pfx.string() + '\0'), std::string::npos);
    EXPECT_EQ(entorno.find("STEAM_COMPAT_DATA_PATH="), std::string::npos);
}

}  // namespace prueba_prefijos_arranque
