// Start-up: the main window first (it becomes the application's main window),
// then the graphics window, then the event loop until the main window closes.
// A file on the command line is opened once both windows are up.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/background_load.h"
#include "app/command_line.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/render.h"
#include "app/sketch_commands.h"
#include "data/output_target.h"

namespace {

// Read before any window, so that --help, --version and a usage error need
// no display.
ParsedCommandLine read_command_line(int argc, char* argv[]) {
    const QCoreApplication core(argc, argv);
    return parse_command_line(QCoreApplication::arguments());
}

// The two windows until the main window closes.
int run_windows(const ParsedCommandLine& parsed) {
    // A save into a FIFO nothing reads from fails at once: waiting for a
    // reader would freeze the windows.
    output_target::wait_for_readers(false);
    TForm1 Form1;
    TForm2 Form2(Form1);
    // The menu's choice of live redraw is kept for the next start; --live
    // turns it on for this one only.
    // Each choice is written at once: a session that ends the program with a
    // signal gives no later moment to write it.
    QSettings settings("kernova", "kernova");
    const auto keep = [&settings](const char* key, bool on) {
        settings.setValue(key, on);
        settings.sync();
    };
    Form1.live_action->setChecked(parsed.line.live || settings.value("live", false).toBool());
    QObject::connect(Form1.live_action, &QAction::triggered, [&](bool on) { keep("live", on); });
    // So is the view, Picture or Figure; --figure shows the Figure this time.
    Form2.figure_action->setChecked(parsed.line.figure || settings.value("figure", false).toBool());
    Form2.set_additions(parsed.line.additions);
    Form2.set_view_keeper([&](bool figure) { keep("figure", figure); });
    // Placed once the view is known: a Figure needs room beside the main window.
    Form1.attach_graphics(Form2);

    Form2.show();
    Form1.show();  // last, so it starts above the graphics window
    // A file from the command line is opened once both windows are up.
    if (const auto& file = parsed.line.file)
        QTimer::singleShot(0, &Form1, [&] { Form1.open_named_file(*file, parsed.line.samples); });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName("kernova");
    QCoreApplication::setApplicationVersion(KERNOVA_VERSION);
    const ParsedCommandLine parsed = read_command_line(argc, argv);
    if (!parsed.usage_error.isEmpty()) {
        std::fprintf(stderr, "kernova: %s\nTry 'kernova --help'.\n",
                     qPrintable(parsed.usage_error));
        return 2;
    }

    // A sketch's commands are plain work on files: no display, no window.
    if (parsed.line.write_sketch) return write_sketch(parsed.line);
    if (parsed.line.sketch_sql) return print_sketch_sql(*parsed.line.sketch_sql);
    // A picture drawn for a script needs no display, and its standard error
    // is for the script's messages, not for Qt's remarks on the session it
    // runs in (no runtime folder, say).
    if (parsed.line.render) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules("default.warning=false");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kernova");
    if (parsed.line.render) return render(parsed.line);

    const int status = run_windows(parsed);
    // A load's read stalled in the kernel was left running: the program ends
    // at once, without destructors that thread could still run into.
    if (BackgroundLoad::left_running() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
