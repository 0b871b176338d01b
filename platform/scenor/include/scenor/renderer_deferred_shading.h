#pragma once

#include <scenor/renderer.h>
#include <scenor/scenor_export.h>

#include <memory>

class RendererDeferredShadingPrivate;

// Deferred shading: the opaque scene is drawn once into a G-buffer (colour, normal, position),
// then each light adds its share in a screen pass.
class SCENOR_EXPORT RendererDeferredShading : public Renderer {
public:
    explicit RendererDeferredShading(Scenor* view);
    ~RendererDeferredShading() override;

    QString name() const override;
    void render() override;
    void reloadShaders() override;

private:
    std::unique_ptr<RendererDeferredShadingPrivate> d;
};
