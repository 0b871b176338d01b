/*
 * Tests the enum registry as a program linked to the library finds it, and the text conversion
 * used to look names up. The entries are there before main, and the tests read them through
 * findEnum, byValue and byName. The lookup rows pair an enum's name with facts copied from its
 * table in ccm.cpp, so a changed table may need its row changed too. No test alters the entries,
 * so they do not depend on each other's order.
 */
#include "ccm.h"
#include "q2zistring.h"

#include <zim/zicodeinfo.h>

#include <QTest>

class CcmRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void filledOnceWhoeverComesFirst()
    {
        // The library's own static instance ran before main.
        QVERIFY(__ClassInfo_CCM_H_Initializer__::_inited_);
        const auto* before = ZiCodeInfo::findEnum("ZiIODevice::DeviceMode");
        QVERIFY(before);
        const std::size_t entries = ZiCodeInfo::enumsInfo->size();
        __ClassInfo_CCM_H_Initializer__ again;
        QCOMPARE(ZiCodeInfo::enumsInfo->size(), entries);
        // The size check alone would miss a second filling, because registering a known name
        // replaces the pointer and leaves the number of keys as it was. The same address shows
        // that nothing was registered again.
        QCOMPARE(ZiCodeInfo::findEnum("ZiIODevice::DeviceMode"), before);
        QCOMPARE(before->enumerators.size(), std::size_t(3));
        // Adding or removing an enum in ccm.cpp changes this total.
        QCOMPARE(entries, std::size_t(33)); // the empty name and the 32 enums
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("enumName");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("byValueName");
        QTest::addColumn<int>("byValue");
        QTest::newRow("device modes") << "ZiIODevice::DeviceMode" << 3 << "ReadOnly"
                                      << "ReadWrite" << 3;
        QTest::newRow("split modes") << "ZiPacketExtractor::SplitMode" << 6 << "None"
                                     << "Timeout" << 5;
        QTest::newRow("negative values") << "ZiCoutControl" << 5 << "AddNone"
                                         << "AddAll" << -1;
        QTest::newRow("base functions") << "BaseFunctions" << 43 << "bfUnknown"
                                        << "bfCustom" << 65535;
        QTest::newRow("base function values") << "BaseFunctions" << 43 << "bfUnknown"
                                              << "bfDefined" << 41;
        // Adaptive has the value 1 but stands third in the table, after Asynchronous with 2, so
        // the row fails if byValue takes the value for an index.
        QTest::newRow("out of value order")
            << "ZiUSB::Endpoint::SynchronisationType" << 4 << "NoSynchonisation"
            << "Adaptive" << 1;
        QTest::newRow("nested name") << "ZiUSB::Endpoint::UsageType" << 3 << "DataEndpoint"
                                     << "ExplicitFeedbackDataEndpoint" << 1;
        QTest::newRow("big flags") << "ZiConsole::Format" << 30 << "Normal"
                                   << "SystemTimeSeconds" << 1073741824;
    }

    void lookups()
    {
        QFETCH(QString, enumName);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, byValueName);
        QFETCH(int, byValue);
        const auto* info = ZiCodeInfo::findEnum(Q2ZiString(enumName));
        QVERIFY(info);
        QCOMPARE(QString::fromLocal8Bit(info->name.data()), enumName);
        QCOMPARE(int(info->enumerators.size()), count);
        QCOMPARE(QString::fromLocal8Bit(info->enumerators.front().name.data()), first);
        const auto* e = info->byValue(byValue);
        QVERIFY(e);
        QCOMPARE(QString::fromLocal8Bit(e->name.data()), byValueName);
        QCOMPARE(info->byName(Q2ZiString(byValueName))->value, byValue);
    }

    void unknownAndEmptyNames()
    {
        QVERIFY(!ZiCodeInfo::findEnum("ZiNothing::Here"));
        const auto* empty = ZiCodeInfo::findEnum("");
        QVERIFY(empty);
        QVERIFY(empty->name.isEmpty());
        QVERIFY(empty->enumerators.empty());
        // DeviceMode holds 1, 2 and 3, so 7 finds no enumerator and gives null.
        QVERIFY(!ZiCodeInfo::findEnum("ZiIODevice::DeviceMode")->byValue(7));
    }

    void q2ZiStringStopsAtNul()
    {
        QCOMPARE(Q2ZiString("abc").toStdString(), std::string("abc"));
        QCOMPARE(Q2ZiString(QString("ab") + QChar(0) + "cd").toStdString(), std::string("ab"));
        // Holds only where the local encoding has both ü and ß.
        QCOMPARE(QString::fromLocal8Bit(Q2ZiString(QString::fromUtf8("grüße")).data()),
            QString::fromUtf8("grüße"));
    }
};

QTEST_MAIN(CcmRegistryTest)
#include "ccm_registry.moc"
