/*
 * Turns graphics requests into state that can be read back. A program holds two source texts, its
 * attribute bindings and a call list of its own, while the functions in gl have a separate list,
 * read through calls(). A program is created, given its attributes, linked, then used before its
 * uniforms are set.
 */
#pragma once
// Shader programs and the GL call recorder: everything is recorded, nothing is drawn.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "eng/Ref.h"

namespace eng {

class Texture;

class ShaderProgram : public Ref {
public:
  static constexpr int kAttribPosition = 0;
  static constexpr int kAttribColor = 1;
  static constexpr int kAttribTexCoord = 2;
  static const char* const kPositionTextureColorVertex;
  static const char* const kPositionTextureColorFragment;

  static ShaderProgram* createWithSources(const std::string& vertex, const std::string& fragment);

  // In GL a binding takes effect at the next link, so bind before link().
  void bindAttribLocation(const std::string& name, int index);
  bool link();  // true when both texts are non-empty
  void updateUniforms();
  void use();
  void setUniformsForBuiltins();  // the model-view-projection matrix

  const std::string& vertexSource() const { return m_strVertex; }
  const std::string& fragmentSource() const { return m_strFragment; }
  const std::vector<std::pair<std::string, int>>& boundAttributes() const { return m_vecAttributes; }
  bool isLinked() const { return m_bLinked; }
  const std::vector<std::string>& calls() const { return m_vecCalls; }

private:
  std::string m_strVertex, m_strFragment;
  std::vector<std::pair<std::string, int>> m_vecAttributes;
  std::vector<std::string> m_vecCalls;
  bool m_bLinked = false;
};

namespace gl {

// Each flag is 1 shifted by the matching kAttrib index: position, colour and texture coordinates
// together give mask 7.
static constexpr unsigned kVertexAttribFlagPosition = 1u << 0;
static constexpr unsigned kVertexAttribFlagColor = 1u << 1;
static constexpr unsigned kVertexAttribFlagTexCoords = 1u << 2;
static constexpr unsigned kFloat = 0x1406;
static constexpr unsigned kUnsignedByte = 0x1401;
static constexpr unsigned kTriangleStrip = 0x0005;
static constexpr unsigned kOne = 1;
static constexpr unsigned kOneMinusSrcAlpha = 0x0303;
static constexpr unsigned kSrcAlpha = 0x0302;

void enableVertexAttribs(unsigned mask);
void blendFunc(unsigned src, unsigned dst);
void bindTexture2D(Texture* texture);
// For a QuadVertex the stride is 24, with colour at byte 12 and u, v at byte 16.
void vertexAttribPointer(int index, int size, unsigned type, bool normalized, int stride, uintptr_t offset);
// A Quad's order bl, br, tl, tr suits a strip: 4 vertices make two triangles.
void drawArrays(unsigned mode, int first, int count);
void incrementDrawCalls(int n);

// Every recorded call as text, in order ("drawArrays 5 0 4").
const std::vector<std::string>& calls();
void clearCalls();
int drawCalls();

}  // namespace gl
}  // namespace eng
