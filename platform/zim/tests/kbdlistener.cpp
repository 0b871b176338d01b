/*
 * Drives ZiKbdListener through pipes and a pseudo-terminal and checks which keys reach its
 * callback. The callback appends each key to a Keys object under its mutex, while the test thread
 * polls a copy of that text through waitFor(). The tests create the input first, then Keys, then
 * the listener, so that the listener is destroyed before the descriptor and the data it uses.
 * ZiKbdListener::exiting is static and so shared by the tests, which is why the fixture resets it
 * around each one.
 */
#include "zim/ziglobal.h"
#include "zim/zikbdlistener.h"
#include "zim/zitimemeasurer.h"

#include "wait_for.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

struct Keys {
    std::mutex mutex;
    std::string text;

    // Returns a copy made under the lock, so the caller can compare it while further keys arrive.
    std::string get()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return text;
    }
};

// The data pointer is the one handed to the listener's constructor and must point to a Keys, since
// the cast is unchecked.
void onKey(char key, void* data)
{
    auto* keys = static_cast<Keys*>(data);
    std::lock_guard<std::mutex> guard(keys->mutex);
    keys->text += key;
}

// Owns both ends of a pipe; -1 marks an end that is not open.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe2(m_fds, O_CLOEXEC), 0); }
    ~Pipe()
    {
        // Does nothing if the test has closed the writer already, so the same descriptor number is
        // not closed twice.
        closeWriter();
        ::close(m_fds[0]);
    }
    int reader() const { return m_fds[0]; }
    void write(const std::string& text)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_EQ(::write(m_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeWriter()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

private:
    int m_fds[2] = { -1, -1 };
};

class ZiKbdListenerTest : public ::testing::Test {
protected:
    void SetUp() override { ZiKbdListener::exiting = false; }
    void TearDown() override { ZiKbdListener::exiting = false; }
};

// Narrows the listener's symbol codes to char, the type onKey receives, so they compare equal to
// the collected text.
std::string symbols(std::initializer_list<int> keys)
{
    std::string text;
    for (int k : keys)
        text += static_cast<char>(k);
    return text;
}

} // namespace

TEST_F(ZiKbdListenerTest, keysFromAPipeArriveOneByOneInOrder)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    EXPECT_FALSE(listener.isTerminalRaw());
    input.write("1");
    ASSERT_TRUE(waitFor([&] { return keys.get() == "1"; }));
    input.write("2ab");
    ASSERT_TRUE(waitFor([&] { return keys.get() == "12ab"; }));
    EXPECT_FALSE(ZiKbdListener::exiting);
}

TEST_F(ZiKbdListenerTest, exitKeySetsTheFlagAndIsNotPassedOn)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    listener.setExitCapture(true, 'Q');
    EXPECT_TRUE(listener.isExitCapture());
    EXPECT_EQ(listener.exitKey(), 'Q');
    // The lower-case q must pass, so the exit key is matched by case: x and q arrive, Q is
    // swallowed and y stays unread.
    input.write("xqQy");
    ASSERT_TRUE(waitFor([&] { return ZiKbdListener::exiting.load(); }));
    // The text is compared only after listening has ended, when a wrongly passed key would already
    // be in it.
    ASSERT_TRUE(waitFor([&] { return !listener.isListening(); }));
    // Keys after the exit key are not read any more.
    EXPECT_EQ(keys.get(), "xq");
}

TEST_F(ZiKbdListenerTest, exitKeyWithoutCaptureIsAnOrdinaryKey)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    input.write("Q");
    ASSERT_TRUE(waitFor([&] { return keys.get() == "Q"; }));
    EXPECT_FALSE(ZiKbdListener::exiting);
}

TEST_F(ZiKbdListenerTest, endOfInputEndsListeningWithoutExiting)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    input.write("z");
    input.closeWriter();
    // The z was written before the close, so it must be delivered before the end of input is acted
    // on.
    ASSERT_TRUE(waitFor([&] { return !listener.isListening(); }));
    EXPECT_EQ(keys.get(), "z");
    EXPECT_FALSE(ZiKbdListener::exiting);
}

TEST_F(ZiKbdListenerTest, escapeSequencesBecomeSpecialSymbols)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    // Four plain arrows, a, two Ctrl arrows, Down in its ESC O form, then ESC [2~, which must
    // yield nothing, and b: nine symbols in all.
    input.write("\033[A\033[B\033[C\033[Da\033[1;5A\033[1;5D\033OB\033[2~b");
    const std::string expected = symbols({ ZiKbdListener::UpArrow, ZiKbdListener::DownArrow,
        ZiKbdListener::RightArrow, ZiKbdListener::LeftArrow, 'a', ZiKbdListener::CtrlUpArrow,
        ZiKbdListener::CtrlLeftArrow, ZiKbdListener::DownArrow, 'b' });
    // Waiting for the size, not the text, lets a wrong symbol show up in the comparison below
    // instead of as a bare timeout.
    ASSERT_TRUE(waitFor([&] { return keys.get().size() >= expected.size(); }));
    EXPECT_EQ(keys.get(), expected);
    // A lone ESC is a key of its own once nothing follows it; ESC and a letter are two keys.
    input.write("\033");
    ASSERT_TRUE(waitFor([&] { return keys.get() == expected + "\033"; }));
    input.write("\033x");
    ASSERT_TRUE(waitFor([&] { return keys.get() == expected + "\033\033x"; }));
}

TEST_F(ZiKbdListenerTest, overlongSequencesAreDroppedWithoutHarm)
{
    Pipe input;
    Keys keys;
    ZiKbdListener listener(onKey, &keys, input.reader());
    // These are 1004 bytes, and fewer than 1002 keys may come out, so the sequence must not be
    // passed on whole. The final k shows that ordinary keys are read again afterwards.
    input.write("\033[" + std::string(1000, '1') + "A" + "k");
    ASSERT_TRUE(waitFor([&] { return !keys.get().empty() && keys.get().back() == 'k'; }));
    EXPECT_LT(keys.get().size(), 1002u);
}

TEST_F(ZiKbdListenerTest, terminalIsRawWhileListeningAndRestoredAfterwards)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before {};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // The terminal has to start in line mode, or finding ICANON off later would prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        // The scope ends the listener, whose destructor has to restore the terminal before it is
        // read again below.
        Keys keys;
        ZiKbdListener listener(onKey, &keys, slave);
        EXPECT_TRUE(listener.isTerminalRaw());
        termios during {};
        ASSERT_EQ(tcgetattr(slave, &during), 0);
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        // With ISIG still on, Ctrl+C keeps raising its signal.
        EXPECT_TRUE(during.c_lflag & ISIG);
        // No Enter: the key arrives alone, and is not echoed back.
        ASSERT_EQ(write(master, "1", 1), 1);
        ASSERT_TRUE(waitFor([&] { return keys.get() == "1"; }));
        // An echoed character would make the master side readable; 0 means that 50 ms passed with
        // nothing to read.
        pollfd echo { master, POLLIN, 0 };
        EXPECT_EQ(poll(&echo, 1, 50), 0);
    }
    termios after {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // VMIN lies outside c_lflag, so it needs a comparison of its own.
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    close(master);
    close(slave);
}
