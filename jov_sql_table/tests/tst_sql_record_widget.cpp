/*
 * Checks the form that shows one SQL record as labelled editors and turns the editors back into
 * the text for an UPDATE or an INSERT. A test sets type codes, hidden fields or translations
 * first, since these decide which widgets are built, then passes a record and inspects the
 * widgets, or compares getUpdateQuery and getValuesQuery with exact text. Many rows concern values
 * an editor can't show exactly: as long as it is untouched, the record's own value must be
 * written. The helpers above the class build records and find editors by field name.
 */
#include "sql_record_widget.h"

#include <jov_widgets/color_button.h>
#include <jov_widgets/string_list_edit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Describes one field of a test record. With {} as value the field has its type but stays NULL.
struct FieldDefinition {
    const char* name;
    QMetaType::Type type;
    QVariant value;
};

QSqlRecord makeRecord(const QList<FieldDefinition>& fields)
{
    QSqlRecord record;
    for (const FieldDefinition& definition : fields) {
        QSqlField field(QString::fromLatin1(definition.name), QMetaType(definition.type));
        // An invalid QVariant means no value was given, so the field is left NULL. A typed NULL
        // such as QVariant(QMetaType(QMetaType::Int)) is valid and does go through setValue, with
        // the same result of a NULL field.
        if (definition.value.isValid())
            field.setValue(definition.value);
        record.append(field);
    }
    return record;
}

// A one-field record whose field is called a, the name the expected texts and the setFieldType
// calls of the data-driven tests use.
QSqlRecord singleField(QMetaType::Type type, const QVariant& value = QVariant())
{
    return makeRecord({ { "a", type, value } });
}

// Finds an editor by the field name it carries as object name. Labels have an empty object name
// and so don't match. The result is null if no widget has the name or if it isn't a T, and most
// callers use the pointer directly, so the type asked for must fit the editor.
template <typename T> T* editorOf(const SQLRecordWidget& form, const QString& name)
{
    for (QWidget* widget : form.getWidgets()) {
        if (widget->objectName() == name)
            return qobject_cast<T*>(widget);
    }
    return nullptr;
}

// Label texts in the order of the form, which lets a test check the order of the rows along with
// their texts.
QStringList labelTexts(const SQLRecordWidget& form)
{
    QStringList texts;
    for (QWidget* widget : form.getWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
    }
    return texts;
}

QStringList itemsOf(StringListEdit* edit)
{
    QStringList items;
    for (int i = 0; i < edit->comboBox()->count(); ++i)
        items.append(edit->comboBox()->itemText(i));
    return items;
}

} // namespace

class TestSqlRecordWidget : public QObject {
    Q_OBJECT

private slots:
    void emptyForms_data();
    void emptyForms();
    void labels_data();
    void labels();
    void translatedLabels();
    void editorPerType_data();
    void editorPerType();
    void fieldWithoutEditorStaysHidden();
    void sameRowCountKeepsForm();
    void rebuildReplacesWidgets();
    void readOnlyStates();
    void fixedValuesLockUntilUpdate();
    void clearValues();
    void valueTexts_data();
    void valueTexts();
    void editedSpinBoxWritesItsValue();
    void editedEditorsWriteTheirValues();
    void eachRecordWritesItsOwnValue_data();
    void eachRecordWritesItsOwnValue();
    void fragmentsOfSeveralEditors();
};

// Three ways to end up without a row: no fields, fields hidden by name, and fields whose types
// have no editor.
void TestSqlRecordWidget::emptyForms_data()
{
    QTest::addColumn<QSqlRecord>("record");
    QTest::addColumn<QStringList>("hidden");

    QTest::newRow("no fields") << QSqlRecord() << QStringList();
    QTest::newRow("only hidden fields")
        << makeRecord({ { "a", QMetaType::QString, {} }, { "b", QMetaType::Int, {} } })
        << QStringList { "a", "b" };
    QTest::newRow("only fields without an editor") << makeRecord({ { "d", QMetaType::QDate, {} },
        { "bytes", QMetaType::QByteArray, {} }, { "c", QMetaType::QChar, {} } })
                                                   << QStringList();
}

