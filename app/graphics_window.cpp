#include "app/graphics_window.h"

#include <QCloseEvent>

#include "app/controls.h"
#include "canvas/plot.h"

TForm2::TForm2(const QWidget& main_window) {
    setObjectName("Form2");
    setWindowTitle("Graphics Form");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Only the main window's close ends the program; this one never closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    Image1 = new ImageView(532, 286, this);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName("Image1");
    Image1->move(0, 0);
    setFixedSize(Image1->size());
    move(main_window.geometry().center() - rect().center());

    canvas::set_plot_picture(&Image1->picture());
    schepping();
}

TForm2::~TForm2() {
    if (canvas::plot_picture() == &Image1->picture()) canvas::set_plot_picture(nullptr);
}

void TForm2::schepping() { graphics_width = Image1->width(); }

void TForm2::closeEvent(QCloseEvent* event) { niet_doen(event); }

// Every close request is refused; it also clears an hour-glass left behind.
void TForm2::niet_doen(QCloseEvent* event) {
    event->ignore();
    set_screen_cursor(ScreenCursor::Default);
}
