#pragma once

#include <scenor/globject_base.h>
#include <scenor/light.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/scenor.h>

#include <QtTest>

// A view showing the test scene from a fixed camera, with the scene's clock stopped so that
// frames repeat exactly.
class SceneFixture {
public:
    explicit SceneFixture(const QSize& size = QSize(256, 192))
    {
        view.resize(size);
        view.setBackgroundColor(Qt::lightGray);
        view.setFixedFrameTime(0);
        model = loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 0.15);
        if (!model)
            return;
        view.addObject(model);
        sphere = model->findChild(QStringLiteral("sphere001"), false);
        view.camera().setAim(QVector3D(0.35f, 0.15f, 0.3f));
        view.camera().setPosition(QVector3D(1.3f, -2.1f, 1.6f));
        view.camera().anglesFromPoints();
        // Two lights, as a host keeps them: the shadows of a single one are not filled away.
        while (view.lights().size() > 2)
            delete view.lights().last();
    }

    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // The pixel (in widget coordinates) where a point of the scene appears.
    QPoint pixelOf(const QVector3D& world) const
    {
        const QVector3D ndc = (view.projectionMatrix() * view.viewMatrix()).map(world);
        return QPoint(
            int((ndc.x() + 1) / 2 * view.width()), int((1 - ndc.y()) / 2 * view.height()));
    }

    QPoint pixelOfObject(const GLObjectBase* obj) const
    {
        return pixelOf(obj->worldTransform().map(obj->boundingBox().center()));
    }

    Scenor view;
    GLObjectBase* model = nullptr;
    GLObjectBase* sphere = nullptr;
};
