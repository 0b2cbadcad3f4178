/*
 * Turns a laid-out scene into QPainter calls and supplies the text measurements that go with them.
 * Measuring and drawing build their fonts through the same helper for a given device, so widths
 * used in a layout match the drawn text only if both use the same device. Painting goes from back
 * to front: white background, fills, lines, then texts.
 */
#include "app/figure_painter.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>

namespace {

// Any alpha bits in the value are ignored and the colour comes out opaque; a fill sets its opacity
// separately.
QColor colour_of(canvas::Colour c) { return QColor::fromRgb(c); }

// A font whose em is `size` units of the device.
QFont sized(double size, const QPaintDevice* device) {
    QFont font = figure_font();
    // Qt scales point sizes by the device's resolution, and this undoes it: at 96 dpi a size of 12
    // is asked for as 9 points, which Qt sets at 12 pixels.
    font.setPointSizeF(size * 72.0 / device->logicalDpiY());
    return font;
}

}  // namespace

QFont figure_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

figure::TextWidth figure_text_width(QPaintDevice* device) {
    // The function keeps the bare device pointer, so the device must outlive it.
    return [device](const std::string& text, double size) {
        return QFontMetricsF(sized(size, device), device)
            .horizontalAdvance(QString::fromStdString(text));
    };
}

double figure_drawn_size(double size, QPaintDevice* device) {
    return QFontInfo(QFont(sized(size, device), device)).pixelSize() * 72.0 / device->logicalDpiY();
}

void paint_scene(QPainter& painter, const figure::Scene& scene) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), Qt::white);
    // Without this each polygon would also get an outline in the painter's current pen.
    painter.setPen(Qt::NoPen);
    for (const figure::Fill& fill : scene.fills) {
        QColor colour = colour_of(fill.colour);
        colour.setAlphaF(static_cast<float>(fill.opacity));
        painter.setBrush(colour);
        // Opaque cells side by side show no seam between them.
        painter.setRenderHint(QPainter::Antialiasing, fill.opacity < 1.0);
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(fill.points.size()));
        for (const auto& [x, y] : fill.points)
            polygon.append(QPointF(x, y));
        painter.drawPolygon(polygon);
    }
    painter.setBrush(Qt::NoBrush);
    // The last fill may have switched antialiasing off, so it is turned on again for the lines.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const figure::Polyline& line : scene.lines) {
        if (line.points.size() < 2) continue;
        QPen pen(colour_of(line.colour), line.width);
        // Flat caps end a line exactly at its last point, and bevel joins keep sharp peaks from
        // growing spikes beyond their values.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter.setPen(pen);
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(line.points.size()));
        for (const auto& [x, y] : line.points)
            polygon.append(QPointF(x, y));
        painter.drawPolyline(polygon);
    }
    for (const figure::Text& text : scene.texts) {
        const QFont font = sized(text.size, painter.device());
        const QString string = QString::fromStdString(text.text);
        const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(string);
        // The offset from the anchor to the text's left end: for a text 40 wide it is 0, -20 or
        // -40.
        const double shift = text.anchor == figure::Text::Anchor::left     ? 0.0
                             : text.anchor == figure::Text::Anchor::centre ? -width / 2
                                                                           : -width;
        // Saved and restored for each text, so that one text's translation does not add to the
        // next one's. The anchor's y is the baseline.
        painter.save();
        painter.setFont(font);
        painter.setPen(colour_of(text.colour));
        painter.translate(text.x, text.y);
        painter.drawText(QPointF(shift, 0), string);
        painter.restore();
    }
    painter.restore();
}
