// The slots file and the journalled slot change, down to a process killed at every step.
#include "apoyo/capacidades.hpp"
#include "savevyr/huecos.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"

#include "copias_apoyo.hpp"
#include "nucleo/eventos.hpp"
#include "plataforma/archivos.hpp"

// Exercises the reading and saving of huecos.json and the slot changes made through cambiar_con,
// on real folders. The fixture points every change at one saves folder, partidas, and at a slots
// folder beneath the game's own. The tests then compare save bytes, the slots file and what lies
// beside the saves. The last test starts this same binary again as a child that kills itself at a
// chosen step. The parent then calls terminar_cambio and accepts only a change wholly undone or
// wholly done.
extern char** environ;

namespace {

// The engine's precondition reduced to its answer: the swap list is this one folder.
class SoloEsta final : public savevyr::huecos::Precondicion {
public:
    explicit SoloEsta(std::string ruta) : ruta_(std::move(ruta)) {}
    // The requested list is ignored, so the answer is the same single folder whatever the change
    // asks for.
    nucleo::Resultado<std::vector<std::string>> lista_de_cambio(const std::vector<std::string>&) override {
        return std::vector<std::string>{ruta_};
    }

private:
    std::string ruta_;
};

namespace fs = std::filesystem;
using namespace copias_apoyo;
namespace huecos = savevyr::huecos;

TEST(HuecosArchivo, lectura_por_casos) {
    // The two valid texts show that a slot may be an object or an array, that the array may stop
    // after the name, and that an unknown key or a null cambiando is accepted. The rejected ones
    // lack activo, lista, a slot's name or part of an apartados entry, or carry a negative or
    // repeated activo, or are not JSON.
    struct Caso {
        const char* texto;
        bool valido;
    } casos[] = {
        {R"({"activo":1,"lista":[{"n":1,"nombre":"Hueco 1"}]})", true},
        {R"({"activo":2,"lista":[[1,"A",5,6],[2,"B"]],"rutas":["C:\\x"],"cambiando":null,"apartados":[],"otra":1})", true},
        {R"({"activo":1})", false},
        {R"({"lista":[]})", false},
        {R"({"activo":1,"lista":[{"n":1}]})", false},
        {R"({"activo":1,"lista":[],"apartados":[{"original":"C:\\x"}]})", false},
        {R"({"activo":-1,"lista":[]})", false},
        {R"({"activo":1,"activo":2,"lista":[]})", false},
        {"no es json", false},
    };
    for (const auto& c : casos) EXPECT_EQ(huecos::leer_texto_huecos(c.texto).has_value(), c.valido) << c.texto;
    // Slot 3 comes before slot 1 so that any sorting would show. The keys left out must read as
    // empty, and a missing fecha as 0.
    auto a = huecos::leer_texto_huecos(R"({"activo":1,"lista":[{"n":3,"nombre":"C"},{"n":1,"nombre":"A"}]})");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->rutas.empty());
    EXPECT_FALSE(a->cambiando);
    EXPECT_EQ(a->lista[0].n, 3u) << "file order is kept";
    EXPECT_EQ(a->lista[0].fecha, 0u);
}

class Huecos : public Base {
protected:
    fs::path carpeta;
    savevyr::seguro::Raices raices;
    // The base set-up runs first because carpeta_juego() and partidas are used right after it. The
    // slots folder is only named here, not created, and a later test relies on its absence.
    void SetUp() override {
        Base::SetUp();
        carpeta = carpeta_juego() / "Huecos";
        savevyr::seguro::anadir_raiz(raices, partidas.string());
    }
    huecos::Cambio cambio(std::uint32_t n, huecos::Modo modo) {
        huecos::Cambio c;
        c.carpeta = carpeta;
        c.raices = raices;
        c.juego = "Juego";
        c.id = "steam:1";
        c.n = n;
        c.modo = modo;
        c.precondicion = std::make_shared<SoloEsta>(partidas.string());
        return c;
    }
    // A failed read is recorded and an empty Archivo handed back, so the caller goes on to its own
    // checks without dereferencing an error.
    huecos::Archivo leer() {
        auto a = huecos::leer_o_defecto(carpeta);
        EXPECT_TRUE(a.ok()) << a.mensaje();
        return a.ok() ? *a : huecos::Archivo{};
    }
};

