/*
 * Records shader and GL requests as lines of text instead of passing them to a driver. Each
 * ShaderProgram keeps the lines for its own calls, while the functions in gl share one Recorder,
 * reached through rec(), that holds their lines and a running draw-call total. Lines stand in the
 * order the calls were made, and a reset empties the shared Recorder.
 */
#include "eng/Shader.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "eng/Reset.h"
#include "eng/Texture.h"

namespace eng {

const char* const ShaderProgram::kPositionTextureColorVertex =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  gl_Position = u_MVPMatrix * a_position;\n"
    "  v_fragmentColor = a_color;\n"
    "  v_texCoord = a_texCoord;\n"
    "}\n";

const char* const ShaderProgram::kPositionTextureColorFragment =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "  gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);\n"
    "}\n";

ShaderProgram* ShaderProgram::createWithSources(const std::string& vertex, const std::string& fragment) {
  auto* p = new ShaderProgram();
  p->m_strVertex = vertex;
  p->m_strFragment = fragment;
  p->autorelease();
  return p;
}

void ShaderProgram::bindAttribLocation(const std::string& name, int index) {
  m_vecAttributes.emplace_back(name, index);
  m_vecCalls.push_back("bindAttribLocation " + name + " " + std::to_string(index));
}

bool ShaderProgram::link() {
  // Linking comes down to both sources being non-empty; the shader text is neither compiled nor
  // checked.
  m_bLinked = !m_strVertex.empty() && !m_strFragment.empty();
  m_vecCalls.push_back(m_bLinked ? "link ok" : "link failed");
  return m_bLinked;
}

void ShaderProgram::updateUniforms() { m_vecCalls.push_back("updateUniforms"); }

void ShaderProgram::use() { m_vecCalls.push_back("use"); }

void ShaderProgram::setUniformsForBuiltins() { m_vecCalls.push_back("setUniformsForBuiltins"); }

namespace gl {
namespace {
struct Recorder {
  std::vector<std::string> calls;
  int drawCalls = 0;
};
Recorder& rec() {
  // The hook puts back an empty Recorder on reset, and the flag keeps it from being registered on
  // each call.
  static Recorder r;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    addResetHook([] { r = Recorder(); });
  }
  return r;
}
void add(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void add(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  // The size limit cuts a line to 511 characters plus the terminator, which a long texture path
  // can reach.
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  rec().calls.emplace_back(buf);
}
}  // namespace

void enableVertexAttribs(unsigned mask) { add("enableVertexAttribs %u", mask); }
void blendFunc(unsigned src, unsigned dst) { add("blendFunc %u %u", src, dst); }
void bindTexture2D(Texture* texture) { add("bindTexture2D %s", texture ? texture->path().c_str() : "none"); }
void vertexAttribPointer(int index, int size, unsigned type, bool normalized, int stride, uintptr_t offset) {
  add("vertexAttribPointer %d %d %u %d %d %" PRIuPTR, index, size, type, normalized ? 1 : 0, stride, offset);
}
void drawArrays(unsigned mode, int first, int count) { add("drawArrays %u %d %d", mode, first, count); }
void incrementDrawCalls(int n) {
  rec().drawCalls += n;
  add("incrementDrawCalls %d", n);
}
// This is a live reference: later gl calls append to the same vector, and clearCalls() empties it.
const std::vector<std::string>& calls() { return rec().calls; }
// The draw-call total stays as it is; a reset zeroes it.
void clearCalls() { rec().calls.clear(); }
int drawCalls() { return rec().drawCalls; }

}  // namespace gl
}  // namespace eng