void TestSqlRecordWidget::emptyForms()
{
    QFETCH(QSqlRecord, record);
    QFETCH(QStringList, hidden);
    SQLRecordWidget form;
    for (const QString& name : hidden)
        form.hideField(name);
    // Connected before setRecord, so that the signal of the first build is counted. It is expected
    // even if the build creates nothing.
    QSignalSpy created(&form, &SQLRecordWidget::widgetsCreated);

    form.setRecord(record, true);

    QCOMPARE(created.count(), 1);
    QVERIFY(form.isEmpty());
    QVERIFY(form.getWidgets().isEmpty());
    // Without editors the update text is empty, but the insert text keeps its frame, "() VALUES
    // ()". A caller can detect the empty form with isEmpty.
    QCOMPARE(form.getUpdateQuery(), QString());
    QCOMPARE(form.getValuesQuery(), QStringLiteral("() VALUES ()"));
}

// A label is the field name without its trailing underscores, with the first letter in upper case
// and a colon added. So comment__ becomes "Comment:", and a name made of underscores alone leaves
// just ":".
void TestSqlRecordWidget::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");

    QTest::newRow("trailing underscores go") << "comment__"
                                             << "Comment:";
    QTest::newRow("one letter") << "x"
                                << "X:";
    QTest::newRow("inner underscores stay") << "first_name_"
                                            << "First_name:";
    QTest::newRow("already upper case") << "Id"
                                        << "Id:";
    QTest::newRow("only underscores") << "__"
                                      << ":";
}

void TestSqlRecordWidget::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QSqlRecord record;
    record.append(QSqlField(name, QMetaType(QMetaType::QString)));
    SQLRecordWidget form;

    form.createWidgets(record);

    QCOMPARE(labelTexts(form), QStringList { label });
    // The widgets come in pairs, the label first and its editor next, hence index 0 and index 1.
    auto* labelWidget = qobject_cast<QLabel*>(form.getWidgets().first());
    QVERIFY(labelWidget->objectName().isEmpty());
    QVERIFY(labelWidget->toolTip().isEmpty());
    // The object name keeps the raw field name with its underscores, because it is used to find
    // the editor for a field and to name the column in SQL.
    QCOMPARE(form.getWidgets().at(1)->objectName(), name);
}

void TestSqlRecordWidget::translatedLabels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is closed when the lambda returns and its QFile is destroyed, so the text is on
    // disk before the form reads it. A short write counts as failure.
    const auto write = [&dir](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // Each line maps a field to a label, with an optional tooltip after #. The field name occurs
    // twice, to show that the later line replaces both the label and the tip of the earlier one.
    QVERIFY(write("first.cfg",
        "name = given name   # first tip\n"
        "note = the note\n"
        "tipOnly = # a tooltip without a label is dropped\n"
        "name = full name__  # later tip\n"));
    QVERIFY(write("second.cfg", "note = remark # from the second file\n"));
    SQLRecordWidget form;
    form.addTranslation(dir.filePath(QStringLiteral("first.cfg")));
    form.addTranslation(dir.filePath(QStringLiteral("second.cfg")));
    // A file that doesn't exist is passed over and leaves the translations read before it in
    // place.
    form.addTranslation(dir.filePath(QStringLiteral("missing.cfg")));

    form.createWidgets(
        makeRecord({ { "name", QMetaType::QString, {} }, { "note", QMetaType::QString, {} },
            { "tipOnly", QMetaType::QString, {} }, { "plain", QMetaType::QString, {} } }));

    // A translated label is trimmed and capitalised like a field name, so "full name__" gives
    // "Full name:". The line for tipOnly has no label, and the field falls back to its own name.
    // The parentheses keep the commas of the list from splitting the macro arguments.
    QCOMPARE(labelTexts(form), (QStringList { "Full name:", "Remark:", "TipOnly:", "Plain:" }));
    QStringList tips;
    for (QWidget* widget : form.getWidgets()) {
        if (qobject_cast<QLabel*>(widget))
            tips.append(widget->toolTip());
    }
    QCOMPARE(tips, (QStringList { "later tip", "from the second file", "", "" }));
}

