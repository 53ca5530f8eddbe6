/*
 * Passes each libFuzzer input to RunFormula as a string.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps embedded zero bytes; data need not be terminated.
    tess::fuzz::RunFormula(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
