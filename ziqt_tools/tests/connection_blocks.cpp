/*
 * Tests the device, filter and sender blocks through their public side: the properties stored in
 * them, the texts and pins that follow from these, and saving and loading. Most tests store
 * properties by name and then call rename(), the step that brings caption, subtitle and pin
 * visibility in line with them; the accessors are read without it. The filter's subtitle also
 * depends on the shared pointer ZiCodeInfo::enumsInfo, so the test that swaps the registry has to
 * put it back for the others.
 */
#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"

#include <jov_blockview/aligned_text_item.h>
#include <jov_blockview/block_pin_item.h>
#include <zim/zicodeinfo.h>

#include <QtTest>

#include <memory>

using PinList = QList<QPair<int, QString>>;
// Lets a pin list travel through a test data column. The alias is needed because the comma inside
// QPair<int, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(PinList)

namespace {

// The numbers are the ones the blocks store as "__type". Every number other than 1 and 2 gives a
// sender, so a mistyped kind is not reported here.
std::unique_ptr<ConnectionBlock> makeBlock(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<DeviceItem>();
    case 2:
        return std::make_unique<FilterItem>();
    default:
        return std::make_unique<SenderItem>();
    }
}

// Tests store the same name more than once, as with "mode", and count on the latest value being
// the one read.
void storeProperty(BlockItem* block, const QString& name, const QVariant& value)
{
    block->addProperty(PropertyStorage::Property(name, QString(), value, 0));
}

// Swaps in a registry of our own for the life of the object.
class RegistryOverride {
public:
    // The old pointer is saved in the initialiser list, before the body overwrites it. The object
    // does not own the registry it is given, which may also be null.
    explicit RegistryOverride(std::map<ZiString, ZiCodeInfo::EnumInfo*>* registry)
        : m_saved(ZiCodeInfo::enumsInfo)
    {
        ZiCodeInfo::enumsInfo = registry;
    }
    // Runs on every way out of the scope, including the early return of a failed QCOMPARE, so
    // later tests get the real registry back.
    ~RegistryOverride() { ZiCodeInfo::enumsInfo = m_saved; }

private:
    std::map<ZiString, ZiCodeInfo::EnumInfo*>* m_saved;
};

} // namespace

class TestConnectionBlocks : public QObject {
    Q_OBJECT
private slots:
    void kindsAreBuiltAsDescribed_data();
    void kindsAreBuiltAsDescribed();
    void textsSitAboveAndInTheBlock();
    void deviceCaptionAndPinsFollowTheMode_data();
    void deviceCaptionAndPinsFollowTheMode();
    void deviceModeChangesKeepPinsForUnknownModes();
    void filterSubtitleNamesTheSplitMode_data();
    void filterSubtitleNamesTheSplitMode();
    void filterSubtitleIsEmptyWithoutRegistry();
    void senderSubtitleShowsWholeHertz_data();
    void senderSubtitleShowsWholeHertz();
    void storedNumbersAreTruncated_data();
    void storedNumbersAreTruncated();
    void accessorsReadTheProperties();
    void bytesOfAnotherKindAreRefused();
};

void TestConnectionBlocks::kindsAreBuiltAsDescribed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<PinList>("pins");
    QTest::newRow("device") << 1 << QSizeF(200, 80) << QColor(192, 192, 255) << QPointF(0, 0)
                            << PinList { { Qt::AlignLeft, "write" }, { Qt::AlignRight, "read" } };
    QTest::newRow("filter") << 2 << QSizeF(140, 80) << QColor(192, 255, 192) << QPointF(200, 0)
                            << PinList { { Qt::AlignLeft, "in" }, { Qt::AlignRight, "out" } };
    QTest::newRow("sender") << 3 << QSizeF(140, 80) << QColor(255, 192, 192) << QPointF(-200, 0)
                            << PinList { { Qt::AlignRight, "out" } };
}

