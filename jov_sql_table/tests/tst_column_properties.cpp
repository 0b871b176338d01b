/*
 * Checks how a column description is built from a type name, how its full name depends on its
 * relation, and that copies are independent. The two table-driven tests get their rows from the
 * function of the same name ending in _data, and Qt Test runs the test once for each row. No
 * database is involved: each test builds its ColumnProperties objects directly and reads their
 * public fields.
 */
#include "column_properties.h"

#include <QtTest>

class TestColumnProperties : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with typeAndSize() by name alone, so the two must be renamed together.
    void typeAndSize_data();
    void typeAndSize();
    void newRecordHasNoRelation();
    void fullName_data();
    void fullName();
    void copyKeepsItsOwnRelationValues();
};

// Each row gives a type name, the two expected types, the expected size and whether the column
// counts as text. The enum values are cast to int because the type of a cell must match the type
// its column was declared with.
void TestColumnProperties::typeAndSize_data()
{
    QTest::addColumn<QString>("typeName");
    // typeFromString of the name as it stands, and the type the constructor derives from it.
    QTest::addColumn<int>("typeAsGiven");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("isText");

    using C = ColumnProperties;
    // The plain case: the number in parentheses becomes the size.
    QTest::newRow("varchar(32)") << "varchar(32)" << int(C::Chars) << int(C::Chars) << 32 << true;
    // Precision and scale together are not a single number, so the size stays 0, while decimal(6)
    // further down gives 6.
    QTest::newRow("numeric(10,2)")
        << "numeric(10,2)" << int(C::Float) << int(C::Float) << 0 << false;
    QTest::newRow("int") << "int" << int(C::Int) << int(C::Int) << 0 << false;
    // "tinytext" holds no "int" ("t-i-n-y"): the substring tests give Text.
    QTest::newRow("tinytext") << "tinytext" << int(C::Text) << int(C::Text) << 0 << true;
    QTest::newRow("mediumint") << "mediumint(8)" << int(C::Int) << int(C::Int) << 8 << false;
    // Holds "int" at its end and is therefore expected as Int, a result of matching parts of
    // names.
    QTest::newRow("point") << "point" << int(C::Int) << int(C::Int) << 0 << false;
    // Contains both "date" and "time", so the combined type has to win over Date and Time.
    QTest::newRow("smalldatetime")
        << "smalldatetime" << int(C::DateTime) << int(C::DateTime) << 0 << false;
    // Shows the difference between the two type columns: typeFromString() is case-sensitive and
    // does not know the upper-case name, while the constructor still arrives at DateTime.
    QTest::newRow("DATETIME") << "DATETIME" << int(C::Unknown) << int(C::DateTime) << 0 << false;
    // Contains "time" but carries a date as well, so Time would be the wrong answer.
    QTest::newRow("timestamp") << "timestamp" << int(C::DateTime) << int(C::DateTime) << 0 << false;
    QTest::newRow("date") << "date" << int(C::Date) << int(C::Date) << 0 << false;
    QTest::newRow("time") << "time" << int(C::Time) << int(C::Time) << 0 << false;
    QTest::newRow("mediumblob") << "mediumblob" << int(C::Binary) << int(C::Binary) << 0 << false;
    // Found by the "char" in it; without parentheses the size is 0.
    QTest::newRow("character varying")
        << "character varying" << int(C::Chars) << int(C::Chars) << 0 << true;
    // Upper case affects the type as given only; the size is read all the same.
    QTest::newRow("CHAR(8)") << "CHAR(8)" << int(C::Unknown) << int(C::Chars) << 8 << true;
    QTest::newRow("decimal") << "decimal(6)" << int(C::Float) << int(C::Float) << 6 << false;
    QTest::newRow("real") << "real" << int(C::Float) << int(C::Float) << 0 << false;
    QTest::newRow("text") << "text" << int(C::Text) << int(C::Text) << 0 << true;
    QTest::newRow("longtext") << "longtext" << int(C::Text) << int(C::Text) << 0 << true;
    // A name that matches nothing gives Unknown with size 0 and is not text; the empty name below
    // behaves alike.
    QTest::newRow("unknown name") << "geometry" << int(C::Unknown) << int(C::Unknown) << 0 << false;
    QTest::newRow("empty") << "" << int(C::Unknown) << int(C::Unknown) << 0 << false;
    // The digits count even when the closing parenthesis is missing, so the size is 5 and not 0.
    QTest::newRow("no closing parenthesis")
        << "char(5" << int(C::Chars) << int(C::Chars) << 5 << true;
    // Nothing between the parentheses, or a word as in the next row, gives size 0 and leaves the
    // type intact.
    QTest::newRow("empty parentheses")
        << "varchar()" << int(C::Chars) << int(C::Chars) << 0 << true;
    QTest::newRow("word in parentheses")
        << "varchar(max)" << int(C::Chars) << int(C::Chars) << 0 << true;
    // The names Qt gives the value types of database fields.
    QTest::newRow("QDateTime") << "QDateTime" << int(C::Unknown) << int(C::DateTime) << 0 << false;
    QTest::newRow("QDate") << "QDate" << int(C::Unknown) << int(C::Date) << 0 << false;
    QTest::newRow("QTime") << "QTime" << int(C::Unknown) << int(C::Time) << 0 << false;
    QTest::newRow("QChar") << "QChar" << int(C::Unknown) << int(C::Chars) << 0 << true;
    QTest::newRow("uint") << "uint" << int(C::Int) << int(C::Int) << 0 << false;
    QTest::newRow("double") << "double" << int(C::Float) << int(C::Float) << 0 << false;
    // This name and the two below stay Unknown even in the constructor. SQLUniEdit has no case for
    // Unknown and edits such a column in a line edit.
    QTest::newRow("qlonglong") << "qlonglong" << int(C::Unknown) << int(C::Unknown) << 0 << false;
    QTest::newRow("bool") << "bool" << int(C::Unknown) << int(C::Unknown) << 0 << false;
    QTest::newRow("QByteArray") << "QByteArray" << int(C::Unknown) << int(C::Unknown) << 0 << false;
}

