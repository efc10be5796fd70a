/*
 * Turns lines as a GPU child prints them into one comparable string per line and checks it against
 * a table. leer_mensaje_gpu reads the line into an optional record, and describir flattens that
 * record to text. Comparing text covers at once which fields are present, their values, and the
 * difference between a line that cannot be read and one that holds nothing for the stress run.
 */
#include "bench/estres_gpu.hpp"

#include <gtest/gtest.h>

namespace {

using bench::estres::EstresGpu;
using bench::estres::leer_mensaje_gpu;
using bench::estres::MensajeGpu;

// An absent record gives "invalida" and a record with no field set gives "vacia". The error count
// is written whenever estres is present, so an empty estres object reads "estres errores=0" and
// not "vacia". error and cancelada bring their own leading space as separator, which stays at the
// front when they stand alone, as in " error=sin_vulkan".
std::string describir(const std::optional<MensajeGpu>& m) {
    if (!m) return "invalida";
    std::string r;
    auto num = [&](const char* k, const std::optional<float>& v) {
        // fmt writes the shortest digits that give back the same float, so 143.7 stays "143.7" and
        // the table can compare text.
        if (v) r += fmt::format(" {}={}", k, *v);
    };
    if (m->estres) {
        r += fmt::format("estres errores={}", m->estres->errores);
        num("fps", m->estres->fps);
        num("tflops", m->estres->tflops);
        num("gb", m->estres->gb);
        num("gbs", m->estres->gbs);
    }
    if (m->error) r += " error=" + *m->error;
    if (m->cancelada) r += fmt::format(" cancelada={}", *m->cancelada);
    return r.empty() ? "vacia" : r;
}

TEST(MensajeGpu, cada_linea_de_un_hijo_se_lee_en_un_registro) {
    struct Caso {
        std::string linea, esperado;
    };
    const Caso casos[] = {
        // The window's status line and the compute child's two.
        {R"({"estres":{"seg":12.3,"fps":143.7,"errores":0}})", "estres errores=0 fps=143.7"},
        {R"({"estres":{"seg":5.0,"errores":2,"tflops":21.37}})", "estres errores=2 tflops=21.37"},
        {R"({"estres":{"seg":1.0,"errores":0,"gb":2.38,"gbs":12.5}})", "estres errores=0 gb=2.38 gbs=12.5"},
        {R"({"estres":{"seg":1.0,"fps":null}})", "estres errores=0"},
        {R"({"estres":{}})", "estres errores=0"},
        {R"({"error":"gpu_colgada"})", " error=gpu_colgada"},
        {R"({"error":"sin_vulkan"})", " error=sin_vulkan"},
        {R"({"cancelada":true})", " cancelada=true"},
        // Lines of other kinds carry nothing for the stress run.
        {R"({"info":{"adaptador":"X","driver":"","tipo":"dedicada","version":1}})", "vacia"},
        {R"({"avance":0.05})", "vacia"},
        {R"({"fin_estres":{"errores":0}})", "vacia"},
        {R"({"calculo":{"lectura":1.00}})", "vacia"},
        // The array form: the fields in their order.
        {R"([{"errores":3},"x",false])", "estres errores=3 error=x cancelada=false"},
        {R"([null,null,true])", " cancelada=true"},
        {R"([[7.5,1]])", "estres errores=1 fps=7.5"},
        // A repeated key, a wrong type or no JSON: the whole line is invalid.
        {R"({"estres":{"fps":1,"fps":2}})", "invalida"},
        {R"({"estres":{"fps":"143"}})", "invalida"},
        {R"({"estres":{"fps":"143"}})", "invalida"},
        {R"({"estres":{"errores":-1}})", "invalida"},
        {R"({"estres":{"errores":1.5}})", "invalida"},
        {R"({"estres":{"errores":null}})", "invalida"},
        {R"({"error":5})", "invalida"},
        {R"({"cancelada":"si"})", "invalida"},
        {R"({"error":"a","error":"b"})", "invalida"},
        {R"([null,null,null,null])", "invalida"},
        {R"("texto")", "invalida"},
        {"", "invalida"},
        {"{\"error\":\"x\"", "invalida"},
        {"no es json", "invalida"},
    };
    // The rows have no names, so the raw line is added to a failure to tell which one broke.
    for (const auto& c : casos) EXPECT_EQ(describir(leer_mensaje_gpu(c.linea)), c.esperado) << c.linea;
}

}  // namespace
