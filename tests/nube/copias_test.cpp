// Save copies in the cloud over the loopback fake: the upload with its size check, the index entry
// and the pruning that spares pins and shared folders; the deletion of a copy's twin, owed while
// the cloud cannot be reached and retried before the next upload.
#include <atomic>

#include "apoyo/capacidades.hpp"
#include "maquina.hpp"
#include "nube/copias.hpp"
#include "nube/indice.hpp"
#include "savevyr/ajustes.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;

// Pins, limits and index entries are keyed by this id, while the cloud folder goes by the game's
// name, "Juego".
const std::string kId = "steam:1";
// The date in the name decides which copy is newer, and this one is later than all of kViejas.
const std::string kNuevo = "2026-01-20 10-00-00.zip";
// Older copies already in the cloud, oldest first.
const std::vector<std::string> kViejas = {"2026-01-01 10-00-00.zip", "2026-01-02 10-00-00.zip",
                                          "2026-01-03 10-00-00.zip", "2026-01-04 10-00-00.zip",
                                          "2026-01-05 10-00-00.zip"};

class CopiasNube : public Maquina {
protected:
    std::shared_ptr<savevyr::Estado> estado;
    fs::path copias;

    void SetUp() override {
        Maquina::SetUp();
        estado = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        copias = tmp / "copias";
        // With the limit at 3, five old copies and a new one are enough to make pruning happen
        // unless a test changes the limit.
        ASSERT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) {
                                 a.carpeta = copias.string();
                                 a.copias_por_juego = 3;
                             }).ok());
        nube.cuenta("dropbox", "acceso", "r");
        vincular(nube::Ranura::principal, token(Proveedor::dropbox, "acceso", "r", ahora() + 3600));
    }

    void ajustar(const std::function<void(savevyr::Ajustes&)>& f) { ASSERT_TRUE(estado->cambiar_ajustes(f).ok()); }

    // Writes the local file that the upload will read and returns its description. The content
    // includes the name, so each copy can be told from the others in the cloud and its size is
    // easy to work out.
    nube::CopiaNueva nueva(const std::string& archivo = kNuevo, std::vector<std::string> fijadas = {}) {
        const fs::path ruta = copias / "Juego" / archivo;
        apoyo::escribir(ruta, "contenido de " + archivo);
        return {kId, "Juego", ruta, std::move(fijadas)};
    }

    // The upload thread's body run here; the count of uploads in flight is back where it was.
    void sincronizar(const nube::CopiaNueva& c) {
        // Starting at 7 tells a decrement by one from a reset to zero. Every test that calls this
        // helper checks it, including those where nothing is uploaded, so an early return must
        // lower the count as well.
        std::atomic<std::uint64_t> en_curso{7};
        nube::sincronizar_juego(*propio, *estado, c, en_curso);
        EXPECT_EQ(en_curso.load(), 6u);
    }

    // The content "vieja" is 5 bytes long, the size that the handmade listing further down
    // reports.
    void poner_viejas() {
        for (const auto& v : kViejas) nube.poner("dropbox", "Juego/" + v, "vieja");
    }
    // Returns the old copies still in the cloud in the order of kViejas, oldest first, so the
    // result can be compared with that list directly.
    std::vector<std::string> en_nube() {
        std::vector<std::string> r;
        for (const auto& v : kViejas)
            if (nube.contenido("dropbox", "Juego/" + v)) r.push_back(v);
        return r;
    }
    // No index file gives nullopt. One that cannot be parsed also gives nullopt but marks the test
    // as failed; it uses EXPECT because ASSERT can't return from a function with a result.
    std::optional<pv::Indice> indice() {
        auto t = nube.contenido("dropbox", "sincronizacion.json");
        if (!t) return std::nullopt;
        auto i = nube::analizar_indice(*t);
        EXPECT_TRUE(i) << i.mensaje();
        return i ? std::optional(*i) : std::nullopt;
    }
    void poner_indice(const pv::Indice& i) { nube.poner("dropbox", "sincronizacion.json", *nube::serializar_indice(i)); }
};

// ---- how many copies stay -----------------------------------------------------------------------

