// The names of save copies in the cloud: slot, date, candidates and the copies beyond the number
// to keep.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "apoyo/zona_horaria.hpp"
#include "apoyo/crecimiento_lineal.hpp"
#include "nube/proveedores.hpp"

namespace {

namespace pv = nube::proveedores;

using apoyo::ZonaHoraria;

// These tests pin down how the name of a save copy decides its fate, with fixed inputs and no
// network. A name yields a slot number and a local date; copias_candidatas uses names, pinned
// lists and a time limit to pick the copies that may be considered, and copias_sobrantes then
// returns those beyond the number to keep. The last test checks that picking candidates stays
// proportional to the number of files.
TEST(NombresDeCopias, hueco_de_nombre) {
    struct Caso {
        std::string nombre;
        std::optional<std::uint32_t> esperado;
    };
    // The number must follow " [Hueco ", blank included, and be closed by "]". A plus sign is
    // accepted and a minus is not. 4294967295 is the largest 32-bit value, so one more gives no
    // slot instead of wrapping to 0. With two markers the first one counts.
    const Caso casos[] = {
        {"2024-05-01 10-00-00 manual [Hueco 3].zip", 3u},
        {"2024-05-01 10-00-00 manual [Hueco +7].zip", 7u},
        {"2024-05-01 10-00-00 manual [Hueco 4294967295].zip", 4294967295u},
        {"2024-05-01 10-00-00 manual [Hueco 4294967296].zip", std::nullopt},
        {"2024-05-01 10-00-00 manual [Hueco ].zip", std::nullopt},
        {"2024-05-01 10-00-00 manual [Hueco x].zip", std::nullopt},
        {"2024-05-01 10-00-00 manual [Hueco 3.zip", std::nullopt},
        {"2024-05-01 10-00-00 manual [Hueco -3].zip", std::nullopt},
        {"2024-05-01 10-00-00 manual[Hueco 3].zip", std::nullopt},
        {"2024-05-01 10-00-00 manual.zip", std::nullopt},
        {"a [Hueco 2] b [Hueco 5].zip", 2u},
    };
    for (const auto& c : casos) EXPECT_EQ(pv::hueco_de_nombre(c.nombre), c.esperado) << c.nombre;
}

TEST(NombresDeCopias, fecha_de_nombre_en_hora_local) {
    // Names carry local time without a zone, so the expected seconds hold only with the zone
    // fixed.
    ZonaHoraria madrid("Europe/Madrid");
    struct Caso {
        std::string nombre;
        std::optional<std::uint64_t> esperado;
    };
    // Only the first 19 characters are read as a date, and what follows is ignored. A local time
    // that doesn't exist or happens twice gives no date, which differs from 0, the result for a
    // valid date before 1970.
    const Caso casos[] = {
        {"2024-05-01 10-00-00 manual.zip", 1714550400u},          // 08:00 UTC, summer time
        {"2024-01-15 12-30-05", 1705318205u},                     // 11:30:05 UTC, standard time
        {"2024-03-31 02-30-00 manual.zip", std::nullopt},         // skipped by the change to summer time
        {"2024-10-27 02-30-00 manual.zip", std::nullopt},         // happens twice
        {"2024-10-27 03-30-00 manual.zip", 1729996200u},          // after the change back
        {"2024-05-01 10-00-0", std::nullopt},                     // 18 characters
        {"2024-05-01 10:00:00 manual.zip", std::nullopt},
        {"2024-13-01 10-00-00.zip", std::nullopt},
        {"1969-06-01 10-00-00.zip", 0u},
        {std::string("2024-05-01 10-00-0\xC3\xB1"), std::nullopt},  // the 19 bytes end inside a character
    };
    for (const auto& c : casos) EXPECT_EQ(pv::fecha_de_nombre(c.nombre), c.esperado) << c.nombre;
}

TEST(NombresDeCopias, candidatas) {
    ZonaHoraria utc("UTC");
    // The listing mixes in names that must fall out whatever the lists say: the ending has to be
    // exactly ".zip", so ".ZIP", ".txt" and a bare "zip" are left out while ".zip" alone stays.
    const std::vector<pv::ArchivoRemoto> listado = {
        {"2024-05-01 10-00-00 manual.zip", 10, 100}, {"notas.txt", 1, 101},
        {"2024-05-02 10-00-00 manual.ZIP", 10, 102}, {".zip", 0, 0},
        {"zip", 0, 0},                              {"2024-05-03 10-00-00 manual.zip", 10, 103},
        {"fijada.zip", 10, 104},                    {"restaurando.zip", 10, 105},
        {"sin fecha.zip", 10, 106},
    };
    auto nombres = [](const std::vector<pv::Candidata>& c) {
        std::vector<std::string> r;
        for (auto& x : c) r.push_back(x.nombre);
        return r;
    };
    // A limit of 0 shuts out no date, so only the ending and the two lists of excluded names act
    // here. The order of the listing is kept.
    auto todas = pv::copias_candidatas(listado, {"fijada.zip"}, {"restaurando.zip"}, 0);
    EXPECT_EQ(nombres(todas), (std::vector<std::string>{"2024-05-01 10-00-00 manual.zip", ".zip",
                                                        "2024-05-03 10-00-00 manual.zip", "sin fecha.zip"}));
    // The candidate carries the date given by the listing, 100, and not the one written in its
    // name.
    EXPECT_EQ(todas[0].fecha, 100u);
    // Only copies after 2024-05-02 00:00 UTC, and those whose date cannot be told.
    auto recientes = pv::copias_candidatas(listado, {}, {}, 1714608000);
    // With both lists empty, "fijada.zip" and "restaurando.zip" come back. The copy of 1 May is
    // before the limit and goes.
    EXPECT_EQ(nombres(recientes), (std::vector<std::string>{".zip", "2024-05-03 10-00-00 manual.zip", "fijada.zip",
                                                            "restaurando.zip", "sin fecha.zip"}));
}

TEST(NombresDeCopias, sobrantes_por_hueco_y_momento) {
    std::vector<pv::Candidata> c;
    for (int i = 1; i <= 5; ++i) c.push_back({"2024-05-0" + std::to_string(i) + " 10-00-00 manual.zip", 1000u + i});
    for (int i = 1; i <= 3; ++i)
        c.push_back({"2024-06-0" + std::to_string(i) + " 10-00-00 durante la partida.zip", 2000u + i});
    c.push_back({"2024-04-01 10-00-00 manual [Hueco 2].zip", 500});
    // Each kind and slot keeps its own two newest. Manual copies 5 and 4 stay and 3, 2 and 1 go;
    // of the copies made during play only the first goes; the one in slot 2 stays although it is
    // the oldest of all. The result runs from newest to oldest across the groups.
    EXPECT_EQ(pv::copias_sobrantes(c, 2),
              (std::vector<std::string>{"2024-06-01 10-00-00 durante la partida.zip", "2024-05-03 10-00-00 manual.zip",
                                        "2024-05-02 10-00-00 manual.zip", "2024-05-01 10-00-00 manual.zip"}));
    EXPECT_EQ(pv::copias_sobrantes(c, 0), pv::copias_sobrantes(c, 1)) << "keeping none keeps one";
}

TEST(NombresDeCopias, sobrantes_ordenadas_por_nombre_si_falta_alguna_fecha) {
    // One date missing: the dates are not trusted at all, the names decide.
    const std::vector<pv::Candidata> c = {
        {"b.zip", 1}, {"c.zip", 0}, {"a.zip", 9}, {"ab.zip", 9}, {"a.zi", 9},
    };
    // Names in descending order are c, b, ab, a.zip, a.zi, so c.zip is kept even though its date
    // is the missing one. "ab.zip" comes before "a.zip" because "b" sorts above the dot.
    EXPECT_EQ(pv::copias_sobrantes(c, 1), (std::vector<std::string>{"b.zip", "ab.zip", "a.zip", "a.zi"}));
    // All dated: newest first, equal dates by name.
    const std::vector<pv::Candidata> d = {{"x.zip", 5}, {"y.zip", 5}, {"z.zip", 1}, {"w.zip", 9}};
    // w.zip, dated 9, is kept. The two dated 5 follow in descending order of name, then z.zip.
    EXPECT_EQ(pv::copias_sobrantes(d, 1), (std::vector<std::string>{"y.zip", "x.zip", "z.zip"}));
}

}  // namespace

