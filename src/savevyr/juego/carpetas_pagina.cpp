/*
 * Handles the folders the user picks or opens from the page: where the backups live, which folders
 * hold a game's saves, and which one to show in the file manager. A chosen folder is checked
 * before anything is stored or moved, and a refusal comes back as a translated sentence. Changes
 * to a game's own folders look the game up in the library first, store the change, and then emit
 * an event with the game's id. Cancelling a picker is not an error.
 */
#include <algorithm>
#include <array>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/seguro.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;

std::string demasiado_general() {
    return idioma::traducir("Esa carpeta es demasiado general: elige la carpeta de partidas del juego");
}

// A text as this host's path: Windows drive text goes through the drive table.
fs::path local(std::string_view texto) {
    // Text that can't be converted is taken literally as a path, so callers still get something to
    // test.
    auto r = arch::ruta_de_texto(texto);
    return r ? *r : fs::path(std::string(texto));
}

// A share, a device path or a remote mount reached through the desktop's virtual file system: the
// copies would vanish whenever the network does.
bool ruta_de_red(const fs::path& ruta) {
    // Judged from the text and the path's pieces alone, without touching the disk, so it also
    // works for a share that is offline.
    const std::string t = ruta.string();
    if (t.starts_with("\\\\") || t.starts_with("//") || t.find("://") != std::string::npos) return true;
    for (const auto& pieza : ruta)
        if (pieza == "gvfs") return true;
    return false;
}

// The first spelling stays: adding "C:\Saves" to a list that holds "c:\saves" changes nothing.
void anadir_sin_mayusculas(std::vector<std::string>& lista, std::string_view x) {
    if (std::none_of(lista.begin(), lista.end(),
                     [&](const std::string& y) { return nucleo::texto::iguales_sin_mayusculas_ascii(y, x); }))
        lista.emplace_back(x);
}

}  // namespace

Resultado<void> comprobar_carpeta_copias(VecinosJuego& v, const fs::path& destino) {
    if (ruta_de_red(destino))
        return nucleo::fallo(idioma::traducir("Las copias no se pueden guardar en una carpeta de red: elige una carpeta de este equipo"));
    // comprobar_carpeta answers with something when it objects, so a true value here means
    // refusal.
    if (!destino.is_absolute() || plataforma::seguro::comprobar_carpeta(destino.string()) ||
        seguro::carpeta_protegida(destino))
        return nucleo::fallo(idioma::traducir("Esa carpeta no sirve para guardar las copias: es del sistema o demasiado general"));
    // Copies kept among a game's saves would be copied and restored with them; a folder that
    // holds saves would be moved with the copies.
    std::vector<biblioteca::Juego> juegos;
    {
        // The games are copied so that the library's lock is held only for this block, not while
        // every game's locations are resolved below.
        auto g = v.biblioteca->mapa().bloquear();
        for (const auto& [id, j] : *g) juegos.push_back(j);
    }
    // Both sides of the comparison go through the same normalisation; comparing a raw path with a
    // normalised one could miss a match.
    const std::string d = rutas::normalizar_ruta(destino.string());
    for (const auto& j : juegos) {
        for (const auto& u : bd::resolver_ubicaciones(*v.contexto, j)) {
            // A registry location has no folder on disk to compare with.
            if (u.lugar.es_registro()) continue;
            const std::string n = rutas::normalizar_ruta(u.lugar.local().string());
            if (n.empty()) continue;
            // Checked both ways: with saves in D:\Juego\Saves, both D:\Juego\Saves\Copias and
            // D:\Juego are refused.
            if (rutas::ruta_dentro_de(d, n) || rutas::ruta_dentro_de(n, d))
                return nucleo::fallo(idioma::traducir(
                    "Esa carpeta guarda partidas de «{juego}» o está dentro de ellas: elige otra para las copias",
                    {{"juego", j.nombre}}));
        }
    }
    return nucleo::hecho();
}

