/*
 * Drives the widgets as a user would, with synthetic clicks, keys and slider actions, and checks
 * the resulting state and the number of signals. Each test builds its own widgets, so none depends
 * on another. Tests that rely on visibility or on mouse and keyboard input to a window show the
 * widget and wait until it is exposed. Signal spies count from where they are created, so their
 * place among the setup calls matters to the expected totals.
 */
#include "jov_widgets/c_line_edit.h"
#include "jov_widgets/color_button.h"
#include "jov_widgets/q_code_edit.h"
#include "jov_widgets/spin_slider.h"
#include "jov_widgets/string_list_edit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

// Qt Test runs each private slot as one test; a failed QVERIFY or QCOMPARE returns from that slot
// at once.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void lineEditClearButtonEmptiesIt();
    void codeEditShowsTextReadOnlyWithLineNumbers();
    void colorButtonPicksInItsDialog();
    void colorButtonWithoutAlphaKeepsColoursOpaque();
    void stringListAddsAndRemoves();
    void spinSliderKeepsBothInStep();
    void spinSliderWithoutTrackingReportsOnRelease();
    void spinSliderRejectsNonsense();
};

void TestWidgets::lineEditClearButtonEmptiesIt()
{
    CLineEdit edit("some text");
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy cleared(&edit, &CLineEdit::cleared);
    QToolButton* button = nullptr;
    // A button counts as visible only once its window is shown, hence the wait above. Hidden
    // buttons are passed over, and the last visible one is used.
    for (QToolButton* b : edit.findChildren<QToolButton*>())
        if (b->isVisible())
            button = b;
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(edit.text().isEmpty());
    QCOMPARE(cleared.size(), 1);
}

void TestWidgets::codeEditShowsTextReadOnlyWithLineNumbers()
{
    QCodeEdit edit;
    QVERIFY(edit.isReadOnly());
    QVERIFY(edit.textEdit()->isReadOnly());
    QCOMPARE(edit.document(), edit.textEdit()->document());
    // An empty document still has one block, so this is the width for a single digit.
    const int narrow = edit.lineNumberWidth();
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QString("line %1").arg(i);
    // Joining puts no newline after the last line, so 120 strings make exactly 120 blocks.
    edit.setPlainText(lines.join('\n'));
    QCOMPARE(edit.toPlainText(), lines.join('\n'));
    QCOMPARE(edit.textEdit()->blockCount(), 120);
    QVERIFY(edit.lineNumberWidth() > narrow); // three digits need more room than one
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The same keys are sent twice: here the editor is read-only and must ignore them, and after
    // setReadOnly(false) they must arrive.
    QTest::keyClicks(edit.textEdit(), "typed");
    QCOMPARE(edit.toPlainText(), lines.join('\n'));
    edit.setReadOnly(false);
    QTest::keyClicks(edit.textEdit(), "typed");
    QVERIFY(edit.toPlainText().contains("typed"));
    // Grabbing renders the widget, which also runs the painting of the line numbers.
    QVERIFY(!edit.grab().isNull());
}

void TestWidgets::colorButtonPicksInItsDialog()
{
    ColorButton button;
    QCOMPARE(button.color(), QColor(Qt::black));
    QSignalSpy changed(&button, &ColorButton::colorChanged);
    button.setColor(QColor(10, 20, 30));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(10, 20, 30));
    // Setting the colour it already has must not emit a second signal.
    button.setColor(QColor(10, 20, 30));
    QCOMPARE(changed.size(), 1);

    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    // A guarded pointer turns null if the dialog is deleted, so it does not dangle.
    QPointer<QColorDialog> dialog = button.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->currentColor(), QColor(10, 20, 30));
    QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(QColor(200, 100, 50, 128));
    dialog->accept();
    QCOMPARE(button.color(), QColor(200, 100, 50, 128));
    // Choosing and accepting together add just one signal to the earlier one.
    QCOMPARE(changed.size(), 2);

    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.dialog());
    // A colour picked in a dialog that is then rejected must leave the button's colour as it was.
    button.dialog()->setCurrentColor(Qt::green);
    button.dialog()->reject();
    QCOMPARE(button.color(), QColor(200, 100, 50, 128));

    button.setNameVisible(true);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The name is in alpha, red, green, blue order: 128 is 80, 200 is c8, 100 is 64 and 50 is 32
    // in hexadecimal.
    QCOMPARE(button.text(), QString("#80c86432"));
}

void TestWidgets::colorButtonWithoutAlphaKeepsColoursOpaque()
{
    ColorButton button;
    button.setColor(QColor(1, 2, 3, 40));
    // Switching alpha off must make the present colour opaque at once, and the next call checks
    // that later colours lose their alpha too.
    button.setAlphaChannel(false);
    QCOMPARE(button.color(), QColor(1, 2, 3));
    button.setColor(QColor(4, 5, 6, 7));
    QCOMPARE(button.color(), QColor(4, 5, 6));
    button.pickColor();
    QVERIFY(!button.dialog()->testOption(QColorDialog::ShowAlphaChannel));
    button.dialog()->reject();
}