void TestSqlRecordWidget::editorPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("editor");
    // Expected state of the _string property, which follows the type of the field and not the
    // editor: a text field edited in a spin box is still a string, and an int in a line edit is
    // not.
    QTest::addColumn<bool>("isString");

    // An empty code leaves the choice to the field type, and a code overrides it. The unknown code
    // "C" ends in a line edit, while r, a, p and v give no editor even for text and int fields
    // that would have one without a code.
    const struct {
        const char* tag;
        QMetaType::Type type;
        const char* code;
        const char* editor;
        bool isString;
    } rows[] = {
        { "text", QMetaType::QString, "", "QLineEdit", true },
        { "int", QMetaType::Int, "", "QDoubleSpinBox", false },
        { "uint", QMetaType::UInt, "", "QDoubleSpinBox", false },
        { "long long", QMetaType::LongLong, "", "QDoubleSpinBox", false },
        { "unsigned long long", QMetaType::ULongLong, "", "QDoubleSpinBox", false },
        // Floating numbers in the spin box that keeps every digit, also those of a DECIMAL.
        { "double", QMetaType::Double, "", "SQLFloatSpinBox", false },
        { "float", QMetaType::Float, "", "SQLFloatSpinBox", false },
        { "bool", QMetaType::Bool, "", "QCheckBox", false },
        { "string list", QMetaType::QStringList, "", "StringListEdit", true },
        { "text as number keeps _string", QMetaType::QString, "n", "QDoubleSpinBox", true },
        { "text as float", QMetaType::QString, "f", "SQLFloatSpinBox", true },
        { "int as text has no _string", QMetaType::Int, "s", "QLineEdit", false },
        { "text as list", QMetaType::QString, "l", "StringListEdit", true },
        { "int as check box", QMetaType::Int, "b", "QCheckBox", false },
        { "uint as colour", QMetaType::UInt, "c", "ColorButton", false },
        { "codes are case-sensitive", QMetaType::Int, "C", "QLineEdit", false },
        { "date", QMetaType::QDate, "", "", false },
        { "time", QMetaType::QTime, "", "", false },
        { "date time", QMetaType::QDateTime, "", "", false },
        { "character", QMetaType::QChar, "", "", false },
        { "char number", QMetaType::Char, "", "QDoubleSpinBox", false },
        { "unsigned char", QMetaType::UChar, "", "QDoubleSpinBox", false },
        { "short", QMetaType::Short, "", "QDoubleSpinBox", false },
        { "unsigned short", QMetaType::UShort, "", "QDoubleSpinBox", false },
        { "bytes", QMetaType::QByteArray, "", "", false },
        { "rect code", QMetaType::QString, "r", "", false },
        { "rectf code", QMetaType::QString, "a", "", false },
        { "point code", QMetaType::Int, "p", "", false },
        { "pointf code", QMetaType::Int, "v", "", false },
        { "date as text", QMetaType::QDate, "s", "QLineEdit", false },
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << int(row.type) << QString::fromLatin1(row.code)
                               << QString::fromLatin1(row.editor) << row.isString;
    }
}

void TestSqlRecordWidget::editorPerType()
{
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QString, editor);
    QFETCH(bool, isString);
    SQLRecordWidget form;
    // Must come before setRecord, because the code is read while the widgets are built.
    form.setFieldType(QStringLiteral("a"), code);

    form.setRecord(singleField(QMetaType::Type(type)));

    // An empty class name in the row means that no editor exists for the type. Neither label nor
    // editor is created then, and the form adds the field to its hidden ones.
    if (editor.isEmpty()) {
        QVERIFY(form.getWidgets().isEmpty());
        QVERIFY(form.getHiddenFields().contains(QStringLiteral("a")));
        return;
    }
    QCOMPARE(form.getWidgets().size(), 2);
    QWidget* widget = form.getWidgets().at(1);
    // Compares the exact class name, since a qobject_cast to QDoubleSpinBox would accept a
    // SQLFloatSpinBox as well.
    QCOMPARE(widget->metaObject()->className(), editor);
    QCOMPARE(widget->property("_string").toBool(), isString);
    QCOMPARE(widget->parentWidget(), &form);
    QVERIFY(!form.isEmpty());
}

