#pragma once

#include <scenor/renderer.h>
#include <scenor/scenor_export.h>

#include <memory>

class RendererDeferredShadingPrivate;

/// Deferred shading: the opaque scene is drawn once into a G-buffer (colour, normal, position),
/// then each light adds its share in a screen pass.
class SCENOR_EXPORT RendererDeferredShading : public Renderer {
public:
    /// A renderer of the given view; its GL resources are made on its first frame.
    explicit RendererDeferredShading(Scenor* view);
    /// Frees the GL resources in the view's context.
    ~RendererDeferredShading() override;

    /// Always "deferred shading".
    QString name() const override;
    /// Draws the view's scene with every rendering feature the view has switched on.
    void render() override;
    /// Recompiles the renderer's shaders, from the view's shader folder first, on the next frame.
    void reloadShaders() override;

private:
    std::unique_ptr<RendererDeferredShadingPrivate> d;
};
