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
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffer = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC attach_renderbuffer = nullptr;
  PFNGLDELETERENDERBUFFERSPROC remove_renderbuffer = nullptr;
  static FramebufferCalls load() {
    FramebufferCalls f;
    f.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(glfwGetProcAddress("glGenFramebuffers"));
    f.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(glfwGetProcAddress("glBindFramebuffer"));
    f.remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(glfwGetProcAddress("glDeleteFramebuffers"));
    f.gen_renderbuffer = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(glfwGetProcAddress("glGenRenderbuffers"));
    f.bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(glfwGetProcAddress("glBindRenderbuffer"));
    f.renderbuffer_storage =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(glfwGetProcAddress("glRenderbufferStorage"));
    f.attach_renderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(glfwGetProcAddress("glFramebufferRenderbuffer"));
    f.remove_renderbuffer =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(glfwGetProcAddress("glDeleteRenderbuffers"));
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
  // Gives the target a 24-bit depth buffer, cleared to the far end.
  void attach_depth() {
    ASSERT_TRUE(fb_.gen_renderbuffer && fb_.bind_renderbuffer && fb_.renderbuffer_storage &&
                fb_.attach_renderbuffer && fb_.remove_renderbuffer);
    fb_.gen_renderbuffer(1, &depth_);
    fb_.bind_renderbuffer(GL_RENDERBUFFER, depth_);
    fb_.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    fb_.bind(GL_FRAMEBUFFER, framebuffer_);
    fb_.attach_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  // Sets the depth of the pixel columns [x0, x1) to `depth` (0 near, 1 far).
  void fill_depth_columns(int x0, int x1, double depth) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, 0, x1 - x0, H);
    glDepthMask(GL_TRUE);
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glDisable(GL_SCISSOR_TEST);
  }
  void TearDown() override {
    if (depth_ != 0) fb_.remove_renderbuffer(1, &depth_);
    fb_.bind(GL_FRAMEBUFFER, 0);
    fb_.remove(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  FramebufferCalls fb_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  std::uint32_t depth_ = 0;
};

}  // namespace app::gfx_testing
