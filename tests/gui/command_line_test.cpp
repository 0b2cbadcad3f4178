// The command line as read: what an accepted line asks for, and each usage
// error naming the option and what it takes.
#include <unistd.h>
#include <QtTest>

#include "app/command_line.h"
#include "estimate/own_samples.h"
#include "numerics/bandwidth.h"
#include "numerics/testing.h"

// Feeds argument lists to parse_command_line and compares what comes back with a text written in
// each table row. An accepted line is turned back into words, built from the fields of the parsed
// result in a fixed order; a refused one is compared by its usage_error, word for word. Each test
// function takes its rows from the function of the same name ending in _data. The rows about two
// names for one file need the files and links that initTestCase makes, and resolve them against
// the process's working folder, which it moves to the temporary one. One test also changes the
// process's memory budget and has to set it again before it can fail.
class CommandLineTest : public QObject {
    Q_OBJECT

    // The working folder of the rows that name files: x.csv, a symbolic and
    // a hard link to it, a folder and a link to that folder; s, a link to
    // elsewhere/inner, so that s/.. is elsewhere, with links through it to
    // elsewhere/y.csv and to elsewhere/x.csv, which is not made.
    QTemporaryDir folder;

  private slots:
    // Qt Test runs this once, before the first test function, and runs none of them if a check
    // here fails. The order of the steps matters: the working folder is changed first because the
    // names after it are relative, and a target folder is made before anything is put in it.
    void initTestCase() {
        QVERIFY(folder.isValid());
        QVERIFY(QDir::setCurrent(folder.path()));
        QFile samples("x.csv");
        QVERIFY(samples.open(QIODevice::WriteOnly));
        samples.write("1\n2\n3\n");
        // Closing writes out the buffered bytes, so the copy made from x.csv further down holds
        // its three lines.
        samples.close();
        QVERIFY(QFile::link("x.csv", "link.csv"));
        // A hard link is a second name of equal standing for the same file: there is no link text
        // to follow, so only the identity of the file on disk shows that hard.csv and x.csv are
        // one.
        QCOMPARE(::link("x.csv", "hard.csv"), 0);
        QVERIFY(QDir().mkdir("sub"));
        QVERIFY(QFile::link("sub", "linked"));
        QVERIFY(QDir().mkpath("elsewhere/inner"));
        QVERIFY(QFile::copy("x.csv", "elsewhere/y.csv"));
        // The system follows s before it applies "..", so s/../y.csv is elsewhere/y.csv. Tidying
        // the path as text would give y.csv in the working folder, which does not exist.
        QVERIFY(QFile::link("elsewhere/inner", "s"));
        QVERIFY(QFile::link("s/../y.csv", "y.png"));
        // This link dangles: it leads to elsewhere/x.csv, which is not there. Tidied as text its
        // target would be x.csv, which is there, so a parser that only cleans paths would take
        // x.png for the sample file.
        QVERIFY(QFile::link("s/../x.csv", "x.png"));
    }

