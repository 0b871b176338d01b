#include "zidumpservice.h"

#include "zim/ziapplicationdump.h"
#include "zidir.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

int wakePipe[2] = { -1, -1 };
std::thread* worker = nullptr;

void onDumpSignal(int)
{
    // The interrupted code may be about to test errno, so write() must not leave its own value
    // there.
    const int savedErrno = errno;
    const char request = 'd';
    // A full pipe already holds a pending request; nothing is lost by dropping this one.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &request, 1);
    errno = savedErrno;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void answerRequest()
{
    const ZiString text = dumpApplicationText();
    const ZiString target = ziDumpFilePath(getpid());
    const ZiString temporary = ZiDir::home() + "/._ZIM_DUMP_"
        + ZiString::number(static_cast<long long>(getpid())) + ".part";
    const int fd = open(temporary.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // A failed or partial write never reaches the target name: the temporary file is removed
    // instead.
    const bool written = writeAll(fd, text.data(), text.size());
    close(fd);
    if (!written || rename(temporary.data(), target.data()) != 0)
        unlink(temporary.data());
}

void serve()
{
    for (;;) {
        char request = 0;
        const ssize_t n = read(wakePipe[0], &request, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || request == 'q')
            return;
        answerRequest();
    }
}

} // namespace

void ZiDumpService::start()
{
    if (worker || pipe2(wakePipe, O_CLOEXEC) != 0)
        return;
    // A blocking write in the handler could hang whichever thread the signal interrupted.
    fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
    worker = new std::thread(serve);
    struct sigaction action { };
    action.sa_handler = onDumpSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void ZiDumpService::stop()
{
    if (!worker)
        return;
    // No new requests from here on; 'q' queues behind those already in the pipe, which are
    // answered first.
    signal(SIGUSR1, SIG_IGN);
    const char quit = 'q';
    // The pipe may be full of requests; the blocking write below waits until it is read.
    fcntl(wakePipe[1], F_SETFL, 0);
    writeAll(wakePipe[1], &quit, 1);
    worker->join();
    delete worker;
    worker = nullptr;
    close(wakePipe[0]);
    close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}