// Answers null when the user cancels, an error when the folder is refused or the move is undone,
// and otherwise an object with the new folder, the old one and what stayed behind.
Resultado<Json> elegir_carpeta_copias(VecinosJuego& v) {
    auto elegida = v.elegir->elegir_carpeta(idioma::traducir("Carpeta donde guardar las copias de tus partidas"), "");
    if (!elegida) return elegida.error();
    if (!*elegida) return Json(nullptr);
    // Before normalising, which would fold a share's leading "//" into a root.
    if (ruta_de_red(fs::path(**elegida)))
        return nucleo::fallo(idioma::traducir("Las copias no se pueden guardar en una carpeta de red: elige una carpeta de este equipo"));
    fs::path p = local(**elegida).lexically_normal();
    // A trailing separator leaves an empty file name: "D:/Copias/" becomes "D:/Copias" here, so
    // that the name test below sees "Copias". A bare root has no relative part and stays as it is.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    const std::string n = nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(p.filename().string()));
    // A folder whose own name already holds the word, in any case, is used directly, so choosing
    // the current backups folder again doesn't nest another inside it. Any other choice gets a
    // subfolder: "D:/Copias" gives "D:/Copias/Vornelle Kestrun".
    const fs::path destino = n.find("vornelle") != std::string::npos ? p : p / "Vornelle Kestrun";
    // The check runs on the final destination, subfolder included, and before the move touches any
    // copy.
    if (auto c = comprobar_carpeta_copias(v, destino); !c) return c.error();
    auto t = mover_carpeta_copias(v, destino);
    if (!t) return t.error();
    // The move can return a value and still have put everything back; the user must hear of that
    // as a failure.
    if (t->restaurada)
        return nucleo::fallo(idioma::traducir(
            "No se ha podido mover ninguna copia a {carpeta}: siguen en la carpeta de antes",
            {{"carpeta", nucleo::utf8::con_sustitucion(destino.string())}}));
    // What stayed behind is named to the user with where it is, not only in the log.
    Json r = Json::object();
    r["carpeta"] = nucleo::utf8::con_sustitucion(destino.string());
    r["antes"] = nucleo::utf8::con_sustitucion(t->antes.string());
    r["quedan"] = t->quedan;
    return r;
}

// The tests run from the plainest to the most specific, and the first that objects decides the
// sentence the user reads.
Resultado<void> comprobar_carpeta_manual(Estado& e, std::string_view texto) {
    const fs::path ruta = local(texto);
    std::error_code ec;
    // A status error counts as a missing folder, so a path that can't be examined is never
    // accepted.
    if (texto.empty() || !fs::exists(fs::status(ruta, ec)) || ec)
        return nucleo::fallo(idioma::traducir("Esa carpeta no existe"));
    std::string s(texto);
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    s = nucleo::texto::minusculas(s);
    // Catches drive roots: "D:\" loses its separator and is left as "d:", two characters, while
    // "D:\a" has four and goes on.
    if (s.size() < 4) return nucleo::fallo(demasiado_general());
    static constexpr std::array<std::string_view, 5> raices = {"c:", "c:\\windows", "c:\\program files",
                                                              "c:\\program files (x86)", "c:\\users"};
    if (std::find(raices.begin(), raices.end(), s) != raices.end()) return nucleo::fallo(demasiado_general());
    const auto perfil = plataforma::entorno()->variable("USERPROFILE");
    // Without the variable this compares with an empty text, which can't match because s has at
    // least four characters here.
    if (s == nucleo::texto::minusculas(perfil.value_or(""))) return nucleo::fallo(demasiado_general());
    // Said plainly: the folder is not too general, it is one where a file written runs code.
    if (plataforma::seguro::carpeta_que_ejecuta(ruta))
        return nucleo::fallo(idioma::traducir(
            "Esa carpeta no puede ser de partidas: lo que se guarda en ella se ejecuta solo al iniciar el PC o la sesión."));
    if (seguro::carpeta_protegida(ruta)) return nucleo::fallo(demasiado_general());
    const auto de_copias = e.carpetas_de_copias(fs::path(e.ajustes().carpeta));
    // First the case where the chosen folder contains a backups folder; the test after the loop
    // covers the opposite one, a choice inside the backups, which has its own sentence.
    for (const auto& c : de_copias)
        if (rutas::dentro_de_alguna(c, {ruta})) return nucleo::fallo(demasiado_general());
    if (rutas::dentro_de_alguna(ruta, de_copias))
        return nucleo::fallo(
            idioma::traducir("Esa carpeta es de las copias de Kestrun: elige la carpeta de partidas del juego"));
    return nucleo::hecho();
}

namespace {

// The user chose (or dropped) this folder on this PC: it no longer waits for confirmation.
void confirmar_importada(Ajustes& a, const std::string& id, std::string_view ruta) {
    // find() rather than operator[], so that a game with nothing pending doesn't gain an empty
    // entry; an entry whose last path goes is dropped too.
    auto it = a.manuales_importadas.find(id);
    if (it == a.manuales_importadas.end()) return;
    std::erase_if(it->second, [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, ruta); });
    if (it->second.empty()) a.manuales_importadas.erase(it);
}

}  // namespace

