// Every action of the workbench, timed through its handler on an offscreen
// main window. Names: monte_carlo_run/{count}/{spread}, derived_display/{spread},
// discrete/{item}/{spread}/{distance or count}, continuous/{item}/{spread},
// electron, startup; kernel_sums/{count}/{spread} times the sums alone;
// own_samples_load/{count} opens a one-column CSV file (with /cr or /crlf its
// lines end so, with /blank_led as many blank lines and comments come
// first), and
// own_samples_display/{count}/{spread} draws all five curves of its samples
// at a new spread, each with the process's peak resident memory so far;
// live_step/{discrete|continuous|derived}/{item} is one step of a spread drag
// with live redraw on, at the heaviest settings of the action's benchmarks;
// render_process/monte_carlo/10000/100 runs `kernova --render` for the
// heaviest Monte Carlo picture, the whole process from start to exit.
// figure_paint/{curves}/{width}x{height} lays out and paints the figure of
// a file of 10 000 samples with its density alone or all five curves, on an
// image of that size; figure_render_process/{svg,pdf,png} runs `kernova
// --render OUT --figure` on that file with all five curves.
// bandwidth/{scott,silverman,sj,isj,lscv}/{count} is one rule's spread of
// count sorted samples from two peaks, drawn once.
// cumulative/10000000/512 is the cumulative distribution of 10^7 of them at
// 512 points at the default spread; cumulative_median/10000000 its median.
// load_process/10000000 runs `kernova --render OUT --derived density FILE` on
// the file of own_samples_load/10000000, the whole process, with that
// process's own peak resident memory.
// load_limit/10000000 parses that file as fast as the machine can: mapped,
// cut at line ends into a stretch per core this process may use, each read
// by std::from_chars into a vector of its own thread; load_process/10 is the
// process on a file of 10 values, what any process costs. Where all of them
// ran, the bench ends with the ratios to the limit of the process less the
// 10-value one, and of own_samples_load/10000000.
// bands/{curves,density,all}/{count}/{sj,tenth} times at 512 points the five
// curves alone, then the curves with the density's band as the figure takes
// them (one pass of the kernel sums for both), then with the bands of it and
// both derivatives; the band's own cost is the difference from the curves
// alone. With /reflect the values are reflected at a lower bound at the
// smallest of them. bands/simultaneous/{count} the simultaneous band's 1000
// resamples; sizer/{slope,curvature}/{count} a map of 60 spreads by 512 points.
// With --huge, own_samples_load/100000000 also runs: the largest file the
// reader takes, about 1.9 GB of text made in a temporary folder before it
// is timed and removed after. Google Benchmark runs everything registered,
// so it is registered only when asked for.
// With --dump-samples=FILE it writes the samples of that run instead; with
// --dump-own-sums=COUNT,SPREAD,FILE the positions of the file of COUNT
// samples and their density sums at SPREAD, for the comparison with other
// libraries; with --write-samples=COUNT,FILE the file of COUNT samples the
// loading benchmarks open, for other readers to be timed on.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>

#include "app/controls.h"
#include "app/figure_painter.h"
#include "app/figure_source.h"
#include "app/graphics_window.h"
#include "app/live_redraw.h"
#include "app/main_window.h"
#include "data/number_text.h"
#include "estimate/cumulative.h"
#include "estimate/estimate.h"
#include "estimate/modes.h"
#include "estimate/own_samples.h"
#include "estimate/sizer.h"
#include "estimate/variability.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"