    // The words of an outcome must stand in the order in which acceptedLinesSayWhatToOpen appends
    // them, whatever the order of the arguments. The file d.csv is not made in the folder: a line
    // is accepted without its FILE existing.
    void acceptedLinesSayWhatToOpen_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("nothing") << QStringList() << "no file";
        QTest::newRow("a file") << QStringList{"d.csv"} << "d.csv column '' support default";
        QTest::newRow("column and support")
            << QStringList{"--column", "score", "--support", "-1:2.5", "d.csv"}
            << "d.csv column 'score' support -1:2.5";
        // The option may follow the file and take its value after an equals sign. The column is
        // kept as the text "2"; whether that is a number or a name is not settled by the parse.
        QTest::newRow("column by number")
            << QStringList{"d.csv", "--column=2"} << "d.csv column '2' support default";
        // The list goes straight to the parser, with no application object having taken Qt's
        // options out of it. The value "offscreen" must be passed over along with its option, or
        // it would count as a FILE.
        QTest::newRow("Qt's own options pass")
            << QStringList{"-platform", "offscreen", "-reverse"} << "no file";
        QTest::newRow("live redraw") << QStringList{"--live"} << "no file, live";
        QTest::newRow("live redraw and a file")
            << QStringList{"d.csv", "--live"} << "d.csv column '' support default, live";
        QTest::newRow("figure view") << QStringList{"--figure"} << "no file, figure";
        QTest::newRow("figure view, live, and a file")
            << QStringList{"--figure", "d.csv", "--live"}
            << "d.csv column '' support default, live, figure";
        QTest::newRow("decimal comma") << QStringList{"--decimal-comma", "d.csv"}
                                       << "d.csv column '' support default, decimal comma";
        // The bound typed as 1e9 is expected as 1e+09, since QString::number writes six
        // significant digits at most and turns to an exponent for larger numbers. A bound of more
        // digits would be rounded in the outcome.
        QTest::newRow("a log scale, in the window and with --render")
            << QStringList{"--log", "--support", "0.5:1e9", "d.csv"}
            << "d.csv column '' support 0.5:1e+09, log";
        QTest::newRow("a log scale with --render")
            << QStringList{"--render", "s.png", "--figure", "--log", "d.csv"}
            << "d.csv column '' support default, figure, log";
        QTest::newRow("data of the file's name in another folder")
            << QStringList{"--render", "x.csv.png", "--data", "sub/x.csv", "x.csv"}
            << "x.csv column '' support default";
        // The text of the link x.png, s/../x.csv, seems to name FILE, but followed step by step it
        // leads to elsewhere/x.csv. The line must be accepted.
        QTest::newRow("a picture through a link whose text names the file")
            << QStringList{"--render", "x.png", "x.csv"} << "x.csv column '' support default";
        QTest::newRow("a figure as PDF")
            << QStringList{"--render", "f.pdf", "--figure"} << "no file, figure";
        QTest::newRow("a figure as SVG of a size, with a file")
            << QStringList{"--render", "f.svg", "--figure", "--size", "640x400", "d.csv"}
            << "d.csv column '' support default, figure 640x400";
        // Both limits of a side are allowed, 10000 and 100, and the ending .PNG is read without
        // regard to case.
        QTest::newRow("a figure as PNG at the largest and the smallest sides")
            << QStringList{"--render", "F.PNG", "--figure", "--size=10000x100"}
            << "no file, figure 10000x100";
        QTest::newRow("a spread rule for the window")
            << QStringList{"--bandwidth", "isj", "d.csv"}
            << "d.csv column '' support default, spread by isj";
        // A number lands in spread_value where the name of a rule lands in spread_rule, so the
        // outcome reads "spread 0.0025" here and "spread by isj" in the row before.
        QTest::newRow("a spread value in the file's units")
            << QStringList{"--render", "a.png", "--bandwidth=2.5e-3", "d.csv"}
            << "d.csv column '' support default, spread 0.0025";
        // An end left out stays unset and is not replaced by an infinity: from holds 0, to is
        // empty, and the outcome is written "0:".
        QTest::newRow("a support open above")
            << QStringList{"--support", "0:", "d.csv"} << "d.csv column '' support 0:";
        QTest::newRow("a support open below")
            << QStringList{"--support", ":-5e3", "d.csv"} << "d.csv column '' support :-5000";
        QTest::newRow("a boundary at the one bound declared")
            << QStringList{"--support", "0:", "--boundary", "linear", "d.csv"}
            << "d.csv column '' support 0:, boundary linear";
        // The boundary may come before the support it depends on, so the check that the two go
        // together has to wait until the whole line is read.
        QTest::newRow("renormalized to a support")
            << QStringList{"--boundary=renormalize", "--support", "1:2", "d.csv"}
            << "d.csv column '' support 1:2, boundary renormalize";
        QTest::newRow("a range to draw over") << QStringList{"--range", "-2:10.5", "d.csv"}
                                              << "d.csv column '' support default, range -2:10.5";
        QTest::newRow("a range on a log scale")
            << QStringList{"--log", "--range", "0.1:1e3", "d.csv"}
            << "d.csv column '' support default, log, range 0.1:1000";
        QTest::newRow("the fewest points of the data")
            << QStringList{"--render", "a.png", "--data", "a.csv", "--points", "2", "d.csv"}
            << "d.csv column '' support default, points 2";
        QTest::newRow("the most points of the data")
            << QStringList{"--render", "a.png", "--data", "a.csv", "--points", "1000000", "d.csv"}
            << "d.csv column '' support default, points 1000000";
        // With a FILE the slider runs from 0 to 814. This row and the one for step 0 hold the two
        // ends; 815 and -1 are among the usage errors.
        QTest::newRow("the own spread slider's last step")
            << QStringList{"--render", "a.png", "--spread", "814", "d.csv"}
            << "d.csv column '' support default, slider 814";
        QTest::newRow("the histogram in bins asked, in the window")
            << QStringList{"--overlay", "histogram", "--bins", "100000", "d.csv"}
            << "d.csv column '' support default, histogram in 100000 bins";
        // The outcome has no word for the density, so "density,cdf" shows as cdf alone. It has no
        // ", figure" either: that word comes from --figure, while the .pdf ending shows in the
        // render request, which theNameOfOutSaysWhatIsWritten checks.
        QTest::newRow("the kernels and the cumulative distribution in a figure")
            << QStringList{"--render",  "a.pdf",       "--overlay=kernels",
                           "--derived", "density,cdf", "d.csv"}
            << "d.csv column '' support default, kernels, cdf";
        QTest::newRow("the cumulative distribution alone in the data")
            << QStringList{"--render", "a.png", "--data", "a.csv", "--derived", "cdf", "d.csv"}
            << "d.csv column '' support default, cdf";
        QTest::newRow("the own spread slider's first step")
            << QStringList{"--render", "a.png", "--spread", "0", "d.csv"}
            << "d.csv column '' support default, slider 0";
    }

    // Builds the outcome piece by piece from the parsed fields, so that one comparison covers many
    // of them and a field set by mistake shows up as extra words.
    void acceptedLinesSayWhatToOpen() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, outcome);
        // The first element stands for the program's name, as in argv, and is not read as a FILE.
        const ParsedCommandLine parsed = parse_command_line(QStringList{"kernova"} + arguments);
        QString got;
        // A refused line puts its message into the text compared, so the failure report says why
        // it was refused.
        if (!parsed.usage_error.isEmpty())
            got = "usage: " + parsed.usage_error;
        else if (!parsed.line.file)
            got = "no file";
        else {
            // An end left out is written as nothing: "0:" is open above.
            const auto end = [](const std::optional<double>& v) {
                return v ? QString::number(*v) : QString();
            };
            const SamplesOptions& samples = parsed.line.samples;
            got = QString("%1 column '%2' support %3")
                      .arg(*parsed.line.file, QString::fromStdString(samples.named_column),
                           samples.from || samples.to ? end(samples.from) + ':' + end(samples.to)
                                                      : "default");
            // The method reflect adds no words. Rows without --boundary therefore expect reflect
            // as the value left in place.
            if (samples.boundary != estimate::BoundaryMethod::reflect)
                got += QString(", boundary ") + estimate::method_key(samples.boundary);
        }
        if (parsed.line.live) got += ", live";
        if (parsed.line.figure) got += ", figure";
        if (parsed.line.samples.decimal_comma) got += ", decimal comma";
        // The rule and the value are two separate optionals and both are looked at, so a line that
        // filled both would show both.
        if (const auto rule = parsed.line.samples.spread_rule)
            got += ", spread by " + QString::fromUtf8(bandwidth::key(*rule));
        if (const auto value = parsed.line.samples.spread_value)
            got += QString(", spread %1").arg(*value);
        if (parsed.line.samples.logarithmic) got += ", log";
        using Overlay = FigureAdditions::Overlay;
        const FigureAdditions& additions = parsed.line.additions;
        if (additions.overlay == Overlay::histogram)
            got += additions.bins ? QString(", histogram in %1 bins").arg(*additions.bins)
                                  : QString(", histogram");
        if (additions.overlay == Overlay::kernels) got += ", kernels";
        if (additions.cdf) got += ", cdf";
        if (const auto& range = parsed.line.samples.range)
            got += QString(", range %1:%2").arg(range->first).arg(range->second);
        if (parsed.line.render && parsed.line.render->points)
            got += QString(", points %1").arg(*parsed.line.render->points);
        // The slider's step is written only when there is a FILE; a row without one cannot expect
        // these words.
        if (parsed.line.file && parsed.line.render && parsed.line.render->spread)
            got += QString(", slider %1").arg(*parsed.line.render->spread);
        // The size is added without a comma, to read on from the word before it, as in "figure
        // 640x400". A row that also sets a log scale, an overlay or a range would have the size
        // after those words instead.
        if (parsed.line.render && parsed.line.render->size)
            got += QString(" %1x%2")
                       .arg(parsed.line.render->size->width())
                       .arg(parsed.line.render->size->height());
        QCOMPARE(got, outcome);
    }

    // Each row is meant to have a single thing wrong, with the rest of the line in order, so that
    // the message can come from one rule only. Messages quote the argument as it was typed.
    void usageErrorsNameTheOptionAndWhatItTakes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const auto row = [](const char* name, QStringList arguments, const char* error) {
            QTest::newRow(name) << arguments << QString(error);
        };
        row("a spread rule without a file", {"--bandwidth", "sj"}, "--bandwidth goes with a FILE");
        row("a spread set twice", {"--bandwidth", "sj", "--spread", "4", "d.csv"},
            "--bandwidth and --spread both set the spread: give one");
        // Rules are matched with their case, so "SJ" is refused, and a decimal comma is not read
        // in an option's value. The words inf and nan may be read as floating-point values, yet
        // neither is a positive number to smooth with. The strings behind qPrintable last until
        // the call of row ends.
        for (const char* taken : {"0", "-1", "inf", "nan", "SJ", "0,5", ""})
            row(qPrintable(QString("a spread of \"%1\"").arg(taken)),
                {"--render", "a.png", "--bandwidth", taken, "d.csv"},
                qPrintable(QString("--bandwidth takes scott, silverman, sj, isj, lscv or a "
                                   "positive number in FILE's units, not \"%1\"")
                               .arg(taken)));
        row("a page that does not exist", {"--render", "a.png", "--page", "fourier"},
            "--page takes discrete, monte-carlo or continuous, not \"fourier\"");
        // No page is given, and the message speaks of monte-carlo: that is the page taken when
        // --page is left out. The range of items named is that page's.
        row("an item out of range", {"--render", "a.png", "--item", "2"},
            "--item takes a whole number from 0 to 1 with --page monte-carlo, not \"2\"");
        row("a spread that is no number",
            {"--render", "a.png", "--page", "continuous", "--item", "1", "--spread", "1.5"},
            "--spread takes a whole number from 1 to 250 with --page continuous, not \"1.5\"");
        row("a count below the spin edit's", {"--render", "a.png", "--count", "99"},
            "--count takes a whole number from 100 to 10000 with --page monte-carlo, not \"99\"");
        row("a distance on another page", {"--render", "a.png", "--distance", "3"},
            "--distance does not go with --page monte-carlo");
        row("exact on the Monte Carlo page", {"--render", "a.png", "--exact", "on"},
            "--exact goes with --page discrete or continuous");
        row("sense neither on nor off",
            {"--render", "a.png", "--page", "discrete", "--item", "2", "--sense", "yes"},
            "--sense takes on or off, not \"yes\"");
        // The message quotes the whole list and not just the part that is unknown, d3.
        row("an unknown derived function", {"--render", "a.png", "--derived", "density,d3"},
            "--derived takes a comma-separated list of density, mean, spread, d1, d2 and cdf, not "
            "\"density,d3\"");
        row("the cumulative distribution without a file",
            {"--render", "a.svg", "--derived", "density,cdf"},
            "--derived cdf goes with a FILE: the cumulative distribution is FILE's estimate's");
        // Without --figure, a.png is the picture, which has no place for this curve. The same line
        // with --data is accepted above.
        row("the cumulative distribution in the picture",
            {"--render", "a.png", "--derived", "cdf", "d.csv"},
            "--derived cdf is drawn in the figure and given in the data: it goes with --figure, "
            "OUT.svg, OUT.pdf or --data");
        row("an overlay without a file", {"--overlay", "histogram"}, "--overlay goes with a FILE");
        row("an overlay of neither", {"--overlay", "bars", "d.csv"},
            "--overlay takes histogram or kernels, not \"bars\"");
        row("an overlay in the picture", {"--render", "a.png", "--overlay", "kernels", "d.csv"},
            "--overlay is drawn in the figure: it goes with --figure, OUT.svg or OUT.pdf");
        // The SVG is a figure and would take the overlay; what is missing is the density, which
        // this --derived leaves out.
        row("an overlay without the density",
            {"--render", "a.svg", "--overlay", "histogram", "--derived", "mean", "d.csv"},
            "--overlay is drawn beneath the density: --derived needs density with it");
        row("bins without the histogram", {"--overlay", "kernels", "--bins", "4", "d.csv"},
            "--bins goes with --overlay histogram");
        // The whole numbers 0 and 100001 lie one step outside the range at either end; 100000 is
        // accepted above.
        for (const char* taken : {"0", "100001", "2.5", "x"})
            row(qPrintable(QString("bins of \"%1\"").arg(taken)),
                {"--overlay", "histogram", "--bins", taken, "d.csv"},
                qPrintable(QString("--bins takes a whole number from 1 to 100000, not \"%1\"")
                               .arg(taken)));
        row("derived functions on another page",
            {"--render", "a.png", "--page", "discrete", "--item", "0", "--derived", "d1"},
            "--derived goes with --page monte-carlo");
        // The Monte Carlo page can do without an --item, as "--render a.png" alone shows, but this
        // page has no item to fall back on.
        row("no item for the Discrete page", {"--render", "a.png", "--page", "discrete"},
            "--page discrete needs an --item");
        row("a file on another page",
            {"--render", "a.png", "--page", "continuous", "--item", "1", "d.csv"},
            "FILE goes with --page monte-carlo");
        row("a count with a file", {"--render", "a.png", "--count", "500", "d.csv"},
            "--count goes with simulated samples, not with FILE");
        row("a page without --render", {"--page", "discrete"}, "--page goes with --render");
        row("data without --render", {"--data", "a.csv"}, "--data goes with --render");
        row("live with --render", {"--render", "a.png", "--live"},
            "--live goes with the window, not with --render");
        // In turn: ends reversed, ends equal, an end that is no number, no end at all, no colon,
        // one colon too many, and an infinite end. An open end is written by leaving it out, not
        // as inf.
        for (const char* support : {"3:1", "2:2", "0:x", ":", "1", "1:2:3", "inf:"})
            row(qPrintable(QString("a support of \"%1\"").arg(support)),
                {"--support", support, "d.csv"},
                qPrintable(QString("--support takes A:B with A < B, A: or :B, numbers such as "
                                   "0:10 or 0:, not \"%1\"")
                               .arg(support)));
        // The method reflect is also what a line without --boundary gets, so the parser has to
        // know that the option was given; the value alone would not tell.
        row("a boundary without a bound", {"--boundary", "reflect", "d.csv"},
            "--boundary goes with --support: without a bound there is no boundary");
        row("a boundary of no such method", {"--support", "0:", "--boundary", "mirror", "d.csv"},
            "--boundary takes reflect, renormalize or linear, not \"mirror\"");
        row("a boundary without a file", {"--support", "0:", "--boundary", "linear"},
            "--support goes with a FILE");
        row("a range without a file", {"--range", "0:1"}, "--range goes with a FILE");
        // Unlike a support, a range needs both ends, so "1:" and ":1" are refused here though the
        // same forms pass for --support.
        for (const char* range : {"5:1", "1:", ":1", "a:b", "0:inf"})
            row(qPrintable(QString("a range of \"%1\"").arg(range)), {"--range", range, "d.csv"},
                qPrintable(
                    QString("--range takes A:B, two numbers with A < B such as 0:10, not \"%1\"")
                        .arg(range)));
        // With --log the message gains the condition that A be above 0, as a logarithm has no
        // value at 0.
        row("a range from 0 on a log scale", {"--log", "--range", "0:10", "d.csv"},
            "--range takes A:B, two numbers with A < B such as 0:10, A above 0 with --log, not "
            "\"0:10\"");
        row("points without --render", {"--points", "10", "d.csv"}, "--points goes with --render");
        row("points without data", {"--render", "a.png", "--points", "10", "d.csv"},
            "--points goes with --render --data and a FILE");
        row("points without a file", {"--render", "a.png", "--data", "a.csv", "--points", "10"},
            "--points goes with --render --data and a FILE");
        for (const char* points : {"1", "1000001", "2.5", "ten"})
            row(qPrintable(QString("%1 points").arg(points)),
                {"--render", "a.png", "--data", "a.csv", "--points", points, "d.csv"},
                qPrintable(QString("--points takes a whole number from 2 to 1000000, not \"%1\"")
                               .arg(points)));
        for (const char* step : {"815", "-1", "4.5"})
            row(qPrintable(QString("a step %1 of the own spread slider").arg(step)),
                {"--render", "a.png", "--spread", step, "d.csv"},
                qPrintable(QString("--spread takes a whole number from 0 to 814 with FILE, not "
                                   "\"%1\"")
                               .arg(step)));
        row("a column without a file", {"--column", "2"}, "--column goes with a FILE");
        row("two files", {"a.csv", "b.csv"}, "one FILE at most, not 2");
        row("an unknown option", {"--colour"}, "Unknown option 'colour'.");
        row("a decimal comma without a file", {"--decimal-comma"},
            "--decimal-comma goes with a FILE");
        row("a log scale without a file", {"--log"}, "--log goes with a FILE");
        row("a log scale without a file, with --render", {"--render", "a.png", "--log"},
            "--log goes with a FILE");
        row("a log scale on a support from 0", {"--log", "--support", "0:10", "d.csv"},
            "--support with --log begins above 0, in FILE's units, not \"0:10\"");
        row("a picture without a name", {"--render", ""}, "--render takes a file name, not \"\"");
        row("data without a name", {"--render", "a.png", "--data", ""},
            "--data takes a file name, not \"\"");
        // The two names differ as text, so they have to be resolved before they are compared; the
        // message still shows them as typed.
        row("the picture over its file", {"--render", "x.csv", "./x.csv"},
            "--render \"x.csv\" and FILE \"./x.csv\" are the same file");
        row("the data over its file", {"--render", "a.png", "--data", "x.csv", "x.csv"},
            "--data \"x.csv\" and FILE \"x.csv\" are the same file");
        row("the data over its file by a symbolic link",
            {"--render", "a.png", "--data", "link.csv", "x.csv"},
            "--data \"link.csv\" and FILE \"x.csv\" are the same file");
        // Neither argument is x.csv itself: one is its hard link and the other its symbolic link.
        // Following link.csv gives the path of x.csv, and only the file's identity then ties it to
        // hard.csv.
        row("the picture over its file by a hard link", {"--render", "hard.csv", "link.csv"},
            "--render \"hard.csv\" and FILE \"link.csv\" are the same file");
        row("both outputs one new file", {"--render", "same.out", "--data", "./same.out"},
            "--render \"same.out\" and --data \"./same.out\" are the same file");
        // Neither output exists yet, so there is no file identity to compare. The folder part has
        // to be resolved, linked to sub, and the name joined to it again.
        row("both outputs one new file through a linked folder",
            {"--render", "sub/new.png", "--data", "linked/new.png"},
            "--render \"sub/new.png\" and --data \"linked/new.png\" are the same file");
        row("the picture over its file beside a linked folder's target",
            {"--render", "y.png", "elsewhere/y.csv"},
            "--render \"y.png\" and FILE \"elsewhere/y.csv\" are the same file");
        row("the data over its file beside a linked folder's target",
            {"--render", "a.png", "--data", "y.png", "s/../y.csv"},
            "--data \"y.png\" and FILE \"s/../y.csv\" are the same file");
        // Writing to the dangling link x.png would create elsewhere/x.csv, the very file that
        // --data names. The link must be followed even though its target does not exist.
        row("both outputs the new file a link leads to",
            {"--render", "x.png", "--data", "elsewhere/x.csv"},
            "--render \"x.png\" and --data \"elsewhere/x.csv\" are the same file");
        row("both outputs standard output", {"--render", "-", "--data", "/dev/stdout"},
            "--render \"-\" and --data \"/dev/stdout\" are the same file");
        row("a picture of no format's name", {"--render", "results.csv"},
            "--render takes OUT.png for the picture, OUT.svg or OUT.pdf for its figure, not "
            "\"results.csv\"");
        // The value 7 lies within the 1 to 250 of the page, so only the item is at fault. The rows
        // after it do the same for the other settings: an option that goes with the page may still
        // be unused by the item.
        row("a spread the electron does not use",
            {"--render", "a.png", "--page", "continuous", "--item", "4", "--spread", "7"},
            "--spread does not go with --item 4: the item does not use it");
        row("an exact curve the heat exchanger does not draw",
            {"--render", "a.png", "--page", "continuous", "--item", "5", "--exact", "off"},
            "--exact does not go with --item 5: the item does not use it");
        row("a sensed curve the comb does not draw",
            {"--render", "a.png", "--page", "discrete", "--item", "0", "--sense", "on"},
            "--sense does not go with --item 0: the item does not use it");
        row("a count the guitar does not use",
            {"--render", "a.png", "--page", "discrete", "--item", "4", "--count", "5"},
            "--count does not go with --item 4: the item does not use it");
        row("a distance the stops do not use",
            {"--render", "a.png", "--page", "discrete", "--item", "2", "--distance", "5"},
            "--distance does not go with --item 2: the item does not use it");
        row("a size without --render", {"--size", "800x600"}, "--size goes with --render");
        // The PNG without --figure is the picture, and --size belongs to the figure. An SVG or a
        // PDF takes a size without --figure, since its name already makes it one.
        row("a size without --figure", {"--render", "a.png", "--size", "800x600"},
            "--size goes with --render --figure");
        row("a figure of a kind it is not written as", {"--render", "a.bmp", "--figure"},
            "--render with --figure takes OUT.svg, OUT.pdf or OUT.png, not \"a.bmp\"");
        // The sides 99 and 10001 lie one step outside the limits, and 99999999999 does not fit in
        // a 32-bit integer, so it must be refused and not wrapped round to some other number. A
        // capital X, a leading blank, a sign, a fraction and an exponent are refused too.
        for (const char* size :
             {"800", "800x", "x600", "0x600", "99x600", "800x10001", "800X600", "-800x600",
              "800x600x2", "1e3x600", "800.5x600", " 800x600", "99999999999x600"})
            QTest::newRow(qPrintable(QString("a size of \"%1\"").arg(size)))
                << QStringList{"--render", "a.svg", "--figure", "--size", size}
                << QString(
                       "--size takes WxH, two whole numbers from 100 to 10000 such as "
                       "1280x800, not \"%1\"")
                       .arg(size);
    }

    // A PNG's --size must fit in the memory budget (four bytes a pixel),
    // and the error names the largest of its shape; a vector figure has no
    // pixels.
    void aPngSizeBeyondTheMemoryBudgetIsAUsageError_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("error");
        // At four bytes a pixel, 2000 × 1000 takes 8,000,000 bytes, or 7.63 MiB. The budget of
        // 4,194,304 bytes holds 1,048,576 pixels; at two to one that allows a width of about
        // 1448.2, hence 1448 × 724, which takes 4,193,408 bytes.
        QTest::newRow("beyond it") << "a.png"
                                   << "2000x1000"
                                   << "--size 2000x1000: an image of 2000 × 1000 pixels takes "
                                      "7.63 MiB, more than the 4.00 MiB of memory an export may "
                                      "take; the largest of its shape is 1448 × 724 pixels";
        // The size that the message recommends must itself be accepted, or a user who follows it
        // would be refused again.
        QTest::newRow("the largest of that shape") << "a.png"
                                                   << "1448x724"
                                                   << "";
        QTest::newRow("a PDF beyond it") << "a.pdf"
                                         << "2000x1000"
                                         << "";
    }
    void aPngSizeBeyondTheMemoryBudgetIsAUsageError() {
        QFETCH(QString, out);
        QFETCH(QString, size);
        QFETCH(QString, error);
        numerics::set_memory_budget(4 << 20);
        const ParsedCommandLine parsed =
            parse_command_line({"kernova", "--render", out, "--figure", "--size", size});
        // The budget belongs to the process and not to this call. It is set again before the
        // comparison because a failed QCOMPARE returns at once, which would leave the 4 MiB in
        // force for the rows and tests that follow.
        numerics::set_memory_budget(0);
        QCOMPARE(parsed.usage_error, error);
    }

    void usageErrorsNameTheOptionAndWhatItTakes() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedCommandLine parsed = parse_command_line(QStringList{"kernova"} + arguments);
        QCOMPARE(parsed.usage_error, error);
        // A refused line carries no render request, even where --render was given and is in order
        // by itself, so a caller finds nothing to write.
        QVERIFY(!parsed.line.render);
    }

    // OUT's name says what is written: the picture, or the figure in a format.
    void theNameOfOutSaysWhatIsWritten_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        QTest::newRow("a PNG") << QStringList{"--render", "a.png"} << "picture";
        // Both the picture and the figure can be a PNG, so for this ending --figure decides; .svg
        // and .pdf mean a figure without it.
        QTest::newRow("a PNG with --figure")
            << QStringList{"--render", "a.PNG", "--figure"} << "figure png";
        QTest::newRow("an SVG") << QStringList{"--render", "a.svg"} << "figure svg";
        QTest::newRow("a PDF of a size")
            << QStringList{"--render", "a.Pdf", "--size", "400x300"} << "figure pdf 400x300";
        QTest::newRow("standard output") << QStringList{"--render", "-"} << "picture";
        // Standard output has no ending to go by: it gets the picture, or with --figure the figure
        // as a PNG.
        QTest::newRow("standard output with --figure")
            << QStringList{"--render", "-", "--figure"} << "figure png";
        QTest::newRow("standard output by its name")
            << QStringList{"--render", "/dev/stdout"} << "picture";
    }

    void theNameOfOutSaysWhatIsWritten() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        const ParsedCommandLine parsed = parse_command_line(QStringList{"kernova"} + arguments);
        QCOMPARE(parsed.usage_error, QString());
        // This check leaves the function when there is no request, which keeps the dereference
        // below it valid.
        QVERIFY(parsed.line.render);
        const RenderRequest& render = *parsed.line.render;
        // The names are indexed by the numeric value of the format, so they must stand in the
        // order of its enumerators: svg 0, pdf 1, png 2. A format added or moved there needs the
        // same change here.
        const char* const formats[] = {"svg", "pdf", "png"};
        QString got = render.figure ? QString("figure ") + formats[static_cast<int>(*render.figure)]
                                    : QString("picture");
        if (render.size)
            got += QString(" %1x%2").arg(render.size->width()).arg(render.size->height());
        QCOMPARE(got, written);
    }
};

// Makes a QCoreApplication only, so the test needs no display; nothing in it may create a widget.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