void TestSqlRecordWidget::fieldWithoutEditorStaysHidden()
{
    const QSqlRecord record = makeRecord(
        { { "name", QMetaType::QString, "n1" }, { "day", QMetaType::QDate, QDate(2024, 1, 2) } });
    SQLRecordWidget form;
    QSignalSpy created(&form, &SQLRecordWidget::widgetsCreated);

    form.setRecord(record);
    QCOMPARE(created.count(), 1);
    QCOMPARE(form.getHiddenFields(), QSet<QString> { "day" });

    // Without a forced rebuild the form is kept if the number of rows fits. The record has two
    // fields but day is hidden, so one visible field meets one row, and no second build is
    // signalled.
    form.setRecord(record, false);
    QCOMPARE(created.count(), 1);

    // A type code given later does not bring the field back.
    form.setFieldType(QStringLiteral("day"), QStringLiteral("s"));
    form.setRecord(record, true);
    // The rebuild did take place, so the missing day row comes from the hidden set and not from a
    // form that was left alone.
    QCOMPARE(created.count(), 2);
    QCOMPARE(labelTexts(form), QStringList { "Name:" });
}

void TestSqlRecordWidget::sameRowCountKeepsForm()
{
    SQLRecordWidget form;
    form.setRecord(
        makeRecord({ { "a", QMetaType::QString, "first" }, { "b", QMetaType::Int, 1 } }));
    QSignalSpy created(&form, &SQLRecordWidget::widgetsCreated);

    // Two fields meet two rows, so the form stays although the names differ. Values go to editors
    // by name: b becomes 7, a finds no new value and keeps "first", and c has no editor and is
    // passed over.
    form.setRecord(
        makeRecord({ { "b", QMetaType::Int, 7 }, { "c", QMetaType::QString, "x" } }), false);

    QCOMPARE(created.count(), 0);
    QCOMPARE(editorOf<QLineEdit>(form, "a")->text(), QStringLiteral("first"));
    QCOMPARE(editorOf<QDoubleSpinBox>(form, "b")->value(), 7.0);

    // A record with one field more no longer fits.
    form.setRecord(makeRecord({ { "a", QMetaType::QString, {} }, { "b", QMetaType::Int, {} },
                       { "c", QMetaType::QString, "x" } }),
        false);
    // Three visible fields against two rows force a rebuild even though the argument was false,
    // and only now does c get an editor.
    QCOMPARE(created.count(), 1);
    QCOMPARE(editorOf<QLineEdit>(form, "c")->text(), QStringLiteral("x"));
}

