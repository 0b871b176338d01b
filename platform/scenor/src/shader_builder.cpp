/*
 * Turns a pair of shader files into a linked program. Each file is read through the view, its
 * include lines are replaced by the files they name, and the defines are inserted before the text
 * is compiled. A GL context must be current.
 */
#include "shader_builder.h"

#include "scenor_logging.h"

#include <scenor/scenor.h>

#include <QDebug>
#include <QOpenGLShaderProgram>
#include <QRegularExpression>

namespace {
// Deeper nesting means an include cycle.
constexpr int maxIncludeDepth = 8;
}

QString ShaderBuilder::expandIncludes(const Scenor* view, const QString& fileName, int depth)
{
    const QString source = view->shaderSource(fileName);
    // The top file has depth 0, so a file that includes itself is expanded down to depth 8 and
    // then replaced by nothing.
    if (depth > maxIncludeDepth)
        return QString();
    static const QRegularExpression include(QStringLiteral("^\\s*#include\\s+\"([^\"]+)\"\\s*$"));
    QStringList lines = source.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const QRegularExpressionMatch match = include.match(line);
        if (match.hasMatch())
            line = expandIncludes(view, match.captured(1), depth + 1);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ShaderBuilder::withDefines(const QString& source, const QStringList& defines)
{
    if (defines.isEmpty())
        return source;
    QString lines;
    for (const QString& define : defines)
        lines += QStringLiteral("#define ") + define + QLatin1Char('\n');
    // GLSL wants #version ahead of other directives, so the defines go after that line: for
    // "#version 330" and a newline they start at index 13. Without it they go first.
    const int versionEnd
        = source.startsWith(QLatin1String("#version")) ? source.indexOf(QLatin1Char('\n')) + 1 : 0;
    return source.left(versionEnd) + lines + source.mid(versionEnd);
}

QOpenGLShaderProgram* ShaderBuilder::build(const Scenor* view, const QString& vertexFile,
    const QString& fragmentFile, const QStringList& defines)
{
    auto* program = new QOpenGLShaderProgram;
    // Cacheable: a program linked before (the same sources, driver and GPU) is loaded from Qt's
    // program binary cache instead of being compiled again, which shortens the first frame.
    const bool ok = program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex,
                        withDefines(expandIncludes(view, vertexFile, 0), defines))
        && program->addCacheableShaderFromSourceCode(
            QOpenGLShader::Fragment, withDefines(expandIncludes(view, fragmentFile, 0), defines))
        && program->link();
    // The stages are chained, so the log belongs to the first step that failed. On success the
    // caller owns the program, which has no parent.
    if (!ok) {
        qCDebug(lcScenor) << "[Scenor] shader" << vertexFile << fragmentFile
                          << "failed:" << program->log();
        delete program;
        return nullptr;
    }
    return program;
}