// True when the folder was stored, false when the user cancelled; a refused folder or a failed
// save is an error.
Resultado<bool> anadir_carpeta(VecinosJuego& v, std::string_view id) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    std::string inicio;
    // Without a user profile the start folder stays empty, which the picker accepts.
    if (auto perfil = plataforma::entorno()->variable("USERPROFILE")) inicio = (local(*perfil) / "Documents").string();
    auto elegida = v.elegir->elegir_carpeta(idioma::traducir("Carpeta de partidas de {nombre}", {{"nombre", j->nombre}}), inicio);
    if (!elegida) return elegida.error();
    if (!*elegida) return false;
    // The same converted text is checked, stored and compared with the imported ones, so all three
    // steps speak of one path.
    const std::string t = nucleo::utf8::con_sustitucion(**elegida);
    if (auto c = comprobar_carpeta_manual(*v.estado, t); !c) return c.error();
    // Both edits go in one settings change, so the folder is never stored as chosen while still
    // waiting for confirmation.
    if (auto r = v.estado->cambiar_ajustes([&](Ajustes& a) {
            anadir_sin_mayusculas(a.manuales[j->id], t);
            confirmar_importada(a, j->id, t);
        });
        !r)
        return r.error();
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    // The task captures copies, not references to v or j, because nobody waits for it and it may
    // run after this function has returned.
    v.trabajos->lanzar("contribuir", [contribuir = v.contribuir, juego = *j] { contribuir->contribuir_juego(juego); });
    return true;
}

// Paths match whatever their ASCII case. Asking to remove a folder that isn't listed still
// succeeds and emits the event.
Resultado<void> quitar_carpeta(VecinosJuego& v, std::string_view id, std::string_view ruta) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    auto r = v.estado->cambiar_ajustes([&](Ajustes& a) {
        auto it = a.manuales.find(j->id);
        if (it == a.manuales.end()) return;
        std::erase_if(it->second, [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, ruta); });
        if (it->second.empty()) a.manuales.erase(it);
        confirmar_importada(a, j->id, ruta);
    });
    if (!r) return r;
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    return nucleo::hecho();
}

Resultado<void> no_es_del_juego(VecinosJuego& v, std::string_view id, std::string_view ruta) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    {
        // The guard is held through the save, so what is written is exactly the data just changed;
        // the block ends before the event, whose listeners then run without this lock held.
        auto g = v.contexto->bloquear_aprendido();
        // Kept in lower case, so two spellings that differ only in case make one entry.
        g.datos.juegos[j->id].no_son.insert(nucleo::texto::minusculas(ruta));
        bd::guardar_aprendido(*v.contexto, g.datos);
    }
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    return nucleo::hecho();
}

Resultado<void> abrir_ruta(VecinosJuego& v, std::string_view id, std::string_view ruta) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    const auto vista = partidas_de_juego(v, *j);
    // Only a path that the game's own view lists, matched character by character, can be opened;
    // the text from the page merely selects one.
    auto it = std::find_if(vista.ubicaciones.begin(), vista.ubicaciones.end(),
                           [&](const UbicacionVista& u) { return u.ruta == ruta; });
    if (it == vista.ubicaciones.end()) return nucleo::fallo(idioma::traducir("Esa carpeta no es de este juego"));
    // The opener would hand a key's text to whatever program claims it.
    if (it->tipo == "registro" || copias::es_ruta_registro(it->ruta))
        return nucleo::fallo(idioma::traducir("Es una clave del registro, no una carpeta: no se puede abrir"));
    fs::path r = local(it->ruta);
    // A location may be a single file: for one such as "Saves/slot1.sav" the folder "Saves" is
    // opened instead.
    if (!arch::es_carpeta(r) && r.has_parent_path()) r = r.parent_path();
    if (!r.is_absolute() || !arch::es_carpeta(r)) return nucleo::fallo(idioma::traducir("Esa carpeta no existe"));
    return plataforma::acciones()->abrir(r.string());
}

Resultado<void> abrir_copias(VecinosJuego& v, const std::optional<std::string>& id) {
    std::optional<biblioteca::Juego> j;
    // A missing or unknown id isn't an error here: j stays empty and the null pointer below asks
    // for a folder tied to no game.
    if (id)
        if (auto encontrado = juego_de_biblioteca(*v.biblioteca, *id)) j = std::move(*encontrado);
    const fs::path carpeta = carpeta_copias_existente(*v.estado, j ? &*j : nullptr);
    return plataforma::acciones()->abrir(carpeta.string());
}

Resultado<void> mostrar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    // Must come before the name is joined to the folder: with an absolute right-hand side, the
    // path's "/" would discard the folder altogether.
    if (!nombre_valido(archivo)) return nucleo::fallo(idioma::traducir("Copia no válida"));
    // The file manager gets the path as one item (a file URI), never as words of a command line.
    return plataforma::acciones()->mostrar_en_carpeta(carpeta_copias_existente(*v.estado, &*j) / std::string(archivo));
}

}  // namespace savevyr