void TestSqlRecordWidget::rebuildReplacesWidgets()
{
    SQLRecordWidget form;
    const QSqlRecord record
        = makeRecord({ { "a", QMetaType::QString, "x" }, { "b", QMetaType::Int, 1 } });
    form.createWidgets(record);
    // A QPointer turns null once its object is destroyed, which makes the deletion observable
    // without touching freed memory.
    QPointer<QWidget> oldEditor = form.getWidgets().at(1);
    QPointer<QLayout> oldLayout = form.layout();

    form.createWidgets(record);

    // No event loop runs between the two builds, so the old widgets and layout must be deleted at
    // once; with deleteLater they would still exist here.
    QVERIFY(oldEditor.isNull());
    QVERIFY(oldLayout.isNull());
    // Two labels and two editors. The child search after it makes sure that no label of the first
    // build is left in the form.
    QCOMPARE(form.getWidgets().size(), 4);
    QCOMPARE(form.findChildren<QLabel*>().size(), 2);
    auto* layout = qobject_cast<QFormLayout*>(form.layout());
    QVERIFY(layout);
    QCOMPARE(layout->rowCount(), 2);
    QCOMPARE(layout->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
}

void TestSqlRecordWidget::readOnlyStates()
{
    SQLRecordWidget form;
    // Each field is named after its own type code, so the letter that looks up an editor below
    // also tells which kind it is.
    for (const char* code : { "s", "n", "b", "c", "l" })
        form.setFieldType(QString::fromLatin1(code), QString::fromLatin1(code));
    const QSqlRecord record = makeRecord({ { "s", QMetaType::QString, {} },
        { "n", QMetaType::Int, {} }, { "b", QMetaType::Bool, {} }, { "c", QMetaType::UInt, {} },
        { "l", QMetaType::QString, {} } });
    form.setRecord(record);

    for (bool readOnly : { true, false }) {
        form.setReadOnly(readOnly);
        // After setReadOnly it is updateWidgets that brings the editors of an existing form into
        // the new state.
        form.updateWidgets();
        // Line edits and spin boxes have a read-only mode of their own. The check box, the colour
        // button and the list are disabled for the same purpose.
        QCOMPARE(editorOf<QLineEdit>(form, "s")->isReadOnly(), readOnly);
        QCOMPARE(editorOf<QDoubleSpinBox>(form, "n")->isReadOnly(), readOnly);
        QCOMPARE(editorOf<QCheckBox>(form, "b")->isEnabled(), !readOnly);
        QCOMPARE(editorOf<ColorButton>(form, "c")->isEnabled(), !readOnly);
        QCOMPARE(editorOf<StringListEdit>(form, "l")->isEnabled(), !readOnly);
    }

    // A rebuild applies the state by itself.
    form.setReadOnly(true);
    form.createWidgets(record);
    QVERIFY(editorOf<QLineEdit>(form, "s")->isReadOnly());
    QVERIFY(!editorOf<QCheckBox>(form, "b")->isEnabled());
}

void TestSqlRecordWidget::fixedValuesLockUntilUpdate()
{
    SQLRecordWidget form;
    form.setFieldType(QStringLiteral("c"), QStringLiteral("c"));
    form.setFieldType(QStringLiteral("l"), QStringLiteral("l"));
    form.setRecord(makeRecord({ { "s", QMetaType::QString, {} }, { "n", QMetaType::Int, {} },
        { "b", QMetaType::Bool, {} }, { "c", QMetaType::UInt, {} },
        { "l", QMetaType::QString, {} } }));
    // The alpha of 40 is chosen so that a colour reduced to red, green and blue would fail the
    // comparison.
    const QRgb colour = qRgba(10, 20, 30, 40);

    form.setFixedValue(QStringLiteral("s"), QStringLiteral("fixed"));
    form.setFixedValue(QStringLiteral("n"), 42);
    form.setFixedValue(QStringLiteral("b"), true);
    form.setFixedValue(QStringLiteral("c"), colour);
    // The text is split at each semicolon and empty parts are kept, so "x;;y" gives three items.
    // Dropping the empty one would change the stored text when the list is joined again.
    form.setFixedValue(QStringLiteral("l"), QStringLiteral("x;;y"));

    QCOMPARE(editorOf<QLineEdit>(form, "s")->text(), QStringLiteral("fixed"));
    QVERIFY(editorOf<QLineEdit>(form, "s")->isReadOnly());
    QCOMPARE(editorOf<QDoubleSpinBox>(form, "n")->value(), 42.0);
    QVERIFY(editorOf<QDoubleSpinBox>(form, "n")->isReadOnly());
    QVERIFY(editorOf<QCheckBox>(form, "b")->isChecked());
    QVERIFY(!editorOf<QCheckBox>(form, "b")->isEnabled());
    QCOMPARE(editorOf<ColorButton>(form, "c")->color().rgba(), colour);
    QVERIFY(!editorOf<ColorButton>(form, "c")->isEnabled());
    QCOMPARE(itemsOf(editorOf<StringListEdit>(form, "l")), (QStringList { "x", "", "y" }));
    QCOMPARE(editorOf<StringListEdit>(form, "l")->comboBox()->currentIndex(), 0);
    QVERIFY(!editorOf<StringListEdit>(form, "l")->isEnabled());
    // A locked editor still takes part in the query: fixing a value protects it from being edited
    // but doesn't leave it out.
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("s='fixed',n=42,b=1,c=%1,l='x;;y'").arg(colour));

    // The form itself isn't read-only, so applying its general state again releases the editors
    // that setFixedValue had locked.
    form.updateWidgets();
    QVERIFY(!editorOf<QLineEdit>(form, "s")->isReadOnly());
    QVERIFY(!editorOf<QDoubleSpinBox>(form, "n")->isReadOnly());
    QVERIFY(editorOf<QCheckBox>(form, "b")->isEnabled());
    QVERIFY(editorOf<ColorButton>(form, "c")->isEnabled());
    QVERIFY(editorOf<StringListEdit>(form, "l")->isEnabled());
}

