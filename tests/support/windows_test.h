// A Qt Test class whose every test function starts with both windows as at
// start-up (test_support::Windows) and ends with them closed.
#pragma once

#include <QObject>
#include <memory>

#include "support/windows.h"

namespace test_support {

class WindowsTest : public QObject {
    Q_OBJECT

  protected:
    std::unique_ptr<Windows> windows;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;

  private slots:
    void init() {
        windows = std::make_unique<Windows>();
        form1 = windows->form1.get();
        form2 = windows->form2.get();
    }

    void cleanup() { windows.reset(); }
};

}  // namespace test_support
