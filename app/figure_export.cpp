#include "app/figure_export.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/figure_painter.h"
#include "app/write_output.h"
#include "figure/svg.h"
#include "numerics/memory.h"

namespace {

// Bytes of a QImage in Format_RGB32.
constexpr std::uint64_t pixel_bytes = 4;

// The bytes written, refused once the export is cancelled, which stops the
// encoder at its next write.
class Output : public QBuffer {
  public:
    Output(QByteArray* bytes, const std::atomic<bool>* cancelled)
        : QBuffer(bytes), cancelled_(cancelled) {}

  protected:
    qint64 writeData(const char* data, qint64 size) override {
        return cancelled_ && *cancelled_ ? -1 : QBuffer::writeData(data, size);
    }

  private:
    const std::atomic<bool>* cancelled_;
};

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
// point, and the texts are measured and sized as the PDF draws them (a face
// is set at whole points there).
std::optional<QString> svg(QBuffer& out, const figure::Figure& figure, QSize size) {
    QBuffer unused;
    QPdfWriter points(&unused);
    points.setResolution(72);
    figure::Scene scene =
        figure::lay_out(figure, size.width(), size.height(), figure_text_width(&points));
    for (figure::Text& text : scene.texts)
        text.size = figure_drawn_size(text.size, &points);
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
    const QSize pixels = png_pixels(size, scale);
    if (const std::optional<QString> beyond = png_beyond_memory(pixels)) return beyond;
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

QSize png_pixels(QSize size, double scale) {
    return {static_cast<int>(std::lround(size.width() * scale)),
            static_cast<int>(std::lround(size.height() * scale))};
}

std::optional<QString> png_beyond_memory(QSize pixels) {
    const auto count =
        static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.height());
    const std::uint64_t budget = numerics::memory_budget();
    if (count <= budget / pixel_bytes) return std::nullopt;
    const double shrink =
        std::sqrt(static_cast<double>(budget / pixel_bytes) / static_cast<double>(count));
    const QLocale c = QLocale::c();
    return QString(
               "an image of %1 × %2 pixels takes %3, more than the %4 of memory an export "
               "may take; the largest of its shape is %5 × %6 pixels")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(c.formattedDataSize(static_cast<qint64>(count * pixel_bytes)),
             c.formattedDataSize(static_cast<qint64>(std::min<std::uint64_t>(budget, INT64_MAX))))
        .arg(static_cast<int>(std::floor(pixels.width() * shrink)))
        .arg(static_cast<int>(std::floor(pixels.height() * shrink)));
}

std::optional<QString> write_figure(const QString& path, const figure::Figure& figure, QSize size,
                                    double scale, const std::atomic<bool>* cancelled) {
    const std::optional<FigureFormat> format = figure_format(path);
    if (!format) return QString("a figure is written as .svg, .pdf or .png");
    return write_figure(path, *format, figure, size, scale, cancelled);
}

std::optional<QString> write_figure(const QString& path, FigureFormat format,
                                    const figure::Figure& figure, QSize size, double scale,
                                    const std::atomic<bool>* cancelled) {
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
    Output out(&bytes, cancelled);
    out.open(QIODevice::WriteOnly);
    const std::optional<QString> failure = format == FigureFormat::svg ? svg(out, figure, size)
                                           : format == FigureFormat::pdf
                                               ? pdf(out, figure, size)
                                               : png(out, figure, size, scale);
    if (cancelled && *cancelled) return QString("the export was cancelled");
    if (failure) return failure;
    out.close();
    return write_output(path, bytes);
}

figure::Figure with_words(figure::Figure figure, const FigureWords& words) {
    if (words.title) figure.title = words.title->toStdString();
    if (words.x_label) figure.x_title = words.x_label->toStdString();
    return figure;
}