TEST(CopiasAGuardar, el_limite_del_juego_y_el_de_la_nube) {
    // An empty optional means that the game has no entry of its own, which differs from an entry
    // of 0.
    struct Caso {
        const char* que;
        std::uint64_t por_juego, nube;
        std::optional<std::uint64_t> del_juego, nube_del_juego;
        std::uint64_t esperado;
    };
    // The game's own entry replaces the general one, for the limit and for the cloud setting
    // alike. A limit of 0 or above 10 counts as 10, and the cloud setting lowers the limit only
    // when it is not 0 and is smaller. With 5, 3, 4 and 2, the game's 4 and 2 apply and give 2.
    // With a game cloud entry of 0, the general 3 is not used either, so the limit of 5 stands.
    const Caso casos[] = {
        {"all zero keeps ten", 0, 0, {}, {}, 10},
        {"a smaller cloud setting wins", 5, 3, {}, {}, 3},
        {"a cloud setting above the limit keeps the limit", 5, 8, {}, {}, 5},
        {"the game's 25 counts as ten", 5, 0, 25, {}, 10},
        {"eleven counts as ten", 11, 0, {}, {}, 10},
        {"the game's own entries win", 5, 3, 4, 2, 2},
        {"the game's cloud 0 falls back to the limit", 5, 3, {}, 0, 5},
    };
    for (const auto& c : casos) {
        savevyr::Ajustes a;
        a.copias_por_juego = c.por_juego;
        a.copias_nube = c.nube;
        if (c.del_juego) a.copias_juego[kId] = *c.del_juego;
        if (c.nube_del_juego) a.copias_nube_juego[kId] = *c.nube_del_juego;
        EXPECT_EQ(nube::copias_a_guardar_en_nube(a, kId), c.esperado) << c.que;
    }
}

// Two games whose folder names differ only in case may share one folder in the cloud, and pruning
// for one would then count the other's copies. This comparison is what lets the pruning hold back.
TEST(CopiasAGuardar, carpetas_que_la_nube_tiene_por_una) {
    EXPECT_TRUE(nube::carpeta_compartida("Juego", "JUEGO"));
    EXPECT_TRUE(nube::carpeta_compartida("juego 2", "Juego 2"));
    EXPECT_FALSE(nube::carpeta_compartida("Juego", "Juegos"));
    EXPECT_FALSE(nube::carpeta_compartida("Jüego", "JÜEGO")) << "only ASCII letters fold";
}

// ---- the upload ---------------------------------------------------------------------------------

TEST_F(CopiasNube, sube_la_copia_la_anota_y_poda_las_de_mas_sin_tocar_las_fijadas) {
    poner_viejas();
    pv::Indice i;
    i.fijadas[kId] = {kViejas[0]};  // pinned on another machine
    poner_indice(i);
    // A local file with the pinned name must exist for the index's pin to have a copy to mark on
    // this machine.
    apoyo::escribir(copias / "Juego" / kViejas[0], "vieja");
    ajustar([](savevyr::Ajustes& a) { a.copias_nube = 2; });

    // Six copies are in the cloud after the upload and two are pinned, one by the index and one by
    // the list passed here. Of the other four, the limit of 2 keeps the new one and kViejas[4], so
    // kViejas[2] and kViejas[3] go.
    sincronizar(nueva(kNuevo, {kViejas[1]}));

    EXPECT_EQ(nube.contenido("dropbox", "Juego/" + kNuevo), "contenido de " + kNuevo);
    // Two kept of the unpinned ones (the new copy and the newest old one); both pins stay.
    EXPECT_EQ(en_nube(), (std::vector<std::string>{kViejas[0], kViejas[1], kViejas[4]}));
    auto escrito = indice();
    ASSERT_TRUE(escrito);
    ASSERT_TRUE(escrito->juegos.count(kId));
    const auto& r = escrito->juegos.at(kId);
    EXPECT_EQ(r.archivo, kNuevo);
    EXPECT_EQ(r.carpeta, "Juego");
    EXPECT_EQ(r.tamano, ("contenido de " + kNuevo).size());
    EXPECT_EQ(r.equipo, nube::local(*propio).equipo_id);
    EXPECT_TRUE(escrito->equipos.count(nube::local(*propio).equipo_id));
    // Only the index's pin shows up here: the pin on kViejas[1] was passed with the copy and was
    // never in the settings.
    EXPECT_EQ(estado->ajustes().fijadas[kId], std::vector<std::string>{kViejas[0]})
        << "the index's pin marks this machine's copy of that name";
    EXPECT_EQ(eventos_nube(), (std::vector<Json>{Json{{"subiendo", kId}, {"nombre", "Juego"}},
                                                 Json{{"subida", kId}, {"nombre", "Juego"}}}));
}

