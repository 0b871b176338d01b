#pragma once

#include <scenor/renderer.h>
#include <scenor/scenor_export.h>

#include <memory>

class RendererSimplePrivate;

/// Forward rendering: each object is lit by every light in one pass.
class SCENOR_EXPORT RendererSimple : public Renderer {
public:
    /// A renderer of the given view; its GL resources are made on its first frame.
    explicit RendererSimple(Scenor* view);
    /// Frees the GL resources in the view's context.
    ~RendererSimple() override;

    /// Always "simple".
    QString name() const override;
    /// Draws the view's scene with every rendering feature the view has switched on.
    void render() override;
    /// Recompiles the renderer's shaders, from the view's shader folder first, on the next frame.
    void reloadShaders() override;

private:
    std::unique_ptr<RendererSimplePrivate> d;
};
