#include "app/render.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>

#include "app/controls.h"
#include "app/figure_export.h"
#include "app/figure_source.h"
#include "app/figure_studies.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/spread_words.h"
#include "app/write_output.h"
#include "data/number_text.h"
#include "data/output_target.h"
#include "estimate/cumulative.h"
#include "estimate/sample_set.h"
#include "numerics/action_error.h"

namespace {

using Page = RenderRequest::Page;

// A run of the steps, ended by the first that fails with its exit status.
struct Failed {
    int status;
};

void say(int status, const QString& text) {
    std::fprintf(stderr, "kernova: %s\n", qPrintable(text));
    throw Failed{status};
}

// Whether a file written there went to standard output: "-", or a name of
// the pipe, terminal or file it is.
bool to_standard_output(const QString& path) {
    const output_target::Resolved written =
        output_target::resolve(QFile::encodeName(path).toStdString());
    return written.target && written.target->kind == output_target::Kind::standard_output;
}

class Renderer {
  public:
    explicit Renderer(const CommandLine& line) : line_(line), request_(*line.render) {
        form1_.attach_graphics(form2_);
        form1_.set_error_reporter([this](const QString& text) { failure_ = text; });
    }

    int run() {
        try {
            steps();
        } catch (const Failed& failed) {
            return failed.status;
        }
        return 0;
    }

  private:
    void steps() {
        TForm1& f = form1_;
        const int page = static_cast<int>(request_.page);
        f.PageControl1->setCurrentIndex(page);
        if (line_.file) load();
        form2_.set_additions(line_.additions);
        require_kernels();
        require_values();
        if (request_.item) f.page_items(page)->setItemIndex(*request_.item);

        // Own samples' spread has a slider of its own.
        TrackBar* const spreads[] = {f.TrackBar1, line_.file ? f.own_spread_slider : f.TrackBar2,
                                     f.TrackBar3};
        // The command line has refused every setting the chosen item ignores.
        set(spreads[page], request_.spread);
        form2_.set_data_points(request_.points);
        set(f.TrackBar7, request_.distance);
        set(request_.page == Page::discrete ? f.SpinEdit3 : f.SpinEdit2, request_.count);
        const bool discrete = request_.page == Page::discrete;
        tick(discrete ? f.CheckBox6 : f.CheckBox8, request_.exact);
        tick(discrete ? f.CheckBox7 : f.CheckBox9, request_.sense);

        if (request_.page == Page::discrete) press(&TForm1::Button2Click);
        if (request_.page == Page::continuous && request_.item == 5) {
            // The heat exchanger draws nothing: its one number is the picture.
            std::printf("%s\n", qPrintable(f.Label2->text()));
            return;
        }
        if (request_.page == Page::continuous) press(&TForm1::Button3Click);
        if (request_.page == Page::monte_carlo) {
            if (!line_.file) press(&TForm1::Button5Click);
            if (request_.derived) {
                const std::array<QCheckBox*, 5> boxes = f.derived_boxes();
                for (std::size_t type = 0; type < 5; ++type)
                    boxes[type]->setChecked((*request_.derived)[type]);
            }
            // A file's samples are shown through their derived functions; the
            // boxes as at start tick the density.
            if (request_.derived || line_.file) press(&TForm1::Button6Click);
        }
        work_out_studies();
        if (const std::optional<FigureFormat> format = request_.figure) {
            const QSize size = request_.size.value_or(default_figure_size(*format));
            // Own samples' curves at a point for each of the figure's units, a thousand at least.
            const int points = std::max(1000, size.width());
            write(request_.picture,
                  write_figure(request_.picture, *format,
                               with_words(shown_figure(points), request_.words), size));
        } else {
            write(request_.picture, form2_.write_picture(request_.picture));
        }
        if (request_.data) write(*request_.data, form2_.write_data(*request_.data));
        write_sizer_data();
        say_spread();
        say_studies();
    }

    // The studies the figure, the data and the lines need, worked out once
    // the samples are shown at their spread.
    void work_out_studies() {
        const estimate::OwnSamples* own = form1_.own_samples();
        FigureAdditions additions = form2_.shown().additions;
        if (!own || studies_hold(*own, additions, additions.studies.get())) return;
        try {
            additions.studies =
                std::make_shared<const Studies>(work_out(*own, additions, additions.studies.get()));
        } catch (const numerics::ActionError& e) {
            say(1, QString::fromUtf8(e.what()));
        }
        form2_.set_additions(additions);
    }

    void write_sizer_data() const {
        if (!request_.sizer_data) return;
        const std::shared_ptr<const Studies>& studies = form2_.shown().additions.studies;
        write(*request_.sizer_data,
              write_output(*request_.sizer_data,
                           QByteArray::fromStdString(estimate::sizer_csv(*studies->map))));
    }