TEST_F(Huecos, un_archivo_danado_se_aparta_se_avisa_y_para_los_huecos) {
    // The text breaks off after the lista key, as a half-written file would.
    const std::string roto = "{\"activo\":2,\"lista\":";
    apoyo::escribir(carpeta / "huecos.json", roto);
    // Drains names left by earlier reads, so that the later comparison sees just the one this test
    // causes.
    nucleo::tomar_danados();
    auto r = huecos::leer_huecos(carpeta);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("dañado"), std::string::npos);
    EXPECT_FALSE(fs::exists(carpeta / "huecos.json"));
    std::vector<std::string> apartados;
    for (const auto& n : apoyo::entradas(carpeta))
        if (n.starts_with("huecos.json.dañado-")) apartados.push_back(n);
    ASSERT_EQ(apartados.size(), 1u);
    EXPECT_EQ(apoyo::leer(carpeta / apartados[0]), roto) << "set aside as it was";
    EXPECT_NE(r.mensaje().find(apartados[0]), std::string::npos) << "the sentence names where it is: " << r.mensaje();
    EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"huecos.json"}) << "the page hears of it";

    // Until the user deals with the set-aside file, no default takes its place.
    EXPECT_EQ(huecos::leer_huecos(carpeta).mensaje(), r.mensaje());
    // huecos.json is already gone by now, so this refusal has to come from the set-aside file
    // still lying in the folder.
    auto c = huecos::cambiar_con(*estado, cambio(2, huecos::Modo::vacio));
    EXPECT_EQ(c.mensaje(), r.mensaje()) << "slot changes refuse";
    EXPECT_FALSE(fs::exists(carpeta / "huecos.json"));

    fs::remove(carpeta / apartados[0]);
    auto despues = huecos::leer_huecos(carpeta);
    ASSERT_TRUE(despues.ok()) << despues.mensaje();
    // Success with no value means there is no slots file, which callers must tell apart from a
    // failed read.
    EXPECT_FALSE(despues->has_value());
}

// The first save has no earlier file to keep, so .anterior appears only with the second, holding
// the default name "Hueco 1" while huecos.json holds "Nuevo".
TEST_F(Huecos, guardar_deja_la_generacion_anterior) {
    auto a = huecos::por_defecto();
    ASSERT_TRUE(huecos::guardar_huecos(carpeta, a).ok());
    EXPECT_FALSE(fs::exists(carpeta / "huecos.json.anterior"));
    a.lista[0].nombre = "Nuevo";
    ASSERT_TRUE(huecos::guardar_huecos(carpeta, a).ok());
    EXPECT_EQ(huecos::leer_texto_huecos(apoyo::leer(carpeta / "huecos.json.anterior"))->lista[0].nombre, "Hueco 1");
    EXPECT_EQ(leer().lista[0].nombre, "Nuevo");
    EXPECT_FALSE(fs::exists(carpeta / "huecos.json.parcial"));
}