namespace {

struct Windows {
    TForm1 form1;
    TForm2 form2{form1};
    Windows() {
        form1.attach_graphics(form2);
        form1.set_error_reporter([](const QString& text) {
            std::fprintf(stderr, "action failed: %s\n", qPrintable(text));
        });
    }
};

// A fresh pair of windows for every benchmark, as after start-up.
std::unique_ptr<Windows> fresh_windows() {
    montecarlo::reset();
    return std::make_unique<Windows>();
}

void tick_all_derived(TForm1& f) {
    for (QCheckBox* box : {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5})
        box->setChecked(true);
}

void monte_carlo_run(benchmark::State& state, int count, int spread) {
    auto w = fresh_windows();
    w->form1.SpinEdit2->setValue(count);
    w->form1.TrackBar2->setValue(spread);
    for (auto _ : state)
        w->form1.Button5Click();
}

void kernel_sums(benchmark::State& state, int count, int spread) {
    auto w = fresh_windows();
    w->form1.SpinEdit2->setValue(count);
    w->form1.TrackBar2->setValue(spread);
    w->form1.Button5Click();
    for (auto _ : state)
        montecarlo::kernel_sums(532, static_cast<long double>(spread) / 532);
}

// All five curves over a run at spread 1, shown at another spread, so that
// every press computes the sums anew.
void derived_display(benchmark::State& state, int spread) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.SpinEdit2->setValue(10000);
    f.TrackBar2->setValue(1);
    f.Button5Click();
    tick_all_derived(f);
    f.TrackBar2->setValue(spread);
    for (auto _ : state) {
        state.PauseTiming();
        montecarlo::kernel_sums(532, 1.0L / 532);
        state.ResumeTiming();
        f.Button6Click();
    }
}

void set_discrete(TForm1& f, int item, int spread, int distance_or_count) {
    f.RadioGroup2->setItemIndex(item);
    f.TrackBar1->setValue(spread);
    if (item <= 1)
        f.TrackBar7->setValue(distance_or_count);
    else
        f.SpinEdit3->setValue(distance_or_count);
    f.CheckBox6->setChecked(item >= 2);  // both curves of a stop density
    f.CheckBox7->setChecked(true);
}

void set_continuous(TForm1& f, int item, int spread) {
    f.RadioGroup3->setItemIndex(item);
    f.TrackBar3->setValue(spread);
    f.CheckBox8->setChecked(true);
    f.CheckBox9->setChecked(true);
}

void discrete(benchmark::State& state, int item, int spread, int distance_or_count) {
    auto w = fresh_windows();
    set_discrete(w->form1, item, spread, distance_or_count);
    for (auto _ : state)
        w->form1.Button2Click();
}

void continuous(benchmark::State& state, int item, int spread) {
    auto w = fresh_windows();
    set_continuous(w->form1, item, spread);
    for (auto _ : state)
        w->form1.Button3Click();
}

// How the lines of a samples file end, and what comes before its header.
enum class Lines { lf, cr, crlf, blank_led };

// A one-column CSV file of count values, made once per run: measurements
// around 12 over an even spread from 3 to 21, so that no window of the
// smallest spread is empty at 10 000 samples, each written as the shortest
// text that reads back to it. Blank-led, as many blank lines come first,
// every thousandth a comment.
void write_samples(const QString& path, int count, Lines lines = Lines::lf) {
    std::mt19937_64 random(count);
    std::normal_distribution<double> measured(12, 2);
    std::uniform_real_distribution<double> even(3, 21);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
        std::fopen(QFile::encodeName(path).constData(), "w"), std::fclose);
    const std::string ends = lines == Lines::cr ? "\r" : lines == Lines::crlf ? "\r\n" : "\n";
    if (lines == Lines::blank_led)
        for (int i = 0; i < count; ++i)
            std::fputs(i % 1000 == 999 ? "# a comment\n" : "\n", out.get());
    std::fputs(("value" + ends).c_str(), out.get());
    char text[32];
    for (int i = 0; i < count; ++i) {
        const double x = i % 2 ? std::clamp(measured(random), 3.0, 21.0) : even(random);
        char* end = std::to_chars(text, text + sizeof text - ends.size(), x).ptr;
        end = std::copy(ends.begin(), ends.end(), end);
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), out.get());
    }
}

QString samples_file(int count, Lines lines = Lines::lf) {
    static QTemporaryDir folder;
    static std::map<std::pair<int, Lines>, QString> made;
    if (const auto it = made.find({count, lines}); it != made.end()) return it->second;
    const QString path = folder.filePath(
        QStringLiteral("samples-%1-%2.csv").arg(count).arg(static_cast<int>(lines)));
    write_samples(path, count, lines);
    return made[{count, lines}] = path;
}

