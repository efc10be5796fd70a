#pragma once
// The Epic Games Launcher's window brought back before one of its links is handed over: a
// minimised launcher would take the link without showing it.
#include <cstdint>

namespace plataforma {
struct VentanaSuperior;
}

namespace lootvyr {

// Whether the window belongs to the Epic Games Launcher: its process runs a program whose file is
// EpicGamesLauncher.exe (any case). A window whose process cannot be read is not.
bool ventana_epic(const plataforma::VentanaSuperior& v);

// Restores every minimised launcher window, then waits a second when one was restored so the
// launcher is ready for the link. Answers whether a launcher window was found.
bool traer_epic();

}  // namespace lootvyr