TEST_F(Huecos, modos_y_sus_errores) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    // With no slots file the active slot counts as 1, so loading slot 1 succeeds without even
    // creating the folder.
    EXPECT_TRUE(huecos::cambiar_con(*estado, cambio(1, huecos::Modo::cargar)).ok()) << "already active";
    EXPECT_FALSE(fs::exists(carpeta)) << "touches nothing";
    EXPECT_EQ(huecos::cambiar_con(*estado, cambio(11, huecos::Modo::vacio)).mensaje(), "Hueco no válido");
    EXPECT_EQ(huecos::cambiar_con(*estado, cambio(2, huecos::Modo::cargar)).mensaje(), "Ese hueco no tiene partida guardada");

    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(2, huecos::Modo::copia)).ok());
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno") << "a copied slot leaves the saves as they are";
    // Copying into slot 2 stores the current saves for both slots, hence equal bytes here and
    // equal dates and sizes in the list.
    EXPECT_EQ(apoyo::leer(carpeta / "Hueco 1.zip"), apoyo::leer(carpeta / "Hueco 2.zip"));
    auto a = leer();
    EXPECT_EQ(a.activo, 2u);
    ASSERT_EQ(a.lista.size(), 2u);
    EXPECT_EQ(a.lista[1].fecha, a.lista[0].fecha);
    EXPECT_EQ(a.lista[1].tamano, a.lista[0].tamano);
    EXPECT_EQ(huecos::cambiar_con(*estado, cambio(1, huecos::Modo::vacio)).mensaje(), "Ese hueco ya existe");

    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(3, huecos::Modo::vacio)).ok());
    EXPECT_TRUE(fs::is_directory(partidas));
    EXPECT_TRUE(apoyo::entradas(partidas).empty()) << "an empty slot starts with no save";
    // Leaving slot 3 has to store this file: loading 1 brings back "uno", and loading 3 again must
    // bring back "tres".
    apoyo::escribir(partidas / "slot.sav", "tres");
    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(1, huecos::Modo::cargar)).ok());
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(3, huecos::Modo::cargar)).ok());
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "tres");
    for (const auto& n : apoyo::entradas(partidas.parent_path())) EXPECT_FALSE(n.ends_with(".vornelle-apartado")) << n;
    EXPECT_EQ(leer().lista.size(), 3u);
}

TEST_F(Huecos, restos_de_un_cambio_anterior_paran_el_cambio) {
    apoyo::escribir(partidas / "slot.sav", "uno");
    // Occupies beforehand the very place where the change would set the saves aside. The change
    // must refuse and not overwrite or mix in what is there.
    apoyo::escribir(huecos::ruta_de_apartado(partidas) / "viejo.sav", "x");
    auto r = huecos::cambiar_con(*estado, cambio(2, huecos::Modo::vacio));
    EXPECT_TRUE(r.mensaje().starts_with("No se pudo cambiar de hueco; tu partida sigue como estaba: Quedan restos de un cambio anterior en"))
        << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "slot.sav"), "uno");
    EXPECT_EQ(leer().activo, 1u);
}

TEST_F(Huecos, un_sitio_que_ya_no_es_del_juego_no_se_toca_al_deshacer) {
    auto otro = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Otro");
    // This folder is a plausible saves location but is not among raices, which hold partidas
    // alone. Undoing must skip it and still clear cambiando.
    apoyo::escribir(otro / "suyo.sav", "x");
    auto a = huecos::por_defecto();
    a.cambiando = 2;
    a.apartados.push_back({otro.string(), true});
    ASSERT_TRUE(huecos::guardar_huecos(carpeta, a).ok());
    ASSERT_TRUE(huecos::terminar_cambio(*estado, carpeta, raices).ok());
    EXPECT_EQ(apoyo::leer(otro / "suyo.sav"), "x");
    EXPECT_FALSE(leer().cambiando);
}

// ---- a change cut short at each step --------------------------------------------------------------

TEST(HuecosMatados, ayudante) {
    const char* carpeta = std::getenv("KESTRUN_HUECO_CARPETA");
    const char* partidas = std::getenv("KESTRUN_HUECO_PARTIDAS");
    const char* matar = std::getenv("KESTRUN_HUECO_MATAR");
    // An ordinary run of the suite lacks these variables and skips; only the spawned child gets
    // them.
    if (!carpeta || !partidas || !matar) GTEST_SKIP() << "run by HuecosMatados.*";
    savevyr::Estado estado{apoyo::vecinos_savevyr()};
    struct Matar final : huecos::OyentePasos {
        int en = 0;
        int cuenta = 0;
        void paso(std::string_view) override {
            // Steps count from 1: with en = 3 the first two calls return and the third kills.
            // SIGKILL cannot be caught, so no destructor or clean-up runs and the disk stays as
            // that step left it. If en exceeds the number of steps, the change runs to its end.
            if (++cuenta == en) ::raise(SIGKILL);
        }
    };
    auto matar_en = std::make_shared<Matar>();
    matar_en->en = std::atoi(matar);
    // The listener must be in place before cambiar_con starts, or the early steps would go
    // uncounted.
    nucleo::contexto().pieza<huecos::Pasos>().poner(matar_en);
    huecos::Cambio c;
    c.carpeta = carpeta;
    savevyr::seguro::anadir_raiz(c.raices, partidas);
    c.juego = "Juego";
    c.id = "steam:1";
    c.n = 2;
    c.precondicion = std::make_shared<SoloEsta>(partidas);
    auto r = huecos::cambiar_con(estado, c);
    nucleo::contexto().pieza<huecos::Pasos>().poner(nullptr);
    ASSERT_TRUE(r.ok()) << r.mensaje();
}

