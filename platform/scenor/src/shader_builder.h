#pragma once

#include <QString>
#include <QStringList>

class QOpenGLShaderProgram;
class QObject;
class Scenor;

// Builds programs from the view's shader files, resolving #include "file" lines.
class ShaderBuilder {
public:
    // Null (with the compiler's log on the debug output) when a stage fails to build.
    // defines become #define lines right after the #version line of both stages.
    static QOpenGLShaderProgram* build(const Scenor* view, const QString& vertexFile,
        const QString& fragmentFile, const QStringList& defines = QStringList());

private:
    static QString expandIncludes(const Scenor* view, const QString& fileName, int depth);
    static QString withDefines(const QString& source, const QStringList& defines);
};
