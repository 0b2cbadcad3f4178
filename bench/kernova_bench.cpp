// Every action of the workbench, timed through its handler on an offscreen
// main window. Names: monte_carlo_run/{count}/{spread}, derived_display/{spread},
// discrete/{item}/{spread}/{distance or count}, continuous/{item}/{spread},
// electron, startup; kernel_sums/{count}/{spread} times the sums alone.
// With --dump-samples=FILE it writes the samples of that run instead.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "numerics/montecarlo.h"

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

void discrete(benchmark::State& state, int item, int spread, int distance_or_count) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.RadioGroup2->setItemIndex(item);
    f.TrackBar1->setValue(spread);
    if (item <= 1)
        f.TrackBar7->setValue(distance_or_count);
    else
        f.SpinEdit3->setValue(distance_or_count);
    f.CheckBox6->setChecked(item >= 2);  // both curves of a stop density
    f.CheckBox7->setChecked(true);
    for (auto _ : state)
        f.Button2Click();
}

void continuous(benchmark::State& state, int item, int spread) {
    auto w = fresh_windows();
    TForm1& f = w->form1;
    f.RadioGroup3->setItemIndex(item);
    f.TrackBar3->setValue(spread);
    f.CheckBox8->setChecked(true);
    f.CheckBox9->setChecked(true);
    for (auto _ : state)
        f.Button3Click();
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string dump_flag = "--dump-samples=";
    if (argc == 2 && std::string(argv[1]).starts_with(dump_flag))
        return dump_samples(argv[1] + dump_flag.size());
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
