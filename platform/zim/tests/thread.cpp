#include "zim/ziglobal.h"
#include "zim/zithread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Counts its rounds until it is asked to stop.
class Worker : public ZiThread {
public:
    ~Worker() override
    {
        stop();
        wait();
    }
    std::atomic<int> rounds { 0 };
    std::atomic<bool> ranOnItself { false };

protected:
    void run() override
    {
        ranOnItself = isCurrentThread();
        while (!isStopRequested()) {
            ++rounds;
            ziUSleep(100);
        }
    }
};

class OneShot : public ZiThread {
public:
    ~OneShot() override { wait(); }
    std::atomic<int> runs { 0 };

protected:
    void run() override { ++runs; }
};

} // namespace

TEST(ZiThread, runsUntilStoppedAndCanBeStartedAgain)
{
    Worker worker;
    EXPECT_FALSE(worker.isRunning());
    ASSERT_TRUE(worker.start(-1));
    EXPECT_FALSE(worker.start(-1));
    EXPECT_FALSE(worker.isCurrentThread());
    while (worker.rounds < 3)
        ziUSleep(100);
    worker.stop();
    worker.wait();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_TRUE(worker.ranOnItself);
    const int rounds = worker.rounds;
    ziUSleep(2000);
    EXPECT_EQ(worker.rounds, rounds);

    ASSERT_TRUE(worker.start(ZiThread::ziLow));
    while (worker.rounds <= rounds)
        ziUSleep(100);
    EXPECT_TRUE(worker.isRunning());
}

TEST(ZiThread, finishedThreadIsNotRunningAndRestarts)
{
    OneShot shot;
    ASSERT_TRUE(shot.start(-1));
    shot.wait();
    EXPECT_FALSE(shot.isRunning());
    ASSERT_TRUE(shot.start(ZiThread::ziNormal));
    shot.wait();
    EXPECT_EQ(shot.runs, 2);
    // Waiting for a thread that never ran, or ran already, returns at once.
    OneShot idle;
    idle.wait();
    EXPECT_EQ(idle.runs, 0);
}

// A thread created after another has ended usually gets the ended thread's id; it must not be
// taken for the object's thread, or waiting for it and destroying it from there go wrong.
TEST(ZiThread, aLaterThreadWithTheEndedThreadsIdIsAnotherThread)
{
    auto shot = std::make_unique<OneShot>();
    ASSERT_TRUE(shot->start(-1));
    shot->wait();
    bool current = true;
    std::thread([&] { current = shot->isCurrentThread(); }).join();
    EXPECT_FALSE(current);
    ASSERT_TRUE(shot->start(-1));
    shot->wait();
    std::thread([&] { shot.reset(); }).join();
    EXPECT_FALSE(shot);
}
