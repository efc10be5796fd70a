// The kernel's messages answering the System log's hardware-error queries.
#include "plataforma/registro_kernel.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "nucleo/reloj.hpp"

namespace {

namespace rk = plataforma::registro_kernel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Follows a kernel log line until it becomes an event count. The first three tests take the steps
// one at a time: classifying a message, parsing the query text, and parsing a kmsg record. The two
// fixtures then run the whole path, one over a kmsg text file and one over a journal, with records
// dated relative to a fake clock so that each window has an exact count. The last test queries the
// real system, where only the time taken and a ceiling on the number can be checked.
TEST(RegistroKernel, clasifica_las_lineas_del_nucleo) {
    struct Caso {
        const char* linea;
        rk::Clase clase;
    } casos[] = {
        {"mce: [Hardware Error]: Machine check events logged", rk::Clase::procesador},
        {"mce: [Hardware Error]: CPU 3: Machine Check: 0 Bank 5: bea0000000000108", rk::Clase::procesador},
        {"mce: CPU0: Package temperature above threshold", rk::Clase::ninguna},
        {"EDAC MC0: 1 CE memory read error on CPU_SrcID#0_Ha#0_Chan#1_DIMM#0", rk::Clase::memoria},
        {"EDAC amd64: MC0: 1 Corrected error", rk::Clase::memoria},
        {"EDAC MC0: 1 UE memory read error on DIMM", rk::Clase::ninguna},
        {"EDAC amd64: F17h detected (node 0).", rk::Clase::ninguna},
        {"pcieport 0000:00:1c.5: AER: Corrected error received: 0000:03:00.0", rk::Clase::pcie},
        {"pcieport 0000:00:01.1: AER: Multiple Corrected error received: 0000:01:00.0", rk::Clase::pcie},
        // The detail lines of the same report are not events of their own.
        {"r8169 0000:03:00.0: PCIe Bus Error: severity=Corrected, type=Physical Layer", rk::Clase::ninguna},
        {"pcieport 0000:00:1c.5: AER: Uncorrected (Fatal) error received: 0000:03:00.0", rk::Clase::ninguna},
        {"amdgpu 0000:03:00.0: amdgpu: GPU reset begin!", rk::Clase::reinicio_gpu},
        {"amdgpu 0000:03:00.0: amdgpu: GPU reset(2) succeeded!", rk::Clase::ninguna},
        {"NVRM: Xid (PCI:0000:01:00): 79, pid=1234, GPU has fallen off the bus.", rk::Clase::reinicio_gpu},
        {"i915 0000:00:02.0: [drm] GPU HANG: ecode 12:1:85dffffb, in Xorg [1234]", rk::Clase::reinicio_gpu},
        {"usb 1-1: new high-speed USB device number 2", rk::Clase::ninguna},
    };
    for (const auto& c : casos) EXPECT_EQ(rk::clasificar(c.linea), c.clase) << c.linea;
}

TEST(RegistroKernel, interpreta_la_consulta_de_los_conteos) {
    // An empty esperada means the whole query must be refused, not answered in part. That covers
    // an EventID without a number, text left over after the closing bracket, a window too large
    // for 64 bits and a query that names no provider.
    struct Caso {
        const char* xpath;
        std::optional<rk::Consulta> esperada;
    } casos[] = {
        {"*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and TimeCreated[timediff(@SystemTime) <= 5000]]]",
         rk::Consulta{"Microsoft-Windows-WHEA-Logger", std::nullopt, 5000}},
        {"*[System[Provider[@Name='Display'] and (EventID=4101) and TimeCreated[timediff(@SystemTime) <= 65000]]]",
         rk::Consulta{"Display", 4101, 65000}},
        {"*[System[Provider[@Name='Display'] and (EventID=) and TimeCreated[timediff(@SystemTime) <= 1]]]", std::nullopt},
        {"*[System[Provider[@Name='Display'] and TimeCreated[timediff(@SystemTime) <= 1]]] or 1", std::nullopt},
        {"*[System[Provider[@Name='Display'] and TimeCreated[timediff(@SystemTime) <= 99999999999999999999999]]]",
         std::nullopt},
        {"*[System[(EventID=1)]]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        auto q = rk::interpretar(c.xpath);
        // Both sides must agree on having a value before the lines below dereference them, hence
        // ASSERT and not EXPECT.
        ASSERT_EQ(q.has_value(), c.esperada.has_value()) << c.xpath;
        if (!q) continue;
        EXPECT_EQ(q->proveedor, c.esperada->proveedor);
        EXPECT_EQ(q->evento, c.esperada->evento);
        EXPECT_EQ(q->ventana_ms, c.esperada->ventana_ms);
    }
}

TEST(RegistroKernel, lee_registros_de_kmsg) {
    // The fields before the semicolon are priority, sequence number, microseconds since boot and
    // flags, so 15200300 is about 15.2 s after boot.
    auto l = rk::leer_kmsg("3,812,15200300,-;mce: [Hardware Error]: Machine check events logged");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->usec, 15200300u);
    EXPECT_EQ(l->mensaje, "mce: [Hardware Error]: Machine check events logged");
    // One read of the device: the record, then its key=value lines.
    l = rk::leer_kmsg("4,9,100,-;NVRM: Xid 79\n SUBSYSTEM=pci\n DEVICE=+pci:0000:01:00.0\n");
    ASSERT_TRUE(l);
    // The message ends at the first newline; the key=value lines must not leak into the text that
    // gets classified.
    EXPECT_EQ(l->mensaje, "NVRM: Xid 79");
    // The priority field holds facility * 8 + level. 12 is facility 1, level 4, which marks a
    // record written from user space, while the 3 and 4 above are facility 0, the kernel. The
    // other cases are a continuation line alone, a missing or non-numeric time, no semicolon and
    // no text.
    for (const char* mala : {" SUBSYSTEM=pci", "12,1,100,-;mce: [Hardware Error]: written by a program",
                             "6,1,-;x", "6,1,abc,-;x", "sin punto y coma", ""})
        EXPECT_FALSE(rk::leer_kmsg(mala)) << mala;
}

class RegistroKmsg : public ::testing::Test {
protected:
    // Declaration order matters here: archivo is built from tmp, and registro from both archivo
    // and reloj.
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
    // This is only a path. A test writes the file after registro has been built, so the reading
    // has to happen when a query arrives.
    std::filesystem::path archivo = tmp / "kmsg.txt";
    // Booted 1000 s before the fake clock's now: a record at 990 s happened 10 s ago.
    std::shared_ptr<plataforma::RegistroEventos> registro =
        rk::de_archivo_kmsg(archivo, reloj->ahora() - 1000s);

