/*
 * Sets up one game with a save folder, and a single fake that plays all the neighbours the
 * operations call. SetUp starts the state, reads the backups folder from its settings, registers
 * the game and then hands the same fake to the neighbours under its different interfaces. Tests
 * steer an operation by setting the fake's fields, run it, and read from the same object what was
 * asked of it. Threads and background jobs are noted but not run, so what a test sees comes from
 * its own calls.
 */
#pragma once
// A fixture machine for the game-level save operations: the engine's state, a library holding
// the game, a resolver context, and the game's save folder given to it as a folder of its own.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/emuladores_bd.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/copia_ajena.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/seguro.hpp"
#include "savevyr/copias_apoyo.hpp"

namespace juego_apoyo {

namespace fs = std::filesystem;
using nucleo::Resultado;

// Lower case and backslashes throughout, so that paths written in different ways compare equal:
// "C:/Juego/A.sav" gives "c:\juego\a.sav".
inline std::string comparable(const fs::path& p) {
    std::string t = nucleo::texto::minusculas(p.string());
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
}

// Every neighbour of the operations on games in one fake: the answers are plain fields a test
// sets, and what it was asked to do is written down.
class Vecindad final : public savevyr::JuegosEnMarcha,
                       public savevyr::Emuladores,
                       public savevyr::PodarCopias,
                       public savevyr::Hilos,
                       public savevyr::ExesDeJuego,
                       public savevyr::Nube,
                       public savevyr::FijadasNube,
                       public savevyr::ElegirCarpeta,
                       public savevyr::ContribuirJuego,
                       public savevyr::Trabajos,
                       public savevyr::Renombrar {
public:
    std::vector<std::string> en_marcha;
    // The final underscore keeps this field apart from the method of the same name that returns
    // it.
    bool emulador_abierto_ = false;
    savevyr::RutasEmulador rutas;
    std::vector<std::string> podadas;
    std::vector<std::string> hilos;  // names of the threads started (their bodies do not run)
    std::vector<std::string> exes;
    // Decides both the answer to an upload and whether it is noted, so an empty upload list can
    // mean that the cloud was off.
    bool nube_conectada = false;
    std::vector<fs::path> subidas;
    std::vector<std::string> borradas_nube;  // "<id>|<folder>|<file>"
    std::vector<std::string> huecos_nube;    // "<id>" or "<id>-<deleted slot>"
    std::vector<std::string> huecos_traidos;  // games whose cloud slots were asked for
    std::vector<std::string> pines;  // "<file>+" pinned, "<file>-" unpinned
    std::vector<std::string> titulos;
    std::vector<std::string> inicios;
    // Left empty, it stands for a chooser closed without a choice.
    std::optional<std::string> elegida;
    std::vector<std::string> contribuidos;
    // Jobs are kept with their names and do not start by themselves; a test that needs a job's
    // effect has to call the stored function.
    std::vector<std::pair<std::string, std::function<void()>>> lanzados;
    // Renames: the system's, or every rename but of a ".moviendo" file fails ("otra unidad"), or
    // every rename fails ("solo lectura").
    enum class Disco { propio, otra_unidad, solo_lectura } disco = Disco::propio;
    // The file names asked for as targets, failed attempts included. An entry here does not prove
    // that the rename happened.
    std::vector<std::string> renombrados;

    std::vector<std::string> juegos_en_marcha() override { return en_marcha; }
    bool emulador_abierto(const biblioteca::Juego&) override { return emulador_abierto_; }
    savevyr::RutasEmulador rutas_emulador(const biblioteca::Juego&) override { return rutas; }
    std::vector<std::string> sesiones_emulador() override { return {}; }
    void podar_copias(const biblioteca::Juego&, const std::string& c) override { podadas.push_back(c); }
    // Answers that the thread started while its body is thrown away, so the caller goes on as
    // usual and nothing runs in parallel with the test.
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)>) override {
        hilos.push_back(nombre);
        return true;
    }
    std::vector<std::string> exes_de_juego(const biblioteca::Juego&) override { return exes; }
    bool subir_a_nube(const biblioteca::Juego&, const fs::path& c, const std::vector<std::string>&) override {
        if (nube_conectada) subidas.push_back(c);
        return nube_conectada;
    }
    void borrar_en_nube(const std::string& id, const std::string& c, const std::string& a) override {
        borradas_nube.push_back(id + "|" + c + "|" + a);
    }
    // Deleting slot 2 of "steam:1" is noted as "steam:1-2"; a plain sync gives "steam:1".
    void sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) override {
        huecos_nube.push_back(borrado ? j.id + "-" + std::to_string(*borrado) : j.id);
    }
    void traer_huecos(const biblioteca::Juego& j) override { huecos_traidos.push_back(j.id); }
    void fijar_en_nube(const std::string&, const std::string& a, bool f) override { pines.push_back(a + (f ? "+" : "-")); }
    // The title and the starting folder are noted before the answer is given. A closed chooser is
    // a successful result with nothing in it, which is different from an error.
    Resultado<std::optional<std::string>> elegir_carpeta(const std::string& t, const std::string& i) override {
        titulos.push_back(t);
        inicios.push_back(i);
        return elegida;
    }
    void contribuir_juego(const biblioteca::Juego& j) override { contribuidos.push_back(j.id); }
    void lanzar(std::string nombre, std::function<void()> trabajo) override {
        lanzados.emplace_back(std::move(nombre), std::move(trabajo));
    }
    // The attempt is noted first, so failures leave a trace too. For another drive the source name
    // decides: "a.zip" fails as a move across drives would, while "a.zip.moviendo" already lies at
    // the destination and goes to the system's rename.
    Resultado<void> renombrar(const fs::path& de, const fs::path& a) override {
        renombrados.push_back(a.filename().string());
        if (disco == Disco::solo_lectura) return nucleo::fallo("solo lectura");
        if (disco == Disco::otra_unidad && !de.filename().string().ends_with(".moviendo")) return nucleo::fallo("otra unidad");
        return plataforma::archivos::renombrar(de, a);
    }
};

