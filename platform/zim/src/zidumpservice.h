#pragma once

// Answers dump requests: on SIGUSR1 the process writes its application dump into the file
// that ziDumpFilePath() names. The signal handler only wakes a thread of its own, which
// writes the dump under a temporary name and renames it, so that the file is complete when
// it first appears.
class ZiDumpService {
public:
    static void start();
    static void stop();
};
