// A game's slots sent to the cloud over the loopback fake: first upload, nothing the second time,
// renames, newer cloud versions, short archives, deletions remembered against older versions on
// other machines, and slots never saved.
#include "maquina.hpp"
#include "nube/huecos.hpp"
#include "nube/indice.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;

// The game's key in the index, apart from the folder name "Juego" used in the cloud's paths.
const std::string kJuegoHuecos = "steam:1";

// Plays one or more machines against a single Dropbox account: the machine is just an argument of
// sincronizar, and all of them share the same local folder.
class HuecosNube : public Maquina {
protected:
    fs::path carpeta;

    void SetUp() override {
        Maquina::SetUp();
        carpeta = tmp / "copias" / "Juego" / "Huecos";
        fs::create_directories(carpeta);
        nube.cuenta("dropbox", "acceso", "r");
        // sincronizar reaches its session through the main slot, so the account has to be linked
        // there first.
        vincular(nube::Ranura::principal, token(Proveedor::dropbox, "acceso", "r", ahora() + 3600));
    }

    // Writes the archive and returns the record that describes it, with the size taken from the
    // contents. Calling it again for the same number replaces the file, which is how a test gives
    // another machine a different version.
    savevyr::huecos::Hueco hueco(std::uint32_t n, std::uint64_t fecha, const std::string& contenido,
                                 std::string nombre = {}) {
        apoyo::escribir(carpeta / ("Hueco " + std::to_string(n) + ".zip"), contenido);
        return {n, nombre.empty() ? "Hueco " + std::to_string(n) : nombre, fecha, contenido.size()};
    }

    nube::Resultado<bool> sincronizar(std::vector<savevyr::huecos::Hueco> lista,
                                      std::optional<std::uint32_t> borrado = {},
                                      const std::string& equipo = "00000000000000aa", std::uint64_t ahora_local = 5000) {
        nube::SincroniaHuecos h{kJuegoHuecos, "Juego", {carpeta, 1, std::move(lista)}, borrado, equipo, ahora_local};
        // h is captured by reference and lives until con_sesion returns. The bool that comes back
        // says whether the cloud was changed.
        return nube::con_sesion(*propio, nube::Ranura::principal,
                                [&](pv::Sesion& s) { return nube::sincronizar_huecos(s, h); });
    }
    // Reads the index as the cloud holds it now. With no file, or no entry for the game, it
    // returns an empty value, so tests can check emptiness without looking for the file first.
    nube::HuecosRemotos remotos() {
        auto t = nube.contenido("dropbox", "sincronizacion.json");
        if (!t) return {};
        auto i = nube::analizar_indice(*t);
        EXPECT_TRUE(i) << i.mensaje();
        return i && i->huecos.count(kJuegoHuecos) ? i->huecos.at(kJuegoHuecos) : nube::HuecosRemotos{};
    }
    // Archives and the index go up through the same route, so an unchanged count means that
    // neither was written.
    std::size_t escrituras() { return nube.peticiones("/2/files/upload").size(); }
};

TEST_F(HuecosNube, un_hueco_nuevo_se_sube_y_se_anota_y_la_segunda_vez_no_cambia_nada) {
    auto r = sincronizar({hueco(1, 1000, "partida uno")});
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(*r);
    EXPECT_EQ(nube.contenido("dropbox", "Juego/Huecos/Hueco 1.zip"), "partida uno");
    auto e = remotos();
    EXPECT_EQ(e.carpeta, "Juego");
    ASSERT_EQ(e.lista.size(), 1u);
    EXPECT_EQ(e.lista[0].n, 1u);
    EXPECT_EQ(e.lista[0].fecha, 1000u);
    // The length in bytes of "partida uno".
    EXPECT_EQ(e.lista[0].tamano, 11u);
    EXPECT_EQ(e.lista[0].equipo, "00000000000000aa");

    // The record is not cleared, so the second run is judged against the total after the first.
    const auto antes = escrituras();
    const auto indice = nube.contenido("dropbox", "sincronizacion.json");
    r = sincronizar({hueco(1, 1000, "partida uno")});
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r);
    EXPECT_EQ(escrituras(), antes) << "nothing uploaded or written";
    EXPECT_EQ(nube.contenido("dropbox", "sincronizacion.json"), indice);
    EXPECT_FALSE(nube.peticiones("/2/files/list_folder").empty()) << "the folder was compared";
}

