/*
 * Tests the touch slider and the touch button frame by sending synthetic touch and mouse events to
 * real, shown widgets. The slider tests cover snapping, range changes, the caption and dragging by
 * finger or mouse; the frame tests cover choosing, sliding off and replacing buttons. ShownSlider
 * and ShownFrame set up a known widget for each interactive test, which then waits for the window
 * to be exposed before it sends input. Signal spies are created after that set-up, so they count
 * only what the test itself causes.
 */
#include <touchbuttframe.h>
#include <touchbutton.h>
#include <touchslider.h>

#include <QPointingDevice>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

class TestTouchWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before sliderSnapsValues() and then calls that test once for each row
    // added here.
    void sliderSnapsValues_data();
    void sliderSnapsValues();
    void sliderRangeKeepsValueInside();
    void sliderCaption();
    void sliderTouchDragMovesInSteps();
    void sliderFollowsOnlyItsFirstFinger();
    void sliderMouseDragIsAFallback();
    void frameTapsChooseButtons();
    void frameTouchSlidingOffChoosesNothing();
    void frameSetButtonsAndIndex();
    void frameReplacesButtonsFromItsOwnSignal();

private:
    // Set by initTestCase(), which Qt Test runs before the first test, and shared by the tests
    // that send touches.
    QPointingDevice* touchScreen = nullptr;
};

void TestTouchWidgets::initTestCase() { touchScreen = QTest::createTouchDevice(); }

void TestTouchWidgets::sliderSnapsValues_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("text");

    // The input is 36 steps above the minimum. Plain arithmetic gives 2.2000000000000002 here, so
    // the row fails if the result is not rounded.
    QTest::newRow("on the grid, written exactly") << -5.0 << 5.0 << 0.2 << 2.2 << 2.2 << "2.2";
    QTest::newRow("nearest step") << -5.0 << 5.0 << 0.2 << 2.29 << 2.2 << "2.2";
    // (0.5 - 0.1) / 0.25 is 1.6, which rounds to 2 steps and gives 0.6. The text has two decimals
    // because the step needs them.
    QTest::newRow("steps count from the minimum") << 0.1 << 1.0 << 0.25 << 0.5 << 0.6 << "0.60";
    QTest::newRow("above the range") << -5.0 << 5.0 << 0.2 << 9.0 << 5.0 << "5.0";
    QTest::newRow("below the range") << -5.0 << 5.0 << 0.2 << -7.0 << -5.0 << "-5.0";
    // Three steps of 0.3 fit into the range, so even the maximum itself snaps back to 0.9.
    QTest::newRow("maximum off the grid") << 0.0 << 1.0 << 0.3 << 1.0 << 0.9 << "0.9";
    // 42 is 8.4 steps of 5, which rounds to 8.
    QTest::newRow("whole steps") << 0.0 << 100.0 << 5.0 << 42.0 << 40.0 << "40";
    QTest::newRow("no precision") << 0.0 << 1.0 << 0.0 << 0.123 << 0.123 << "0.123";
    // setPrecision() turns a negative step into 0, so the result matches the row above.
    QTest::newRow("negative precision is none") << 0.0 << 1.0 << -1.0 << 0.123 << 0.123 << "0.123";
}

void TestTouchWidgets::sliderSnapsValues()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, precision);
    QFETCH(double, input);
    QFETCH(double, expected);
    QFETCH(QString, text);

    TouchSlider slider;
    slider.setMinimum(minimum);
    slider.setMaximum(maximum);
    // The precision is set before the value, so the input is snapped once, on the final grid.
    slider.setPrecision(precision);
    slider.setValue(input);
    QCOMPARE(slider.value(), expected); // exact: the value may not carry rounding noise
    QCOMPARE(slider.valueText(), text);
}

void TestTouchWidgets::sliderRangeKeepsValueInside()
{
    TouchSlider slider;
    slider.setRange(0, 10);
    slider.setValue(8);
    QSignalSpy changes(&slider, &TouchSlider::valueChanged);

    // The value 8 no longer fits and is pulled to 5, which is the first signal.
    slider.setMaximum(5);
    QCOMPARE(slider.value(), 5.0);
    slider.setMinimum(7); // above the maximum: the maximum follows
    QCOMPARE(slider.maximum(), 7.0);
    QCOMPARE(slider.value(), 7.0);
    // Neither NaN may get through: setValue() returns early and setRange() refuses limits that are
    // not finite.
    slider.setValue(std::nan(""));
    slider.setMinimum(std::nan(""));
    QCOMPARE(slider.value(), 7.0);
    QCOMPARE(slider.minimum(), 7.0);
    // The two signals are the moves to 5 and to 7; the NaN calls added none.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).toDouble(), 7.0);

    slider.setValue(7); // unchanged: no signal
    QCOMPARE(changes.count(), 2);
}

