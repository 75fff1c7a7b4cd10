#pragma once
// A picture node drawn as a silhouette: its own shader program paints every pixel of the picture
// black and keeps the picture's alpha, so a shape shows and nothing of its colours. The node's
// colour and opacity do not change what is drawn.
#include "CUiTools.h"

class CShaderSprite : public eng::SpriteNode {
public:
  // The fragment text: black with the sampled alpha, medium precision under GL ES.
  static const char* const SILHOUETTE_FRAGMENT;

  // The node showing the whole picture file, with the silhouette program; null when the picture
  // does not read.
  static CShaderSprite* create(const std::string& file);

  // Takes the texture and rectangle, then makes the silhouette program the node's own; false when
  // there is no texture.
  bool initWithTexture(eng::Texture* texture, const eng::Rect& rect);
  // Draws the quad with the node's program: the three vertex attributes, the node's blend
  // function, the model-view-projection uniform, the texture, four vertices as a strip.
  void draw() override;

private:
  CShaderSprite() = default;
};