void TestSqlRecordWidget::clearValues()
{
    SQLRecordWidget form;
    form.setFieldType(QStringLiteral("c"), QStringLiteral("c"));
    form.setFieldType(QStringLiteral("l"), QStringLiteral("l"));
    form.setRecord(makeRecord({ { "s", QMetaType::QString, "text" },
        { "n", QMetaType::Double, 1e-7 }, { "b", QMetaType::Bool, true },
        { "c", QMetaType::UInt, qRgba(1, 2, 3, 4) }, { "l", QMetaType::QString, "a;b" } }));

    // Afterwards the editors count as changed, so their own content is written and not that of the
    // record. An empty line edit writes null, while the emptied list writes '' because its record
    // value was a text and not NULL.
    form.clearValues();

    QVERIFY(editorOf<QLineEdit>(form, "s")->text().isEmpty());
    QCOMPARE(editorOf<QDoubleSpinBox>(form, "n")->value(), 0.0);
    QVERIFY(!editorOf<QCheckBox>(form, "b")->isChecked());
    // The reset colour is opaque black with alpha 255, which is why the query contains qRgba(0, 0,
    // 0, 255) and not 0.
    QCOMPARE(editorOf<ColorButton>(form, "c")->color(), QColor(Qt::black));
    QCOMPARE(editorOf<StringListEdit>(form, "l")->comboBox()->count(), 0);
    // The cleared spin box holds 0, not the record's number it showed as 0.000 before.
    QCOMPARE(
        form.getUpdateQuery(), QStringLiteral("s=null,n=0,b=0,c=%1,l=''").arg(qRgba(0, 0, 0, 255)));
}

void TestSqlRecordWidget::valueTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("values");

    // Derives both expected texts from one literal: for 'abc' they are a='abc' and (a) VALUES
    // ('abc'). It fits only rows where the insert names the column.
    const auto row = [](const char* tag, QMetaType::Type type, const char* code,
                         const QVariant& value, const QString& text) {
        QTest::newRow(tag) << int(type) << QString::fromLatin1(code) << value
                           << QStringLiteral("a=") + text
                           << QStringLiteral("(a) VALUES (%1)").arg(text);
    };
    // An empty line edit is written as null in an update but left out of an insert, so these rows
    // can't use the helper above. NULL and empty text look the same in a line edit and give the
    // same result.
    QTest::newRow("empty line edit") << int(QMetaType::QString) << QString() << QVariant(QString())
                                     << QStringLiteral("a=null") << QStringLiteral("() VALUES ()");
    QTest::newRow("NULL text") << int(QMetaType::QString) << QString()
                               << QVariant(QMetaType(QMetaType::QString))
                               << QStringLiteral("a=null") << QStringLiteral("() VALUES ()");
    QTest::newRow("NULL number in a line edit")
        << int(QMetaType::Int) << QStringLiteral("s") << QVariant(QMetaType(QMetaType::Int))
        << QStringLiteral("a=null") << QStringLiteral("() VALUES ()");
    row("text", QMetaType::QString, "", QStringLiteral("abc"), QStringLiteral("'abc'"));
    row("quotes doubled", QMetaType::QString, "", QStringLiteral("it's 'x'"),
        QStringLiteral("'it''s ''x'''"));
    row("number in a text field is text", QMetaType::QString, "", QStringLiteral("12"),
        QStringLiteral("'12'"));
    row("number in a line edit of a number", QMetaType::Int, "s", QStringLiteral("-12.5e3"),
        QStringLiteral("-12.5e3"));
    // For a number column, text that reads as a number is written as typed, and anything else
    // becomes a quoted literal, so it can't act as SQL.
    row("SQL in a line edit of a number is a literal", QMetaType::Int, "s",
        QStringLiteral("1 OR 1=1"), QStringLiteral("'1 OR 1=1'"));
    row("spin box 1234567", QMetaType::Int, "", 1234567, QStringLiteral("1234567"));
    row("spin box 0.5", QMetaType::Double, "", 0.5, QStringLiteral("0.5"));
    row("spin box 1e-7 beyond its decimals", QMetaType::Double, "", 1e-7, QStringLiteral("1e-07"));
    // 9007199254740993 has no exact double; the value of a QDoubleSpinBox would be
    // 9007199254740992. The right digit can only come from the record.
    row("spin box 2^53 + 1", QMetaType::LongLong, "", Q_INT64_C(9007199254740993),
        QStringLiteral("9007199254740993"));
    row("spin box of a char number", QMetaType::Char, "", QVariant::fromValue(char(-5)),
        QStringLiteral("-5"));
    // The largest unsigned 64-bit number. It fits neither a signed 64-bit integer nor a double
    // exactly.
    row("spin box of an unsigned 64-bit number", QMetaType::ULongLong, "",
        QVariant::fromValue(Q_UINT64_C(18446744073709551615)),
        QStringLiteral("18446744073709551615"));
    row("spin box negative", QMetaType::Double, "", -2.25, QStringLiteral("-2.25"));
    row("spin box NULL", QMetaType::Int, "", QVariant(QMetaType(QMetaType::Int)),
        QStringLiteral("null"));
    // The field is text, so the number is quoted, and its last zero is kept because the stored
    // text is written and not a number formatted again.
    row("spin box of a text field is a literal", QMetaType::QString, "n", QStringLiteral("12.50"),
        QStringLiteral("'12.50'"));
    row("untouched spin box of a text that is no number keeps it", QMetaType::QString, "n",
        QStringLiteral("abc"), QStringLiteral("'abc'"));
    row("check box on", QMetaType::Bool, "", true, QStringLiteral("1"));
    row("check box off", QMetaType::Int, "b", 0, QStringLiteral("0"));
    row("check box NULL", QMetaType::Bool, "", QVariant(QMetaType(QMetaType::Bool)),
        QStringLiteral("null"));
    // A check box shows only on or off, so 2 would turn into 1 if the state were written. An
    // untouched box returns the record's value.
    row("untouched check box of 2 keeps 2", QMetaType::Int, "b", 2, QStringLiteral("2"));
    row("untouched check box of a text keeps it", QMetaType::QString, "b", QStringLiteral("yes"),
        QStringLiteral("'yes'"));
    row("colour", QMetaType::UInt, "c", qRgba(200, 100, 50, 25),
        QString::number(qRgba(200, 100, 50, 25)));
    row("colour NULL", QMetaType::UInt, "c", QVariant(QMetaType(QMetaType::UInt)),
        QStringLiteral("null"));
    // A colour holds 32 bits; taken from the button, -1 would come back as some unsigned colour
    // number.
    row("untouched colour of a number beyond 32 bits keeps it", QMetaType::LongLong, "c",
        Q_INT64_C(-1), QStringLiteral("-1"));
    row("list a;b", QMetaType::QString, "l", QStringLiteral("a;b"), QStringLiteral("'a;b'"));
    row("list with a quote", QMetaType::QString, "l", QStringLiteral("o'k;b"),
        QStringLiteral("'o''k;b'"));
    // Unlike a line edit, the list tells an empty text from NULL: the first writes '', the second
    // null.
    row("empty list", QMetaType::QString, "l", QString(), QStringLiteral("''"));
    row("list NULL", QMetaType::QString, "l", QVariant(QMetaType(QMetaType::QString)),
        QStringLiteral("null"));
    row("list NULL of a number column", QMetaType::Int, "l", QVariant(QMetaType(QMetaType::Int)),
        QStringLiteral("null"));
}