void TestTouchWidgets::sliderCaption()
{
    TouchSlider slider;
    slider.setLabelText(QStringLiteral("Distanse"));
    QCOMPARE(slider.caption(), QStringLiteral("Distanse"));
    slider.setUnitText(QStringLiteral("meters"));
    QCOMPARE(slider.caption(), QStringLiteral("Distanse, meters"));
    // With the label gone the unit must stand alone, without the separating comma.
    slider.setLabelText(QString());
    QCOMPARE(slider.caption(), QStringLiteral("meters"));
}

namespace {

struct ShownSlider {
    ShownSlider()
    {
        slider.setRange(-5, 5);
        slider.setPrecision(0.5);
        // Starting in the middle makes the first press at the left end a real change, so it is
        // signalled.
        slider.setValue(0);
        slider.resize(400, slider.sizeHint().height());
        slider.show();
    }
    // The slider uses only the x of a position; the y just has to fall inside the widget, here a
    // quarter of the height above its bottom.
    QPoint at(int x) const { return QPoint(x, slider.height() - slider.height() / 4); }

    TouchSlider slider;
};

bool onGrid(double value, double minimum, double precision)
{
    // The distance from the minimum must be a whole number of steps, within a small tolerance for
    // the division.
    const double steps = (value - minimum) / precision;
    return std::fabs(steps - std::round(steps)) < 1e-9;
}

} // namespace

void TestTouchWidgets::sliderTouchDragMovesInSteps()
{
    ShownSlider shown;
    TouchSlider& slider = shown.slider;
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy changes(&slider, &TouchSlider::valueChanged);
    QSignalSpy pressed(&slider, &TouchSlider::sliderPressed);
    QSignalSpy released(&slider, &TouchSlider::sliderReleased);

    // Each QTest::touchEvent() statement sends one event when its temporary object is destroyed at
    // the end of the line. Position 0 lies left of the groove and is clamped to the minimum.
    QTest::touchEvent(&slider, touchScreen).press(0, shown.at(0));
    QCOMPARE(slider.value(), -5.0);
    // The groove of a slider 400 wide is 352 pixels long, so one of the 20 steps takes 17.6
    // pixels. Moves of 7 pixels therefore cannot skip a step.
    for (int x = 0; x <= slider.width(); x += 7)
        QTest::touchEvent(&slider, touchScreen).move(0, shown.at(x));
    QTest::touchEvent(&slider, touchScreen).release(0, shown.at(slider.width()));

    QCOMPARE(slider.value(), 5.0);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 1);
    QVERIFY(changes.count() >= 20); // every one of the 20 steps was passed on the way
    QCOMPARE(changes.first().at(0).toDouble(), -5.0);
    // Any number below the minimum of -5 will do, so that the first value passes the check for
    // strict growth.
    double previous = -6.0;
    for (const QList<QVariant>& change : changes) {
        const double value = change.at(0).toDouble();
        QVERIFY2(onGrid(value, -5.0, 0.5), qPrintable(QString::number(value, 'g', 17)));
        // Strict growth also proves that no value was signalled twice.
        QVERIFY(value > previous);
        previous = value;
    }

    // Back to the middle: the value is the step nearest to the finger.
    QTest::touchEvent(&slider, touchScreen).press(1, shown.at(slider.width() - 1));
    // The groove is centred in the widget, so the middle gives a fraction of 0.5 and the value 0.
    QTest::touchEvent(&slider, touchScreen).move(1, shown.at(slider.width() / 2));
    QTest::touchEvent(&slider, touchScreen).release(1, shown.at(slider.width() / 2));
    QCOMPARE(slider.value(), 0.0);
}

