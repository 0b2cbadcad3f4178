#include "app/figure_export.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "app/figure_painter.h"
#include "app/write_output.h"
#include "figure/svg.h"

namespace {

// Lays the figure out on the device's own measure of text and paints it.
void paint(QPaintDevice& device, const figure::Figure& figure, QSizeF size) {
    const figure::Scene scene =
        figure::lay_out(figure, size.width(), size.height(), figure_text_width(&device));
    QPainter painter(&device);
    paint_scene(painter, scene);
}

// Written by hand, each text as one string that any renderer sets as the
// painter would (Qt's SVG generator places a line's runs at fixed
// positions, which other renderers' faces overlap); one user unit is one
// point, and the texts are measured as the PDF's are.
std::optional<QString> svg(QBuffer& out, const figure::Figure& figure, QSize size) {
    QBuffer unused;
    QPdfWriter points(&unused);
    points.setResolution(72);
    const figure::Scene scene =
        figure::lay_out(figure, size.width(), size.height(), figure_text_width(&points));
    out.write(QByteArray::fromStdString(figure::svg_document(
        scene, figure.title, "Drawn by Kernova", figure_font().family().toStdString())));
    return std::nullopt;
}

std::optional<QString> pdf(QBuffer& out, const figure::Figure& figure, QSize size) {
    QPdfWriter writer(&out);
    // At 72 dots per inch a device unit is a point, and the page is the size.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromStdString(figure::printable(figure.title)));
    writer.setCreator(QStringLiteral("Kernova"));
    paint(writer, figure, size);
    return std::nullopt;
}

std::optional<QString> png(QBuffer& out, const figure::Figure& figure, QSize size, double scale) {
    const QSize pixels(static_cast<int>(std::lround(size.width() * scale)),
                       static_cast<int>(std::lround(size.height() * scale)));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return QString("an image of %1 x %2 pixels does not fit in memory")
            .arg(pixels.width())
            .arg(pixels.height());
    // Laid out in the size, drawn sharp in its pixels.
    image.setDevicePixelRatio(scale);
    paint(image, figure, image.deviceIndependentSize());
    // The fastest deflate level: a figure is mostly flat white, which it
    // packs nearly as tight as the default level does in a fraction of the time.
    constexpr int fastest_deflate = 80;
    if (!image.save(&out, "PNG", fastest_deflate))
        return QString("the image could not be encoded as PNG");
    return std::nullopt;
}

}  // namespace

std::optional<FigureFormat> figure_format(const QString& path) {
    const QString name = path.toLower();
    if (name.endsWith(".svg")) return FigureFormat::svg;
    if (name.endsWith(".pdf")) return FigureFormat::pdf;
    if (name.endsWith(".png")) return FigureFormat::png;
    return std::nullopt;
}

QSize default_figure_size(FigureFormat format) {
    return format == FigureFormat::png ? QSize(1280, 800) : QSize(480, 320);
}

std::optional<QString> write_figure(const QString& path, const figure::Figure& figure, QSize size,
                                    double scale) {
    const std::optional<FigureFormat> format = figure_format(path);
    if (!format) return QString("a figure is written as .svg, .pdf or .png");
    return write_figure(path, *format, figure, size, scale);
}

std::optional<QString> write_figure(const QString& path, FigureFormat format,
                                    const figure::Figure& figure, QSize size, double scale) {
    for (const int side : {size.width(), size.height()})
        if (side < kFigureSideMin || side > kFigureSideMax)
            return QString("each side of a figure is from %1 to %2, not %3")
                .arg(kFigureSideMin)
                .arg(kFigureSideMax)
                .arg(side);
    if (!(scale >= kFigureScaleMin && scale <= kFigureScaleMax))
        return QString("a figure's scale is from %1 to %2, not %3")
            .arg(kFigureScaleMin)
            .arg(kFigureScaleMax)
            .arg(scale);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const std::optional<QString> failure = format == FigureFormat::svg ? svg(out, figure, size)
                                           : format == FigureFormat::pdf
                                               ? pdf(out, figure, size)
                                               : png(out, figure, size, scale);
    if (failure) return failure;
    out.close();
    return write_output(path, bytes);
}