TEST_F(Huecos, matar_el_proceso_en_cada_paso_deja_el_cambio_deshecho_o_terminado) {
    // The slots share a.sav with different contents, and each has a file of its own: solo1.sav in
    // slot 1, sub/b.sav in slot 2. Any mixture of the two therefore shows up.
    apoyo::escribir(partidas / "a.sav", "uno");
    apoyo::escribir(partidas / "solo1.sav", "uno-solo");
    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(2, huecos::Modo::vacio)).ok());
    apoyo::escribir(partidas / "a.sav", "dos");
    apoyo::escribir(partidas / "sub" / "b.sav", "dos-b");
    ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(1, huecos::Modo::cargar)).ok());

    bool completo = false;
    int matados = 0;
    // Each round starts with slot 1 active and kills one step later than the last. If a change had
    // 6 steps, k = 1 to 6 would be killed and k = 7 would finish, ending the loop with matados at
    // 6. The limit of 30 stops a change that never completes.
    for (int k = 1; k < 30 && !completo; ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("KESTRUN_HUECO_CARPETA=" + carpeta.string());
        env.push_back("KESTRUN_HUECO_PARTIDAS=" + partidas.string());
        env.push_back("KESTRUN_HUECO_MATAR=" + std::to_string(k));
        std::vector<char*> envp;
        // Pointers are taken only once env has stopped growing, since a reallocation would leave
        // them dangling. The array must end in a null pointer.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string exe = fs::read_symlink("/proc/self/exe").string();
        // Without the filter the child would run the whole suite, this test included.
        std::string filtro = "--gtest_filter=HuecosMatados.ayudante";
        char* argv[] = {exe.data(), filtro.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        // A normal exit means the kill step was never reached; a failed assertion in the child
        // also exits normally, so the status must be 0 as well.
        completo = WIFEXITED(st);
        if (completo) ASSERT_EQ(WEXITSTATUS(st), 0);
        else ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
        if (!completo) ++matados;

        // The next look at the slots.
        ASSERT_TRUE(huecos::terminar_cambio(*estado, carpeta, raices).ok());
        auto a = leer();
        EXPECT_FALSE(a.cambiando);
        EXPECT_TRUE(a.apartados.empty());
        for (const auto& n : apoyo::entradas(partidas.parent_path())) EXPECT_FALSE(n.ends_with(".vornelle-apartado")) << n;
        if (a.activo == 1) {
            EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "uno");
            EXPECT_EQ(apoyo::leer(partidas / "solo1.sav"), "uno-solo");
            EXPECT_FALSE(fs::exists(partidas / "sub")) << "what the target wrote is gone";
        } else {
            ASSERT_EQ(a.activo, 2u);
            EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "dos");
            EXPECT_EQ(apoyo::leer(partidas / "sub" / "b.sav"), "dos-b");
            EXPECT_FALSE(fs::exists(partidas / "solo1.sav"));
            // Slot 1's saves live on in its copy: back to it for the next round.
            ASSERT_TRUE(huecos::cambiar_con(*estado, cambio(1, huecos::Modo::cargar)).ok());
            EXPECT_EQ(apoyo::leer(partidas / "solo1.sav"), "uno-solo");
        }
        // Slot 2's stored copy must outlast every round, because the next one loads from it.
        EXPECT_TRUE(fs::exists(carpeta / "Hueco 2.zip"));
    }
    EXPECT_TRUE(completo) << "the change ran to its end once no kill was asked";
    // Started, one location set aside, placed, changed, finished: each write was heard.
    EXPECT_GE(matados, 5) << "the listener in the context hears every step";
}

}  // namespace