void TestTouchWidgets::sliderFollowsOnlyItsFirstFinger()
{
    ShownSlider shown;
    TouchSlider& slider = shown.slider;
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    QTest::touchEvent(&slider, touchScreen).press(0, shown.at(slider.width() / 2));
    // The first finger is already down, so this press arrives as a TouchUpdate and may not move
    // the handle to the left end.
    QTest::touchEvent(&slider, touchScreen).stationary(0).press(1, shown.at(0));
    QCOMPARE(slider.value(), 0.0);
    // Both fingers move in one event, and only the one with id 0 counts.
    QTest::touchEvent(&slider, touchScreen).move(0, shown.at(slider.width())).move(1, shown.at(5));
    QCOMPARE(slider.value(), 5.0);
    // Lifting the first finger ends the drag although the second is still down.
    QTest::touchEvent(&slider, touchScreen).release(0, shown.at(slider.width())).stationary(1);
    // This is the TouchEnd, at the left end; with the drag over, its position must not change the
    // value.
    QTest::touchEvent(&slider, touchScreen).release(1, shown.at(0));
    QCOMPARE(slider.value(), 5.0);
}

void TestTouchWidgets::sliderMouseDragIsAFallback()
{
    ShownSlider shown;
    TouchSlider& slider = shown.slider;
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy released(&slider, &TouchSlider::sliderReleased);

    QTest::mousePress(&slider, Qt::LeftButton, {}, shown.at(slider.width()));
    QCOMPARE(slider.value(), 5.0);
    QTest::mouseMove(&slider, shown.at(slider.width() / 2));
    QCOMPARE(slider.value(), 0.0);
    // The release position counts too: the pointer goes from the middle to the left end without a
    // move event in between.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, shown.at(0));
    QCOMPARE(slider.value(), -5.0);
    QCOMPARE(released.count(), 1);
    QTest::mouseMove(&slider, shown.at(slider.width())); // released: no longer dragging
    QCOMPARE(slider.value(), -5.0);
}

namespace {

struct ShownFrame {
    explicit ShownFrame(Qt::Orientation orientation = Qt::Horizontal)
        : frame(nullptr, orientation)
    {
        frame.setButtons(
            { QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third") });
        frame.resize(480, 120);
        frame.show();
    }
    // geometry() is given in the coordinates of the button's parent, and the tests use the point
    // as a position in the frame.
    QPoint centerOf(int index) const { return frame.button(index)->geometry().center(); }

    TouchButtFrame frame;
};

} // namespace

void TestTouchWidgets::frameTapsChooseButtons()
{
    ShownFrame shown;
    TouchButtFrame& frame = shown.frame;
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.currentIndex(), 0);
    QSignalSpy changes(&frame, &TouchButtFrame::currentChanged);
    QSignalSpy clicks(&frame, &TouchButtFrame::clicked);

    // The touch is addressed to the frame, and Qt delivers it to the button under the point.
    QTest::touchEvent(&frame, touchScreen).press(0, shown.centerOf(2));
    QTest::touchEvent(&frame, touchScreen).release(0, shown.centerOf(2));
    QCOMPARE(frame.currentIndex(), 2);
    QCOMPARE(frame.currentText(), QStringLiteral("Third"));
    QVERIFY(frame.button(2)->isChecked());
    QVERIFY(!frame.button(0)->isChecked());

    // A second tap on the chosen button clicks it but changes nothing.
    QTest::touchEvent(&frame, touchScreen).press(0, shown.centerOf(2));
    QTest::touchEvent(&frame, touchScreen).release(0, shown.centerOf(2));
    QVERIFY(frame.button(2)->isChecked());

    // A mouse click must choose a button just as a tap does.
    QTest::mouseClick(frame.button(1), Qt::LeftButton);
    QCOMPARE(frame.currentIndex(), 1);