void TestColumnProperties::typeAndSize()
{
    QFETCH(QString, typeName);
    QFETCH(int, typeAsGiven);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, isText);

    // The static function is tested on the name as it stands, before the constructor gets the same
    // name and may reach another type.
    QCOMPARE(ColumnProperties::typeFromString(typeName), typeAsGiven);
    const ColumnProperties column("t", typeName, "c", QString(), false, false, false);
    QCOMPARE(column.type, type);
    QCOMPARE(column.size, size);
    QCOMPARE(column.isText, isText);
}

void TestColumnProperties::newRecordHasNoRelation()
{
    // All three flags are true here and false in the second object below, so a flag stuck at
    // either value is caught.
    const ColumnProperties column("albums", "varchar(20)", "title", "none", true, true, true);
    QCOMPARE(column.table, QStringLiteral("albums"));
    QCOMPARE(column.name, QStringLiteral("title"));
    QCOMPARE(column.defaultValue, QStringLiteral("none"));
    // Visibility is not a constructor argument: it is expected to be true here and also below,
    // where the other flags are false.
    QVERIFY(column.autoIncrement && column.primaryKey && column.optional && column.visible);
    QVERIFY(column.relationTable.isEmpty() && column.relationKey.isEmpty()
        && column.relationDisplay.isEmpty() && column.relationValues.isEmpty());
    // The display type stays Unknown until a relation is set up; SQLUniEdit uses it to quote the
    // shown text of a related column.
    QCOMPARE(column.relationDisplayType, int(ColumnProperties::Unknown));
    QVERIFY(!column.hasRelation());

    const ColumnProperties flags("albums", "int", "year", QString(), false, false, false);
    QVERIFY(!flags.autoIncrement && !flags.primaryKey && !flags.optional && flags.visible);
}

// The rows vary the three relation fields around the fixed column tracks.artist. The display name
// is expected only when key and display are both given; otherwise the column keeps its own table
// and name.
void TestColumnProperties::fullName_data()
{
    QTest::addColumn<QString>("relationTable");
    QTest::addColumn<QString>("relationKey");
    QTest::addColumn<QString>("relationDisplay");
    QTest::addColumn<QString>("fullName");

    QTest::newRow("no relation") << ""
                                 << ""
                                 << ""
                                 << "tracks.artist";
    QTest::newRow("relation") << "artists"
                              << "id"
                              << "name"
                              << "artists.name";
    // With an empty relation table the result is the bare display name, without a leading dot.
    QTest::newRow("relation without table") << ""
                                            << "id"
                                            << "name"
                                            << "name";
    // Half a relation, here or in the next row, must not change the name although the relation
    // table is set.
    QTest::newRow("key without display") << "artists"
                                         << "id"
                                         << ""
                                         << "tracks.artist";
    QTest::newRow("display without key") << "artists"
                                         << ""
                                         << "name"
                                         << "tracks.artist";
}

void TestColumnProperties::fullName()
{
    QFETCH(QString, relationTable);
    QFETCH(QString, relationKey);
    QFETCH(QString, relationDisplay);
    QFETCH(QString, fullName);

    ColumnProperties column("tracks", "int", "artist", QString(), false, false, false);
    // The constructor takes no relation, so the fields are filled in afterwards.
    column.relationTable = relationTable;
    column.relationKey = relationKey;
    column.relationDisplay = relationDisplay;
    QCOMPARE(column.fullName(), fullName);
}

// Guards against copies that share one list of related rows, first for the copy constructor and
// then for assignment.
void TestColumnProperties::copyKeepsItsOwnRelationValues()
{
    ColumnProperties original("tracks", "int", "artist", QString(), false, false, false);
    original.relationValues.append(ColumnProperties::RelationValue("1", "Nina"));
    ColumnProperties copy(original);
    copy.relationValues.append(ColumnProperties::RelationValue("2", "Miles"));
    // Changing an existing entry is a separate check from appending: a shared list would show up
    // here as "changed" in the original.
    copy.relationValues[0].second = QStringLiteral("changed");
    QCOMPARE(original.relationValues.size(), 1);
    QCOMPARE(original.relationValues.at(0).second, QStringLiteral("Nina"));

    // Starts with other contents, so that the name "artist" at the end proves that the assignment
    // replaced them.
    ColumnProperties assigned("x", "text", "y", QString(), false, false, false);
    assigned = original;
    assigned.relationValues.clear();
    QCOMPARE(original.relationValues.size(), 1);
    QCOMPARE(assigned.name, QStringLiteral("artist"));
}

// Supplies a main() without an application object, which these plain value tests do not need. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestColumnProperties)
#include "tst_column_properties.moc"