// Someone put a file whose name holds a newline into the game's cloud folder: it is left alone,
// pruning of the real copies goes on, each upload is reported as what it was, and the name reaches
// the log once, escaped, so it cannot forge a line.
TEST_F(CopiasNube, un_nombre_ajeno_con_un_byte_de_control_no_para_la_poda) {
    poner_viejas();
    const std::string ajeno = "2025-12-01 10-00-00\n[nube] copia subida.zip";
    nube.poner("dropbox", "Juego/" + ajeno, "ajena");
    ajustar([](savevyr::Ajustes& a) { a.copias_nube = 2; });

    // The first upload leaves the new copy and kViejas[4], and the second pushes kViejas[4] out as
    // well. The foreign file takes none of the two places.
    sincronizar(nueva());
    sincronizar(nueva("2026-01-21 10-00-00.zip"));

    EXPECT_TRUE(en_nube().empty()) << "the old copies were pruned";
    EXPECT_TRUE(nube.contenido("dropbox", "Juego/" + ajeno)) << "the foreign file stays";
    const auto ev = eventos_nube();
    ASSERT_EQ(ev.size(), 4u);
    // Each upload reports a start and an end, so entries 1 and 3 are the two outcomes. Neither may
    // be an error because of the foreign name.
    EXPECT_EQ(ev[1], (Json{{"subida", kId}, {"nombre", "Juego"}}));
    EXPECT_EQ(ev[3], (Json{{"subida", kId}, {"nombre", "Juego"}}));
    // The log lines are read under the mutex, since other threads may still be adding to them.
    std::lock_guard g(m_);
    int menciones = 0;
    for (const auto& l : lineas) {
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        // The search text holds a backslash followed by x0a, four visible characters, where the
        // file name has one newline byte. Both uploads list the folder, yet the name may be logged
        // just once.
        if (l.find("2025-12-01 10-00-00\\x0a[nube] copia subida.zip") != std::string::npos) ++menciones;
    }
    EXPECT_EQ(menciones, 1);
}

TEST_F(CopiasNube, una_copia_que_llega_recortada_no_anota_ni_poda) {
    poner_viejas();
    // The service keeps fewer bytes than were sent.
    nube.interferir("POST", "/2/files/upload", "dropbox", "Juego/" + kNuevo,
                    [](const std::string& c) { return c.substr(0, c.size() / 2); }, true);

    // The size in the cloud is compared before the index is written or anything is pruned. In any
    // other order, good old copies could be deleted in favour of a broken one.
    sincronizar(nueva());

    EXPECT_EQ(en_nube(), kViejas) << "nothing pruned";
    EXPECT_FALSE(indice()) << "the index is not written";
    auto ev = eventos_nube();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1]["error"],
              "La copia no ha llegado entera a tu nube: no se ha borrado ninguna de las de antes. Se volverá a subir "
              "con la próxima copia.");
    EXPECT_EQ(ev[1]["id"], kId);
    EXPECT_TRUE(fs::exists(copias / "Juego" / kNuevo)) << "the local copy stays";
}

TEST_F(CopiasNube, una_copia_que_no_sale_en_el_listado_se_anota_sin_podar) {
    poner_viejas();
    Json entradas = Json::array();
    // This listing has the five old copies but not the one just uploaded, as when a service's
    // listing lags behind its writes.
    for (const auto& v : kViejas) entradas.push_back(Json{{".tag", "file"}, {"name", v}, {"size", 5}});
    nube.fallar("POST", "/2/files/list_folder",
                {200, {{"Content-Type", "application/json"}}, Json{{"entries", entradas}, {"has_more", false}}.dump()});

    // The upload itself succeeded, so it is noted in the index and reported as done. Pruning
    // waits, because choosing from a list that lacks the new copy would work on an incomplete
    // picture.
    sincronizar(nueva());

    EXPECT_EQ(en_nube(), kViejas);
    auto escrito = indice();
    ASSERT_TRUE(escrito);
    EXPECT_EQ(escrito->juegos.at(kId).archivo, kNuevo);
    EXPECT_EQ(eventos_nube().back(), (Json{{"subida", kId}, {"nombre", "Juego"}}));
}

TEST_F(CopiasNube, una_carpeta_que_solo_difiere_en_mayusculas_no_se_poda) {
    poner_viejas();
    pv::Indice i;
    // Another game in the index owns "JUEGO", which counts as the same folder as "Juego". The
    // files found there may belong to either game, so none are deleted, but the new copy is still
    // noted.
    i.juegos["otro"] = {"x.zip", "JUEGO", 1, "e", "E", 1};
    poner_indice(i);

    sincronizar(nueva());

    EXPECT_EQ(en_nube(), kViejas);
    EXPECT_EQ(indice()->juegos.at(kId).archivo, kNuevo);
}

