#pragma once

// What a device's reading thread polls beside its own descriptors, so that stopping the device
// wakes it at once. The eventfd is made on first arming: a device that never runs (one being
// edited) holds no descriptor.
class ZiWakeSignal {
public:
    ZiWakeSignal() = default;
    ~ZiWakeSignal();
    ZiWakeSignal(const ZiWakeSignal&) = delete;
    ZiWakeSignal& operator=(const ZiWakeSignal&) = delete;

    // Before the thread starts: makes the descriptor if need be and drops an earlier wake.
    void arm();
    void wake();
    // Takes back the wakes so far, so that the descriptor polls as not readable again.
    void clear();
    // Sleeps up to 'msec' (-1: without end) or until woken.
    void sleep(int msec) const;
    // -1 until armed.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};
