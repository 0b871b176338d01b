#pragma once

#include <scenor/scenor_export.h>

#include <QString>

#include <memory>

class RendererPrivate;
class Scenor;

/// What draws a frame of a view. A view uses one renderer at a time; whoever replaces it deletes
/// the old one. GL resources are made on the first frame and freed in the view's context.
class SCENOR_EXPORT Renderer {
public:
    /// A renderer for the given view; give it to the view with Scenor::setRenderer().
    explicit Renderer(Scenor* view);
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// The view this renderer draws.
    Scenor* view() const;
    /// The renderer's name, as a host shows it.
    virtual QString name() const = 0;

    /// Draws one frame into the view's framebuffer; the view's context is current.
    virtual void render() = 0;
    /// Recompiles this renderer's shaders on the next frame.
    virtual void reloadShaders() = 0;

private:
    std::unique_ptr<RendererPrivate> d;
};
