// The test programs' entry point.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apoyo/contexto.hpp"
#include "plataforma/sistema.hpp"

namespace {

// The shard a process runs (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) is its own: once the test
// framework has read it, it leaves the environment, so a test that starts this program again to
// run one helper test (a writer killed halfway) gets that test, not a shard of it.
class RepartoPropio : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override {
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

// Each test runs in a fresh context of its own (apoyo/contexto.hpp), so it also starts in Spanish,
// the language the code is written in, whatever an earlier test chose.
class ContextoPropio : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { apoyo::contexto_nuevo(); }
    void OnTestEnd(const testing::TestInfo&) override { apoyo::terminar_contexto(); }
};

}  // namespace

int main(int argc, char** argv) {
    plataforma::conectar_nucleo();
    testing::InitGoogleTest(&argc, argv);
    auto& oyentes = testing::UnitTest::GetInstance()->listeners();
    oyentes.Append(new RepartoPropio);
    oyentes.Append(new ContextoPropio);
    return RUN_ALL_TESTS();
}
