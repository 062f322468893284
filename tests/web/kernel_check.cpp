// Checks the web build's SIMD128 blending kernels against the plain C++ ones over the native test's
// cases. Built by the web build and run under node by the parity tests; exits 1 and names every case
// whose pixels differ.
#include <cstdio>

#include "tests/support/kernel_cases.hpp"

int main() {
    namespace kernels = engine::kernels;
    int failures = 0, checked = 0;
    for (auto* cases : {kernel_cases::BlendDrawings, kernel_cases::RotateDrawings})
        for (const kernel_cases::Case& c : cases())
            for (kernels::Isa isa : kernels::SupportedIsas()) {
                ++checked;
                const std::string difference = kernel_cases::Difference(c, isa);
                if (difference.empty()) continue;
                std::printf("FAILED: %s with %s: %s\n", c.name.c_str(), kernels::IsaName(isa),
                            difference.c_str());
                ++failures;
            }
    std::printf("%d checks with %s, %d failed\n", checked, kernels::IsaName(kernels::SupportedIsas().back()),
                failures);
    return failures == 0 && kernels::SupportedIsas().back() == kernels::Isa::Simd128 ? 0 : 1;
}
