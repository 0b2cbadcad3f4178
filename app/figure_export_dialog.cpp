/*
 * Builds a form around a FigureExport and hands back the user's version of it through choice().
 * The file's extension and the format list are two views of one setting: a change in either
 * updates the other, and both paths end in show_format(), which refreshes units, scale, pixel
 * count and the export button. The widgets themselves hold the state, apart from shown_format_,
 * which remembers the format last displayed. Accepting completes the file name and asks before
 * replacing a file, and only then closes the dialog.
 */
#include "app/figure_export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <cmath>

namespace {

// Indexed by the list's current index, so the order must match both FigureFormat and the items
// added to the list.
const char* const extensions[] = {"svg", "pdf", "png"};

}  // namespace

FigureExportDialog::FigureExportDialog(const FigureExport& last, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FigureExportDialog");
    setWindowTitle(tr("Export Figure"));

    file = new QLineEdit(last.path, this);
    file->setObjectName("FigureFile");
    file->setAccessibleName(tr("File"));
    auto* browse_button = new QPushButton(tr("Browse…"), this);
    connect(browse_button, &QPushButton::clicked, this, &FigureExportDialog::browse);
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file, 1);
    file_row->addWidget(browse_button);

    format = new QComboBox(this);
    format->setObjectName("FigureFormat");
    format->setAccessibleName(tr("Format"));
    format->addItems({tr("SVG: vector, text kept"), tr("PDF: vector, text kept, fonts embedded"),
                      tr("PNG: image")});

    const auto side = [this](int value, const QString& name) {
        auto* box = new QSpinBox(this);
        // The range comes before the value: a spin box starts with a maximum of 99, and a value
        // set first would be cut to that. A proposed side outside the bounds is clamped to the
        // nearer one.
        box->setRange(kFigureSideMin, kFigureSideMax);
        box->setValue(value);
        box->setAccessibleName(name);
        return box;
    };
    width = side(last.size.width(), tr("Width"));
    height = side(last.size.height(), tr("Height"));
    auto* size_row = new QHBoxLayout;
    size_row->addWidget(width);
    size_row->addWidget(new QLabel("×", this));
    size_row->addWidget(height);
    size_row->addStretch();

    scale = new QDoubleSpinBox(this);
    scale->setAccessibleName(tr("Scale"));
    scale->setRange(kFigureScaleMin, kFigureScaleMax);
    scale->setSingleStep(0.25);
    // The box keeps two decimals, its default, so a proposed scale of 1.333 becomes 1.33.
    scale->setValue(last.scale);
    pixels = new QLabel(this);
    auto* scale_row = new QHBoxLayout;
    scale_row->addWidget(scale);
    scale_row->addWidget(pixels, 1);

    title = new QLineEdit(last.words.title.value_or(QString()), this);
    title->setObjectName("FigureTitle");
    title->setAccessibleName(tr("Title"));
    x_label = new QLineEdit(last.words.x_label.value_or(QString()), this);
    x_label->setObjectName("FigureXLabel");
    x_label->setAccessibleName(tr("X-axis label"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the caption changes; the button keeps its accept role, so pressing it still leads to
    // accept().
    export_button = buttons->button(QDialogButtonBox::Ok);
    export_button->setText(tr("Export"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FigureExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FigureExportDialog::reject);

    // A row of several widgets gets no buddy from the form: its label is
    // given the one its mnemonic goes to, so that "&" underlines.
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    };
    auto* form = new QFormLayout(this);
    form->addRow(label(tr("&File:"), file), file_row);
    form->addRow(tr("F&ormat:"), format);
    form->addRow(label(tr("&Size:"), width), size_row);
    form->addRow(label(tr("S&cale:"), scale), scale_row);
    form->addRow(tr("&Title:"), title);
    form->addRow(tr("&X-axis label:"), x_label);
    form->addRow(buttons);

    // Set before the signals are connected, so that opening the dialog does not run
    // format_chosen() and rewrite the proposed path. A path that names no format starts as PDF.
    format->setCurrentIndex(static_cast<int>(figure_format(last.path).value_or(FigureFormat::pdf)));
    connect(format, &QComboBox::currentIndexChanged, this, &FigureExportDialog::format_chosen);
    // textEdited reports typing only, not setText(). The path format_chosen() writes therefore
    // does not come back here, and browse() has to call file_edited() itself.
    connect(file, &QLineEdit::textEdited, this, &FigureExportDialog::file_edited);
    for (QSpinBox* box : {width, height})
        connect(box, &QSpinBox::valueChanged, this, &FigureExportDialog::show_format);
    connect(scale, &QDoubleSpinBox::valueChanged, this, &FigureExportDialog::show_format);
    // With shown_format_ still -1 this first call cannot swap the size, so the proposed one stands
    // even where it equals a format's default.
    show_format();
}

// The scale box keeps its value while a vector format is selected, but the choice then reports
// 1.0. Both words are always given, so an emptied title means no title, not the figure's own.
FigureExport FigureExportDialog::choice() const {
    const bool png = format->currentIndex() == static_cast<int>(FigureFormat::png);
    return {file->text(),
            QSize(width->value(), height->value()),
            png ? scale->value() : 1.0,
            {title->text(), x_label->text()}};
}

void FigureExportDialog::format_chosen(int index) {
    static const QRegularExpression extension("\\.(svg|pdf|png)$",
                                              QRegularExpression::CaseInsensitiveOption);
    QString path = file->text();
    // Only a known extension at the very end is dropped: with PDF chosen, "plot.v2.svg" becomes
    // "plot.v2.pdf", and "plot.v2" becomes "plot.v2.pdf" too.
    path.replace(extension, "");
    file->setText(path + '.' + extensions[index]);
    show_format();
}

void FigureExportDialog::file_edited(const QString& path) {
    if (const std::optional<FigureFormat> named = figure_format(path)) {
        // Without the blocker the new index would call format_chosen(), which would rewrite the
        // text under the user's cursor. show_format() is called by hand below instead.
        const QSignalBlocker quiet(format);
        format->setCurrentIndex(static_cast<int>(*named));
    }
    show_format();
}

// The file dialog does not ask about overwriting, because accept() does so once the name has its
// final extension; asking in both places would confirm twice.
void FigureExportDialog::browse() {
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Export Figure"), file->text(),
        tr("SVG image (*.svg);;PDF document (*.pdf);;PNG image (*.png)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty()) return;
    file->setText(chosen);
    file_edited(chosen);
}

void FigureExportDialog::show_format() {
    const int index = format->currentIndex();
    const bool png = index == static_cast<int>(FigureFormat::png);
    // A size left at one format's default takes the next one's.
    if (shown_format_ >= 0 && shown_format_ != index &&
        QSize(width->value(), height->value()) ==
            default_figure_size(static_cast<FigureFormat>(shown_format_))) {
        const QSize size = default_figure_size(static_cast<FigureFormat>(index));
        // Recorded before the boxes change: each setValue() may emit valueChanged and enter this
        // method again, and the nested call must find the format already shown, not compare a
        // half-changed size.
        shown_format_ = index;
        width->setValue(size.width());
        height->setValue(size.height());
    }
    shown_format_ = index;
    for (QSpinBox* box : {width, height})
        box->setSuffix(png ? tr(" px") : tr(" pt"));
    scale->setEnabled(png);
    // For example, 800 × 600 at scale 2 makes 1600 × 1200 pixels. The result counts for PNG only.
    const QSize made = png_pixels(QSize(width->value(), height->value()), scale->value());
    const std::optional<QString> beyond = png ? png_beyond_memory(made) : std::nullopt;
    pixels->setText(beyond ? tr("Too large: %1").arg(*beyond)
                    : png  ? tr("= %1 × %2 pixels").arg(made.width()).arg(made.height())
                           : tr("(vector formats have no pixels)"));
    pixels->setWordWrap(beyond.has_value());
    pixels->setStyleSheet(beyond ? "color: #b00000;" : "");
    // accept() checks this state as well, so an image beyond the memory budget is refused however
    // accept() is reached.
    export_button->setEnabled(!beyond);
}

// A name without the format's extension gets it; a file that exists is
// replaced only once confirmed.
void FigureExportDialog::accept() {
    QString path = file->text().trimmed();
    if (path.isEmpty() || !export_button->isEnabled()) return;
    if (!figure_format(path)) path += QString('.') + extensions[format->currentIndex()];
    // Put back before the question, since choice() reads the path from this field; after a "No"
    // the dialog stays open with the completed name.
    file->setText(path);
    if (QFileInfo::exists(path) &&
        QMessageBox::question(
            this, windowTitle(),
            tr("%1 exists already. Replace it?").arg(QFileInfo(path).fileName())) !=
            QMessageBox::Yes)
        return;
    QDialog::accept();
}
