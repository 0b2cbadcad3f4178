// A figure written as SVG, PDF and PNG: the texts a reader reads stay text
// (the SVG's <text> elements, one per string where the painter puts it,
// well-formed whatever the names hold; the PDF's text read back with its
// fonts embedded), each file has the size asked for, and a write that
// cannot be done says why and leaves no file.
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "app/figure_export.h"
#include "app/figure_painter.h"
#include "numerics/testing.h"

namespace {

// Two bumps on a flower's petal length, with the running mean below.
figure::Figure flowers() {
    figure::Figure f;
    f.title = "flowers.csv, petal length: n = 150, missing 0, σ = 0.25 cm";
    f.x_title = "petal length (cm)";
    f.x_lo = 1.0;
    f.x_hi = 7.0;
    figure::Series density{"density", canvas::rgb(255, 0, 0), {}, {}};
    figure::Series mean{"running mean", canvas::rgb(0, 0, 255), {}, {}};
    for (int i = 0; i <= 120; ++i) {
        const double x = 1.0 + i * 0.05;
        density.x.push_back(x);
        density.y.push_back(0.5 * std::exp(-(x - 1.5) * (x - 1.5) * 8) +
                            0.3 * std::exp(-(x - 4.9) * (x - 4.9)));
        mean.x.push_back(x);
        mean.y.push_back(i == 60 ? NAN : 0.1 * std::sin(x));
    }
    f.panels = {{"density (1/cm)", {density}}, {"offset (cm)", {mean}}};
    f.rug = {1.3, 1.4, 1.5, 4.5, 5.1, 5.8};
    f.spread = 0.25;
    return f;
}

// The texts of the figure as laid out on a device of 72 dots per inch, the
// measure both SVG and PDF are written in.
std::vector<figure::Text> laid_out_texts(QSize size, const figure::Figure& f = flowers()) {
    QBuffer unused;
    QPdfWriter measure(&unused);
    measure.setResolution(72);
    return figure::lay_out(f, size.width(), size.height(), figure_text_width(&measure)).texts;
}

// The texts a reader checks by eye: the title and at least two numbers.
void check_laid_out(const std::vector<figure::Text>& texts) {
    const auto numbers = std::count_if(texts.begin(), texts.end(), [](const figure::Text& t) {
        bool number = false;
        QString::fromStdString(t.text).replace(QChar(0x2212), '-').toDouble(&number);
        return number;
    });
    QVERIFY2(numbers >= 2, "the layout gives fewer than two tick labels");
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const figure::Text& t) { return t.text == flowers().title; }));
}

// Text as a reader copies it: ligatures split into their letters (the PDF
// may set "fl" as one glyph), spaces aside (SVG and PDF place words apart).
QString as_read(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).remove(QRegularExpression("\\s"));
}

// A program's standard output, or a failure naming it; its exit status.
QString run(const QString& program, const QStringList& arguments, int* status = nullptr) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return "(" + program + " is not installed: scripts/deps installs it)";
    QProcess process;
    process.start(path, arguments);
    process.waitForFinished(30000);
    if (status) *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// A <text> element as written: its position, or its turn about it, its
// face's size, colour and anchor, and its content.
struct SvgText {
    QString x, y, transform, size, fill, anchor, text;
};

// How wide another renderer sets a text at the size written: the face's own
// advances scaled to that size, unhinted and unrounded (taken at 1000 points,
// where whole pixels no longer round them).
double renderer_width(const QString& text, double size) {
    QBuffer unused;
    QPdfWriter measure(&unused);
    measure.setResolution(72);
    QFont large = figure_font();
    large.setPointSizeF(1000);
    return QFontMetricsF(large, &measure).horizontalAdvance(text) * size / 1000;
}

// Written to a thousandth of a unit.
bool near(const QString& written, double v) {
    bool number = false;
    const double read = written.toDouble(&number);
    return number && std::fabs(read - v) <= 0.0005 + 1e-9;
}

}  // namespace

class FigureExportTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;

  private slots:
    void svgHoldsEachTextAsOneElementWhereThePainterPutsIt_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("shown_title");
        QTest::addColumn<QString>("shown_header");
        const QByteArray title = flowers().title.c_str(), header = flowers().x_title.c_str();
        QTest::newRow("names as they come") << title << header << QString(title) << QString(header);
        // XML forbids a control character even escaped: it is shown as U+FFFD.
        QTest::newRow("names holding markup and a control character")
            << QByteArray("R&D <\"x\">\x01.csv, a&b <\"c\">\x01: n = 4")
            << QByteArray(
                   "a&b <\"c\">\x01\t(\xC2\xB0"
                   "F)")
            << QString::fromUtf8("R&D <\"x\">\uFFFD.csv, a&b <\"c\">\uFFFD: n = 4")
            << QString::fromUtf8("a&b <\"c\">\uFFFD (°F)");
    }

    // Each text one element holding the whole string, which any renderer
    // sets in one run from its anchor as the painter does (runs placed at
    // fixed positions overlap in another renderer's face); the document
    // well-formed and rendered by another renderer than Qt's.
    void svgHoldsEachTextAsOneElementWhereThePainterPutsIt() {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, header);
        QFETCH(QString, shown_title);
        QFETCH(QString, shown_header);
        figure::Figure f = flowers();
        f.title = title.toStdString();
        f.x_title = header.toStdString();
        const QSize size(480, 320);
        const QString path = folder.filePath("flowers.svg");
        QCOMPARE(write_figure(path, f, size), std::nullopt);
        const std::vector<figure::Text> texts = laid_out_texts(size, f);
        QCOMPARE(QString::fromStdString(texts.front().text), shown_title);
        QBuffer unused;
        QPdfWriter measure(&unused);
        measure.setResolution(72);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        std::vector<SvgText> found;
        QString width, height, view_box, document_title;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                const QXmlStreamAttributes a = xml.attributes();
                if (xml.name() == u"svg") {
                    width = a.value("width").toString();
                    height = a.value("height").toString();
                    view_box = a.value("viewBox").toString();
                }
                if (xml.name() == u"title") document_title = xml.readElementText();
                if (xml.name() == u"text")
                    found.push_back(
                        {a.value("x").toString(), a.value("y").toString(),
                         a.value("transform").toString(), a.value("font-size").toString(),
                         a.value("fill").toString(), a.value("text-anchor").toString(),
                         // An element inside (a run) is an error here.
                         xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement)});
            }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(document_title, shown_title);
        QCOMPARE(found.size(), texts.size());
        bool header_shown = false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const figure::Text& t = texts[i];
            const SvgText& e = found[i];
            QCOMPARE(e.text, QString::fromStdString(t.text));
            header_shown = header_shown || e.text == shown_header;
            const QString at = QString("%1 at %2, %3 size %4: written %5 %6 %7 size %8")
                                   .arg(e.text)
                                   .arg(t.x)
                                   .arg(t.y)
                                   .arg(t.size)
                                   .arg(e.x, e.y, e.transform, e.size);
            QVERIFY2(near(e.x, t.x) && near(e.y, t.y) && e.transform.isEmpty(), qPrintable(at));
            // Set at the size written, the text takes the width the layout
            // gave it: it neither overruns the figure nor reaches its neighbour.
            const double measured = figure_text_width(&measure)(t.text, t.size);
            const double set = renderer_width(e.text, e.size.toDouble());
            QVERIFY2(std::fabs(set - measured) <= 0.01 * measured + 0.1,
                     qPrintable(at + QString(": %1 wide as measured, %2 as another renderer "
                                             "sets it")
                                         .arg(measured)
                                         .arg(set)));
            QCOMPARE(e.fill, QColor::fromRgb(t.colour).name());
            const char* anchors[] = {"start", "middle", "end"};
            QCOMPARE(e.anchor, QString(anchors[static_cast<int>(t.anchor)]));
        }
        QVERIFY2(header_shown, qPrintable("no <text> is \"" + shown_header + "\""));
        QCOMPARE(view_box, QString("0 0 480 320"));
        // Points, as a PDF of the same size.
        QCOMPARE(width, QString("480pt"));
        QCOMPARE(height, QString("320pt"));

        // librsvg reads it and draws it at its size: 480 points at 96 pixels an inch.
        const QString png = folder.filePath("flowers-rsvg.png");
        int status = -1;
        const QString said = run("rsvg-convert", {"-o", png, path}, &status);
        QVERIFY2(status == 0, qPrintable(said));
        QCOMPARE(QImage(png).size(), QSize(640, 427));
    }

    void pdfReadsBackEveryTextWithItsFontsEmbedded_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the default size") << default_figure_size(FigureFormat::pdf);
        QTest::newRow("wide and low") << QSize(610, 250);
    }

    void pdfReadsBackEveryTextWithItsFontsEmbedded() {
        QFETCH(QSize, size);
        const QString path = folder.filePath("flowers.pdf");
        QCOMPARE(write_figure(path, flowers(), size), std::nullopt);
        const std::vector<figure::Text> texts = laid_out_texts(size);
        check_laid_out(texts);

        const QString read = as_read(run("pdftotext", {"-raw", path, "-"}));
        for (const figure::Text& text : texts)
            QVERIFY2(read.contains(as_read(QString::fromStdString(text.text))),
                     qPrintable("the PDF's text lacks \"" + QString::fromStdString(text.text) +
                                "\"; it reads: " + read));
        const QString info = run("pdfinfo", {path});
        const QString page =
            QString("Page size:\\s+%1 x %2 pts").arg(size.width()).arg(size.height());
        QVERIFY2(info.contains(QRegularExpression(page)), qPrintable(info));
        // pdffonts: a header of two lines, then one line per font whose
        // "emb" column says whether it is embedded.
        const QStringList fonts = run("pdffonts", {path}).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(fonts.size() > 2, qPrintable(fonts.join('\n')));
        for (const QString& font : fonts.mid(2))
            QVERIFY2(font.contains(
                         QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$")),
                     qPrintable("not embedded: " + font));
    }

    void pngHasThePixelsOfItsSizeAndScale_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("a laptop's screen") << QSize(1280, 800) << 1.0 << QSize(1280, 800);
        QTest::newRow("at scale 2") << QSize(640, 400) << 2.0 << QSize(1280, 800);
        QTest::newRow("at scale 1.5, rounded") << QSize(333, 201) << 1.5 << QSize(500, 302);
        QTest::newRow("a 4K screen") << QSize(3840, 2160) << 1.0 << QSize(3840, 2160);
        QTest::newRow("the smallest") << QSize(100, 100) << 0.25 << QSize(25, 25);
    }

    void pngHasThePixelsOfItsSizeAndScale() {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        const QString path = folder.filePath("flowers.png");
        QCOMPARE(write_figure(path, flowers(), size, scale), std::nullopt);
        const QImage image(path, "PNG");
        QCOMPARE(image.size(), pixels);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(inked > 0, "the image is blank");
    }

    // Scale 2 draws the same figure with twice the pixels, not the pixels
    // of scale 1 doubled: its lines are sharper, so the two differ.
    void pngAtScaleTwoIsNotScaleOneDoubled() {
        const QString one = folder.filePath("one.png"), two = folder.filePath("two.png");
        QCOMPARE(write_figure(one, flowers(), QSize(400, 300), 1.0), std::nullopt);
        QCOMPARE(write_figure(two, flowers(), QSize(400, 300), 2.0), std::nullopt);
        const QImage doubled = QImage(one).scaled(800, 600);
        QVERIFY(QImage(two).convertToFormat(doubled.format()) != doubled);
    }

    void aWriteThatCannotBeDoneSaysWhyAndLeavesNoFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an unknown kind")
            << "f.bmp" << QSize(480, 320) << 1.0 << "a figure is written as .svg, .pdf or .png";
        QTest::newRow("too narrow") << "f.svg" << QSize(99, 320) << 1.0
                                    << "each side of a figure is from 100 to 10000, not 99";
        QTest::newRow("too tall") << "f.pdf" << QSize(480, 10001) << 1.0
                                  << "each side of a figure is from 100 to 10000, not 10001";
        QTest::newRow("no scale") << "f.png" << QSize(480, 320) << 0.0
                                  << "a figure's scale is from 0.25 to 8, not 0";
        QTest::newRow("a scale of NaN") << "f.png" << QSize(480, 320) << double(NAN)
                                        << "a figure's scale is from 0.25 to 8, not nan";
        QTest::newRow("a folder that does not exist")
            << "missing/f.svg" << QSize(480, 320) << 1.0 << "";
    }

    void aWriteThatCannotBeDoneSaysWhyAndLeavesNoFile() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, reason);
        const QString path = folder.filePath(name);
        const std::optional<QString> failure = write_figure(path, flowers(), size, scale);
        QVERIFY(failure);
        if (!reason.isEmpty()) QCOMPARE(*failure, reason);
        QVERIFY(!failure->isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void formatsByExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::newRow("svg") << "a/b.svg" << int(FigureFormat::svg);
        QTest::newRow("PDF in capitals") << "B.PDF" << int(FigureFormat::pdf);
        QTest::newRow("png") << "c.png" << int(FigureFormat::png);
        QTest::newRow("jpeg") << "d.jpg" << -1;
        QTest::newRow("svg in the folder's name only") << "e.svg/f" << -1;
        QTest::newRow("no extension") << "svg" << -1;
    }

    void formatsByExtension() {
        QFETCH(QString, path);
        QFETCH(int, format);
        const std::optional<FigureFormat> got = figure_format(path);
        QCOMPARE(got ? int(*got) : -1, format);
    }

    // A PNG's pixels must fit in the memory budget: beyond it the export is
    // refused before any memory is taken, naming the largest image of its
    // shape, which is written; one pixel more each way is not. The vector
    // formats have no pixels.
    void aPngBeyondTheMemoryBudgetIsRefusedNamingTheLargest() {
        constexpr std::uint64_t budget = 4 << 20;  // a million pixels of four bytes
        numerics::set_memory_budget(budget);
        const struct Restore {
            ~Restore() { numerics::set_memory_budget(0); }
        } restore;
        const QString path = folder.filePath("large.png");
        QCOMPARE(write_figure(path, flowers(), QSize(1000, 500), 2.0),
                 QString("an image of 2000 × 1000 pixels takes 7.63 MiB, more than the 4.00 MiB "
                         "of memory an export may take; the largest of its shape is 1448 × 724 "
                         "pixels"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(1448 * 724 * 4 <= budget && 1449 * 725 * 4 > budget);
        QCOMPARE(png_beyond_memory(QSize(1448, 724)), std::nullopt);
        QVERIFY(png_beyond_memory(QSize(1449, 725)));
        QCOMPARE(write_figure(path, flowers(), QSize(1448, 724), 1.0), std::nullopt);
        QCOMPARE(QImage(path).size(), QSize(1448, 724));
        QCOMPARE(write_figure(folder.filePath("large.pdf"), flowers(), QSize(2000, 1000), 1.0),
                 std::nullopt);
    }

    // Once cancelled, an export stops and writes nothing.
    void aCancelledExportWritesNothing() {
        const std::atomic<bool> cancelled = true;
        const QString path = folder.filePath("cancelled.png");
        QCOMPARE(write_figure(path, flowers(), QSize(800, 600), 1.0, &cancelled),
                 QString("the export was cancelled"));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(FigureExportTest)
#include "figure_export_test.moc"
