// Start-up: the main window first (it becomes the application's main window),
// then the graphics window, then the event loop until the main window closes.
#include <QApplication>

#include "app/graphics_window.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kernova");

    TForm1 Form1;
    TForm2 Form2(Form1);
    Form1.attach_graphics(Form2);

    Form2.show();
    Form1.show();  // last, so it starts above the graphics window
    return QApplication::exec();
}
