// The vector versions of the blending kernels against the plain C++ one, pixel for pixel, over the
// shared table of cases (sizes, alignments, opacities, clips, tints, scales, turns). Any difference,
// however small, is a fault.
#include <gtest/gtest.h>

#include "support/kernel_cases.hpp"

namespace {

namespace kernels = engine::kernels;
using kernel_cases::Case;

class KernelParity : public ::testing::Test {
  protected:
    void TearDown() override { kernels::UseIsa(kernels::SupportedIsas().back()); }

    static void ExpectSameEverywhere(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            for (kernels::Isa isa : kernels::SupportedIsas()) {
                SCOPED_TRACE(c.name + ", " + kernels::IsaName(isa));
                EXPECT_EQ(kernel_cases::Difference(c, isa), "");
            }
    }
};

TEST_F(KernelParity, ThisMachineHasAVectorVersion) {
    // x86-64 always has SSE2 and the web build SIMD128: a build that lost them would be slow silently.
    EXPECT_GE(kernels::SupportedIsas().size(), 2u);
    EXPECT_EQ(kernels::CurrentIsa(), kernels::SupportedIsas().back());
}

TEST_F(KernelParity, BlendGivesThePlainVersionsPixels) {
    ExpectSameEverywhere(kernel_cases::BlendDrawings());
}

TEST_F(KernelParity, RotateBlendGivesThePlainVersionsPixels) {
    ExpectSameEverywhere(kernel_cases::RotateDrawings());
}

// The tint applied while blending draws what a copy tinted beforehand drew.
TEST_F(KernelParity, BlendTintsAsATintedCopyDid) {
    for (const Case& c : kernel_cases::BlendDrawings()) {
        SCOPED_TRACE(c.name);
        auto once = kernel_cases::Copy(c.background.get()), before = kernel_cases::Copy(c.background.get());
        c.draw(once.get());
        c.drawBaked(before.get());
        EXPECT_EQ(kernel_cases::FirstDifference(once.get(), before.get()), "");
    }
}

}  // namespace
