#pragma once
// For bench/startup.py, which compares the program's start with an empty Qt window's: with
// TESSALINE_STARTUP_PROBE set in the environment, the first painting of the window is written to
// standard output (the monotonic clock, the process's CPU time and the main thread's, in
// nanoseconds, and the window's size), and the process ends at once, before anything else can add
// to the figure. The main thread's CPU time is the part no other core can take over.
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tess::ui {

class FirstPaintProbe : public QObject {
  public:
    // Watches `window` when the environment asks for it; does nothing otherwise.
    static void watch(QWidget* window) {
        if (std::getenv("TESSALINE_STARTUP_PROBE")) new FirstPaintProbe(window);
    }

    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The window's children paint in the same pass, and the pass ends with the picture
            // handed to the screen: the next turn of the event loop comes after all of it.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(obj, e);
    }

  private:
    explicit FirstPaintProbe(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    static long long ns(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }

    void report() {
        std::printf(
            "first-paint monotonic_ns=%lld cpu_ns=%lld main_cpu_ns=%lld width=%d height=%d\n",
            ns(CLOCK_MONOTONIC), ns(CLOCK_PROCESS_CPUTIME_ID), ns(CLOCK_THREAD_CPUTIME_ID),
            window_->width(), window_->height());
        std::fflush(stdout);
        _exit(0);
    }

    QWidget* window_;
    bool seen_ = false;
};

}  // namespace tess::ui
