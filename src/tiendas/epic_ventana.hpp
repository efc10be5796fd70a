#pragma once
// Before a store page is handed to the Epic Games Launcher: a launcher sitting minimised would
// take the page without showing it, so its window is brought back first.

namespace tiendas {

// True when some top-level window belongs to the launcher. A minimised one is restored, and
// then the call waits one second so the launcher is on screen before it gets the page.
bool restaurar_epic();

}  // namespace tiendas
