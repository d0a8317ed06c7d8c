// One libFuzzer executable per target of fuzz_targets.h; WG_FUZZ_TARGET names it.
#include "tests/fuzz/fuzz_targets.h"

#include <cstring>

namespace {
int (*target)(const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wgfuzz::quiet();
    for (const auto& t : wgfuzz::kTargets)
        if (std::strcmp(t.name, WG_FUZZ_TARGET) == 0) target = t.run;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return target ? target(data, size) : 0;
}
