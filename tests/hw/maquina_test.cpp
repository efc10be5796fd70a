/*
 * Checks the machine object that reads this host, first piece by piece and then through a whole
 * scan. The small tests hand it a script in place of the power tool, a time bound and a marker
 * file, and look at one answer each. The larger ones pass it to hw::escanear and compare the text
 * of the resulting profile, either with a stored hw.json or with the same profile after a trip
 * through the disk. The fixture test swaps the process-wide inventory, monitor and Bluetooth
 * sources, so it must put them back before the next scan.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoyo/contexto.hpp"
#include "apoyo/equipos_linux.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "hw/actualizar.hpp"
#include "hw/estado.hpp"
#include "hw/maquina.hpp"
#include "nucleo/json.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The script is run by its path, so it needs both the shebang line and the execute bit. A second
// call with the same name replaces the earlier script.
fs::path guion(const apoyo::CarpetaTemporal& tmp, const std::string& nombre, const std::string& cuerpo) {
    fs::path p = tmp / nombre;
    apoyo::escribir(p, "#!/bin/sh\n" + cuerpo + "\n");
    ::chmod(p.c_str(), 0755);
    return p;
}

// The first script records its two arguments in a file that the later ones leave alone, so the
// check after the loop still finds them. A "[N/A]" default falls back to the second number, while
// a zero reading, a failing exit and a timeout give no value.
TEST(NvidiaSmi, potencia_desde_un_nvidia_smi_falso) {
    apoyo::CarpetaTemporal tmp;
    fs::path args = tmp / "argumentos";
    struct Caso {
        std::string cuerpo;
        std::optional<std::uint32_t> esperado;
    } casos[] = {
        {"printf '%s|%s' \"$1\" \"$2\" > '" + args.string() + "'\necho '450.00, 450.00'", 450u},
        {"printf '[N/A], 450.00\\r\\n'", 450u},
        {"echo '0, 0'", std::nullopt},
        {"echo 'NVIDIA-SMI has failed' >&2\nexit 9", std::nullopt},
        // Hangs: killed at the bound, with what it printed thrown away.
        {"echo '300.00, 300.00'\nexec sleep 30", std::nullopt},
    };
    for (const auto& c : casos) {
        auto m = hw::maquina_del_sistema({guion(tmp, "nvidia-smi", c.cuerpo), 300ms, tmp / "nada"});
        auto antes = std::chrono::steady_clock::now();
        EXPECT_EQ(m->potencia_nvidia(), c.esperado) << c.cuerpo;
        // The limit is far above the 300 ms bound, to allow for a slow host, yet below the 30 s
        // sleep, so waiting for the hung script to finish would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - antes, 20s) << c.cuerpo;
    }
    // The bar comes from the script's own printf and shows where the first argument ends and the
    // second begins.
    EXPECT_EQ(apoyo::leer(args), "--query-gpu=power.default_limit,power.limit|--format=csv,noheader,nounits");
}

// A bare name must give no value even on a host that has such a tool on its PATH. A full path with
// no file behind it gives none either.
TEST(NvidiaSmi, nunca_por_nombre_ni_si_falta) {
    apoyo::CarpetaTemporal tmp;
    EXPECT_EQ(hw::maquina_del_sistema({"nvidia-smi", 300ms, tmp / "nada"})->potencia_nvidia(), std::nullopt);
    EXPECT_EQ(hw::maquina_del_sistema({tmp / "no-existe", 300ms, tmp / "nada"})->potencia_nvidia(), std::nullopt);
}

TEST(Tienda, dentro_de_un_paquete_aislado) {
    apoyo::CarpetaTemporal tmp;
    EXPECT_FALSE(hw::maquina_del_sistema({"/x", 1ms, tmp / ".flatpak-info"})->tienda());
    apoyo::escribir(tmp / ".flatpak-info", "[Application]\n");
    // A new machine is built once the file exists, so the test does not depend on whether the
    // marker is looked up at construction or at the call.
    EXPECT_TRUE(hw::maquina_del_sistema({"/x", 1ms, tmp / ".flatpak-info"})->tienda());
}

// This host's pass, read from fixture trees of real machines, gives each its hw.json.
TEST(MaquinaDelSistema, equipos_linux_dan_su_hw_json) {
    namespace eq = apoyo::linux_equipo;
    struct Caso {
        const char* nombre;
        eq::Equipo (*construir)(const fs::path&);
    } casos[] = {{"linux_escritorio", eq::escritorio}, {"linux_portatil", eq::portatil}, {"linux_steam_deck", eq::steam_deck}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina maquina;
        apoyo::CarpetaTemporal raiz;
        fs::create_directories(raiz / "usr/share/hwdata");
        // The fixture tree borrows the host's PCI ID list through a link. Creating the link
        // succeeds even where the target does not exist.
        fs::create_symlink("/usr/share/hwdata/pci.ids", raiz / "usr/share/hwdata/pci.ids");
        auto e = c.construir(raiz.ruta());
        // The locale variables are emptied before the fixture's own are set, so the language of
        // the host running the test cannot reach the profile.
        for (const char* k : {"LC_ALL", "LC_MESSAGES", "LANG"}) maquina.entorno().fijar_variable(k, "");
        for (const auto& [k, v] : e.variables) maquina.entorno().fijar_variable(k, v);
        auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
        monitores->fijar(e.monitores);
        plataforma::fijar_monitores(monitores);
        auto bluetooth = std::make_shared<plataforma::prueba::BluetoothFalso>();
        bluetooth->fijar(e.bluetooth);
        plataforma::fijar_bluetooth(bluetooth);
        plataforma::fijar_inventario(plataforma::inventario_linux(raiz.ruta()));
        // No nvidia-smi here: the power limit stays unknown.
        auto h = hw::escanear(hw::maquina_del_sistema({raiz / "nvidia-smi", 300ms, raiz / ".flatpak-info"}),
                              std::make_shared<std::atomic<bool>>(false));
        // The replaced sources are reset before the assertion, because a failing ASSERT_TRUE
        // leaves the test at once and would hand this fixture's sources to whatever runs next.
        plataforma::fijar_inventario(nullptr);
        plataforma::fijar_monitores(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        ASSERT_TRUE(h);
        EXPECT_EQ(hw::texto_hw(*h), apoyo::leer(fs::path(apoyo::carpeta_fixtures()) / "hw" / (std::string(c.nombre) + ".hw.json")));
        apoyo::contexto_nuevo();
    }
}

// This host itself: the refresh ends well inside its bound and hw.json reads back as the profile.
TEST(MaquinaDelSistema, este_equipo_da_un_hw_json_que_se_relee) {
    plataforma::prueba::Maquina maquina;
    auto antes = std::chrono::steady_clock::now();
    hw::Estado estado;
    auto h = hw::escanear(hw::maquina_del_sistema(), estado.consulta_atrasada);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 30s);
    ASSERT_TRUE(h) << "every Linux host names its processor in /proc/cpuinfo";
    {
        // The lock is held through its scope for the write and released at the closing brace,
        // before the file is read back.
        auto g = hw::bloquear_hw(estado);
        hw::guardar_hw(*h);
    }
    auto leido = hw::registro_hw(*nucleo::json::analizar(apoyo::leer(*hw::ruta_hw())));
    ASSERT_TRUE(leido);
    // Comparing the written texts also covers floats that hold NaN: NaN is unequal to itself, but
    // both sides write it as null.
    EXPECT_EQ(hw::texto_hw(*leido), hw::texto_hw(*h));
}

}  // namespace
