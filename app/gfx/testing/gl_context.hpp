#pragma once
// For tests drawing with the real driver under a virtual display: a hidden
// window with an OpenGL 3.3 core context. GLFW is initialised once per
// process and the window is kept until the process ends, because under the
// virtual display initialising GLFW again after glfwTerminate fails.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace app::gfx_testing {

struct SharedContext {
  bool initialised = false;
  GLFWwindow* window = nullptr;
};

inline const SharedContext& shared_context() {
  static const SharedContext context = [] {
    SharedContext c;
    c.initialised = glfwInit() == GLFW_TRUE;
    if (!c.initialised) return c;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    c.window = glfwCreateWindow(64, 64, "gl tests", nullptr, nullptr);
    return c;
  }();
  return context;
}

// A suite whose tests run with the shared context current.
class GlContextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const SharedContext& context = shared_context();
    ASSERT_TRUE(context.initialised) << "no display";
    ASSERT_NE(context.window, nullptr) << "no OpenGL 3.3 context";
    glfwMakeContextCurrent(context.window);
  }
};

}  // namespace app::gfx_testing
