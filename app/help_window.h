// The help F1 opens on either window: what each page draws, what each curve
// and colour means, the shortcuts. One page, also installed beside the program.
#pragma once

#include <QTextBrowser>

class HelpWindow : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
