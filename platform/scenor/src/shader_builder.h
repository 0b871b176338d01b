#pragma once

#include <QString>

class QOpenGLShaderProgram;
class QObject;
class Scenor;

// Builds programs from the view's shader files, resolving #include "file" lines.
class ShaderBuilder {
public:
    // Null (with the compiler's log on the debug output) when a stage fails to build.
    static QOpenGLShaderProgram* build(
        const Scenor* view, const QString& vertexFile, const QString& fragmentFile);

private:
    static QString expandIncludes(const Scenor* view, const QString& fileName, int depth);
};
