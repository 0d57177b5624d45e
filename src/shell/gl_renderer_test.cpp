/*
 * Checks which renderer names switch accelerated compositing off. The parameterized cases feed in
 * driver strings, and a separate test covers a renderer that could not be read at all.
 */
#include "shell/gl_renderer.hpp"

#include <gtest/gtest.h>

namespace tavlendo::shell {
namespace {

// One renderer string and the choice it must lead to. The "LLVM" inside "llvmpipe (LLVM 15.0.6,
// 256 bits)" is not what decides: the Radeon case carries it too and keeps the default.
struct RendererCase {
  const char* renderer;
  Compositing expected;
};

class CompositingFor : public ::testing::TestWithParam<RendererCase> {};

TEST_P(CompositingFor, RendererString) {
  EXPECT_EQ(compositing_for(std::string(GetParam().renderer)), GetParam().expected) << GetParam().renderer;
}

// GL_RENDERER strings as drivers report them.
INSTANTIATE_TEST_SUITE_P(
    Renderers, CompositingFor,
    ::testing::Values(
        // Software rasterizers: compositing off.
        RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", Compositing::Off},
        RendererCase{"softpipe", Compositing::Off},
        RendererCase{"Gallium 0.4 on softpipe", Compositing::Off},
        RendererCase{"Software Rasterizer", Compositing::Off},
        RendererCase{"Mesa X11 swrast", Compositing::Off},
        RendererCase{"LLVMPIPE (LLVM 11.0.1, 128 bits)", Compositing::Off},
        RendererCase{"zink Vulkan 1.3(llvmpipe (LLVM 15.0.7, 256 bits) (MESA_LLVMPIPE))", Compositing::Off},
        // GPUs, including those whose names carry their shader compiler "LLVM": WebKit's default.
        RendererCase{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Compositing::Default},
        RendererCase{"SVGA3D; build: RELEASE;  LLVM;", Compositing::Default},
        RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Compositing::Default},
        RendererCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", Compositing::Default},
        RendererCase{"virgl (Intel(R) Iris(R) Xe Graphics (TGL GT2))", Compositing::Default},
        RendererCase{"", Compositing::Default}));

// An absent renderer and an empty one take different paths to the same answer: nullopt fails the
// first test in compositing_for, while "" is searched and matches no word.
TEST(CompositingFor, UnreadableRendererKeepsTheDefault) {
  EXPECT_EQ(compositing_for(std::nullopt), Compositing::Default);
}

}  // namespace
}  // namespace tavlendo::shell
