// The silhouette picture node: its program and its draw.
#include "CShaderSprite.h"

#include <cstddef>

#include "eng/Shader.h"
#include "eng/Texture.h"

// Samples the picture only for its alpha: a red pixel at half alpha comes out black at half alpha.
// The vertex colour is declared but not read, which is why tinting has no effect. GLSL ES fragment
// shaders have no default float precision, so one is set there.
const char* const CShaderSprite::SILHOUETTE_FRAGMENT =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(0.0, 0.0, 0.0, texture2D(u_texture, v_texCoord).a);\n"
    "}\n";

CShaderSprite* CShaderSprite::create(const std::string& file) {
  auto* node = new CShaderSprite();
  // The order matters: the picture file supplies the texture and rectangle that initWithTexture
  // then reads back from the node.
  const bool ok = node->init() && node->setPictureFile(file) && node->initWithTexture(node->texture(), node->textureRect());
  if (!ok) {
    eng::log("CShaderSprite::create  cannot read %s", file.c_str());
    // Not yet in the autorelease pool, so a failed node is deleted directly. A successful one is
    // autoreleased, and the caller must add or retain it to keep it.
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool CShaderSprite::initWithTexture(eng::Texture* texture, const eng::Rect& rect) {
  if (!texture) return false;
  setTexture(texture);
  setTextureRect(rect);
  eng::ShaderProgram* program =
      eng::ShaderProgram::createWithSources(eng::ShaderProgram::kPositionTextureColorVertex, SILHOUETTE_FRAGMENT);
  setShaderProgram(program);
  // In OpenGL attribute locations take effect at the next link, and uniform locations exist only
  // after it; hence bind, link, then update.
  program->bindAttribLocation("a_position", eng::ShaderProgram::kAttribPosition);
  program->bindAttribLocation("a_color", eng::ShaderProgram::kAttribColor);
  program->bindAttribLocation("a_texCoord", eng::ShaderProgram::kAttribTexCoord);
  program->link();
  program->updateUniforms();
  return true;
}

void CShaderSprite::draw() {
  eng::ShaderProgram* program = shaderProgram();
  if (!program) return;
  namespace gl = eng::gl;
  gl::enableVertexAttribs(gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagColor | gl::kVertexAttribFlagTexCoords);
  gl::blendFunc(blendFunc().src, blendFunc().dst);
  program->use();
  program->setUniformsForBuiltins();
  gl::bindTexture2D(texture());
  // The attribute pointers below refer to this local copy, so it must live until drawArrays has
  // run. The strip reads four vertices starting at bl.
  const eng::Quad corners = quad();
  const uintptr_t base = reinterpret_cast<uintptr_t>(&corners.bl);
  const int stride = static_cast<int>(sizeof(eng::QuadVertex));
  gl::vertexAttribPointer(eng::ShaderProgram::kAttribPosition, 3, gl::kFloat, false, stride, base + offsetof(eng::QuadVertex, x));
  // Four bytes per colour, normalised so that 255 arrives as 1.0.
  gl::vertexAttribPointer(eng::ShaderProgram::kAttribColor, 4, gl::kUnsignedByte, true, stride, base + offsetof(eng::QuadVertex, r));
  gl::vertexAttribPointer(eng::ShaderProgram::kAttribTexCoord, 2, gl::kFloat, false, stride, base + offsetof(eng::QuadVertex, u));
  gl::drawArrays(gl::kTriangleStrip, 0, 4);
  gl::incrementDrawCalls(1);
}
