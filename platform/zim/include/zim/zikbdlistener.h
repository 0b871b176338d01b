#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"
#include "zim/zithread.h"

#include <atomic>
#include <memory>
#include <unistd.h>

class ZiKbdListenerPrivate;

/// Reads single key presses on a thread of its own and calls back with each key.
///
/// On a terminal it switches it to raw input (no echo, no Enter needed) for its lifetime and
/// restores it when it is destroyed, and also when the program is ended by SIGINT or SIGTERM
/// (the signal then takes its former course). Any other input, a pipe for example, is read
/// byte by byte as it comes. Arrow keys arrive as the negative SpecialSymbol values. With
/// exit capture on, the exit key is not passed on: it sets ZiKbdListener::exiting and ends the
/// listening. The end of the input also ends it, without setting the flag.
class ZIM_EXPORT ZiKbdListener : public ZiObject, private ZiThread {
public:
    /// The values are part of the registry of enum names.
    enum SpecialSymbol {
        UpArrow = -1,
        DownArrow = -2,
        RightArrow = -3,
        LeftArrow = -4,
        CtrlUpArrow = -5,
        CtrlDownArrow = -6,
        CtrlRightArrow = -7,
        CtrlLeftArrow = -8
    };
    /// Called on the listener's thread with each key and the callback data.
    using Callback = void (*)(char key, void* data);

    /// Set by the exit key of any listener; the program polls it.
    static std::atomic<bool> exiting;

    /// Starts listening on 'fd' at once and calls 'callback' with 'data' per key.
    explicit ZiKbdListener(Callback callback, void* data = nullptr, int fd = STDIN_FILENO);
    ~ZiKbdListener() override;

    /// Turns exit capture on or off, with 'key' as the exit key.
    void setExitCapture(bool enabled, char key = 'Q');
    /// True while the exit key ends the listening.
    bool isExitCapture() const;
    /// The exit key.
    char exitKey() const;
    /// True while this listener holds the terminal in raw input.
    bool isTerminalRaw() const;
    /// True until the input ends or the exit key is pressed.
    bool isListening() const { return isRunning(); }

private:
    void run() override;
    void stopRequested() override;
    bool deliver(char key);
    void makeTerminalRaw();
    void restoreTerminal();

    std::unique_ptr<ZiKbdListenerPrivate> d;
};