// Seconds of every timed run of the loads and the limit, by name, for the
// ratios the bench ends with.
std::map<std::string, std::vector<double>>& load_seconds() {
    static std::map<std::string, std::vector<double>> seconds;
    return seconds;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Each load opens the file in fresh windows, as the first load after start
// does: samples loaded before would stay until the new ones are taken, and
// the peak would be that of the two.
void own_samples_load(benchmark::State& state, int count, Lines lines = Lines::lf) {
    const QString path = samples_file(count, lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = fresh_windows();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w->form1.load_file(path, {});
        if (lines == Lines::lf)
            load_seconds()["own_samples_load/" + std::to_string(count)].push_back(
                seconds_since(start));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["peak_resident_MB"] = peak_resident_mb();
}

// The largest file the reader takes, made in the setup and removed after;
// its peak resident memory is the process's, which runs it alone.
void own_samples_load_huge(benchmark::State& state, int count) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("samples-%1.csv").arg(count));
    write_samples(path, count);
    auto w = fresh_windows();
    for (auto _ : state)
        w->form1.load_file(path, {});
    const estimate::OwnSamples* own = w->form1.own_samples();
    if (!own || own->set->size() != count) state.SkipWithError("the file was not loaded");
    state.counters["peak_resident_MB"] = peak_resident_mb();
}

// All five curves drawn on the picture through the handler, at a spread of
// `fraction` of the values' range.
void own_samples_display(benchmark::State& state, int count, double fraction) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.load_file(samples_file(count), {});
    tick_all_derived(f);
    f.set_own_spread(fraction * f.own_samples()->set->range());
    for (auto _ : state)
        f.Button6Click();
    state.counters["peak_resident_MB"] = peak_resident_mb();
}

void startup(benchmark::State& state) {
    for (auto _ : state) {
        Windows w;
        w.form2.show();
        w.form1.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.form2.graphics_width);
    }
}

// The slider moves by one position, as a drag passes it, and the redraw the
// move asked for runs: the path of a drag but the wait for the next frame.
void live_step(benchmark::State& state, TForm1& f, QPushButton* action, TrackBar* spread) {
    f.live_action->setChecked(true);
    action->click();
    const int from = spread->value();
    const int other = from > spread->minimum() ? from - 1 : from + 1;
    int step = 0;
    for (auto _ : state) {
        spread->setValue(++step % 2 == 1 ? other : from);
        f.live->flush();
    }
    if (f.live->redraws() != step) state.SkipWithError("a move was not redrawn");
}

void live_step_discrete(benchmark::State& state, int item, int spread, int distance_or_count) {
    auto w = fresh_windows();
    set_discrete(w->form1, item, spread, distance_or_count);
    live_step(state, w->form1, w->form1.Button2, w->form1.TrackBar1);
}

void live_step_continuous(benchmark::State& state, int item) {
    auto w = fresh_windows();
    set_continuous(w->form1, item, 250);
    live_step(state, w->form1, w->form1.Button3, w->form1.TrackBar3);
}

void live_step_derived(benchmark::State& state, int item) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.RadioGroup1->setItemIndex(item);
    f.SpinEdit2->setValue(10000);
    f.TrackBar2->setValue(100);
    f.Button5Click();
    tick_all_derived(f);
    live_step(state, f, f.Button6, f.TrackBar2);
}

// The whole program run as a script runs it, without a display, once per
// iteration.
void run_process(benchmark::State& state, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(KERNOVA_PROGRAM, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            state.SkipWithError(process.readAllStandardError().constData());
    }
}

// The peak resident memory of a running process (VmHWM), in MB; 0 once it
// has gone.
double process_peak_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

// The program run as run_process runs it, started and watched here for its
// peak resident memory. The wait's own figure will not do: a child started
// from this process counts this process's peak as its own from the moment
// it starts the program. So the program's high-water mark is read every
// millisecond until it exits; what it adds in its last millisecond is
// missed. Returns an empty string, or what failed.
std::string run_measured(const QStringList& arguments, double& peak_mb) {
    std::vector<std::string> words = {KERNOVA_PROGRAM};
    for (const QString& a : arguments)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool display = entry.starts_with("DISPLAY=") ||
                             entry.starts_with("WAYLAND_DISPLAY=") ||
                             entry.starts_with("QT_QPA_PLATFORM=");
        if (!display) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return std::string("cannot start the program: ") + std::strerror(failed);
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0) {
        peak_mb = std::max(peak_mb, process_peak_mb(pid));
        usleep(1000);
    }
    if (waited != pid) return "lost the program";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the program failed";
    return {};
}

