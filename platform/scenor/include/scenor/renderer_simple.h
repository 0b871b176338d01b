#pragma once

#include <scenor/renderer.h>
#include <scenor/scenor_export.h>

#include <memory>

class RendererSimplePrivate;

// Forward rendering: each object is lit by every light in one pass.
class SCENOR_EXPORT RendererSimple : public Renderer {
public:
    explicit RendererSimple(Scenor* view);
    ~RendererSimple() override;

    QString name() const override;
    void render() override;
    void reloadShaders() override;

private:
    std::unique_ptr<RendererSimplePrivate> d;
};
