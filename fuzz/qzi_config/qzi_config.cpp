// The configuration reader on any bytes, both as text and as a file read through QZiConfig.
// Every leaf must be found again under its own dotted path.
#include "qzi_config.h"

#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

namespace {

void checkLeaves(const QZiConfig& config)
{
    for (const QZiConfigEntry* leaf : config.leaves()) {
        if (config.find(leaf->path()) == nullptr)
            std::abort();
        config.getValue(leaf->path(), QStringLiteral("default"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList errors;
    QZiConfig::parse(QString::fromUtf8(bytes), &errors);

    static QTemporaryFile* file = [] {
        auto* f = new QTemporaryFile;
        f->open();
        return f;
    }();
    file->resize(0);
    file->seek(0);
    file->write(bytes);
    file->flush();
    QZiConfig config(file->fileName());
    if (!config.isOpen())
        std::abort();
    checkLeaves(config);
    return 0;
}