// A file of count values opened and its density drawn without a display, as
// a script does: the whole process from start to exit.
void load_process(benchmark::State& state, int count) {
    static QTemporaryDir folder;
    const QStringList arguments = {"--render", folder.filePath("load.png"), "--derived", "density",
                                   samples_file(count)};
    double peak_mb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (const std::string error = run_measured(arguments, peak_mb); !error.empty())
            state.SkipWithError(error.c_str());
        load_seconds()["load_process/" + std::to_string(count)].push_back(seconds_since(start));
    }
    state.counters["peak_resident_MB"] = peak_mb;
}

// The cores this process may run on, all of them (taskset limits them).
int allowed_cores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&allowed));
}

// The numbers of text (whole lines, after the header) into one vector.
void parse_stretch(const char* p, const char* end, std::vector<double>& values) {
    values.reserve(static_cast<std::size_t>(end - p) / 2 +
                   1);  // each line takes two bytes at least
    while (p < end) {
        double x = 0;
        const auto [stop, failed] = std::from_chars(p, end, x);
        if (failed != std::errc()) return;
        values.push_back(x);
        p = stop;
        while (p < end && (*p == '\n' || *p == '\r'))
            ++p;
    }
}

// As fast as numbers can be read from the file: the text mapped, cut at line
// ends into one stretch a core, each parsed on a thread of its own.
void load_limit(benchmark::State& state, int count) {
    const std::string path = samples_file(count).toStdString();
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat about {};
    if (fd < 0 || ::fstat(fd, &about) != 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const auto size = static_cast<std::size_t>(about.st_size);
    const int cores = allowed_cores();
    std::int64_t read = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("cannot map the file");
            break;
        }
        const char* const text = static_cast<const char*>(mapped);
        const char* const end = text + size;
        const char* const body = std::find(text, end, '\n') + 1;  // past the header
        std::vector<const char*> cuts = {body};
        for (int k = 1; k < cores; ++k) {
            const char* at = body + static_cast<std::size_t>(end - body) * k / cores;
            at = std::max(std::find(std::max(at, cuts.back()), end, '\n'), cuts.back());
            cuts.push_back(at == end ? end : at + 1);
        }
        cuts.push_back(end);
        std::vector<std::vector<double>> values(static_cast<std::size_t>(cores));
        {
            std::vector<std::jthread> threads;
            for (std::size_t k = 1; k < values.size(); ++k)
                threads.emplace_back([&, k] { parse_stretch(cuts[k], cuts[k + 1], values[k]); });
            parse_stretch(cuts[0], cuts[1], values[0]);
        }
        read = 0;
        for (const auto& v : values)
            read += static_cast<std::int64_t>(v.size());
        ::munmap(mapped, size);
        load_seconds()["load_limit/" + std::to_string(count)].push_back(seconds_since(start));
    }
    ::close(fd);
    if (read != count) state.SkipWithError("the limit did not read every number");
    state.counters["cores"] = cores;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The loads' ratios to the limit, from the medians of the runs, where all of
// their benchmarks ran.
void print_load_ratios() {
    const auto& seconds = load_seconds();
    const auto find = [&](const std::string& name) -> std::optional<double> {
        const auto it = seconds.find(name);
        if (it == seconds.end() || it->second.empty()) return std::nullopt;
        return median(it->second);
    };
    const auto limit = find("load_limit/10000000"), load = find("own_samples_load/10000000");
    const auto process = find("load_process/10000000"), small = find("load_process/10");
    if (!limit) return;
    std::printf("load_limit/10000000: %.1f ms on %d cores (median)\n", *limit * 1e3,
                allowed_cores());
    if (process && small)
        std::printf("(load_process/10000000 - load_process/10) / load_limit: %.2f (%.1f ms)\n",
                    (*process - *small) / *limit, (*process - *small) * 1e3);
    if (load)
        std::printf("own_samples_load/10000000 / load_limit: %.2f (%.1f ms)\n", *load / *limit,
                    *load * 1e3);
}

// All five curves of 10 000 samples at spread 100, the PNG and the CSV written.
void render_process(benchmark::State& state) {
    static QTemporaryDir folder;
    const QStringList arguments = {"--render",  folder.filePath("mc.png"),
                                   "--data",    folder.filePath("mc.csv"),
                                   "--count",   "10000",
                                   "--spread",  "100",
                                   "--derived", "density,mean,spread,d1,d2"};
    run_process(state, arguments);
}

