#include "jov_blockview/block_item.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// Stored values of diagram items: reading them back must touch nothing but the bytes.
class TestPropertyStorage : public QObject {
    Q_OBJECT
private slots:
    void dateTimeKeepsItsMoment_data();
    void dateTimeKeepsItsMoment();
    void forgedTimeZoneOpensNoFile();
};

namespace {

QByteArray savedWithValue(const QVariant& value)
{
    BlockItem block;
    block.addProperty(PropertyStorage::Property("when", "", value, 7));
    return block.save();
}

// Watches a FIFO until stopped: opening its writing end without blocking succeeds only while
// someone has opened it for reading, and also releases such a reader.
class FifoWatch {
public:
    explicit FifoWatch(const QByteArray& path)
        : m_thread([this, path] {
            while (!m_stop) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~FifoWatch() { stop(); }
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_opened { false };
    std::thread m_thread;
};

} // namespace

void TestPropertyStorage::dateTimeKeepsItsMoment_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    const QDate date(2026, 12, 24);
    QTest::newRow("utc") << QDateTime(date, QTime(1, 2, 3, 4), Qt::UTC);
    QTest::newRow("offset") << QDateTime(date, QTime(23, 59), Qt::OffsetFromUTC, -5 * 3600);
    QTest::newRow("local") << QDateTime(date, QTime(12, 0));
    QTest::newRow("before 1970") << QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("invalid") << QDateTime();
}

void TestPropertyStorage::dateTimeKeepsItsMoment()
{
    QFETCH(QDateTime, dateTime);
    BlockItem copy;
    QVERIFY(copy.load(savedWithValue(dateTime)));
    const PropertyStorage::Property loaded = copy.propertyByName("when");
    QCOMPARE(loaded.flags, 7);
    QCOMPARE(loaded.value.typeId(), int(QMetaType::QDateTime));
    const QDateTime read = loaded.value.toDateTime();
    QCOMPARE(read.isValid(), dateTime.isValid());
    if (dateTime.isValid()) {
        QCOMPARE(read.toMSecsSinceEpoch(), dateTime.toMSecsSinceEpoch());
        QCOMPARE(read.timeSpec(), Qt::UTC);
    }
}

// Qt's own stream form of a date-time names a time zone, and Qt opens that name below its
// zone-info folder: a blob naming a FIFO (or standard input) would block the reader.
void TestPropertyStorage::forgedTimeZoneOpensNoFile()
{
    QTemporaryDir dir(QStringLiteral("/tmp/zf-XXXXXX"));
    QVERIFY(dir.isValid());
    const QByteArray fifo = dir.filePath(QStringLiteral("tz")).toLocal8Bit();
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);

    // A date value is its type, a null flag and 8 bytes, before the 4 bytes of the flags; a
    // date-time in Qt's form takes its place.
    QByteArray forged = savedWithValue(QDate(2026, 1, 1));
    QByteArray qtForm;
    QDataStream stream(&qtForm, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << quint32(QMetaType::QDateTime) << qint8(0) << QDate(2026, 1, 1) << QTime(0, 0)
           << qint8(Qt::TimeZone) << QString::fromLocal8Bit("../../../.." + fifo);
    forged.replace(forged.size() - 17, 13, qtForm);

    FifoWatch watch(fifo);
    BlockItem block;
    block.load(forged);
    QVERIFY2(!watch.stop(), "loading the blob opened the file its time zone names");
}

QTEST_MAIN(TestPropertyStorage)
#include "tst_property_storage.moc"
