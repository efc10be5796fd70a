#include "plataforma/hijos.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"

namespace {

namespace fs = std::filesystem;

void ejecutable(const fs::path& p, bool x = true) {
    apoyo::escribir(p, "#!/bin/sh\n");
    ::chmod(p.c_str(), x ? 0755 : 0644);
}

// Where the application's children come from: the small program beside the real executable, found
// through links, and the executable itself whenever that program is not there to run.
TEST(ProgramaHijos, el_pequeno_al_lado_o_el_propio) {
    apoyo::CarpetaTemporal t;
    const fs::path app = t / "bin" / "kestrun";
    fs::create_directories(app.parent_path());
    ejecutable(app);
    EXPECT_EQ(plataforma::programa_hijos(app), app) << "nothing beside it";

    fs::create_directories(t / "bin" / "kestrun-gpu");
    EXPECT_EQ(plataforma::programa_hijos(app), app) << "a folder of that name is no program";
    fs::remove(t / "bin" / "kestrun-gpu");

    ejecutable(t / "bin" / "kestrun-gpu", false);
    EXPECT_EQ(plataforma::programa_hijos(app), app) << "not executable";

    ::chmod((t / "bin" / "kestrun-gpu").c_str(), 0755);
    EXPECT_EQ(plataforma::programa_hijos(app), t / "bin" / "kestrun-gpu");

    const fs::path enlace = t / "enlace";
    fs::create_symlink(app, enlace);
    EXPECT_EQ(plataforma::programa_hijos(enlace), t / "bin" / "kestrun-gpu") << "beside the real file, not the link";

    EXPECT_EQ(plataforma::programa_hijos(t / "no-existe"), t / "no-existe");
}

}  // namespace
