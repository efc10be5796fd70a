// Where the file dialogs open.
#include "puente/shell.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// With an empty inicio the caller asks for no folder, which leaves the choice to con_inicio.
puente::DialogoArchivo guardar(std::string inicio = {}) {
    puente::DialogoArchivo d;
    d.guardar = true;
    d.titulo = "Guardar";
    d.nombre = "estres.csv";
    d.inicio = std::move(inicio);
    return d;
}

TEST(CarpetasDialogo, guardar_abre_en_documentos_y_luego_en_la_ultima_carpeta_elegida) {
    plataforma::prueba::Maquina m;
    const fs::path documentos = m.carpeta(plataforma::Carpeta::documentos);
    puente::CarpetasDialogo carpetas;

    EXPECT_EQ(carpetas.con_inicio(guardar()).inicio, documentos.string()) << "never the program's working folder";

    const fs::path otra = m.raiz() / "Exportados";
    fs::create_directories(otra);
    // Takes the path of the chosen file, not a folder, and remembers its parent:
    // ".../Exportados/estres.csv" gives ".../Exportados".
    carpetas.elegida(guardar(), (otra / "estres.csv").string());
    EXPECT_EQ(carpetas.con_inicio(guardar()).inicio, otra.string());

    // The caller's own folder wins; open and folder dialogs keep theirs, or the toolkit's choice.
    EXPECT_EQ(carpetas.con_inicio(guardar("/tmp")).inicio, "/tmp");
    puente::DialogoArchivo abrir;
    abrir.titulo = "Abrir";
    EXPECT_EQ(carpetas.con_inicio(abrir).inicio, "");
    puente::DialogoArchivo carpeta;
    // With both flags set the dialog counts as a folder dialog, so the remembered save folder is
    // not filled in.
    carpeta.carpeta = true;
    carpeta.guardar = true;
    EXPECT_EQ(carpetas.con_inicio(carpeta).inicio, "");

    // What an open dialog chose is not where the next save opens.
    carpetas.elegida(abrir, (m.raiz() / "Abierta" / "copia.json").string());
    // Still the folder of the last save: elegida looks at the kind of dialog before it remembers
    // anything.
    EXPECT_EQ(carpetas.con_inicio(guardar()).inicio, otra.string());
}

TEST(CarpetasDialogo, sin_documentos_abre_en_la_carpeta_del_usuario) {
    plataforma::prueba::Maquina m;
    // With the documents folder gone from disk, the start falls back to the profile folder and
    // does not stay empty.
    fs::remove_all(m.carpeta(plataforma::Carpeta::documentos));
    puente::CarpetasDialogo carpetas;
    EXPECT_EQ(carpetas.con_inicio(guardar()).inicio, m.carpeta(plataforma::Carpeta::perfil).string());
}

}  // namespace