// The common base for tests on one game. It keeps direct names for parts of the fake and for the
// neighbours, so a test can change an answer between two calls.
class JuegoPartidas : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<savevyr::Estado> estado;
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    fs::path raiz;
    fs::path partidas;
    biblioteca::Juego juego;
    // Declared before the references that follow, because members are initialised in order of
    // declaration and those bind to its fields.
    std::shared_ptr<Vecindad> f = std::make_shared<Vecindad>();
    std::vector<std::string>& en_marcha = f->en_marcha;
    bool& emulador_abierto = f->emulador_abierto_;
    std::vector<std::string>& podadas = f->podadas;
    std::string ultima;
    savevyr::VecinosJuego vecinos;

    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        maquina.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
                         maquina.ruta("C:\\Users\\jugador\\Documents").string());
        estado = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        // The settings have to be applied before the backups folder is read from them on the next
        // line. That path is read once, so after a move it still names the old root.
        estado->aplicar_al_arrancar();
        raiz = fs::path(estado->ajustes().carpeta);
        partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
        fs::create_directories(partidas);
        juego.id = "steam:1";
        juego.tienda = biblioteca::Tienda::steam;
        juego.id_tienda = "1";
        juego.nombre = "Juego";
        bib->reemplazar({juego});
        // Needs the state and the game's id, both set above: the folder is filed in the settings
        // under that id.
        anadir_manual(partidas);
        vecinos.biblioteca = bib;
        vecinos.estado = estado;
        // The context gets an emulator source of its own, so the emulator paths set in the fake
        // reach the operations but not the resolver.
        vecinos.contexto = std::make_shared<savevyr::bd::Contexto>(estado, bib, std::make_shared<apoyo::EmuladoresFijos>());
        // One object serves behind many interfaces, so calls made through different neighbours end
        // up in the same record.
        vecinos.en_marcha = f;
        vecinos.emuladores = f;
        vecinos.poda = f;
        vecinos.respaldos = std::make_shared<savevyr::Respaldos>();
        vecinos.hilos = f;
        vecinos.exes = f;
        vecinos.nube = f;
        vecinos.fijadas_nube = f;
        vecinos.elegir = f;
        vecinos.grandes = std::make_shared<savevyr::ListaGrandes>();
        vecinos.contribuir = f;
        vecinos.trabajos = f;
        vecinos.renombrar = f;
    }
    // The work handed to the fake holds the fake itself (the contribution it reaches); dropping
    // it here breaks that cycle.
    void TearDown() override { f->lanzados.clear(); }
    savevyr::VecinosJuego& v() { return vecinos; }

    // Adds to the game's list and does not replace it: a second call leaves the game with two
    // folders.
    void anadir_manual(const fs::path& carpeta) {
        EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales[juego.id].push_back(carpeta.string()); }).ok());
    }
    fs::path carpeta_juego() const { return raiz / "Juego"; }
    // Permits the save folder alone. A new set is built at each call, so a test can add a root to
    // its own without touching another's.
    savevyr::seguro::Raices raices() {
        savevyr::seguro::Raices r;
        savevyr::seguro::anadir_raiz(r, partidas.string());
        return r;
    }
    // A copy of the save folder as the engine makes one; its file name.
    std::string copiar() {
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", juego.id, {partidas.string()},
                                              savevyr::MotivoCopia::manual, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return r.ok() ? r->archivo : std::string();
    }
    // Safety copies are told apart by the words in their file name, without opening the archives.
    std::size_t copias_de_seguridad() const {
        std::size_t n = 0;
        for (const auto& c : apoyo::entradas(carpeta_juego()))
            if (c.find("antes de restaurar") != std::string::npos) ++n;
        return n;
    }
    // A copy made elsewhere: entries and index as given, signed with another key.
    fs::path ajena(const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& entradas,
                   const std::vector<savevyr::Parte>& partes, std::optional<std::uint64_t> omitidos = 0) {
        // The index takes the id the fixture's game has at this moment, so a test that changes the
        // id must do so first. The count of skipped files can be passed as absent, which is not
        // the same as zero.
        savevyr::Indice i;
        i.id = juego.id;
        i.partes = partes;
        i.omitidos = omitidos;
        i.firma = std::string(64, '0');
        fs::path p = carpeta_juego() / nombre;
        apoyo::escribir_copia_ajena(p, entradas, nucleo::json::escribir(Json(i)));
        return p;
    }
    // The learned record says these games were all seen writing the folder.
    void aprendido_con_duenos(const fs::path& carpeta, const std::vector<std::string>& ids) {
        // The guard holds the lock on the learned record and gives it up on return, so a call that
        // follows in the test can take it.
        auto g = vecinos.contexto->bloquear_aprendido();
        // The key is the path in lower case. Assigning replaces the owners noted before, so a
        // second call for the same folder does not add to the first.
        g.datos.duenos[nucleo::texto::minusculas(carpeta.string())] = ids;
    }
};

}  // namespace juego_apoyo
