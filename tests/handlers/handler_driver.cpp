/*
 * Runs GUI actions one at a time on the calling thread while a second thread times them, and keeps
 * a model of the control states they should lead to. The press, choose, sample-count and load
 * calls funnel through act(), which clears the error list, brackets the action with the watchdog
 * and returns the errors collected. Only after that does the caller update expected_, so
 * governed_mismatch() is meaningful between actions, not during one. The free functions at the end
 * make reproducible sample files and compare a picture's colours with those a test expects.
 */
#include "handler_driver.h"

#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/controls.h"
#include "app/main_window.h"
#include "support/uniform.h"

namespace handlers {

// thread_ is declared last in the class, so the mutex, condition variable and flags exist before
// watch() first touches them. Keep it last.
Watchdog::Watchdog(int seconds) : seconds_(seconds), thread_([this] { watch(); }) {}

Watchdog::~Watchdog() {
    {
        // Setting the flag under the mutex means watch() cannot test it, miss the notification and
        // then sleep for good, which would hang the join below.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::begin(const QString& action) {
    {
        std::lock_guard lock(mutex_);
        action_ = action;
        // The count tells actions apart: if end() and the next begin() both run before the watcher
        // wakes, running_ is true again, but the changed number still ends the old wait and gives
        // the new action its full time.
        ++started_;
        running_ = true;
    }
    changed_.notify_all();
}

void Watchdog::end() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    changed_.notify_all();
}

void Watchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!running_) {
            changed_.wait(lock);
            continue;
        }
        const long action = started_;
        const auto moved_on = [&] { return stopping_ || !running_ || started_ != action; };
        // False comes back only when the time is up and the same action is still running. The lock
        // is held again by then, so action_ still names that action.
        if (!changed_.wait_for(lock, std::chrono::seconds(seconds_), moved_on)) {
            std::fprintf(stderr, "FAIL: no end after %d s: %s\n", seconds_, qPrintable(action_));
            std::abort();
        }
    }
}

Driver::Driver() = default;
Driver::~Driver() = default;

QStringList Driver::act(const QString& what, const std::function<void()>& action) {
    windows_.errors.clear();
    watchdog_.begin(what);
    action();
    watchdog_.end();
    ++actions_;
    return windows_.errors;
}

QStringList Driver::press(QPushButton* button, const QString& what) {
    // Qt ignores click() on a disabled button, so without this stop the press would look like an
    // action that ended without errors.
    if (!button->isEnabled()) qFatal("%s: the button is disabled", qPrintable(what));
    const QStringList errors = act(what, [button] { button->click(); });
    // A run that reports errors leaves the expectations as they were.
    if (button == windows_.form1->Button5 && errors.isEmpty()) {
        expected_.button6 = true;
        expected_.file_samples = false;
    }
    return errors;
}

QStringList Driver::choose(RadioGroup* group, int item, const QString& what) {
    if (group->ItemIndex() == item) qFatal("%s: the item is chosen already", qPrintable(what));
    const QStringList errors = act(what, [group, item] { group->setItemIndex(item); });
    // After a run file_samples is false, so a new function turns button6 off; after a loaded file
    // it is true and button6 stays on.
    if (group == windows_.form1->RadioGroup1) expected_.button6 = expected_.file_samples;
    if (group == windows_.form1->RadioGroup3) {
        // Item 4 gives button3 true and slider3 false, item 5 gives false for both, and items 0 to
        // 3 give true for both.
        expected_.button3 = item != 5;
        expected_.slider3 = item != 4 && item != 5;
    }
    return errors;
}

QStringList Driver::set_samples(int value) {
    SpinEdit* spin = windows_.form1->SpinEdit2;
    if (spin->value() == value) qFatal("# samples : is %d already", value);
    const QStringList errors =
        act(QStringLiteral("# samples : %1").arg(value), [spin, value] { spin->setValue(value); });
    expected_.button6 = expected_.file_samples;
    return errors;
}

QStringList Driver::load(const QString& path, const SamplesOptions& options) {
    const QStringList errors =
        act("open " + path, [&] { windows_.form1->load_file(path, options); });
    // A refused file changes nothing here: if an earlier file was loaded, button6 is still
    // expected on.
    if (errors.isEmpty()) expected_.button6 = expected_.file_samples = true;
    return errors;
}

// Compares three texts of one format, so the wording in state() must match governed_state()
// exactly. For a new Driver the wanted text is "buttons 1110 sliders 111 cursor default". The
// flags text carries the same fixed cursor words, so only governed_state() can reveal a wrong
// cursor.
QString Driver::governed_mismatch() const {
    const auto state = [](bool b2, bool b3, bool b5, bool b6, bool s1, bool s2, bool s3) {
        return QStringLiteral("buttons %1%2%3%4 sliders %5%6%7 cursor default")
            .arg(b2)
            .arg(b3)
            .arg(b5)
            .arg(b6)
            .arg(s1)
            .arg(s2)
            .arg(s3);
    };
    const Governed& e = expected_;
    const QString want = state(true, e.button3, true, e.button6, true, true, e.slider3);
    const QString shown = windows_.governed_state();
    const auto& u = windows_.form1->ui_flags;
    const QString flags = state(u[2], u[3], u[5], u[6], u[11], u[12], u[13]);
    if (shown == want && flags == want) return {};
    return QStringLiteral("controls show \"%1\", ui_flags hold \"%2\", the table says \"%3\"")
        .arg(shown, flags, want);
}

QString write_samples(const QString& path, int count, double (*value)(double u, int i)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    // The fixed seed makes each call produce the same stream, and 17 significant digits let a
    // double be read back exactly.
    test_support::Uniform u{7};
    for (int i = 0; i < count; ++i)
        file.write(QByteArray::number(value(u(), i), 'g', 17) + '\n');
    return path;
}

std::set<canvas::Colour> colours_of(const canvas::Picture& picture) {
    std::set<canvas::Colour> found;
    const canvas::Colour* p = picture.bits();
    const canvas::Colour* end = p + static_cast<std::size_t>(picture.width()) * picture.height();
    canvas::Colour last = 0;  // no pixel is 0: alpha is always 0xFF
    // Comparing with the previous pixel skips set insertions inside runs of one colour: white,
    // white, red, white inserts three times and leaves two colours.
    for (; p != end; ++p)
        if (*p != last) found.insert(last = *p);
    return found;
}

QString colour_mismatch(const canvas::Picture& picture, const std::set<canvas::Colour>& required,
                        std::set<canvas::Colour> allowed) {
    const std::set<canvas::Colour> found = colours_of(picture);
    allowed.insert(canvas::kWhite);
    // Required colours count as allowed too, so a caller may pass an empty allowed set.
    allowed.insert(required.begin(), required.end());
    QStringList problems;
    for (const canvas::Colour c : required)
        if (!found.count(c))
            problems << QStringLiteral("no #%1").arg(c & 0xFFFFFF, 6, 16, QChar('0'));
    for (const canvas::Colour c : found)
        if (!allowed.count(c))
            problems << QStringLiteral("unexpected #%1").arg(c & 0xFFFFFF, 6, 16, QChar('0'));
    return problems.join(", ");
}

}  // namespace handlers
