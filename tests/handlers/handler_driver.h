// Drives the main window's real handlers on the offscreen platform, as the
// user does: a button is pressed only while it is enabled, a radio item is
// chosen only when it changes. After every action it knows what the seven
// controls that ui_flags governs must show, from the table alone, and a
// watchdog fails the run when one action does not end.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "canvas/picture.h"
#include "support/windows.h"

namespace handlers {

// Ends the process, naming the action, when one action runs past the bound.
// The bound is generous: it catches an action that never ends, not a slow one.
class Watchdog {
  public:
    explicit Watchdog(int seconds);
    ~Watchdog();
    void begin(const QString& action);
    void end();

  private:
    void watch();

    const int seconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QString action_;
    long started_ = 0;  // actions begun; the watchdog waits on each in turn
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The seven controls governed by ui_flags, as the table says they must be.
struct Governed {
    bool button3 = true;  // false exactly while "Heat eXchanger " is chosen
    // True after a run or a file, false after another function or count
    // while the store holds a run's samples: a file's come from no function.
    bool button6 = false;
    bool file_samples = false;  // the store holds a file's samples
    bool slider3 = true;        // false while the electron or the heat exchanger is chosen
};

class Driver {
  public:
    Driver();
    ~Driver();

    TForm1& form1() { return *windows_.form1; }
    canvas::Picture& picture() { return windows_.picture(); }

    // Each returns the error texts the action reported, in order.
    QStringList press(QPushButton* button, const QString& what);
    QStringList choose(RadioGroup* group, int item, const QString& what);
    // Steps "# samples : " to value, which must differ from the one shown.
    QStringList set_samples(int value);
    // Opens a file of samples as from the command line.
    QStringList load(const QString& path, const SamplesOptions& options);

    // Empty when the seven governed controls, the entries of ui_flags behind
    // them and the cursor show what the table says; else what differs.
    QString governed_mismatch() const;

    long actions() const { return actions_; }

  private:
    QStringList act(const QString& what, const std::function<void()>& action);

    test_support::Windows windows_;
    Governed expected_;
    long actions_ = 0;
    Watchdog watchdog_{60};
};

// Writes a file of count values, value(u, i) for the i-th of a reproducible
// stream of uniform numbers u in (0, 1), one a line; returns its path.
QString write_samples(const QString& path, int count, double (*value)(double u, int i));

// The distinct colours of a picture.
std::set<canvas::Colour> colours_of(const canvas::Picture& picture);

// Empty when every colour of required is in the picture and every colour
// of the picture is in allowed (white always is); else what differs.
QString colour_mismatch(const canvas::Picture& picture, const std::set<canvas::Colour>& required,
                        std::set<canvas::Colour> allowed);

}  // namespace handlers