void TestSqlRecordWidget::valueTexts()
{
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QVariant, value);
    QFETCH(QString, update);
    QFETCH(QString, values);
    SQLRecordWidget form;
    form.setFieldType(QStringLiteral("a"), code);

    form.setRecord(singleField(QMetaType::Type(type), value));

    QCOMPARE(form.getUpdateQuery(), update);
    QCOMPARE(form.getValuesQuery(), values);
}

void TestSqlRecordWidget::editedSpinBoxWritesItsValue()
{
    SQLRecordWidget form;
    // Starts with a number the box can't show in full, so that a remembered record value would be
    // noticed if it were still written after an edit.
    form.setRecord(singleField(QMetaType::Double, 1e-7));
    auto* spin = editorOf<QDoubleSpinBox>(form, "a");

    spin->setValue(2.5);
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("a=2.5"));
    // The value lies far above the QDoubleSpinBox default maximum of 99.99, so it also shows that
    // the form widens the range. No digit may be lost or rounded to the displayed decimals.
    spin->setValue(1234567.125);
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("a=1234567.125"));
    spin->setValue(-3);
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("a=-3"));
    spin->setValue(1e20);
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("a=1e+20"));

    // A typed NULL puts the spin box back to having no value: null is written and not the number
    // the box displays.
    form.setFixedValue(QStringLiteral("a"), QVariant(QMetaType(QMetaType::Double)));
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("a=null"));
}

