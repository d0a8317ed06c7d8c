// Every fuzz target over its seed corpus and over every input that ever made it fail
// (tests/fuzz/corpus/<target>/ and tests/fuzz/found/<target>/): none may crash, hang or leak.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

class FuzzCorpus : public ::testing::TestWithParam<wgfuzz::Target> {};

TEST_P(FuzzCorpus, EveryKeptInputIsReadWithoutFault) {
    wgfuzz::quiet();
    const fs::path root = fs::path(WG_SOURCE_DIR) / "tests" / "fuzz";
    int inputs = 0;
    for (const char* kept : {"corpus", "found"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / kept / GetParam().name, ec)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no seed corpus for " << GetParam().name;
    eng::log::setSink({});
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus, ::testing::ValuesIn(wgfuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