// Both pinned lists as long as the listing: eight times the files cost at most ten times the
// processor time of this thread (a search of each list per file costs about sixty-four).
TEST(NombresDeCopias, candidatas_crecen_en_proporcion) {
    struct Entrada {
        std::vector<pv::ArchivoRemoto> listado;
        std::vector<std::string> a, b;
    };
    auto preparar = [](std::size_t n) {
        Entrada e;
        // The pinned names get a prefix that matches no file, so every lookup fails, the dearest
        // case for a search through a list. They alternate between the two lists: with four files,
        // each list gets two.
        for (std::size_t i = 0; i < n; ++i) {
            const std::string nombre = "2024-05-01 10-00-00 manual " + std::to_string(i) + ".zip";
            pv::ArchivoRemoto r;
            r.nombre = nombre;
            e.listado.push_back(r);
            (i % 2 ? e.a : e.b).push_back("fijada " + nombre);
        }
        return e;
    };
    // Checking the size also confirms that no file was left out, so the time measured is that of
    // going through the full listing.
    auto medir = [](const Entrada& e) { EXPECT_EQ(pv::copias_candidatas(e.listado, e.a, e.b, 0).size(), e.listado.size()); };
    EXPECT_LT(apoyo::razon_lineal(300, preparar, medir, apoyo::kRazonOchoVecesEstricta), apoyo::kRazonOchoVecesEstricta);
}