TEST_F(HuecosNube, decide_que_subir_por_fecha_tamano_y_nombre) {
    // fecha_nube and en_nube are the cloud's side, local is this machine's; sube says whether the
    // archive must be replaced.
    struct Caso {
        const char* que;
        std::uint64_t fecha_nube;
        std::string en_nube;  // the archive in the cloud
        savevyr::huecos::Hueco local;
        bool sube;
        std::string nombre_final;
    };
    const std::string diez = "0123456789";
    const std::string otros_diez = "abcdefghij";  // the cloud's archive, same size: replaced only by an upload
    // With equal dates only the name is updated, in the index. An upload needs a later local date,
    // as 1500 against 1000, or an archive in the cloud shorter than it should be, as 5 bytes
    // against 10. With 2000 in the cloud against 1000 here, nothing goes up.
    const Caso casos[] = {
        {"a rename uploads nothing and renames the entry", 1000, otros_diez, {1, "Jefe final", 1000, 10}, false, "Jefe final"},
        {"a later cloud version is kept", 2000, otros_diez, {1, "Hueco 1", 1000, 10}, false, "Hueco 1"},
        {"a short archive in the cloud goes again", 1000, "01234", {1, "Hueco 1", 1000, 10}, true, "Hueco 1"},
        {"a newer local version goes", 1000, otros_diez, {1, "Hueco 1", 1500, 10}, true, "Hueco 1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Each row starts from an empty cloud, so the archive and index of the row before cannot
        // decide it.
        nube.vaciar();
        pv::Indice i;
        // The entry says 10 bytes in every row, even where the archive holds 5. The short one can
        // therefore be noticed only by looking at the file's real size, not by trusting the index.
        i.huecos[kJuegoHuecos] = nube::HuecosRemotos{"Juego", {{1, "Hueco 1", c.fecha_nube, 10, "otro", "Otro"}}, {}};
        nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i));
        nube.poner("dropbox", "Juego/Huecos/Hueco 1.zip", c.en_nube);
        apoyo::escribir(carpeta / "Hueco 1.zip", diez);
        auto r = sincronizar({c.local});
        ASSERT_TRUE(r) << r.mensaje();
        // The cloud's contents differ from the local ones at the start of each row, so finding
        // them equal proves an upload.
        EXPECT_EQ(nube.contenido("dropbox", "Juego/Huecos/Hueco 1.zip") == diez, c.sube);
        auto e = remotos();
        ASSERT_EQ(e.lista.size(), 1u);
        EXPECT_EQ(e.lista[0].nombre, c.nombre_final);
    }
}

TEST_F(HuecosNube, un_hueco_sin_fecha_o_sin_archivo_nunca_se_sube) {
    // A record with a date but no file on disk, the opposite of slot 1 below, which has a file and
    // date 0. Both are passed over without an error.
    auto sin_archivo = savevyr::huecos::Hueco{2, "Hueco 2", 1000, 5};
    auto r = sincronizar({hueco(1, 0, "nunca guardado"), sin_archivo});
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(*r);
    // No index is written either: with no slot to send there is nothing to note.
    EXPECT_EQ(escrituras(), 0u);
}

TEST_F(HuecosNube, un_hueco_borrado_en_a_no_vuelve_desde_b_salvo_si_b_lo_guarda_despues) {
    ASSERT_TRUE(sincronizar({hueco(1, 1000, "uno"), hueco(3, 1000, "tres")}).ok());
    // A deletes slot 3 at 5000.
    auto r = sincronizar({hueco(1, 1000, "uno")}, 3u, "00000000000000aa", 5000);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(*r);
    EXPECT_FALSE(nube.contenido("dropbox", "Juego/Huecos/Hueco 3.zip"));
    auto e = remotos();
    ASSERT_EQ(e.lista.size(), 1u);
    // The mark pairs the slot's number with the time of the deletion, here the 5000 passed as the
    // local time. Later versions are measured against it.
    EXPECT_EQ(e.borrados, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{3, 5000}}));

    // B still has its older slot 3: it stays out of the cloud.
    r = sincronizar({hueco(1, 1000, "uno"), hueco(3, 4000, "tres de b")}, std::nullopt, "00000000000000bb");
    ASSERT_TRUE(r) << r.mensaje();
    // B's version is from 4000, before the deletion at 5000, so it neither goes up nor changes the
    // index.
    EXPECT_FALSE(*r);
    EXPECT_FALSE(nube.contenido("dropbox", "Juego/Huecos/Hueco 3.zip"));

    // B saves slot 3 again after the deletion: it goes up and the mark goes.
    r = sincronizar({hueco(1, 1000, "uno"), hueco(3, 6000, "tres nuevo")}, std::nullopt, "00000000000000bb");
    ASSERT_TRUE(r) << r.mensaje();
    // 6000 is later than 5000, so the save outlives the deletion.
    EXPECT_TRUE(*r);
    EXPECT_EQ(nube.contenido("dropbox", "Juego/Huecos/Hueco 3.zip"), "tres nuevo");
    e = remotos();
    // The mark has to go along with the upload, or the slot would be listed as present and deleted
    // at the same time.
    EXPECT_TRUE(e.borrados.empty());
    ASSERT_EQ(e.lista.size(), 2u);
    EXPECT_EQ(e.lista[1].n, 3u);
    // The entry names the machine that sent this version, not the one that first had the slot.
    EXPECT_EQ(e.lista[1].equipo, "00000000000000bb");
}

TEST_F(HuecosNube, un_fallo_al_subir_no_toca_el_indice) {
    nube.fallar("POST", "/2/files/upload", apoyo::RespuestaFalsa{500, {}, "{}"}, 10);
    auto r = sincronizar({hueco(1, 1000, "uno")});
    EXPECT_FALSE(r);
    // The entry follows the archive: written before a failed upload, it would announce to other
    // machines a file that is not in the cloud.
    EXPECT_TRUE(remotos().lista.empty());
}

}  // namespace
}  // namespace prueba_nube
