#pragma once
// A copy made elsewhere: a zip file with the given entries (a name ending in "/" is a folder) and
// the given index as "vornelle.json".
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace apoyo {

inline void escribir_copia_ajena(const std::filesystem::path& p,
                                 const std::vector<std::pair<std::string, std::string>>& entradas,
                                 const std::string& indice) {
    std::filesystem::create_directories(p.parent_path());
    int e = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const auto& [n, c] : entradas) {
        if (n.ends_with("/")) zip_dir_add(z, n.c_str(), 0);
        else zip_file_add(z, n.c_str(), zip_source_buffer(z, c.data(), c.size(), 0), 0);
    }
    zip_file_add(z, "vornelle.json", zip_source_buffer(z, indice.data(), indice.size(), 0), 0);
    EXPECT_EQ(zip_close(z), 0);
}

}  // namespace apoyo