void TestWidgets::stringListAddsAndRemoves()
{
    StringListEdit edit;
    // Created before setItems, so that call is the first one counted.
    QSignalSpy changed(&edit, &StringListEdit::itemsChanged);
    edit.setItems({ "a", "b" });
    QCOMPARE(edit.comboBox()->count(), 2);
    QCOMPARE(edit.comboBox()->currentIndex(), 0);

    edit.comboBox()->setEditText("c");
    edit.addCurrentText();
    QCOMPARE(edit.items(), (QStringList { "a", "b", "c" }));
    QCOMPARE(edit.comboBox()->currentText(), QString("c"));

    // The field still shows "c" from the item just added, so this key makes it "cd".
    QTest::keyClicks(edit.comboBox()->lineEdit(), "d");
    QTest::keyClick(edit.comboBox()->lineEdit(), Qt::Key_Return);
    // One Return grows the list by one item only, although it reaches addCurrentText twice.
    QCOMPARE(edit.items().size(), 4);
    QCOMPARE(edit.items().last(), QString("cd"));

    edit.comboBox()->setCurrentIndex(1);
    edit.removeCurrentItem();
    QCOMPARE(edit.items(), (QStringList { "a", "c", "cd" }));
    edit.comboBox()->setEditText(QString());
    edit.addCurrentText();
    QCOMPARE(edit.items().size(), 3);
    edit.comboBox()->setCurrentIndex(0);
    edit.addCurrentText(); // the shown item is not typed text
    QCOMPARE(edit.items().size(), 3);
    // The four are setItems, the two additions and the removal; adding empty text or the shown
    // item emits nothing.
    QCOMPARE(changed.size(), 4);

    edit.setItems({});
    QCOMPARE(edit.comboBox()->count(), 0);
    edit.removeCurrentItem();
    QCOMPARE(edit.items(), QStringList());
}

void TestWidgets::spinSliderKeepsBothInStep()
{
    SpinSlider s;
    s.setRange(0.01, 1);
    s.setDecimals(3);
    s.setSingleStep(0.1);
    s.setPageStep(1);
    s.setValue(0.1);
    QCOMPARE(s.decimals(), 3);
    QCOMPARE(s.spinBox()->value(), 0.1);
    // Created after the setup, so changes of value made by the configuration are not counted.
    QSignalSpy changed(&s, &SpinSlider::valueChanged);

    s.slider()->setValue(s.slider()->maximum());
    QCOMPARE(s.value(), 1.0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toDouble(), 1.0);
    s.slider()->setValue(0);
    QCOMPARE(s.value(), 0.01);

    s.spinBox()->setValue(0.5);
    // The range 0.99 in steps of 0.1 gives 10 positions, and 0.49 / 0.99 * 10 = 4.95 rounds to 5.
    // Position 5 itself stands for 0.505, so the next check shows that the slider did not round
    // the value.
    QCOMPARE(s.slider()->value(), int(std::round((0.5 - 0.01) / 0.99 * s.slider()->maximum())));
    QCOMPARE(s.value(), 0.5);

    s.setValue(7); // clamped to the maximum
    QCOMPARE(s.value(), 1.0);
    QCOMPARE(s.slider()->value(), s.slider()->maximum());

    SpinSlider sizes;
    sizes.setRange(16, 2048);
    sizes.setDecimals(0);
    sizes.setSingleStep(16);
    sizes.setPageStep(512);
    sizes.setValue(512);
    // 512 lies at position 31 of 127. One step leads to position 32, which is 16 + 32 * 16 = 528;
    // a page of 512 is 32 positions, leading to 64 and so to 1040.
    sizes.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(sizes.value(), 528.0);
    sizes.slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(sizes.value(), 1040.0);
}

void TestWidgets::spinSliderWithoutTrackingReportsOnRelease()
{
    SpinSlider s;
    s.setRange(0, 256);
    s.setValue(32);
    s.setTracking(false);
    QVERIFY(!s.hasTracking());
    QSignalSpy changed(&s, &SpinSlider::valueChanged);
    s.slider()->setSliderDown(true);
    // While the handle is held down without tracking, only its position moves; the slider's value
    // follows on release, which is when the spin box hears of it.
    s.slider()->setSliderPosition(100);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(s.value(), 32.0);
    s.slider()->setSliderDown(false);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s.value(), 100.0);
}

void TestWidgets::spinSliderRejectsNonsense()
{
    SpinSlider s;
    s.setRange(0, 10);
    s.setValue(5);
    s.setValue(qQNaN());
    s.setSingleStep(0);
    s.setSingleStep(-1);
    // One infinite limit voids the whole call, so the maximum stays 10 and does not become 3.
    s.setRange(qInf(), 3);
    QCOMPARE(s.value(), 5.0);
    QCOMPARE(s.singleStep(), 1.0);
    QCOMPARE(s.maximum(), 10.0);
    s.setRange(0, 1e12);
    s.setSingleStep(1e-6); // far more steps than a slider can show
    // The division asks for 1e18 positions, which would not fit an int; the cap holds it to
    // 100000.
    QVERIFY(s.slider()->maximum() <= 100000);
    s.slider()->setValue(s.slider()->maximum());
    // Even with such coarse positions the last one must give the maximum exactly.
    QCOMPARE(s.value(), 1e12);
}

// Supplies main(), which creates the application object that widgets need and runs the tests.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
