/*
 * Turns a laid-out scene into the text of one SVG document, appended piece by piece to a single
 * string. The order of the pieces is the painting order, since SVG paints later elements over
 * earlier ones: white page, fills, lines, then texts. Numbers, colours and strings pass through
 * the small helpers above the public function, which keep no state, so the same scene and
 * arguments give the same text.
 */
#include "figure/svg.h"

#include <charconv>
#include <cstdio>

namespace figure {
namespace {

// A coordinate to a thousandth of a unit, without trailing zeros, the same
// in every locale.
std::string number(double v) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3).ptr;
    std::string text(buffer, end);
    // Only zeros after a decimal point may go. The point itself stops the loop, so 100.000 becomes
    // "100." and then "100", while 12.500 becomes "12.5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative such as -0.0004 rounds to "-0.000", which the trimming leaves as "-0".
    return text == "-0" ? "0" : text;
}

std::string colour(canvas::Colour c) {
    // Exactly "#", six hex digits and the terminating null; the mask below keeps the value to 24
    // bits so that it fits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(c & 0xFFFFFFu));
    return buffer;
}

// Text as XML holds it in an element or a quoted attribute.
std::string escaped(std::string_view text) {
    std::string out;
    // Control characters are replaced before escaping, because XML has no way to write most of
    // them. Working byte by byte is sound in UTF-8, where no byte of a multibyte character equals
    // an ASCII one.
    for (const char c : printable(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string anchor(Text::Anchor a) {
    return a == Text::Anchor::left ? "start" : a == Text::Anchor::centre ? "middle" : "end";
}

}  // namespace

std::string svg_document(const Scene& scene, std::string_view title, std::string_view description,
                         std::string_view font_family) {
    const std::string w = number(scene.width), h = number(scene.height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
           "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    out += "<title>" + escaped(title) + "</title>\n";
    out += "<desc>" + escaped(description) + "</desc>\n";
    // An SVG has no background of its own, so the page is painted white, first, to lie beneath the
    // rest.
    out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    // The fills under every line, each a polygon of its colour at its opacity.
    if (!scene.fills.empty()) {
        out += "<g stroke=\"none\">\n";
        for (const Fill& fill : scene.fills) {
            out += "<polygon fill=\"" + colour(fill.colour) + "\"";
            // Left out at full opacity, which is SVG's default.
            if (fill.opacity < 1.0) out += " fill-opacity=\"" + number(fill.opacity) + "\"";
            out += " points=\"";
            for (std::size_t i = 0; i < fill.points.size(); ++i) {
                if (i > 0) out += ' ';
                out += number(fill.points[i].first) + "," + number(fill.points[i].second);
            }
            out += "\"/>\n";
        }
        out += "</g>\n";
    }
    // Flat ends and bevelled joins, as the painter's pen.
    out += "<g fill=\"none\" stroke-linecap=\"butt\" stroke-linejoin=\"bevel\">\n";
    for (const Polyline& line : scene.lines) {
        // A single point has no segment to stroke.
        if (line.points.size() < 2) continue;
        out += "<polyline stroke=\"" + colour(line.colour) + "\" stroke-width=\"" +
               number(line.width) + "\" points=\"";
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            if (i > 0) out += ' ';
            out += number(line.points[i].first) + "," + number(line.points[i].second);
        }
        out += "\"/>\n";
    }
    out += "</g>\n";
    // Spaces kept as the painter draws them, not collapsed.
    out += "<g font-family=\"'" + escaped(font_family) +
           "', sans-serif\" font-weight=\"normal\" font-style=\"normal\" xml:space=\"preserve\">\n";
    for (const Text& text : scene.texts) {
        out += "<text x=\"" + number(text.x) + "\" y=\"" + number(text.y) + "\" font-size=\"" +
               number(text.size) + "\" fill=\"" + colour(text.colour) + "\" text-anchor=\"" +
               anchor(text.anchor) + "\">" + escaped(text.text) + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace figure