    // Three clicks make two changes: the tap on the third button and the mouse click on the
    // second. The repeated tap shows up only in clicks.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toInt(), 2);
    QCOMPARE(changes.at(1).at(0).toInt(), 1);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(clicks.at(1).at(0).toInt(), 2);
}

void TestTouchWidgets::frameTouchSlidingOffChoosesNothing()
{
    ShownFrame shown;
    TouchButtFrame& frame = shown.frame;
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy changes(&frame, &TouchButtFrame::currentChanged);

    QTest::touchEvent(&frame, touchScreen).press(0, shown.centerOf(1));
    QVERIFY(frame.button(1)->isDown());
    // Qt keeps sending the touch to the button that accepted its start, so the second button sees
    // the finger leave and the third is not pressed.
    QTest::touchEvent(&frame, touchScreen).move(0, shown.centerOf(2));
    QVERIFY(!frame.button(1)->isDown());
    QTest::touchEvent(&frame, touchScreen).release(0, shown.centerOf(2));
    QCOMPARE(frame.currentIndex(), 0);
    QVERIFY(changes.isEmpty());

    // A disabled TouchButton ignores the touch and never reaches click(), so the choice stays.
    frame.button(1)->setEnabled(false);
    QTest::touchEvent(&frame, touchScreen).press(0, shown.centerOf(1));
    QTest::touchEvent(&frame, touchScreen).release(0, shown.centerOf(1));
    QCOMPARE(frame.currentIndex(), 0);
}

void TestTouchWidgets::frameSetButtonsAndIndex()
{
    ShownFrame shown(Qt::Vertical);
    TouchButtFrame& frame = shown.frame;
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(shown.centerOf(0).y() < shown.centerOf(1).y());
    QCOMPARE(shown.centerOf(0).x(), shown.centerOf(1).x());
    // Three buttons of 44 pixels need 132, more than the height of 120 that ShownFrame asks for,
    // so this fails if the buttons are squeezed to fit.
    for (int i = 0; i < frame.count(); ++i)
        QVERIFY(frame.button(i)->height() >= 44);

    QSignalSpy changes(&frame, &TouchButtFrame::currentChanged);
    frame.setCurrentIndex(2);
    frame.setCurrentIndex(7); // outside: none chosen
    QCOMPARE(frame.currentIndex(), -1);
    for (int i = 0; i < frame.count(); ++i)
        QVERIFY(!frame.button(i)->isChecked());

    // Nothing was chosen before this call, and the new buttons start with the first one chosen.
    frame.setButtons({ QStringLiteral("A"), QStringLiteral("B") });
    QCOMPARE(frame.buttons(), QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
    QCOMPARE(frame.currentIndex(), 0);
    QVERIFY(frame.button(0)->isChecked());
    frame.setCurrentIndex(1);
    frame.setButtons({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QCOMPARE(frame.currentIndex(), 1); // new texts for the same buttons keep the choice
    QVERIFY(frame.button(1)->isChecked());
    // Index 1 does not exist among one button, so the choice falls back to the first.
    frame.setButtons({ QStringLiteral("Only") });
    QCOMPARE(frame.currentIndex(), 0);
    frame.setButtons({});
    QCOMPARE(frame.currentIndex(), -1);
    QCOMPARE(frame.count(), 0);
    frame.setCurrentIndex(2); // no buttons yet: the choice waits for them
    frame.setButtons({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") });
    QCOMPARE(frame.currentIndex(), 2);
    QVERIFY(frame.button(2)->isChecked());

    // One entry for each change in order. The second 1 comes from replacing the buttons while
    // index 1 stays chosen, and the choice made without buttons adds a single 2 at the end.
    const QList<int> expected { 2, -1, 0, 1, 1, 0, -1, 2 };
    QCOMPARE(changes.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(changes.at(i).at(0).toInt(), expected.at(i));
}

void TestTouchWidgets::frameReplacesButtonsFromItsOwnSignal()
{
    ShownFrame shown;
    TouchButtFrame& frame = shown.frame;
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The slot runs directly inside the emission, so the frame has to replace its buttons while
    // its own signal is still being handled.
    connect(&frame, &TouchButtFrame::clicked, &frame, [&frame](int index) {
        if (index == 2)
            frame.setButtons({ QStringLiteral("Back") });
    });

    QTest::touchEvent(&frame, touchScreen).press(0, shown.centerOf(2));
    QTest::touchEvent(&frame, touchScreen).release(0, shown.centerOf(2));
    QCOMPARE(frame.buttons(), QStringList { QStringLiteral("Back") });
    QCOMPARE(frame.currentIndex(), 0);
    // Objects passed to deleteLater() live until their deferred delete event is handled. Without
    // this call the old buttons could still be counted as children below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old buttons go
    QCOMPARE(frame.findChildren<TouchButton*>().size(), 1);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTouchWidgets)
#include "tst_touch_widgets.moc"