    // The modes, the critical spreads and the test, on standard output (on
    // standard error where a file written goes there).
    void say_studies() const {
        const std::vector<std::string> lines = study_lines(form2_.shown());
        if (lines.empty()) return;
        const bool taken = to_standard_output(request_.picture) ||
                           (request_.data && to_standard_output(*request_.data)) ||
                           (request_.sizer_data && to_standard_output(*request_.sizer_data));
        for (const std::string& line : lines)
            std::fprintf(taken ? stderr : stdout, "%s\n", line.c_str());
    }

    // The figure of what the picture shows; a curve the doubles cannot hold
    // at the figure's points ends the run as the picture's would.
    figure::Figure shown_figure(int points) const {
        try {
            return figure_of(form2_.Image1->picture(), form2_.shown(), points);
        } catch (const numerics::ActionError& e) {
            say(1, QString::fromUtf8(e.what()));
        }
        return {};
    }

    // The kernels are drawn for a few samples: more is a misuse of --overlay.
    void require_kernels() const {
        const estimate::OwnSamples* own = form1_.own_samples();
        if (line_.additions.overlay != FigureAdditions::Overlay::kernels || !own ||
            own->set->size() <= estimate::kMostKernels)
            return;
        say(2, QString("--overlay kernels is drawn for up to %1 samples; FILE has %2\nTry "
                       "'kernova --help'.")
                   .arg(estimate::kMostKernels)
                   .arg(own->set->size()));
    }

    // A sketch holds its bins' moments, not the values that the histogram, the
    // kernels and the cumulative distribution are drawn from.
    void require_values() const {
        const estimate::OwnSamples* own = form1_.own_samples();
        const FigureAdditions& a = line_.additions;
        if (!own || !own->set->sketch() || (a.overlay == FigureAdditions::Overlay::none && !a.cdf))
            return;
        say(2, QString("%1 draws from the values themselves, which a sketch does not hold\nTry "
                       "'kernova --help'.")
                   .arg(a.cdf ? "--derived cdf" : "--overlay"));
    }

    // A spread value the slider cannot show is a misuse of --bandwidth.
    void load() {
        try {
            check(form1_.load_file(*line_.file, line_.samples));
        } catch (const SpreadOutsideRange& outside) {
            say(2, QString("--bandwidth %1\nTry 'kernova --help'.").arg(outside.message));
        }
    }

    // With --bandwidth, the spread used in the file's units, and the rule's
    // own value where a rule chose it, each the shortest text that reads back:
    // "spread 0.33826914 (sj 0.33826914)". A fallback is said on standard error,
    // and so is the line where a file written went to standard output, so as
    // not to land among its bytes.
    void say_spread() const {
        const estimate::OwnSamples* own = form1_.own_samples();
        if (!own || !(line_.samples.spread_rule || line_.samples.spread_value)) return;
        std::string text = "spread " + number_text::shortest(own->spread);
        if (const auto& rule = own->origin.spread_rule) {
            text += " (" + std::string(bandwidth::key(rule->rule)) + " " +
                    number_text::shortest(rule->estimate.value) + ")";
            // The line keeps its form; where the rule fell back, standard error says so.
            if (!rule->estimate.fallback.empty())
                std::fprintf(stderr, "kernova: %s took %s\n",
                             std::string(bandwidth::key(rule->rule)).c_str(),
                             rule->estimate.fallback.c_str());
        }
        const bool taken = to_standard_output(request_.picture) ||
                           (request_.data && to_standard_output(*request_.data)) ||
                           (request_.sizer_data && to_standard_output(*request_.sizer_data));
        std::fprintf(taken ? stderr : stdout, "%s\n", text.c_str());
    }

    template <class Control>
    void set(Control* control, const std::optional<int>& value) {
        if (!value) return;
        control->setValue(*value);
    }

    void tick(QCheckBox* box, const std::optional<bool>& on) {
        if (!on) return;
        box->setChecked(*on);
    }

    void press(void (TForm1::*button_click)()) {
        (form1_.*button_click)();
        check(failure_);
    }

    static void check(const std::optional<QString>& failure) {
        if (failure) say(1, *failure);
    }

    static void write(const QString& path, const std::optional<QString>& failure) {
        if (failure) say(1, QString("%1 could not be written: %2").arg(path, *failure));
    }

    const CommandLine& line_;
    const RenderRequest& request_;
    TForm1 form1_;
    TForm2 form2_{form1_};
    std::optional<QString> failure_;
};

}  // namespace

int render(const CommandLine& line) { return Renderer(line).run(); }
