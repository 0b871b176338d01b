#pragma once

#include <scenor/scenor.h>

#include <QOpenGLFunctions_3_3_Core>

// A view whose frames can be drawn and waited for one at a time.
class BenchView : public Scenor {
public:
    using Scenor::Scenor;

    void renderFrame()
    {
        makeCurrent();
        paintGL();
        gl()->glFinish();
    }
};
