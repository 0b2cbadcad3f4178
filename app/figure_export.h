// Writes a figure to a file as SVG, PDF or PNG, the kind chosen by the
// file's extension: text stays text in SVG and PDF (selectable, the PDF's
// fonts embedded), and a PNG has any pixel size at any display scale.
#pragma once

#include <QSize>
#include <QString>
#include <atomic>
#include <optional>

#include "figure/figure.h"

enum class FigureFormat { svg, pdf, png };

// The format a path's extension names (case aside), if it names one.
std::optional<FigureFormat> figure_format(const QString& path);

// The size a figure is laid out in, in the format's units: points for SVG
// and PDF, pixels at scale 1 for PNG. Each side within these bounds.
constexpr int kFigureSideMin = 100, kFigureSideMax = 10000;
// A PNG's display scale: its pixels are the size times the scale.
constexpr double kFigureScaleMin = 0.25, kFigureScaleMax = 8.0;
// A figure's size where none is chosen: a column's width in a paper for
// SVG and PDF, a laptop's screen for PNG.
QSize default_figure_size(FigureFormat format);

// A PNG's pixels: its size times its scale.
QSize png_pixels(QSize size, double scale);
// Why an image of these pixels does not fit in the memory budget
// (numerics/memory.h), naming the largest image of its shape that does;
// none where it fits.
std::optional<QString> png_beyond_memory(QSize pixels);

// The words a figure is written with in place of its own, each where
// given: its title ("" for none) and the title of its x-axis.
struct FigureWords {
    std::optional<QString> title, x_label;
};

// The figure with the words given in place of its own.
figure::Figure with_words(figure::Figure figure, const FigureWords& words);

// Where and how to write a figure: write_figure's arguments, and its words.
struct FigureExport {
    QString path;
    QSize size;
    double scale = 1.0;
    FigureWords words;
};

// Lays the figure out in `size` and writes it to `path` in the format its
// extension names; `scale` applies to PNG only. Written as write_output
// writes (app/write_output.h): a regular file beside the path and renamed
// over it only once complete, so a failure leaves no partial file. Why it
// failed, if it did. Once `cancelled` is set, the encoding stops at its next
// bytes and nothing is written.
std::optional<QString> write_figure(const QString& path, const figure::Figure& figure, QSize size,
                                    double scale = 1.0,
                                    const std::atomic<bool>* cancelled = nullptr);
// The same in the format given, whatever the path's name: "-", standard
// output, has none.
std::optional<QString> write_figure(const QString& path, FigureFormat format,
                                    const figure::Figure& figure, QSize size, double scale = 1.0,
                                    const std::atomic<bool>* cancelled = nullptr);
