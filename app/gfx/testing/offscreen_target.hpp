#pragma once
// For tests drawing with the real driver: a colour target of the test's own,
// W x H pixels, bound and cleared to transparent black before each test and
// freed after it. Read it back with gl_program::read_target(framebuffer_, W, H).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "app/gfx/gl_program.hpp"
#include "app/gfx/testing/gl_context.hpp"

namespace app::gfx_testing {

// Framebuffer calls looked up at run time: in a batch of test files the GL
// header may already have been included without its prototypes.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;
  static FramebufferCalls load() {
    FramebufferCalls f;
    f.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(glfwGetProcAddress("glGenFramebuffers"));
    f.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(glfwGetProcAddress("glBindFramebuffer"));
    f.remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(glfwGetProcAddress("glDeleteFramebuffers"));
    return f;
  }
};

template <int W, int H>
class OffscreenTargetTest : public GlContextTest {
 protected:
  void SetUp() override {
    fb_ = FramebufferCalls::load();
    ASSERT_TRUE(fb_.gen && fb_.bind && fb_.remove);
    fb_.gen(1, &framebuffer_);
    glGenTextures(1, &texture_);
    gl_program::size_target(framebuffer_, texture_, W, H);
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    fb_.bind(GL_FRAMEBUFFER, 0);
    fb_.remove(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  FramebufferCalls fb_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
};

}  // namespace app::gfx_testing