void TestConnectionBlocks::kindsAreBuiltAsDescribed()
{
    QFETCH(int, kind);
    QFETCH(QSizeF, size);
    QFETCH(QColor, color);
    QFETCH(QPointF, position);
    QFETCH(PinList, pins);
    const std::unique_ptr<ConnectionBlock> block = makeBlock(kind);
    // One above QGraphicsItem::UserType, which is 65536. The three kinds share this type, so only
    // "__type" tells them apart.
    QCOMPARE(block->type(), 65537);
    QCOMPARE(block->size(), size);
    // The rectangle is centred on the item's origin: a device of 200 by 80 runs from (-100, -40)
    // to (100, 40).
    QCOMPARE(block->mainRect(), QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    QCOMPARE(block->color(), color);
    QCOMPARE(block->pos(), position);
    QCOMPARE(block->properties().size(), 1);
    QCOMPARE(block->propertyByName("__type").value, QVariant(kind));
    QCOMPARE(block->pins().size(), pins.size());
    for (int i = 0; i < pins.size(); ++i) {
        BlockPinItem* pin = block->pins().at(i);
        QCOMPARE(int(pin->edge()), pins.at(i).first);
        QCOMPARE(pin->text(), pins.at(i).second);
        QCOMPARE(block->pinByText(pins.at(i).second), pin);
        QVERIFY(pin->isVisible());
        // Pins sit on the block's edges, so for a device "write" is at x = -100 and "read" at x =
        // 100.
        const qreal edgeX
            = pins.at(i).first == Qt::AlignLeft ? -size.width() / 2 : size.width() / 2;
        QCOMPARE(pin->pos().x(), edgeX);
    }
    // Never renamed: no texts yet.
    QVERIFY(block->caption()->text().isEmpty());
    QVERIFY(block->subtitle()->text().isEmpty());
}

void TestConnectionBlocks::textsSitAboveAndInTheBlock()
{
    DeviceItem device;
    // The block is 80 high, so -40 is its top edge. With bottom alignment the caption stands on
    // that edge, outside the block, and the subtitle ends at -20, inside it.
    QCOMPARE(device.caption()->pos(), QPointF(0, -40));
    QCOMPARE(device.subtitle()->pos(), QPointF(0, -20));
    QCOMPARE(device.caption()->parentItem(), &device);
    QCOMPARE(device.caption()->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    QCOMPARE(device.subtitle()->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    QCOMPARE(device.caption()->font().weight(), QFont::Bold);
    QCOMPARE(device.subtitle()->font().weight(), QFont::Normal);
    QCOMPARE(device.subtitle()->font().pointSizeF(), device.caption()->font().pointSizeF() - 2);
    storeProperty(&device, "name", "gps");
    storeProperty(&device, "device", "/dev/ttyUSB0");
    device.rename();
    // The anchor, the middle of the bottom edge, stays at the item's position.
    QCOMPARE(device.caption()->boundingRect().bottom(), 0.0);
    QCOMPARE(device.caption()->boundingRect().center().x(), 0.0);
    QCOMPARE(device.subtitle()->boundingRect().bottom(), 0.0);
}

void TestConnectionBlocks::deviceCaptionAndPinsFollowTheMode_data()
{
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("readShown");
    QTest::addColumn<bool>("writeShown");
    // Without a usable mode the brackets stay empty, and both pins are shown because a new device
    // starts with both visible.
    QTest::newRow("missing") << QVariant() << "gps ()" << true << true;
    QTest::newRow("0") << QVariant(0) << "gps ()" << true << true;
    QTest::newRow("1 read only") << QVariant(1) << "gps (ro)" << true << false;
    QTest::newRow("2 write only") << QVariant(2) << "gps (wo)" << false << true;
    QTest::newRow("3 read-write") << QVariant(3) << "gps (rw)" << true << true;
}

void TestConnectionBlocks::deviceCaptionAndPinsFollowTheMode()
{
    QFETCH(QVariant, mode);
    QFETCH(QString, caption);
    QFETCH(bool, readShown);
    QFETCH(bool, writeShown);
    DeviceItem device;
    storeProperty(&device, "name", "gps");
    storeProperty(&device, "device", "/dev/ttyUSB0");
    if (mode.isValid())
        storeProperty(&device, "mode", mode);
    // Kept to show that rename() only reads: it must not add a property, not even a default for a
    // missing "mode".
    const QList<PropertyStorage::Property> before = device.properties();
    device.rename();
    QCOMPARE(device.caption()->text(), caption);
    QCOMPARE(device.subtitle()->text(), QString("/dev/ttyUSB0"));
    QCOMPARE(device.pinByText("read")->isVisible(), readShown);
    QCOMPARE(device.pinByText("write")->isVisible(), writeShown);
    QCOMPARE(device.properties().size(), before.size());
}

// Modes 1 to 3 set both pins, while other values change only the caption and leave the pins as the
// last known mode left them. Here 1 hides "write", 3 shows it again and 2 hides "read"; the 0 and
// 7 that follow still leave "read" hidden.
void TestConnectionBlocks::deviceModeChangesKeepPinsForUnknownModes()
{
    DeviceItem device;
    storeProperty(&device, "name", "log");
    storeProperty(&device, "mode", 1);
    device.rename();
    QVERIFY(!device.pinByText("write")->isVisible());
    storeProperty(&device, "mode", 3);
    device.rename();
    QVERIFY(device.pinByText("write")->isVisible());
    storeProperty(&device, "mode", 2);
    device.rename();
    storeProperty(&device, "mode", 0);
    device.rename();
    QCOMPARE(device.caption()->text(), QString("log ()"));
    QVERIFY(!device.pinByText("read")->isVisible());
    QVERIFY(device.pinByText("write")->isVisible());
    storeProperty(&device, "mode", 7);
    device.rename();
    QVERIFY(!device.pinByText("read")->isVisible());
}

void TestConnectionBlocks::filterSubtitleNamesTheSplitMode_data()
{
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("subtitle");
    // A missing mode counts as 0, which the registry names None, whereas 9 is no enumerator of
    // SplitMode and gives an empty subtitle.
    QTest::newRow("missing") << QVariant() << "None";
    QTest::newRow("0") << QVariant(0) << "None";
    QTest::newRow("3") << QVariant(3) << "HeaderAndFooter";
    QTest::newRow("5") << QVariant(5) << "Timeout";
    QTest::newRow("no such value") << QVariant(9) << "";
}

void TestConnectionBlocks::filterSubtitleNamesTheSplitMode()
{
    QFETCH(QVariant, mode);
    QFETCH(QString, subtitle);
    // Checked first because an unfilled registry would also give empty subtitles, and the rows
    // would then fail without showing the cause.
    QVERIFY2(ZiCodeInfo::findEnum("ZiPacketExtractor::SplitMode"),
        "the library's start-up fills the enum registry");
    FilterItem filter;
    storeProperty(&filter, "name", "nmea");
    if (mode.isValid())
        storeProperty(&filter, "mode", mode);
    filter.rename();
    QCOMPARE(filter.caption()->text(), QString("nmea"));
    QCOMPARE(filter.subtitle()->text(), subtitle);
}

void TestConnectionBlocks::filterSubtitleIsEmptyWithoutRegistry()
{
    FilterItem filter;
    storeProperty(&filter, "name", "nmea");
    storeProperty(&filter, "mode", 3);
    {
        std::map<ZiString, ZiCodeInfo::EnumInfo*> empty;
        // Declared after the map, so it is destroyed first and the shared pointer never refers to
        // a dead map.
        RegistryOverride override(&empty);
        filter.rename();
        QCOMPARE(filter.subtitle()->text(), QString());
    }
    {
        // Null differs from an empty map: rename() has to get by without a registry to search.
        RegistryOverride override(nullptr);
        filter.rename();
        QCOMPARE(filter.subtitle()->text(), QString());
    }
    {
        // A registry of our own: the first enumerator with the value is taken.
        ZiCodeInfo::EnumInfo modes;
        modes.name = "ZiPacketExtractor::SplitMode";
        modes.enumerators = { { "First", 3 }, { "Second", 3 } };
        std::map<ZiString, ZiCodeInfo::EnumInfo*> own { { modes.name, &modes } };
        RegistryOverride override(&own);
        filter.rename();
        QCOMPARE(filter.subtitle()->text(), QString("First"));
    }
    // Both the filter and its mode are unchanged, so the library's name coming back shows that the
    // name is looked up at each rename() and that the overrides were undone.
    filter.rename();
    QCOMPARE(filter.subtitle()->text(), QString("HeaderAndFooter"));
}

void TestConnectionBlocks::senderSubtitleShowsWholeHertz_data()
{
    QTest::addColumn<QVariant>("frequency");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("missing") << QVariant() << "0 Hz";
    QTest::newRow("10.7") << QVariant(10.7) << "10 Hz";
    // The number is written with six significant digits, so 2000000 switches to the exponent form
    // while 123456 just fits.
    QTest::newRow("2000000") << QVariant(2000000.0) << "2e+06 Hz";
    // Shows that the fraction is cut off before formatting: rounding 123456.9 to six digits would
    // give 123457.
    QTest::newRow("123456") << QVariant(123456.9) << "123456 Hz";
    QTest::newRow("0.5") << QVariant(0.5) << "0 Hz";
}

void TestConnectionBlocks::senderSubtitleShowsWholeHertz()
{
    QFETCH(QVariant, frequency);
    QFETCH(QString, subtitle);
    SenderItem sender;
    storeProperty(&sender, "name", "ping");
    if (frequency.isValid())
        storeProperty(&sender, "frequency", frequency);
    sender.rename();
    QCOMPARE(sender.caption()->text(), QString("ping"));
    QCOMPARE(sender.subtitle()->text(), subtitle);
}

void TestConnectionBlocks::storedNumbersAreTruncated_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("reported");
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("2.75") << 2.75 << 2.0;
    QTest::newRow("whole") << 3.0 << 3.0;
    QTest::newRow("below one") << 0.9 << 0.0;
    // Values outside an unsigned 32-bit number are clamped rather than converted blindly.
    QTest::newRow("negative") << -4.5 << 0.0;
    // The upper limit is 4294967295, the largest unsigned 32-bit number; infinity ends there too,
    // while negative values and NaN give 0.
    QTest::newRow("too large") << 1e12 << 4294967295.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
    QTest::newRow("infinite") << qInf() << 4294967295.0;
}

void TestConnectionBlocks::storedNumbersAreTruncated()
{
    QFETCH(double, stored);
    QFETCH(double, reported);
    DeviceItem device;
    FilterItem filter;
    SenderItem sender;
    storeProperty(&device, "disconnectTimeout", stored);
    storeProperty(&filter, "disconnectTimeout", stored);
    storeProperty(&sender, "frequency", stored);
    QCOMPARE(device.disconnectTimeout(), reported);
    QCOMPARE(filter.disconnectTimeout(), reported);
    QCOMPARE(sender.frequency(), reported);
    // Only the accessor truncates; the property keeps the number as stored, so 2.5 is still 2.5
    // there. NaN is left out because it does not equal itself.
    if (!qIsNaN(stored))
        QCOMPARE(device.propertyByName("disconnectTimeout").value.toDouble(), stored);
}

void TestConnectionBlocks::accessorsReadTheProperties()
{
    FilterItem filter;
    // Nothing is stored yet, so the accessors fall back to zero and empty text instead of failing.
    QCOMPARE(filter.timeout(), 0.0);
    QCOMPARE(filter.packetSize(), 0);
    QVERIFY(filter.header().isEmpty());
    storeProperty(&filter, "timeout", 2.75);
    storeProperty(&filter, "size", 8);
    storeProperty(&filter, "header", "$GP");
    storeProperty(&filter, "footer", "\r\n");
    QCOMPARE(filter.timeout(), 2.75); // a filter's packet timeout is not truncated
    QCOMPARE(filter.packetSize(), 8);
    QCOMPARE(filter.header(), QString("$GP"));
    QCOMPARE(filter.footer(), QString("\r\n"));

    SenderItem sender;
    storeProperty(&sender, "data", "PING");
    QCOMPARE(sender.data(), QString("PING"));
    // The sender's own data() takes no argument and would hide the inherited data(int) if the
    // class did not keep it reachable, so both forms are called here.
    sender.setData(0, 42); // QGraphicsItem's keyed data is still there
    QCOMPARE(sender.data(0).toInt(), 42);

    DeviceItem device;
    storeProperty(&device, "device", "/dev/ttyS0");
    storeProperty(&device, "mode", 2);
    QCOMPARE(device.path(), QString("/dev/ttyS0"));
    QCOMPARE(device.mode(), 2);
    QVERIFY(device.name().isEmpty());
}

void TestConnectionBlocks::bytesOfAnotherKindAreRefused()
{
    // A device that took a filter's bytes would say "__type" 2, and code that goes by the
    // kind would treat the device as a filter.
    for (int saved = 1; saved <= 3; ++saved) {
        const std::unique_ptr<ConnectionBlock> source = makeBlock(saved);
        storeProperty(source.get(), "name", "other");
        const QByteArray bytes = source->save();
        // Loads each kind's bytes into each kind, nine pairs of which only the three matching ones
        // succeed.
        for (int kind = 1; kind <= 3; ++kind) {
            const std::unique_ptr<ConnectionBlock> block = makeBlock(kind);
            QCOMPARE(block->load(bytes), kind == saved);
            QCOMPARE(block->kind(), kind);
            // An accepted load brings "__type" and "name", so 2; a refused one must leave the
            // block untouched, with its own "__type" alone.
            QCOMPARE(block->properties().size(), kind == saved ? 2 : 1);
        }
    }
    BlockItem plain;
    const std::unique_ptr<ConnectionBlock> device = makeBlock(1);
    // Bytes from a bare BlockItem, which is none of the three kinds, are refused as well, and the
    // device stays a device.
    QVERIFY(!device->load(plain.save()));
    QCOMPARE(device->kind(), 1);
}

QTEST_MAIN(TestConnectionBlocks)
#include "connection_blocks.moc"
