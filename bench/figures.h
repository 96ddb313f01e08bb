// A benchmark that runs the program in-process: what the program writes to
// the standard output (transcript lines, the report at exit) goes to
// /dev/null; only the figures, printed between show() and hide(), reach it.
#pragma once
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class FiguresOnly {
  public:
    FiguresOnly() : figures_(dup(STDOUT_FILENO)) { hide(); }
    FiguresOnly(const FiguresOnly &) = delete;
    FiguresOnly &operator=(const FiguresOnly &) = delete;
    ~FiguresOnly() { hide(); }
    void show() {
        std::fflush(stdout);
        if (figures_ >= 0) dup2(figures_, STDOUT_FILENO);
    }
    void hide() {
        std::fflush(stdout);
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }

  private:
    int figures_;
};
