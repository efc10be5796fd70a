/*
 * Decides whether an executable name is too common to identify a game, by looking up its
 * lower-case file name in a fixed list.
 */
#include "savevyr/bd/exe_generico.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "nucleo/texto.hpp"

namespace savevyr::bd {

namespace {

// Entries must be lower case, or they would not match. The size must equal the number of names: a
// larger one would add empty entries, and a path ending in a separator would then count as
// generic.
constexpr std::array<std::string_view, 36> kExesGenericos = {
    "game.exe", "launcher.exe", "start.exe", "play.exe", "client.exe", "main.exe", "app.exe", "run.exe", "nw.exe",
    "unitycrashhandler64.exe", "unitycrashhandler32.exe", "crashreportclient.exe", "crashpad_handler.exe",
    "crashreporter.exe", "eac_launcher.exe", "start_protected_game.exe", "easyanticheat_setup.exe",
    "easyanticheat_eos_setup.exe", "battleye_launcher.exe", "godotworkshoputility.exe", "workshopuploader.exe",
    "modmanager.exe", "modlauncher.exe", "unins000.exe", "uninstall.exe", "setup.exe", "installer.exe",
    "dxsetup.exe", "dotnetfx.exe", "vc_redist.x64.exe", "vc_redist.x86.exe", "ue4prereqsetup_x64.exe",
    "ueprereqsetup_x64.exe", "redprelauncher.exe", "cefprocess.exe", "steamwebhelper.exe"};

}  // namespace

bool es_exe_generico(std::string_view texto) {
    // "C:\Games\Launcher.EXE" becomes "launcher.exe" and matches; "mylauncher.exe" does not, as
    // the whole name is compared.
    auto barra = texto.find_last_of("/\\");
    if (barra != std::string_view::npos) texto.remove_prefix(barra + 1);
    std::string nombre = nucleo::texto::minusculas(texto);
    return std::find(kExesGenericos.begin(), kExesGenericos.end(), nombre) != kExesGenericos.end();
}

}  // namespace savevyr::bd
