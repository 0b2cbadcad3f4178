// "Export Figure…": where to write the figure, in which format (by the
// file's extension or the list), at what size, for PNG at what scale, and
// with what title and x-axis title.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "app/figure_export.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class FigureExportDialog : public QDialog {
    Q_OBJECT
  public:
    // Proposes `last`: its path, the format its extension names, its size
    // and scale, and its words (none given: empty fields).
    FigureExportDialog(const FigureExport& last, QWidget* parent);

    FigureExport choice() const;

    QLineEdit* file;
    QComboBox* format;  // SVG, PDF, PNG, in FigureFormat's order
    QSpinBox *width, *height;
    QDoubleSpinBox* scale;       // PNG only
    QLineEdit *title, *x_label;  // the choice gives both, empty for none
    // What a PNG's size and scale make, or why they do not fit in memory,
    // and then the export waits for a smaller choice.
    QLabel* pixels;
    QPushButton* export_button;

    void accept() override;

  private:
    // The extension follows the list, and the list the extension.
    void format_chosen(int index);
    void file_edited(const QString& path);
    void browse();
    // Units and the scale as the format has them.
    void show_format();
    int shown_format_ = -1;
};