    // Builds the query as text, so the parser is exercised too. ("Display", 4101, 9000) becomes
    // *[System[Provider[@Name='Display'] and (EventID=4101) and TimeCreated[timediff(@SystemTime)
    // <= 9000]]]. Without evento the EventID clause is left out and every event of the provider
    // counts.
    std::optional<std::uint64_t> contar(std::string_view proveedor, std::optional<std::uint32_t> evento,
                                        std::uint64_t ventana_ms) {
        std::string q = "*[System[Provider[@Name='" + std::string(proveedor) + "']";
        if (evento) q += " and (EventID=" + std::to_string(*evento) + ")";
        q += " and TimeCreated[timediff(@SystemTime) <= " + std::to_string(ventana_ms) + "]]]";
        return registro->contar("System", q);
    }
};

TEST_F(RegistroKmsg, cuenta_por_proveedor_evento_y_ventana) {
    apoyo::escribir(archivo,
                    "3,1,500000000,-;mce: [Hardware Error]: Machine check events logged\n"   // 500 s ago
                    "3,2,990000000,-;mce: [Hardware Error]: Machine check events logged\n"   // 10 s ago
                    " SUBSYSTEM=cpu\n"
                    "4,3,995000000,-;EDAC MC0: 1 CE memory read error on DIMM_A1\n"          // 5 s ago
                    "4,4,996000000,-;pcieport 0000:00:1c.5: AER: Corrected error received: 0000:03:00.0\n"
                    "3,5,997000000,-;amdgpu 0000:03:00.0: amdgpu: GPU reset begin!\n"
                    "3,6,997100000,-;amdgpu 0000:03:00.0: amdgpu: GPU reset(1) succeeded!\n"
                    "6,7,998000000,-;usb 1-1: new device\n");
    // The three WHEA events within 20 s are the machine check (19) at 10 s, the EDAC line (47) at
    // 5 s and the AER line (17) at 4 s. Widening to 600 s adds the machine check from 500 s ago,
    // and 4000 ms leaves just the AER line, exactly on the edge. The reset counts once, since its
    // "succeeded" line is no event.
    struct Caso {
        std::string_view proveedor;
        std::optional<std::uint32_t> evento;
        std::uint64_t ventana_ms;
        std::uint64_t esperado;
    } casos[] = {
        {rk::kProveedorWhea, std::nullopt, 20000, 3},  {rk::kProveedorWhea, 19, 20000, 1},
        {rk::kProveedorWhea, 19, 600000, 2},           {rk::kProveedorWhea, 47, 20000, 1},
        {rk::kProveedorWhea, 17, 20000, 1},            {rk::kProveedorWhea, 18, 20000, 0},
        {rk::kProveedorPantalla, 4101, 20000, 1},      {rk::kProveedorPantalla, std::nullopt, 20000, 1},
        {rk::kProveedorWhea, std::nullopt, 4000, 1},   {"Otro", std::nullopt, 600000, 0},
        // Exactly 10 s ago is still within a 10 s window.
        {rk::kProveedorWhea, 19, 10000, 1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(contar(c.proveedor, c.evento, c.ventana_ms), c.esperado)
            << c.proveedor << " " << c.evento.value_or(0) << " " << c.ventana_ms;
    // The records come back as event XML, their text escaped.
    auto r = registro->consultar("System",
                                 "*[System[Provider[@Name='Display'] and TimeCreated[timediff(@SystemTime) <= 9000]]]", 10);
    // Stops the test before r[0] is read if nothing came back.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].find("<Provider Name='Display'/><EventID>4101</EventID>"), std::string::npos) << r[0];
    // Other channels keep nothing.
    EXPECT_EQ(registro->contar("Application", "*[System[Provider[@Name='Display'] and TimeCreated[timediff(@SystemTime) <= 9000]]]"),
              0u);
}

TEST_F(RegistroKmsg, un_registro_ilegible_o_una_consulta_ajena_fallan) {
    // No file: the log cannot be read, which is not the same as no errors.
    EXPECT_EQ(contar(rk::kProveedorWhea, std::nullopt, 5000), std::nullopt);
    // An empty file can be read and holds no events, so the answer is 0 and not nullopt.
    apoyo::escribir(archivo, "");
    EXPECT_EQ(contar(rk::kProveedorWhea, std::nullopt, 5000), 0u);
    // The file is readable by now, so this nullopt comes from the query, which names no provider.
    EXPECT_EQ(registro->contar("System", "*[System[(EventID=19)]]"), std::nullopt);
}

// The journal path over a journal file of known records, written by systemd's own tool from its
// export format: only kernel records count, whatever a program wrote in the same words.
class RegistroJournal : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a host without the tool
        // reports a skip and not a failure.
        if (!fs::exists(kEscritor)) GTEST_SKIP() << "systemd-journal-remote is not installed";
    }

    // Each record: seconds before the fake clock's now, transport, message.
    struct Registro {
        // A negative value puts the record after the fake now: -3 is stamped 3 s ahead.
        int hace_s;
        const char* transporte;
        const char* mensaje;
    };
    // Writes the records in the journal's export format, then has the external tool turn them into
    // a journal file. True means the tool ran and exited with 0.
    bool escribir_journal(const std::vector<Registro>& registros) {
        std::string exportado;
        auto ahora_us = std::chrono::duration_cast<std::chrono::microseconds>(reloj->ahora().time_since_epoch()).count();
        // The monotonic time just grows by 1000 us per record, whatever its hace_s; the age is
        // carried by the realtime stamp alone.
        std::uint64_t mono = 1'000'000;
        for (const auto& r : registros) {
            // Widened before multiplying: in a 32-bit int, anything over 2147 s would overflow
            // once turned into microseconds.
            exportado += "__REALTIME_TIMESTAMP=" + std::to_string(ahora_us - std::int64_t(r.hace_s) * 1'000'000) + "\n";
            exportado += "__MONOTONIC_TIMESTAMP=" + std::to_string(mono += 1000) + "\n";
            exportado += "_BOOT_ID=0123456789abcdef0123456789abcdef\n";
            exportado += std::string("_TRANSPORT=") + r.transporte + "\n";
            // The blank line closes the record; without it the next record's fields would join
            // this one.
            exportado += std::string("MESSAGE=") + r.mensaje + "\n\n";
        }
        apoyo::escribir(tmp / "registros.export", exportado);
        fs::create_directory(tmp / "journal");
        const auto salida = "--output=" + (tmp / "journal" / "kernel.journal").string();
        const auto entrada = (tmp / "registros.export").string();
        // The path strings are built before the fork, so the child has little to do but redirect
        // its output and exec.
        pid_t pid = fork();
        if (pid == 0) {
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
            execl(kEscritor, kEscritor, salida.c_str(), entrada.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child without running the test
            // program's exit handlers or flushing its copied buffers, and 127 makes the parent
            // return false.
            _exit(127);
        }
        int estado = 0;
        // pid is tested first because a failed fork gives -1, and waitpid(-1) would wait for any
        // child. A tool killed by a signal fails at WIFEXITED.
        return pid > 0 && waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    }

    std::optional<std::uint64_t> contar(std::string_view proveedor, std::optional<std::uint32_t> evento,
                                        std::uint64_t ventana_ms) {
        std::string q = "*[System[Provider[@Name='" + std::string(proveedor) + "']";
        if (evento) q += " and (EventID=" + std::to_string(*evento) + ")";
        q += " and TimeCreated[timediff(@SystemTime) <= " + std::to_string(ventana_ms) + "]]]";
        // Takes the folder, not the file, and opens the journal anew for each count.
        return rk::de_journal(tmp / "journal")->contar("System", q);
    }

    static constexpr const char* kEscritor = "/lib/systemd/systemd-journal-remote";
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
};

TEST_F(RegistroJournal, cuenta_los_registros_del_nucleo_dentro_de_la_ventana) {
    ASSERT_TRUE(escribir_journal({
        {500, "kernel", "mce: [Hardware Error]: Machine check events logged"},
        {10, "kernel", "mce: [Hardware Error]: Machine check events logged"},
        {9, "stdout", "mce: [Hardware Error]: Machine check events logged"},  // a program's words
        {9, "syslog", "NVRM: Xid (PCI:0000:01:00): 79, GPU has fallen off the bus."},
        {8, "kernel", "EDAC MC0: 1 CE memory read error on DIMM_A1"},
        {7, "kernel", "pcieport 0000:00:1c.5: AER: Corrected error received: 0000:03:00.0"},
        {6, "kernel", "amdgpu 0000:03:00.0: amdgpu: GPU reset begin!"},
        {6, "kernel", "amdgpu 0000:03:00.0: amdgpu: GPU reset(1) succeeded!"},
        {5, "kernel", "usb 1-1: new device"},
        {-3, "kernel", "NVRM: Xid (PCI:0000:01:00): 13, Graphics Exception"},  // stamped after now
    }));
    // WHEA within 20 s gives 3, from the kernel records at 10, 8 and 7 s; the same words sent
    // through stdout at 9 s add nothing. At 7000 ms only the AER record on the edge remains. The
    // display provider gives 2, the reset at 6 s and the Xid stamped 3 s ahead, and that Xid still
    // counts when the window shrinks to 1 s.
    struct Caso {
        std::string_view proveedor;
        std::optional<std::uint32_t> evento;
        std::uint64_t ventana_ms;
        std::uint64_t esperado;
    } casos[] = {
        {rk::kProveedorWhea, std::nullopt, 20000, 3}, {rk::kProveedorWhea, 19, 20000, 1},
        {rk::kProveedorWhea, 19, 600000, 2},          {rk::kProveedorWhea, 47, 20000, 1},
        {rk::kProveedorWhea, 17, 20000, 1},           {rk::kProveedorWhea, std::nullopt, 7000, 1},
        {rk::kProveedorPantalla, 4101, 20000, 2},     {rk::kProveedorPantalla, 4101, 1000, 1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(contar(c.proveedor, c.evento, c.ventana_ms), c.esperado)
            << c.proveedor << " " << c.evento.value_or(0) << " " << c.ventana_ms;
}

TEST_F(RegistroJournal, una_carpeta_sin_journal_legible_falla) {
    // escribir_journal is not called here, so the journal folder does not exist; the answer must
    // be nullopt, not a count of 0.
    EXPECT_EQ(contar(rk::kProveedorWhea, std::nullopt, 5000), std::nullopt) << "no folder at all";
}

TEST(RegistroKernelDelSistema, responde_un_numero_o_un_fallo_limpio_sin_colgarse) {
    // launch::async is required: under the default policy the call could be deferred, and wait_for
    // would then report deferred instead of ready.
    auto r = std::async(std::launch::async, [] {
        return rk::del_sistema()->contar(
            "System", "*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and TimeCreated[timediff(@SystemTime) <= 3600000]]]");
    });
    // A bound for a loaded machine; the reader itself never waits for new messages.
    ASSERT_EQ(r.wait_for(60s), std::future_status::ready);
    auto n = r.get();
    // No value is accepted, since a machine may not let this user read its log. The ceiling
    // catches an error code turned into a huge unsigned count.
    if (n) EXPECT_LT(*n, 1'000'000u);
}

}  // namespace
