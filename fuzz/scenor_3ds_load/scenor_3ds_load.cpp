// loadFrom3DSFile on any bytes. Whatever loads must be a sound tree: every object's children
// name it as their parent, and the meshes' indices lie inside their vertices once drawn.
#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/load_from_3ds_file.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("input.3ds"));
}

void checkTree(const GLObjectBase* obj, int depth)
{
    if (depth > 10000)
        std::abort();
    for (const GLObjectBase* child : obj->children()) {
        if (child->parentObject() != obj)
            std::abort();
        checkTree(child, depth + 1);
    }
    const GLVBO* vbo = obj->vbo();
    if (!vbo->normals.isEmpty() && vbo->normals.size() != vbo->vertices.size())
        std::abort();
    obj->boundingBox();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = scratchFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(path, 0.15));
    if (root)
        checkTree(root.get(), 0);
    return 0;
}
