/*
 * Runs ZiTimer against a recording callback and checks how many ticks arrive and how they are
 * numbered. Four of the tests pass onTick with a Ticks object; the callback appends tick numbers
 * under the mutex that count() takes too, so the test thread can poll with waitForTicks() while
 * ticks arrive. Those Ticks objects are declared before their timers and so outlive them. The
 * tests expect a run to count from 1 and start() to begin a new run.
 */
#include "zim/ziglobal.h"
#include "zim/zitimemeasurer.h"
#include "zim/zitimer.h"

#include "wait_for.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

struct Ticks {
    std::mutex mutex;
    std::vector<int> numbers;
    // Both pointers are borrowed, and null means no action; the tests change them only while the
    // timer is inactive.
    ZiTimer* stopAt3 = nullptr;
    ZiTimer* restartAt2 = nullptr;

    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return numbers.size();
    }
};

void onTick(void* data, int tick)
{
    auto* ticks = static_cast<Ticks*>(data);
    ZiTimer* stopper = nullptr;
    ZiTimer* restarter = nullptr;
    {
        std::lock_guard<std::mutex> guard(ticks->mutex);
        ticks->numbers.push_back(tick);
        if (tick == 3)
            stopper = ticks->stopAt3;
        if (tick == 2)
            restarter = ticks->restartAt2;
    }
    // The timer is called with the mutex released, so a stop() or start() in progress cannot hold
    // up count() on the test thread.
    if (stopper)
        stopper->stop();
    if (restarter)
        restarter->start(1);
}

bool waitForTicks(Ticks& ticks, std::size_t count)
{
    return waitFor([&] { return ticks.count() >= count; });
}

} // namespace

TEST(ZiTimer, ticksWithItsDataAndNumbersUntilStopped)
{
    Ticks ticks;
    ZiTimer timer(onTick, &ticks, ZiTimer::Thread);
    timer.setInterval(5);
    EXPECT_EQ(timer.interval(), 5);
    EXPECT_FALSE(timer.isActive());
    timer.start(5);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitForTicks(ticks, 4));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    const std::size_t count = ticks.count();
    ziUSleep(30000);
    EXPECT_EQ(ticks.count(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(ticks.numbers[i], static_cast<int>(i + 1));
}

TEST(ZiTimer, firstTickWaitsForTheStartDelay)
{
    Ticks ticks;
    ZiTimer timer(onTick, &ticks, ZiTimer::Pool);
    timer.setInterval(1);
    ZiTimeMeasurer elapsed;
    timer.start(200);
    ASSERT_TRUE(waitForTicks(ticks, 1));
    // The clock starts before start(200), so the whole delay is measured; 0.19 leaves 10 ms of
    // slack, yet a first tick after the 1 ms interval would fail.
    EXPECT_GE(elapsed.elapsed_s(), 0.19);
}

TEST(ZiTimer, callbackMayStopItsTimer)
{
    Ticks ticks;
    ZiTimer timer(onTick, &ticks, ZiTimer::ThreadRT);
    ticks.stopAt3 = &timer;
    timer.setInterval(1);
    timer.start(0);
    ASSERT_TRUE(waitForTicks(ticks, 3));
    ziUSleep(20000);
    EXPECT_EQ(ticks.count(), 3u);
    EXPECT_FALSE(timer.isActive());
    // A stopped timer starts again from its first tick.
    ticks.stopAt3 = nullptr;
    timer.start(0);
    ASSERT_TRUE(waitForTicks(ticks, 4));
    timer.stop();
    std::lock_guard<std::mutex> guard(ticks.mutex);
    // Entries 0 to 2 belong to the first run, so entry 3 is the new run's first tick.
    EXPECT_EQ(ticks.numbers[3], 1);
}

TEST(ZiTimer, intervalIsAtLeastOneMillisecond)
{
    ZiTimer timer(nullptr, nullptr, ZiTimer::Thread);
    timer.setInterval(0);
    EXPECT_EQ(timer.interval(), 1);
    timer.setInterval(-5);
    EXPECT_EQ(timer.interval(), 1);
    // Without a callback it ticks harmlessly.
    timer.start(0);
    ziUSleep(5000);
    timer.stop();
}

TEST(ZiTimer, callbackMayRestartItsTimer)
{
    Ticks ticks;
    ZiTimer timer(onTick, &ticks, ZiTimer::Thread);
    ticks.restartAt2 = &timer;
    timer.setInterval(1);
    timer.start(0);
    ASSERT_TRUE(waitForTicks(ticks, 6));
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    std::lock_guard<std::mutex> guard(ticks.mutex);
    // More ticks may arrive before stop(), so only the first six are compared: three runs, each
    // restarted at tick 2.
    const std::vector<int> first(ticks.numbers.begin(), ticks.numbers.begin() + 6);
    EXPECT_EQ(first, (std::vector<int> { 1, 2, 1, 2, 1, 2 }));
}