TEST_F(CopiasNube, la_copia_nueva_nunca_se_borra_aunque_la_seleccion_la_elija) {
    poner_viejas();
    // With a limit of 1, the selection over the six copies keeps kViejas[4] and would drop the one
    // just uploaded, which has the oldest date. The new copy is exempt, so two remain although the
    // limit is 1.
    ajustar([](savevyr::Ajustes& a) { a.copias_por_juego = 1; });
    // An older name than every copy in the cloud: the selection keeps the newest and drops it.
    const std::string antigua = "2025-12-01 10-00-00.zip";

    sincronizar(nueva(antigua));

    EXPECT_TRUE(nube.contenido("dropbox", "Juego/" + antigua));
    EXPECT_EQ(en_nube(), std::vector<std::string>{kViejas[4]});
}

TEST_F(CopiasNube, sin_subir_nada_y_sin_eventos) {
    struct Caso {
        const char* que;
        std::function<void()> preparar;
    };
    const Caso casos[] = {
        {"a game kept out of the cloud", [this] { ajustar([](savevyr::Ajustes& a) { a.sin_nube = {kId}; }); }},
        {"sync switched off",
         [this] {
             auto b = nube::bloquear_local(*propio);
             b->sincronizar = false;
             b.guardar();
         }},
        {"no account", [this] { desvincular(nube::Ranura::principal); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        nube.vaciar();
        c.preparar();
        sincronizar(nueva());
        EXPECT_TRUE(eventos_nube().empty());
        EXPECT_FALSE(nube.contenido("dropbox", "Juego/" + kNuevo));
        EXPECT_TRUE(nube.peticiones("/2/files/upload").empty());
    }
}

TEST_F(CopiasNube, el_equipo_numero_100_se_avisa_una_sola_vez) {
    poner_viejas();
    pv::Indice i;
    // Ninety-nine other machines fill the index, so this one would be the hundredth and cannot be
    // added.
    for (int n = 0; n < 99; ++n) i.equipos["otro" + std::to_string(n)] = {"Otro " + std::to_string(n), 1};
    poner_indice(i);

    // Both uploads are refused for the same reason, but the user hears of it once and not with
    // each new copy.
    sincronizar(nueva());
    sincronizar(nueva("2026-01-21 10-00-00.zip"));

    std::vector<Json> errores;
    for (auto& e : eventos_nube())
        if (e.contains("error")) errores.push_back(e);
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_NE(errores[0]["error"].get<std::string>().find("99"), std::string::npos) << errores[0];
    EXPECT_TRUE(nube.peticiones("/2/files/upload").empty()) << "nothing is uploaded";
    EXPECT_EQ(en_nube(), kViejas);
}

TEST_F(CopiasNube, un_indice_danado_sin_anterior_no_sube_nada) {
    nube.poner("dropbox", "sincronizacion.json", "{roto");
    sincronizar(nueva());
    EXPECT_FALSE(nube.contenido("dropbox", "Juego/" + kNuevo));
    ASSERT_FALSE(eventos_nube().empty());
    EXPECT_TRUE(eventos_nube().back().contains("error"));
    // The damaged index is left as it was. Writing a fresh one over it would lose the other
    // machines' entries and pins.
    EXPECT_EQ(nube.contenido("dropbox", "sincronizacion.json"), "{roto");
}

// ---- deletions ----------------------------------------------------------------------------------

TEST_F(CopiasNube, un_borrado_sin_red_queda_pendiente_y_la_siguiente_subida_lo_hace_antes) {
    poner_viejas();
    pv::Indice i;
    // This machine has to be listed in the index, otherwise the deletion would be dropped instead
    // of owed.
    i.equipos[nube::local(*propio).equipo_id] = {"Este", 1};
    poner_indice(i);
    const supabase::Pendiente p{kId, "Juego", kViejas[2]};
    // The index is downloaded before anything is deleted, so a 503 there stops the deletion early.
    // The two failures cover one download for each of the two calls below.
    nube.fallar("POST", "/2/files/download", {503, {}, "caído"}, 2);

    nube::hilo_borrar_copia(*propio, *estado, p);
    nube::hilo_borrar_copia(*propio, *estado, p);

    ASSERT_EQ(nube::local(*propio).pendientes.size(), 1u) << "the same deletion is owed once";
    EXPECT_TRUE(nube.contenido("dropbox", "Juego/" + kViejas[2]));
    EXPECT_TRUE(eventos_nube().empty()) << "a failed deletion is silent";

    // With the limit at 10, the six copies leave nothing to prune, so the disappearance of
    // kViejas[2] can come only from the owed deletion.
    ajustar([](savevyr::Ajustes& a) { a.copias_por_juego = 10; });
    sincronizar(nueva());

    EXPECT_FALSE(nube.contenido("dropbox", "Juego/" + kViejas[2]));
    // The debt must be gone from the saved file as well as from the loaded state, or it would come
    // back after a restart.
    EXPECT_TRUE(nube::local(*propio).pendientes.empty());
    EXPECT_TRUE(archivo_nube()["pendientes"].empty());
}

TEST_F(CopiasNube, borrar_la_ultima_remota_pone_la_mas_nueva_que_queda) {
    // The three sizes differ (5, 7 and 1 bytes), so the size in the index shows which copy was
    // picked as the new latest.
    nube.poner("dropbox", "Juego/" + kViejas[0], "12345");
    nube.poner("dropbox", "Juego/" + kViejas[1], "1234567");
    nube.poner("dropbox", "Juego/" + kViejas[2], "x");
    nube.poner("dropbox", "Juego/notas.txt", "no es copia");
    pv::Indice i;
    i.equipos[nube::local(*propio).equipo_id] = {"Este", 1};
    // The index names kViejas[2] as the game's latest copy, so deleting it forces a replacement.
    // The size of 99 matches no file, so a value left over from before would be noticed.
    i.juegos[kId] = {kViejas[2], "Juego", 99, "e", "Otro", 1};
    i.fijadas[kId] = {kViejas[2]};
    poner_indice(i);

    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[2]});

    EXPECT_FALSE(nube.contenido("dropbox", "Juego/" + kViejas[2]));
    auto escrito = indice();
    ASSERT_TRUE(escrito);
    const auto& r = escrito->juegos.at(kId);
    EXPECT_EQ(r.archivo, kViejas[1]);
    // The size and date come from the copy that takes over: 7 bytes for "1234567", and the date
    // read from its name. The machine fields keep their earlier values, and notas.txt is not
    // considered because its name is not that of a copy.
    EXPECT_EQ(r.tamano, 7u);
    EXPECT_EQ(r.fecha, *pv::fecha_de_nombre(kViejas[1]));
    EXPECT_EQ(r.equipo, "e");
    EXPECT_EQ(r.equipo_nombre, "Otro");
    EXPECT_FALSE(escrito->fijadas.count(kId)) << "the game's last pin takes its key along";

    // Deleting kViejas[1] makes kViejas[0] the latest, and deleting that one leaves no copies. The
    // text file still in the folder does not keep the game's entry alive.
    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[1]});
    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[0]});
    EXPECT_FALSE(indice()->juegos.count(kId)) << "the only remote copy gone, the game's entry goes";
}

