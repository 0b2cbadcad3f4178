#include "app/help_window.h"

#include <QKeyEvent>
#include <QScreen>

#include "app/window_placement.h"

// The resources live in a static library: nothing else would pull them in.
static void load_help_resource() { Q_INIT_RESOURCE(kernova); }

HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent) {
    load_help_resource();
    setObjectName("HelpWindow");
    // A dialog belongs to the window it was opened from, and the window
    // manager keeps it above that window, which stays on top.
    setWindowFlag(Qt::Dialog);
    setWindowTitle(tr("Kernova Help"));
    setOpenExternalLinks(true);
    setSource(QUrl("qrc:/help.html"));
    // As tall as a page of it reads well, but never off a small screen.
    const QSize page(560, 640);
    if (const QScreen* desktop = screen())
        setGeometry(fitted_window(desktop->availableGeometry(), page));
    else
        resize(page);
}

// Closed as it was opened, from the keyboard.
void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QTextBrowser::keyPressEvent(event);
}
