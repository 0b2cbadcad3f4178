// The graphics window: the one picture every action draws on.
#pragma once

#include <QWidget>

class ImageView;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    // Created after the main window, and placed in its centre.
    explicit TForm2(const QWidget& main_window);
    ~TForm2() override;

    ImageView* Image1;
    // The picture's width in pixels; track-bar positions are divided by it.
    int graphics_width = 0;

    void schepping();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void niet_doen(QCloseEvent* event);
};
