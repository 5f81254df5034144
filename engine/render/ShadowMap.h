#pragma once
// Internal to the render module: the depth texture the key light renders its shadow into, sampled
// by shaders as jm_ShadowMap (a sampler2DShadow with hardware comparison).

#include "engine/render/Texture.h"

namespace jm {

class ShadowMap final : public Texture {
public:
    explicit ShadowMap(int size);
    ~ShadowMap() override;

    // Binds its framebuffer, sets the viewport and clears the depth to 1; false without GL.
    bool BindForDrawing();
    // Takes the depth of `source` (a map of the same size) and binds its framebuffer to draw more
    // into it, as BindForDrawing does but without clearing; false (nothing bound) when it cannot.
    bool BindForDrawingOver(const ShadowMap& source);
    void Resize(int size);
    // True while its texture exists in the current context and keeps what was last drawn into it.
    bool Holds() const { return texture_.Live() && framebuffer_.Live(); }

private:
    unsigned int Realize() const override;
    bool Make() const;

    mutable gl::Handle framebuffer_;
};

// A 1 x 1 shadow map that is lit everywhere, bound when no light casts shadows.
const Texture* DefaultShadowMap();

} // namespace jm
