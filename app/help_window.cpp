#include "app/help_window.h"

#include <QKeyEvent>

// The resources live in a static library: nothing else would pull them in.
static void load_help_resource() { Q_INIT_RESOURCE(kernova); }

HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent) {
    load_help_resource();
    setObjectName("HelpWindow");
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Kernova Help"));
    setOpenExternalLinks(true);
    setSource(QUrl("qrc:/help.html"));
    resize(560, 640);
}

// Closed as it was opened, from the keyboard.
void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QTextBrowser::keyPressEvent(event);
}
