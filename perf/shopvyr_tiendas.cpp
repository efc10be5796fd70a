// The four store searches' readers against their floor: 1,000 canned items per store, turned into
// game records by each store's reader, beside the built JSON reader merely parsing the same body.
// Each store's pair runs side by side (BM_<store>_json, BM_<store>_registros); goal: a reader's
// time under 3 times its parse's, parse included (the records copy the texts the parse made).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "nucleo/json.hpp"
#include "shopvyr/busquedas.hpp"

namespace {

// The four body builders make the JSON text a store would send, and each benchmark parses that
// text or turns it into records. A `_json` and a `_registros` benchmark of one store call the same
// builder, so both work on identical bytes and their times can be divided. The bodies are built
// before the timed loops, which leaves parsing, reading and freeing the results as the measured
// work. kArticulos sets both the size of the bodies and the count the record benchmarks demand, so
// changing it moves the two together.
constexpr int kArticulos = 1000;

std::string n(int i) { return std::to_string(i); }

// Item 7 gets appid 1007 and the name "Juego de Steam 7"; prices, reviews and tags are the same in
// every item. The final price appears both as display text and as a string of cents, "999" for
// 9,99 €. `${FILENAME}` goes into the body literally, as part of the URL pattern.
std::string cuerpo_steam() {
    Json lista = Json::array();
    for (int i = 0; i < kArticulos; ++i)
        lista.push_back({{"appid", 1000 + i}, {"success", 1}, {"visible", true}, {"name", "Juego de Steam " + n(i)},
                         {"assets", {{"asset_url_format", "steam/apps/" + n(i) + "/${FILENAME}?t=1"},
                                     {"library_capsule", "library_600x900.jpg"}, {"header", "header.jpg"}}},
                         {"best_purchase_option", {{"formatted_final_price", "9,99 €"}, {"formatted_original_price", "19,99 €"},
                                                   {"discount_pct", 50}, {"final_price_in_cents", "999"}}},
                         {"reviews", {{"summary_filtered", {{"review_score", 8}, {"review_score_label", "Muy positivas"},
                                                            {"percent_positive", 91}, {"review_count", 12345}}}}},
                         {"release", {{"steam_release_date", 1600000000}}},
                         {"tagids", {19, 21, 122, 9, 599}},
                         {"basic_info", {{"short_description", "Una descripción corta del juego número " + n(i)},
                                         {"developers", {{{"name", "Estudio"}}}}}}});
    // BM_steam_registros walks this same response/store_items path itself, so a change of nesting
    // here has to be made there too.
    return nucleo::json::escribir(Json{{"response", {{"store_items", lista}}}});
}

// The final price comes twice, as the display text "9,99 €" and as the amount "9.99" with its
// currency; the discount is a signed text.
std::string cuerpo_gog() {
    Json lista = Json::array();
    for (int i = 0; i < kArticulos; ++i)
        lista.push_back({{"slug", "juego_de_gog_" + n(i)}, {"title", "Juego de GOG " + n(i)},
                         {"coverVertical", "https://images.gog.example/" + n(i) + "v.jpg"},
                         {"coverHorizontal", "https://images.gog.example/" + n(i) + "h.jpg"},
                         {"price", {{"final", "9,99 €"}, {"base", "19,99 €"}, {"discount", "-50%"},
                                    {"finalMoney", {{"amount", "9.99"}, {"currency", "EUR"}}}}},
                         {"reviewsRating", 43}, {"releaseDate", "2015.05.19"},
                         {"genres", {{{"name", "Rol"}}, {{"name", "Acción"}}, {{"name", "Aventura"}}}},
                         {"developers", {"Estudio"}},
                         {"userPreferredLanguage", {{"code", "es"}, {"inText", true}, {"inAudio", false}}}});
    return nucleo::json::escribir(Json{{"productCount", kArticulos}, {"products", lista}});
}

// Prices here are whole numbers scaled by `decimals`: 1500 with 2 decimals is 15.00, which agrees
// with the "15,00 €" in fmtPrice.
std::string cuerpo_epic() {
    Json lista = Json::array();
    for (int i = 0; i < kArticulos; ++i)
        lista.push_back({{"title", "Juego de Epic " + n(i)}, {"description", "Una descripción del juego " + n(i)},
                         {"releaseDate", "2023-10-05T15:00:00.000Z"}, {"effectiveDate", "2023-10-05T15:00:00.000Z"},
                         {"productSlug", "juego-" + n(i) + "/home"},
                         {"catalogNs", {{"mappings", {{{"pageSlug", "juego-" + n(i)}}}}}},
                         {"keyImages", {{{"type", "Thumbnail"}, {"url", "https://cdn.epic.example/" + n(i) + ".jpg"}},
                                        {{"type", "OfferImageWide"}, {"url", "https://cdn.epic.example/w" + n(i) + ".jpg"}}}},
                         {"tags", {{{"name", "Acción"}, {"groupName", "genre"}}, {{"name", "Un jugador"}, {"groupName", "feature"}}}},
                         {"developerDisplayName", "Estudio"},
                         {"price", {{"totalPrice", {{"discountPrice", 1500}, {"originalPrice", 2000}, {"currencyCode", "EUR"},
                                                    {"currencyInfo", {{"decimals", 2}}},
                                                    {"fmtPrice", {{"discountPrice", "15,00 €"}, {"originalPrice", "20,00 €"}}}}}}}});
    // The total sits beside the elements, four levels down, and equals their number, so the body
    // describes one complete page.
    return nucleo::json::escribir(Json{{"data", {{"Catalog", {{"searchStore", {{"paging", {{"total", kArticulos}}}, {"elements", lista}}}}}}}});
}

// Starting the ids at 100000 keeps them all the same length, from 9N100000 to 9N100999. Prices are
// floating-point numbers here, unlike in the other three bodies.
std::string cuerpo_microsoft() {
    Json lista = Json::array();
    for (int i = 0; i < kArticulos; ++i)
        lista.push_back({{"productId", "9N" + n(100000 + i)}, {"title", "Juego de Xbox " + n(i)},
                         {"images", {{"poster", {{"url", "https://store-images.example/" + n(i) + "p"}}},
                                     {"superHeroArt", {{"url", "https://store-images.example/" + n(i) + "h"}}}}},
                         {"specificPrices", {{"purchaseable", {{{"listPrice", 19.99}, {"msrp", 39.99},
                                                                {"discountPercentage", 50.0}, {"currency", "EUR"}}}}}},
                         {"releaseDate", "2021-11-09T00:00:00.0000000Z"}, {"categories", {"Racing", "Simulation"}},
                         {"shortDescription", "Una descripción del juego " + n(i)}, {"developerName", "Estudio"}});
    // The total belongs to the channel entry, while the items hang from the top level.
    return nucleo::json::escribir(
        Json{{"channels", {{"VORNELLE", {{"totalItems", kArticulos}, {"encodedCT", "abc"}}}}}, {"productSummaries", lista}});
}

// The floor: the same body parsed and nothing else.
void solo_json(benchmark::State& state, const std::string& cuerpo) {
    for (auto _ : state) {
        auto j = nucleo::json::analizar(cuerpo);
        // Keeps the parsed tree observable, so the optimizer can't drop a parse whose result
        // nobody reads.
        benchmark::DoNotOptimize(j);
    }
}

void BM_steam_json(benchmark::State& s) {
    // The library may call this function several times while it settles the iteration count; the
    // static builds the body only on the first call.
    static const auto c = cuerpo_steam();
    solo_json(s, c);
}
void BM_steam_registros(benchmark::State& s) {
    static const auto c = cuerpo_steam();
    // Names three of the five tag ids each item carries; 9 and 599 have no entry. Built outside
    // the loop, so it isn't timed.
    const std::map<std::uint32_t, std::string> etiquetas = {{19, "Acción"}, {21, "Aventura"}, {122, "Rol"}};
    for (auto _ : s) {
        // juego_steam takes one parsed item, not the body, so the parse is done here to count it
        // as the other stores' readers do.
        auto j = nucleo::json::analizar(c);
        std::vector<shopvyr::JuegoTienda> juegos;
        for (const auto& a : (*j)["response"]["store_items"])
            if (auto g = shopvyr::juego_steam(a, etiquetas, "EUR")) juegos.push_back(std::move(*g));
        // An item that yields no record is left out above, and fewer records would pass for a
        // faster reader; the count turns that into an error.
        if (juegos.size() != kArticulos) s.SkipWithError("faltan registros");
        benchmark::DoNotOptimize(juegos.data());
    }
}
void BM_gog_json(benchmark::State& s) {
    static const auto c = cuerpo_gog();
    solo_json(s, c);
}
void BM_gog_registros(benchmark::State& s) {
    static const auto c = cuerpo_gog();
    for (auto _ : s) {
        // Takes the raw text, so the parse happens inside the measured call.
        auto r = shopvyr::leer_gog(c);
        if (!r || r->juegos.size() != kArticulos) s.SkipWithError("faltan registros");
        benchmark::DoNotOptimize(r);
    }
}
void BM_epic_json(benchmark::State& s) {
    static const auto c = cuerpo_epic();
    solo_json(s, c);
}
void BM_epic_registros(benchmark::State& s) {
    static const auto c = cuerpo_epic();
    for (auto _ : s) {
        // The country and the number are constants, so every pass gets the same input.
        auto r = shopvyr::leer_epic(c, "ES", 1'750'000'000);
        if (!r || r->juegos.size() != kArticulos) s.SkipWithError("faltan registros");
        benchmark::DoNotOptimize(r);
    }
}
void BM_microsoft_json(benchmark::State& s) {
    static const auto c = cuerpo_microsoft();
    solo_json(s, c);
}
void BM_microsoft_registros(benchmark::State& s) {
    static const auto c = cuerpo_microsoft();
    for (auto _ : s) {
        auto r = shopvyr::leer_microsoft(c);
        // `!r` comes first because the size can only be read from a result that holds a value.
        if (!r || r->juegos.size() != kArticulos) s.SkipWithError("faltan registros");
        benchmark::DoNotOptimize(r);
    }
}

// Benchmarks run in registration order by default, so each parse is timed just before its reader,
// under similar machine conditions.
BENCHMARK(BM_steam_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_steam_registros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gog_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gog_registros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_epic_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_epic_registros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_microsoft_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_microsoft_registros)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies the main that reads the command-line flags and runs what was registered above; a
// benchmark without its BENCHMARK line would never run.
BENCHMARK_MAIN();