void TestSqlRecordWidget::editedEditorsWriteTheirValues()
{
    SQLRecordWidget form;
    form.setFieldType(QStringLiteral("c"), QStringLiteral("c"));
    form.setFieldType(QStringLiteral("l"), QStringLiteral("l"));
    // Field n gets the check box code here; the name has nothing to do with the code letter.
    form.setFieldType(QStringLiteral("n"), QStringLiteral("b"));
    form.setRecord(makeRecord({ { "b", QMetaType::Bool, QVariant(QMetaType(QMetaType::Bool)) },
        { "c", QMetaType::UInt, QVariant(QMetaType(QMetaType::UInt)) },
        { "l", QMetaType::QString, QVariant(QMetaType(QMetaType::QString)) },
        { "n", QMetaType::Int, 2 } }));
    // Nothing is edited yet, so three NULL values and the 2 behind a check box must come through
    // unchanged.
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("b=null,c=null,l=null,n=2"));
    const QRgb colour = qRgba(1, 2, 3, 4);

    editorOf<QCheckBox>(form, "b")->setChecked(true);
    editorOf<ColorButton>(form, "c")->setColor(QColor::fromRgba(colour));
    editorOf<StringListEdit>(form, "l")->setItems({ "x", "y" });
    editorOf<QCheckBox>(form, "n")->setChecked(false);
    // Each edited editor now writes its own content, so n becomes 0 where it held 2 before.
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("b=1,c=%1,l='x;y',n=0").arg(colour));
    QCOMPARE(form.getValuesQuery(), QStringLiteral("(b,c,l,n) VALUES (1,%1,'x;y',0)").arg(colour));

    // An editor that shows the record's value again writes the record's value again.
    editorOf<QCheckBox>(form, "b")->setChecked(false);
    editorOf<StringListEdit>(form, "l")->setItems({});
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("b=null,c=%1,l=null,n=0").arg(colour));
}

void TestSqlRecordWidget::eachRecordWritesItsOwnValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QString>("update");

    // Qt calls NULL equal to 0 and to an empty text: the second record must still be written.
    const QVariant nullInt = QVariant(QMetaType(QMetaType::Int));
    QTest::newRow("spin box 0 then NULL")
        << int(QMetaType::Int) << QString() << QVariant(0) << nullInt << QStringLiteral("a=null");
    QTest::newRow("spin box NULL then 0")
        << int(QMetaType::Int) << QString() << nullInt << QVariant(0) << QStringLiteral("a=0");
    // 0 and NULL both show as an unchecked box, so the widget doesn't change between the two
    // records. The form has to remember the new record value itself.
    QTest::newRow("check box 0 then NULL") << int(QMetaType::Int) << QStringLiteral("b")
                                           << QVariant(0) << nullInt << QStringLiteral("a=null");
    QTest::newRow("list '' then NULL")
        << int(QMetaType::QString) << QStringLiteral("l") << QVariant(QStringLiteral(""))
        << QVariant(QMetaType(QMetaType::QString)) << QStringLiteral("a=null");
}

void TestSqlRecordWidget::eachRecordWritesItsOwnValue()
{
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QString, update);
    SQLRecordWidget form;
    form.setFieldType(QStringLiteral("a"), code);
    form.setRecord(singleField(QMetaType::Type(type), first));

    // With false the form is kept, so the second value reaches an editor that already holds the
    // first. A rebuild would start afresh and hide a value left over from the first record.
    form.setRecord(singleField(QMetaType::Type(type), second), false);

    QCOMPARE(form.getUpdateQuery(), update);
}

void TestSqlRecordWidget::fragmentsOfSeveralEditors()
{
    SQLRecordWidget form;
    form.hideField(QStringLiteral("id"));
    form.setRecord(makeRecord({ { "id", QMetaType::Int, 1 }, { "name", QMetaType::QString, {} },
        { "n", QMetaType::Int, 5 }, { "day", QMetaType::QDate, QDate(2024, 1, 1) },
        { "note", QMetaType::QString, "x" }, { "flag", QMetaType::Bool, false } }));

    // id is hidden by name and day has no editor, so neither appears. The columns follow the order
    // of the record.
    QCOMPARE(form.getUpdateQuery(), QStringLiteral("name=null,n=5,note='x',flag=0"));
    // name is empty and is left out here, while the update above writes it as null; an insert thus
    // lets the database fill in the column's default.
    QCOMPARE(form.getValuesQuery(), QStringLiteral("(n,note,flag) VALUES (5,'x',0)"));
}

QTEST_MAIN(TestSqlRecordWidget)
#include "tst_sql_record_widget.moc"