TEST_F(CopiasNube, borrar_una_copia_corriente_no_escribe_el_indice) {
    poner_viejas();
    pv::Indice i;
    i.equipos[nube::local(*propio).equipo_id] = {"Este", 1};
    i.juegos[kId] = {kViejas[4], "Juego", 99, "e", "Otro", 1};
    poner_indice(i);
    // The version is compared and not the content, so even a rewrite with identical text would be
    // caught.
    const auto version = nube.version("dropbox", "sincronizacion.json");

    // kViejas[0] is neither the game's latest copy nor pinned, so nothing in the index mentions it
    // and there is nothing to update.
    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[0]});

    EXPECT_FALSE(nube.contenido("dropbox", "Juego/" + kViejas[0]));
    EXPECT_EQ(nube.version("dropbox", "sincronizacion.json"), version);
}

TEST_F(CopiasNube, sin_estar_en_el_indice_o_sin_sincronizar_no_se_borra_nada) {
    poner_viejas();
    poner_indice(pv::Indice{});  // this machine was removed from the index
    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[0]});
    EXPECT_TRUE(nube.contenido("dropbox", "Juego/" + kViejas[0]));
    // Nothing is kept for later either: a debt that this machine may not settle would be retried
    // before each upload.
    EXPECT_TRUE(nube::local(*propio).pendientes.empty()) << "done, as far as this machine goes";

    {
        auto b = nube::bloquear_local(*propio);
        b->sincronizar = false;
        b.guardar();
    }
    pv::Indice i;
    // The machine is back in the index for the second half, so only the sync switch can explain
    // why nothing is deleted.
    i.equipos[nube::local(*propio).equipo_id] = {"Este", 1};
    poner_indice(i);
    nube::hilo_borrar_copia(*propio, *estado, {kId, "Juego", kViejas[0]});
    EXPECT_TRUE(nube.contenido("dropbox", "Juego/" + kViejas[0]));
    EXPECT_TRUE(nube::local(*propio).pendientes.empty());
}

}  // namespace
}  // namespace prueba_nube
