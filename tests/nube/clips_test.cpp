// Clips in the cloud: what may be uploaded, the size edge, the companions written only after
// success, the listing and the deletion by the remembered cloud name.
#include "maquina.hpp"

namespace prueba_nube {
namespace {

class Clips : public Maquina {
protected:
    fs::path grabaciones;
    void SetUp() override {
        Maquina::SetUp();
        grabaciones = tmp / "Videos" / "Kestrun";
        fs::create_directories(grabaciones / "Juego");
    }
    // Registers the account with the fake service and links the main slot with the same "acc" and
    // "ren" pair, so the fake recognises what the code sends. The token's expiry lies 3600 past
    // ahora(). A second call links the slot to another provider, which the loop over all three
    // relies on.
    void conectar(Proveedor p) {
        const std::string nombre = p == Proveedor::google ? "google" : p == Proveedor::onedrive ? "onedrive" : "dropbox";
        nube.cuenta(nombre, "acc", "ren");
        vincular(nube::Ranura::principal, token(p, "acc", "ren", static_cast<std::uint64_t>(ahora() + 3600)));
    }
    // Writes a small file in the game's folder and returns its path. The name is taken as given,
    // so it also makes files that are not clips, such as notas.txt.
    fs::path clip(const std::string& nombre, const std::string& contenido = "clip") {
        auto r = grabaciones / "Juego" / nombre;
        apoyo::escribir(r, contenido);
        return r;
    }
    // Works on a copy because replace_extension changes the path in place. "a.mkv" with "nube"
    // gives "a.nube" beside the clip.
    static fs::path con(const fs::path& clip, const char* ext) { return fs::path(clip).replace_extension(ext); }
};

TEST_F(Clips, cada_proveedor_guarda_el_clip_y_solo_google_da_enlace) {
    struct Caso {
        Proveedor p;
        const char* nube;
        bool enlace;
    };
    const Caso casos[] = {{Proveedor::onedrive, "OneDrive", false}, {Proveedor::dropbox, "Dropbox", false},
                          {Proveedor::google, "Google Drive", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nube);
        conectar(c.p);
        // The provider's name is part of the file name, so each round has its own companions and
        // cannot pass on those of the round before.
        const auto ruta = clip(std::string("Partida ") + c.nube + ".mkv", "fotogramas");
        auto r = nube::subir_clip(*propio, grabaciones, ruta);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->nube, c.nube);
        EXPECT_EQ(r->enlace.has_value(), c.enlace);
        const std::string prov = c.p == Proveedor::google ? "google" : c.p == Proveedor::onedrive ? "onedrive" : "dropbox";
        EXPECT_EQ(nube.contenido(prov, "Clips/" + ruta.filename().string()), "fotogramas");
        // The .nube companion holds the name the clip was uploaded under, which a later deletion
        // reads back. The .enlace one exists just where the provider gave a link, and holds that
        // same link.
        EXPECT_EQ(apoyo::leer(con(ruta, "nube")), ruta.filename().string());
        EXPECT_EQ(fs::exists(con(ruta, "enlace")), c.enlace);
        if (c.enlace) EXPECT_EQ(apoyo::leer(con(ruta, "enlace")), *r->enlace);
    }
    // Counted over all three uploads: the one permission belongs to the Google round.
    EXPECT_EQ(nube.permisos().size(), 1u) << "only the clip is shared";
}

TEST_F(Clips, solo_sale_un_clip_de_verdad_de_la_carpeta_de_grabaciones) {
    conectar(Proveedor::google);
    const fs::path secreto = datos() / "nube.json";
    apoyo::escribir(tmp / "fuera.mkv", "x");
    fs::create_directories(grabaciones / "carpeta.mkv");
    // These links have a clip's name and sit in the right folder, so a check of the path as
    // written would accept them. They are refused only if the target is resolved and judged as
    // well.
    fs::create_symlink(secreto, grabaciones / "Juego" / "enlace.mkv");
    fs::create_symlink(tmp / "fuera.mkv", grabaciones / "Juego" / "fuera.mkv");
    const auto texto = clip("notas.txt");
    fs::create_symlink(texto, grabaciones / "Juego" / "disfrazado.mp4");
    const auto bueno = clip("bueno.MP4");
    // The opposite case: the target is a good clip, but the name asked for ends in .json, so the
    // given name must pass too.
    fs::create_symlink(bueno, grabaciones / "Juego" / "otro_nombre.json");
    const std::string no_es = "Ese archivo no es un clip de tu carpeta de grabaciones.";
    struct Caso {
        const char* nombre;
        fs::path ruta;
        bool propio;  // the refusal is ours (else the file system's)
    };
    // In the way-out case, ".." twice from tmp/Videos/Kestrun leads to tmp/fuera.mkv, a file that
    // exists, so its refusal comes from where it lies and not from its absence.
    const Caso casos[] = {
        {"a clip outside the folder", tmp / "fuera.mkv", true},
        {"a link in the folder to the account file", grabaciones / "Juego" / "enlace.mkv", true},
        {"a link in the folder to a clip outside", grabaciones / "Juego" / "fuera.mkv", true},
        {"a folder with a clip's name", grabaciones / "carpeta.mkv", true},
        {"a text file", texto, true},
        {"a link with a clip's name to a text file", grabaciones / "Juego" / "disfrazado.mp4", true},
        {"a clip reached by a name that is not a clip's", grabaciones / "Juego" / "otro_nombre.json", true},
        {"a way out of the folder", grabaciones / ".." / ".." / "fuera.mkv", true},
        {"nothing there", grabaciones / "Juego" / "no_existe.mkv", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = nube::subir_clip(*propio, grabaciones, c.ruta);
        ASSERT_FALSE(r);
        // A missing path must give a different message, so that the user is not told that a
        // vanished clip was never one of theirs.
        if (c.propio) EXPECT_EQ(r.mensaje(), no_es);
        else EXPECT_NE(r.mensaje(), no_es);
        EXPECT_FALSE(fs::exists(con(c.ruta, "nube")));
    }
    // Checked before the good clip is sent, since that upload makes requests of its own.
    EXPECT_TRUE(nube.peticiones().empty()) << "not a byte left";
    EXPECT_TRUE(nube::subir_clip(*propio, grabaciones, bueno)) << "a real clip, in capitals";
}

TEST_F(Clips, el_tope_es_de_dos_mil_millones_de_bytes) {
    conectar(Proveedor::dropbox);
    const auto justo = grabaciones / "Juego" / "justo.mkv";
    const auto pasado = grabaciones / "Juego" / "pasado.mkv";
    // The two sizes lie on either side of the edge: 2,000,000,000 bytes is still accepted and one
    // byte more is not.
    for (const auto& [ruta, tamano] : {std::pair{justo, 2'000'000'000ull}, std::pair{pasado, 2'000'000'001ull}}) {
        apoyo::escribir(ruta, "");
        fs::resize_file(ruta, tamano);  // sparse: nothing is written
    }
    auto r = nube::subir_clip(*propio, grabaciones, pasado);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Este clip pesa demasiado para subirlo: como mucho 2 GB. Exporta un trozo.");
    EXPECT_TRUE(nube.peticiones().empty());

    // The edge itself goes: its first request is made (and refused here, so nothing is copied).
    nube.fallar("POST", "/2/files/upload_session/start", {507, {}, "{\"error_summary\":\"insufficient_space\"}"});
    // The 507 proves that the size check let the file through to the service. Exactly one request
    // also shows that this answer is not tried again.
    r = nube::subir_clip(*propio, grabaciones, justo);
    ASSERT_FALSE(r);
    EXPECT_EQ(nube.peticiones("/2/files/upload_session/start").size(), 1u);
    EXPECT_FALSE(fs::exists(con(justo, "nube"))) << "companions only after success";
}

TEST_F(Clips, apagado_o_sin_cuenta_lo_dice_en_ese_orden) {
    const auto ruta = clip("a.mkv");
    {
        // b lives only inside this block, so whatever bloquear_local holds is released before
        // subir_clip reads the settings. The change is stored by guardar().
        auto b = nube::bloquear_local(*propio);
        b->clips_subir = false;
        b.guardar();
    }
    // No account is linked in this test, so both reasons to refuse hold here. The message shows
    // that the switch is looked at first.
    auto r = nube::subir_clip(*propio, grabaciones, ruta);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Tienes apagado subir clips a la nube (en Ajustes de clips).");
    {
        auto b = nube::bloquear_local(*propio);
        b->clips_subir = true;
        b.guardar();
    }
    r = nube::subir_clip(*propio, grabaciones, ruta);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Conecta una nube para subir clips (en Savevyr o en Ajustes de clips)");
    // Without an account the listing succeeds and is empty, while a deletion is an error: there is
    // nothing to show, but a request to delete cannot be met.
    auto lista = nube::clips_en_nube(*propio);
    ASSERT_TRUE(lista);
    EXPECT_TRUE(lista->empty());
    auto b = nube::borrar_clip_de_nube(*propio, ruta);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.mensaje(), "No hay ninguna nube conectada");
}

TEST_F(Clips, la_cuenta_propia_de_clips_va_antes_que_la_principal) {
    conectar(Proveedor::onedrive);
    nube.cuenta("dropbox", "acc-c", "ren-c");
    // Both slots are now linked, each to its own provider and token, so where the file lands tells
    // which slot was used.
    vincular(nube::Ranura::clips, token(Proveedor::dropbox, "acc-c", "ren-c", static_cast<std::uint64_t>(ahora() + 3600)));
    auto r = nube::subir_clip(*propio, grabaciones, clip("a.mp4"));
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->nube, "Dropbox");
    EXPECT_TRUE(nube.contenido("dropbox", "Clips/a.mp4"));
    EXPECT_FALSE(nube.contenido("onedrive", "Clips/a.mp4"));
}

