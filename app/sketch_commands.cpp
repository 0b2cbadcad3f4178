/*
 * Makes a sketch from a file of samples and reads one back for the estimate. Writing runs from
 * table to column, sorted values, support check, header and text, which is complete in memory
 * before the output is touched. For reading, names_sketch looks at the start of a file,
 * read_sketch takes its text and sketch_set wraps the result. Errors pass through read_sketch to
 * its caller, while write_sketch turns file errors into a message and status 1.
 */
#include "app/sketch_commands.h"

#include <QFile>
#include <cstdio>
#include <filesystem>

#include "app/write_output.h"
#include "data/samples_reader.h"
#include "data/sketch_sql.h"
#include "data/text_source.h"
#include "estimate/sketch_sums.h"

namespace {

std::string path_of(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The text of a file, whole, inflated where compressed.
std::string text_of(samples_reader::TextSource& source, std::size_t at_most) {
    // The limit is tested between reads, not within one, so the text may pass it: with at_most 64,
    // a first read of 65536 bytes is kept whole and ends the loop.
    std::string text;
    std::vector<char> buffer(1 << 16);
    while (text.size() < at_most) {
        const std::size_t got = source.read(buffer);
        if (got == 0) break;
        text.append(buffer.data(), got);
    }
    return text;
}

// FILE's sorted values, checked against the support, and the sketch's header.
sketch::Sketch sketch_of_file(const CommandLine& line, const SketchRequest& request) {
    samples_reader::Table table =
        samples_reader::read(path_of(*line.file), {line.samples.decimal_comma});
    const std::size_t column = samples_reader::choose(table, line.samples.named_column);
    const std::string name(table.name(column));
    const samples_reader::Samples samples = samples_reader::take_sorted(table, column);
    samples_reader::check_support(samples, {line.samples.from, line.samples.to});
    // Only from is tested, so from and to must be set together; without them the support comes
    // from the smallest and largest values.
    sketch::Header header =
        line.samples.from
            ? sketch::Header{*line.samples.from, *line.samples.to, request.bins, {}, {}}
            : sketch::support_around(samples.smallest(), samples.largest(), request.bins);
    header.column = name;
    return sketch::of_sorted(samples.sorted, header, samples.missing);
}

}  // namespace

int write_sketch(const CommandLine& line) {
    // Both line.write_sketch and line.file must be set, as they are dereferenced unchecked.
    const SketchRequest& request = *line.write_sketch;
    std::string text;
    try {
        text = sketch::write(sketch_of_file(line, request));
    } catch (const samples_reader::FileError& e) {
        std::fprintf(stderr, "kernova: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kernova: %s: too large for the memory\n", qPrintable(*line.file));
        return 1;
    }
    if (const std::optional<QString> failed =
            write_output(request.out, QByteArray::fromStdString(text))) {
        std::fprintf(stderr, "kernova: %s could not be written: %s\n", qPrintable(request.out),
                     qPrintable(*failed));
        return 1;
    }
    return 0;
}

int print_sketch_sql(const SketchSqlRequest& r) {
    const std::string q = sketch_sql::statement({r.dialect, r.table, r.column, r.support, r.bins});
    std::printf("%s\n", q.c_str());
    return 0;
}

bool names_sketch(const std::string& path) {
    std::error_code error;
    // With an error_code, a missing path gives false instead of an exception.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    try {
        samples_reader::TextSource source(path);
        return sketch::is_sketch(text_of(source, 64));
    } catch (const samples_reader::FileError&) {
        return false;  // the read as samples says why
    }
}

sketch::Sketch read_sketch(const std::string& path) {
    samples_reader::TextSource source(path);
    return sketch::read(text_of(source, samples_reader::max_file_bytes), source.name());
}

std::shared_ptr<const estimate::SampleSet> sketch_set(const sketch::Sketch& s) {
    return std::make_shared<const estimate::SampleSet>(
        std::make_shared<const estimate::SketchSums>(estimate::bins_of(s)));
}