// One frame of the Figure view: the layout of the drawing's figure and its
// painting, at a window's size.
void figure_paint(benchmark::State& state, int curves, int width, int height) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.load_file(samples_file(10000), {});
    if (curves == 5) tick_all_derived(f);
    f.Button6Click();
    const figure::Figure figure = figure_of(w->form2.Image1->picture(), w->form2.shown());
    std::size_t drawn = 0;
    for (const figure::Panel& panel : figure.panels)
        drawn += panel.series.size();
    if (drawn != static_cast<std::size_t>(curves))
        state.SkipWithError("the figure does not hold the curves asked for");
    QImage image(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        const figure::Scene scene =
            figure::lay_out(figure, width, height, figure_text_width(&image));
        QPainter painter(&image);
        paint_scene(painter, scene);
    }
}

// As a script runs it: no display, all five curves of a file of 10 000
// samples, the figure written in one format.
void figure_render_process(benchmark::State& state, const std::string& format) {
    static QTemporaryDir folder;
    const QStringList arguments = {"--render",
                                   folder.filePath(QString::fromStdString("f." + format)),
                                   "--figure",
                                   "--derived",
                                   "density,mean,spread,d1,d2",
                                   samples_file(10000)};
    run_process(state, arguments);
}

void add(const std::string& name, std::function<void(benchmark::State&)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(fn))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void register_all() {
    using std::to_string;
    for (auto [count, spread] : {std::pair{1000, 10}, std::pair{10000, 100}})
        add("monte_carlo_run/" + to_string(count) + "/" + to_string(spread),
            [=](benchmark::State& s) { monte_carlo_run(s, count, spread); });
    add("kernel_sums/10000/100", [](benchmark::State& s) { kernel_sums(s, 10000, 100); });
    add("derived_display/100", [](benchmark::State& s) { derived_display(s, 100); });
    for (int item : {0, 1})
        for (auto [spread, distance] : {std::pair{300, 1}, std::pair{1, 500}})
            add("discrete/" + to_string(item) + "/" + to_string(spread) + "/" + to_string(distance),
                [=](benchmark::State& s) { discrete(s, item, spread, distance); });
    for (int item : {2, 3, 4})
        for (int count : {100, 10000, 1000000})
            add("discrete/" + to_string(item) + "/300/" + to_string(count),
                [=](benchmark::State& s) { discrete(s, item, 300, count); });
    for (int item = 0; item <= 3; ++item)
        for (int spread : {1, 250})
            add("continuous/" + to_string(item) + "/" + to_string(spread),
                [=](benchmark::State& s) { continuous(s, item, spread); });
    add("electron", [](benchmark::State& s) { continuous(s, 4, 50); });
    add("startup", startup);
    // The slower of each comb item's two settings above; a million stops.
    for (auto [item, spread, distance_or_count] : {std::tuple{0, 300, 1},
                                                   {1, 1, 500},
                                                   {2, 300, 1000000},
                                                   {3, 300, 1000000},
                                                   {4, 300, 1000000}})
        add("live_step/discrete/" + to_string(item),
            [=](benchmark::State& s) { live_step_discrete(s, item, spread, distance_or_count); });
    for (int item = 0; item <= 4; ++item)
        add("live_step/continuous/" + to_string(item),
            [=](benchmark::State& s) { live_step_continuous(s, item); });
    for (int item : {0, 1})
        add("live_step/derived/" + to_string(item),
            [=](benchmark::State& s) { live_step_derived(s, item); });
    // One process a run, ten runs: their median.
    benchmark::RegisterBenchmark("render_process/monte_carlo/10000/100", render_process)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(10);
    for (int curves : {1, 5})
        for (auto [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
            add("figure_paint/" + to_string(curves) + "/" + to_string(width) + "x" +
                    to_string(height),
                [=](benchmark::State& s) { figure_paint(s, curves, width, height); });
    for (const char* format : {"svg", "pdf", "png"})
        benchmark::RegisterBenchmark(("figure_render_process/" + std::string(format)).c_str(),
                                     [=](benchmark::State& s) { figure_render_process(s, format); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(10);
}

// count sorted samples from two normal peaks, 40 % at 2 (spread 0.3) and 60 %
// at 4.5 (spread 0.5), the same in every run; made once for each count.
const std::vector<double>& two_peaks(int count) {
    static std::map<int, std::vector<double>> made;
    std::vector<double>& x = made[count];
    if (x.empty()) {
        std::mt19937_64 generator(20101);
        std::uniform_real_distribution<double> uniform(0, 1);
        std::normal_distribution<double> normal(0, 1);
        x.resize(static_cast<std::size_t>(count));
        for (double& v : x)
            v = uniform(generator) < 0.4 ? 2 + 0.3 * normal(generator)
                                         : 4.5 + 0.5 * normal(generator);
        std::ranges::sort(x);
    }
    return x;
}

void bandwidth_rule(benchmark::State& state, bandwidth::Rule rule, int count) {
    const std::vector<double>& x = two_peaks(count);
    const double width = 1.2 * (x.back() - x.front());
    for (auto _ : state)
        benchmark::DoNotOptimize(bandwidth::estimate(rule, x, width).value);
}

void register_bandwidth() {
    for (const bandwidth::Rule rule : bandwidth::rules)
        for (int count : {10'000, 1'000'000, 10'000'000})
            add("bandwidth/" + std::string(bandwidth::key(rule)) + "/" + std::to_string(count),
                [=](benchmark::State& s) { bandwidth_rule(s, rule, count); });
}

// The spreads the estimate is timed at, for count samples of two_peaks: 1e-5
// of their range, Sheather and Jones' bandwidth, and a tenth of the range.
const std::array<const char*, 3> estimate_spread_names = {"tiny", "sj", "tenth"};
double estimate_spread(int count, const std::string& name) {
    const std::vector<double>& x = two_peaks(count);
    const double range = x.back() - x.front();
    if (name == "tiny") return 1e-5 * range;
    if (name == "tenth") return 0.1 * range;
    return bandwidth::estimate(bandwidth::Rule::sheather_jones, x, range).value;
}

// All five curves of count samples at 2000 points over the range drawn by
// default, from a set made once (as a load makes it).
void estimate_curves(benchmark::State& state, int count, const std::string& name) {
    const double spread = estimate_spread(count, name);
    const estimate::SampleSet set(two_peaks(count));
    const auto [lo, hi] = estimate::default_range(set, spread, {});
    const std::vector<double> points = estimate::even_points(lo, hi, 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::evaluate(set, spread, {}, points).values[0].data());
}

// The cumulative distribution of count samples at 512 points over the
// range drawn by default, at Silverman's spread (the default), from a set
// made once; and its median, the bisection that calls it at one point.
void cumulative_curve(benchmark::State& state, int count) {
    const std::vector<double>& x = two_peaks(count);
    const double spread =
        bandwidth::estimate(bandwidth::Rule::silverman, x, x.back() - x.front()).value;
    const estimate::SampleSet set(x);
    const auto [lo, hi] = estimate::default_range(set, spread, {});
    const std::vector<double> points = estimate::even_points(lo, hi, 512);
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::cumulative(set, spread, {}, points).data());
}

void cumulative_median(benchmark::State& state, int count) {
    const std::vector<double>& x = two_peaks(count);
    const double spread =
        bandwidth::estimate(bandwidth::Rule::silverman, x, x.back() - x.front()).value;
    const estimate::SampleSet set(x);
    const auto [lo, hi] = estimate::default_range(set, spread, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::quantile(set, spread, {}, 0.5, lo, hi));
}

// The samples are made when a benchmark first runs, not when it is
// registered: the loads' peak memory would count them otherwise.
void register_estimate() {
    for (int count : {10'000, 1'000'000, 10'000'000})
        for (const char* name : estimate_spread_names)
            add("estimate/" + std::to_string(count) + "/" + name,
                [count, name](benchmark::State& s) { estimate_curves(s, count, name); });
    add("cumulative/10000000/512", [](benchmark::State& s) { cumulative_curve(s, 10'000'000); });
    add("cumulative_median/10000000",
        [](benchmark::State& s) { cumulative_median(s, 10'000'000); });
}

// The modes and antimodes of count samples at Sheather and Jones' spread
// over the range drawn by default; the critical spreads for 1 to 5 modes; the
// mode test of at most one mode with 1000 resamples.
void modes_at(benchmark::State& state, int count) {
    const double spread = estimate_spread(count, "sj");
    const estimate::SampleSet set(two_peaks(count));
    const auto [lo, hi] = estimate::default_range(set, spread, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::turning_points(set, spread, {}, lo, hi).modes.data());
}

void critical_spreads_of(benchmark::State& state, int count) {
    const estimate::SampleSet set(two_peaks(count));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            estimate::critical_spreads(set, {}, estimate::most_critical_modes).data());
}

void mode_test_of(benchmark::State& state, int count) {
    const estimate::SampleSet set(two_peaks(count));
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::mode_test(set, {}, 1, 1000, 1).p);
}

void register_modes() {
    for (int count : {10'000, 10'000'000})
        add("modes/" + std::to_string(count), [count](benchmark::State& s) { modes_at(s, count); });
    for (int count : {10'000, 1'000'000})
        add("critical_spreads/" + std::to_string(count),
            [count](benchmark::State& s) { critical_spreads_of(s, count); });
    for (int count : {10'000, 1'000'000})
        add("mode_test/" + std::to_string(count) + "/1000",
            [count](benchmark::State& s) { mode_test_of(s, count); });
}

// 512 points over the range drawn by default, for the bands and the map.
std::vector<double> band_points(const estimate::SampleSet& set, double spread,
                                const estimate::Boundary& boundary = {}) {
    const auto [lo, hi] = estimate::default_range(set, spread, boundary);
    return estimate::even_points(lo, hi, 512);
}

void bands(benchmark::State& state, int count, const std::string& name, const std::string& what,
           bool reflect) {
    const double spread = estimate_spread(count, name);
    const estimate::SampleSet set(two_peaks(count));
    estimate::Boundary boundary;
    if (reflect) boundary.lower = set.smallest();
    const std::vector<double> points = band_points(set, spread, boundary);
    std::array<bool, estimate::curve_types> asked{};
    asked[estimate::density] = true;
    asked[estimate::first_derivative] = asked[estimate::second_derivative] = what == "all";
    for (auto _ : state) {
        if (what == "curves")
            benchmark::DoNotOptimize(
                estimate::evaluate(set, spread, boundary, points).values[0].data());
        else
            benchmark::DoNotOptimize(
                estimate::curves_and_errors(set, spread, boundary, points, asked)
                    .errors.ess.data());
    }
}

void simultaneous_band(benchmark::State& state, int count) {
    const double spread = estimate_spread(count, "sj");
    const estimate::SampleSet set(two_peaks(count));
    const std::vector<double> points = band_points(set, spread);
    for (auto _ : state)
        benchmark::DoNotOptimize(estimate::simultaneous_multiplier(set, spread, {}, points, 0.95,
                                                                   estimate::default_resamples, 1));
}

void sizer(benchmark::State& state, int count, estimate::SizerOf of) {
    const estimate::SampleSet set(two_peaks(count));
    const std::vector<double> points = band_points(set, estimate_spread(count, "sj"));
    const std::vector<double> spreads = estimate::sizer_spreads(points[1] - points[0], set.range(),
                                                                estimate::default_sizer_spreads);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            estimate::sizer_map(set, {}, points, spreads, of, 0.95).rows.data());
}

void register_variability() {
    using std::to_string;
    for (int count : {10'000, 1'000'000, 10'000'000})
        for (const char* name : {"sj", "tenth"})
            for (const bool reflect : {false, true})
                for (const char* what : {"curves", "density", "all"})
                    add(std::string("bands/") + what + "/" + to_string(count) + "/" + name +
                            (reflect ? "/reflect" : ""),
                        [=](benchmark::State& s) { bands(s, count, name, what, reflect); });
    add("bands/simultaneous/1000000", [](benchmark::State& s) { simultaneous_band(s, 1'000'000); });
    for (int count : {10'000, 10'000'000})
        for (const auto& [name, of] : {std::pair{"slope", estimate::SizerOf::slope},
                                       std::pair{"curvature", estimate::SizerOf::curvature}})
            add(std::string("sizer/") + name + "/" + to_string(count),
                [=](benchmark::State& s) { sizer(s, count, of); });
}

// First, the largest first: the peak resident memory each reports is the
// process's so far, which the heap other benchmarks leave behind would raise.
void register_own_samples(bool huge) {
    using std::to_string;
    if (huge)
        benchmark::RegisterBenchmark(
            "own_samples_load/100000000",
            [](benchmark::State& s) { own_samples_load_huge(s, 100'000'000); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    for (int count : {10'000'000, 1'000'000, 10'000}) {
        add("own_samples_load/" + to_string(count),
            [=](benchmark::State& s) { own_samples_load(s, count); });
        if (count == 10'000'000)
            for (const auto& [name, lines] :
                 {std::pair{"cr", Lines::cr}, std::pair{"crlf", Lines::crlf},
                  std::pair{"blank_led", Lines::blank_led}})
                add("own_samples_load/" + to_string(count) + "/" + name,
                    [=](benchmark::State& s) { own_samples_load(s, count, lines); });
        // One process a run, five runs: their median; the limit beside them.
        if (count == 10'000'000) {
            for (const int processed : {count, 10})
                benchmark::RegisterBenchmark(
                    ("load_process/" + to_string(processed)).c_str(),
                    [=](benchmark::State& s) { load_process(s, processed); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1)
                    ->Repetitions(5);
            add("load_limit/" + to_string(count),
                [=](benchmark::State& s) { load_limit(s, count); });
        }
        for (const auto& [name, fraction] : {std::pair{"tiny", 1e-5}, std::pair{"tenth", 0.1}})
            add("own_samples_display/" + to_string(count) + "/" + name,
                [=](benchmark::State& s) { own_samples_display(s, count, fraction); });
    }
}

}  // namespace

// The positions of the 10 000 samples that kernel_sums/10000/100 sums over,
// one per line, for a reference estimate to be timed on the same data.
int dump_samples(const char* path) {
    auto w = fresh_windows();
    w->form1.SpinEdit2->setValue(10000);
    w->form1.TrackBar2->setValue(100);
    w->form1.Button5Click();
    std::ofstream out(path);
    out.precision(17);
    const auto store = montecarlo::sample_store();
    for (std::size_t i = 1; i < store.size(); ++i)
        out << store[i].x << '\n';
    return out ? 0 : 1;
}

// The samples the estimate/N/... benchmarks take, one per line, each the
// shortest text that reads back to it: "N:PATH".
int dump_estimate_samples(const std::string& how) {
    int count = 0;
    char path[4096] = {};
    if (std::sscanf(how.c_str(), "%d:%4095s", &count, path) != 2 || count < 2) return 2;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path, "w"), std::fclose);
    if (!out) return 1;
    for (const double x : two_peaks(count))
        std::fprintf(out.get(), "%s\n", number_text::shortest(x).c_str());
    return std::ferror(out.get()) ? 1 : 0;
}

// The three spreads of the estimate/N/... benchmarks, a line each.
int print_estimate_spreads(const std::string& how) {
    const int count = std::atoi(how.c_str());
    if (count < 2) return 2;
    for (const char* name : estimate_spread_names)
        std::printf("%s %s\n", name, number_text::shortest(estimate_spread(count, name)).c_str());
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string dump_flag = "--dump-samples=", estimate_flag = "--dump-estimate-samples=",
                      spreads_flag = "--print-estimate-spreads=", write_flag = "--write-samples=";
    if (argc == 2 && std::string(argv[1]).starts_with(dump_flag))
        return dump_samples(argv[1] + dump_flag.size());
    if (argc == 2 && std::string(argv[1]).starts_with(estimate_flag))
        return dump_estimate_samples(argv[1] + estimate_flag.size());
    if (argc == 2 && std::string(argv[1]).starts_with(spreads_flag))
        return print_estimate_spreads(argv[1] + spreads_flag.size());
    if (argc == 2 && std::string(argv[1]).starts_with(write_flag)) {
        int count = 0;
        char path[4096] = {};
        if (std::sscanf(argv[1] + write_flag.size(), "%d,%4095s", &count, path) != 2) return 2;
        write_samples(QFile::decodeName(path), count);
        return 0;
    }
    // --huge is ours, not Google Benchmark's: taken out before it reads the rest.
    const auto huge_flag = std::remove_if(
        argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--huge") == 0; });
    const bool huge = huge_flag != argv + argc;
    argc = static_cast<int>(huge_flag - argv);
    register_own_samples(huge);
    register_all();
    register_bandwidth();
    register_estimate();
    register_modes();
    register_variability();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    print_load_ratios();
    benchmark::Shutdown();
    return 0;
}