TEST_F(Clips, el_nombre_en_la_nube_sale_del_companero_si_es_un_nombre) {
    const auto ruta = clip("ahora.mkv");
    struct Caso {
        const char* nombre;
        std::optional<std::string> companero;
        std::string esperado;
    };
    // The companion's text is trimmed first and then used only if it is a plain name. Slashes,
    // backslashes, ".." and blank text fall back to the clip's own file name, so the text of a
    // companion can't point the deletion at another folder.
    const Caso casos[] = {
        {"no companion", std::nullopt, "ahora.mkv"},
        {"the name before a rename", "antes.mkv", "antes.mkv"},
        {"blanks around it", "  antes.mkv\n", "antes.mkv"},
        {"a slash", "x/antes.mkv", "ahora.mkv"},
        {"a backslash", "x\\antes.mkv", "ahora.mkv"},
        {"two dots", "..", "ahora.mkv"},
        {"blanks only", " \t ", "ahora.mkv"},
        {"empty", "", "ahora.mkv"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears the companion of the previous case, since the first case needs none. Removing a
        // file that does not exist is no error for fs::remove.
        fs::remove(con(ruta, "nube"));
        if (c.companero) apoyo::escribir(con(ruta, "nube"), *c.companero);
        EXPECT_EQ(nube::leer_subido(ruta), c.esperado);
    }
    // An empty path has no file name to fall back on, so there is no result at all.
    EXPECT_EQ(nube::leer_subido(fs::path()), std::nullopt);
}

TEST_F(Clips, borrar_usa_el_nombre_de_la_subida_y_quita_los_companeros_al_final) {
    conectar(Proveedor::google);
    const auto ruta = clip("antes.mkv");
    ASSERT_TRUE(nube::subir_clip(*propio, grabaciones, ruta));
    const auto nueva = grabaciones / "Juego" / "ahora.mkv";
    // The clip and both companions are renamed together on disk, while the text inside .nube still
    // says "antes.mkv", the name the cloud knows.
    fs::rename(ruta, nueva);
    fs::rename(con(ruta, "nube"), con(nueva, "nube"));
    fs::rename(con(ruta, "enlace"), con(nueva, "enlace"));
    auto lista = nube::clips_en_nube(*propio);
    ASSERT_TRUE(lista) << lista.mensaje();
    EXPECT_EQ(*lista, std::vector<std::string>{"antes.mkv"});

    // Drive deletes by id, so the failure is set on the id of the last item in the fake, the clip
    // uploaded above. It must be set before the deletion is asked for.
    nube.fallar("DELETE", "/drive/v3/files/" + nube.drive_items().back().id, {500, {}, "caído"});
    auto fallida = nube::borrar_clip_de_nube(*propio, nueva);
    ASSERT_FALSE(fallida);
    EXPECT_TRUE(fs::exists(con(nueva, "nube"))) << "the companions stay while the cloud copy does";

    // The retry works because the failed attempt left .nube in place. Had it gone, the code would
    // look for "ahora.mkv", which the cloud does not have.
    ASSERT_TRUE(nube::borrar_clip_de_nube(*propio, nueva));
    EXPECT_FALSE(nube.contenido("google", "Clips/antes.mkv"));
    EXPECT_FALSE(fs::exists(con(nueva, "nube")));
    EXPECT_FALSE(fs::exists(con(nueva, "enlace")));
    EXPECT_TRUE(fs::exists(nueva)) << "the clip itself stays";

    // Without companions, the clip's own name; their absence is no error.
    nube.poner("google", "Clips/suelto.mkv", "x");
    EXPECT_TRUE(nube::borrar_clip_de_nube(*propio, grabaciones / "Juego" / "suelto.mkv"));
    EXPECT_FALSE(nube.contenido("google", "Clips/suelto.mkv"));
}

}  // namespace
}  // namespace prueba_nube
