#pragma once

#include <QByteArray>
#include <QtGlobal>

// The Qt application object a fuzz target needs, made once for the life of the process on the
// offscreen platform (unless the environment names another), so that widgets work without a
// display.
template <class Application> void ziFuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static Application* application = new Application(argc, argv);
    Q_UNUSED(application);
}
