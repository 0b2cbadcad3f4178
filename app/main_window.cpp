#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/drawing_description.h"
#include "app/graphics_window.h"
#include "app/help_window.h"
#include "app/live_redraw.h"
#include "app/window_placement.h"
#include "canvas/plot.h"
#include "estimate/picture.h"
#include "numerics/continuous.h"
#include "numerics/discrete.h"
#include "numerics/montecarlo.h"

namespace {

// A label that sizes itself keeps doing so when its text changes.
void set_label_text(QLabel* l, const QString& text) {
    l->setText(text);
    l->adjustSize();
}

// The busy/ready bracket as an object: however the work ends, an exception
// nobody foresaw included, the window is ready again.
class BusyBracket {
  public:
    explicit BusyBracket(TForm1& form) : form_(form) { form_.begin_busy(); }
    ~BusyBracket() { form_.apply_ui_flags(); }
    BusyBracket(const BusyBracket&) = delete;
    BusyBracket& operator=(const BusyBracket&) = delete;

  private:
    TForm1& form_;
};

// Runs the work; if it fails, the text to show for it: "Out of memory", the
// platform's own words, for an allocation that failed, else the error's text.
std::optional<QString> failure_of(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle("Kernova");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    build_pages();
    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
    set_error_reporter([this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
        box.exec();
    });
    add_samples_action();
    add_own_spread();
    add_spread_menu();
    add_boundary_menu();
    add_live_action();
    add_help_action();
    explain_controls();
    connect_handlers();
    follow_controls();
    aanvang();
}

void TForm1::add_help_action() {
    help_action = new QAction(tr("Help"), this);
    help_action->setShortcut(QKeySequence::HelpContents);
    addAction(help_action);
    connect(help_action, &QAction::triggered, this, &TForm1::show_help);
}

void TForm1::show_help() {
    if (!help_) help_ = new HelpWindow(this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

// The event loop ends here rather than through Qt's quit, which first asks
// every window to close and gives up when one refuses, as the graphics
// window always does.
void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    load->cancel();  // so the program ends without waiting for the file
    QCoreApplication::exit(0);
}

void TForm1::attach_graphics(TForm2& form2) {
    Form2 = &form2;
    // Centred on this window, the picture would open under it, since this
    // window stays on top: the two open where both are whole instead.
    // A Figure from the start has the room beside this window in the
    // screen's corner.
    if (const QScreen* desktop = screen()) {
        const QRect available = desktop->availableGeometry();
        if (form2.showing_figure()) {
            move(available.topLeft());  // where its frame stands
            form2.setGeometry(form2.figure_place());
        } else {
            const StartPlaces places = start_places(available, size(), form2.size());
            move(places.main);
            form2.move(places.graphics);
        }
    }
    form2.insertAction(form2.actions().value(0), open_samples_action);
    // The spread and boundary of the samples just opened, offered while they are loaded.
    form2.insertAction(form2.actions().value(1), spread_menu->menuAction());
    form2.insertAction(form2.actions().value(2), boundary_menu->menuAction());
    form2.addAction(live_action);
    form2.addAction(help_action);
    // The view can be switched from either window.
    addAction(form2.figure_action);
    form2.set_drop_handler([this](const QString& path) { open_file(path); });
    // A row of the SiZer map chosen is a spread typed, and drawn at once
    // as a rule chosen in the Spread menu is.
    form2.set_spread_chooser([this](double spread) {
        if (!own_ || !estimate::spread_range(*own_->set).holds(spread)) return;
        own_->origin.spread_rule.reset();
        set_own_spread(spread);
        redraw_own_display();
    });
    load_progress->set_over(&form2);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &form2);
    escape->setEnabled(loading());
    connect(escape, &QShortcut::activated, load, &BackgroundLoad::cancel);
    cancel_keys_.push_back(escape);
}

void TForm1::connect_handlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(RadioGroup1, &RadioGroup::itemChosen, this, &TForm1::RadioGroup1Click);
    connect(RadioGroup2, &RadioGroup::itemChosen, this, &TForm1::RadioGroup2Click);
    connect(RadioGroup3, &RadioGroup::itemChosen, this, &TForm1::RadioGroup3Click);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm1::SpinEdit2Change);
    connect(open_samples_action, &QAction::triggered, this, &TForm1::open_samples);
}

RadioGroup* TForm1::page_items(int page) const {
    RadioGroup* const items[] = {RadioGroup2, RadioGroup1, RadioGroup3};  // in tab order
    return items[page];
}

std::array<QCheckBox*, 5> TForm1::derived_boxes() const {
    return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
}

void TForm1::aanvang() {
    ui_flags.fill(true);
    ui_flags[enable_display_derived] = false;
    apply_ui_flags();
}

void TForm1::begin_busy() {
    set_screen_cursor(ScreenCursor::HourGlass);
    for (QPushButton* b : {Button2, Button3, Button5, Button6})
        b->setEnabled(false);
    for (TrackBar* t : {TrackBar1, TrackBar2, TrackBar3, own_spread_slider})
        t->setSliderVisible(false);
}

void TForm1::apply_ui_flags() {
    TrackBar1->setSliderVisible(ui_flags[show_discrete_spread]);
    TrackBar2->setSliderVisible(ui_flags[show_monte_carlo_spread]);
    own_spread_slider->setSliderVisible(ui_flags[show_monte_carlo_spread]);
    TrackBar3->setSliderVisible(ui_flags[show_continuous_spread]);
    Button2->setEnabled(ui_flags[enable_show_graphics]);
    Button3->setEnabled(ui_flags[enable_show_graphics_continuous]);
    // A run or a display would act on the store that a load replaces.
    Button5->setEnabled(ui_flags[enable_monte_carlo] && !loading());
    Button6->setEnabled(ui_flags[enable_display_derived] && !loading());
    set_screen_cursor(ScreenCursor::Default);
}

std::optional<QString> TForm1::run_action(ActionKind kind, const std::function<void()>& work) {
    std::optional<QString> failure;
    {
        const BusyBracket busy(*this);
        failure = perform(kind, work);
    }
    if (failure) report_error_(*failure);
    return failure;
}

std::optional<QString> TForm1::perform(ActionKind kind, const std::function<void()>& work) {
    const canvas::Picture& picture = Form2->Image1->picture();
    const std::uint64_t before = picture.revision();
    Form2->clear_message();
    const std::optional<QString> failure = failure_of(work);
    // Whatever was drawn shows once the event loop runs again, as on any
    // image that is drawn on; the modules repaint at once where they must.
    Form2->Image1->update();
    // Only a run or a load changes the store; a live redraw leaves the label be.
    if (kind == ActionKind::run || kind == ActionKind::samples) show_loaded_samples();
    // A picture left as it was keeps the name and the description of what it shows.
    if (picture.revision() != before) {
        const bool own_samples = kind == ActionKind::samples || kind == ActionKind::derived;
        ShownDrawing shown{kind,
                           drawing_name(*this, kind),
                           std::nullopt,
                           {},
                           drawing_description(*this, kind, picture)};
        if (own_samples && own_) {
            shown.samples = *own_;
            if (kind == ActionKind::derived) shown.curves = ticked_derived();
        }
        if (failure) shown.description += tr(" The drawing stopped: %1").arg(*failure);
        Form2->show_drawing(std::move(shown));
    }
    return failure;
}

double TForm1::track_fraction(int position) const {
    return static_cast<long double>(position) / Form2->graphics_width;
}

double TForm1::track_fraction(const TrackBar& bar) const { return track_fraction(bar.value()); }

void TForm1::Button1Click() { showMinimized(); }

void TForm1::Button2Click() {
    run_action(ActionKind::discrete, [this] { draw_discrete(); });
}

// "Show Graphics" on the Discrete page: the comb items pass the distance, the
// linear and Cauchy items the count; the set-up runs for every item, also
// with none selected, and then the item decides what is drawn.
void TForm1::draw_discrete() {
    const double spread = track_fraction(*TrackBar1);
    double distance = 0.0;
    int count = 0;
    const int item = RadioGroup2->ItemIndex();
    if (item == 0 || item == 1) distance = track_fraction(*TrackBar7);
    if (item == 2 || item == 3) count = SpinEdit3->value();
    discrete::discrete_setup(count, Form2->Image1->picture(), spread, distance);
    if (item == 0 || item == 1) discrete::plot_comb(item);
    const int mode = (CheckBox6->isChecked() ? 1 : 0) + (CheckBox7->isChecked() ? 2 : 0);
    if (item >= 2 && item <= 4) discrete::plot_stop_density(item - 2, mode);
}

void TForm1::Button3Click() {
    run_action(ActionKind::continuous, [this] { draw_continuous(); });
}

void TForm1::draw_continuous() {
    continuous::cont_set_target(Form2->Image1->picture());
    const int item = RadioGroup3->ItemIndex();
    if (item >= 0 && item <= 3) {
        const double spread = track_fraction(*TrackBar3);
        canvas::clear_plot(Form2->Image1->picture());
        // The sensed curve goes over the exact one.
        if (CheckBox8->isChecked()) continuous::plot_continuous(7 - 2 * item, spread);
        if (CheckBox9->isChecked()) continuous::plot_continuous(8 - 2 * item, spread);
    } else if (item == 4) {
        continuous::plot_electron(CheckBox8->isChecked(), CheckBox9->isChecked());
    }  // the heat exchanger, or no item: the picture stays as it was
}

void TForm1::Button5Click() {
    run_action(ActionKind::run, [this] {
        const int count = SpinEdit2->value();
        const int item = RadioGroup1->ItemIndex();
        const double spread = track_fraction(*TrackBar2);
        montecarlo::mc_set_target(Form2->Image1->picture());
        montecarlo::run_monte_carlo(count, item, spread);
        // Only once the run has succeeded: its samples replace own ones.
        ui_flags[enable_display_derived] = true;
        own_.reset();
        forget_spread_choices();
        show_spread_controls();
    });
}

void TForm1::Button6Click() {
    run_action(ActionKind::derived, [this] { draw_derived(); });
}

std::array<bool, 5> TForm1::ticked_derived() const {
    std::array<bool, 5> ticked{};
    const std::array<QCheckBox*, 5> boxes = derived_boxes();
    for (std::size_t type = 0; type < boxes.size(); ++type)
        ticked[type] = boxes[type]->isChecked();
    return ticked;
}

// Own samples' curves are their estimate at the picture's columns; a run's
// are the module's, at the slider's spread.
void TForm1::draw_derived() {
    if (own_) {
        const estimate::Curves curves =
            estimate::plot_curves(Form2->Image1->picture(), *own_, ticked_derived());
        own_clipped_ = static_cast<std::size_t>(
            std::count(curves.clipped.begin(), curves.clipped.end(), true));
        return;
    }
    const double spread = track_fraction(*TrackBar2);
    canvas::clear_plot(Form2->Image1->picture());
    const std::array<bool, 5> ticked = ticked_derived();
    for (int type = 0; type < 5; ++type)
        if (ticked[type]) montecarlo::plot_derived(type, spread);
}

// A new test function applies to the next run: a run's samples are stale
// until then, but own samples, which no test function made, stay in use.
void TForm1::RadioGroup1Click() {
    ui_flags[enable_display_derived] = samples_from_file();
    apply_ui_flags();
}

// The electron and the heat exchanger use no spread; the heat exchanger
// shows its one number here instead of a drawing.
void TForm1::RadioGroup3Click() {
    const int item = RadioGroup3->ItemIndex();
    const BusyBracket busy(*this);
    ui_flags[show_continuous_spread] = item != 4 && item != 5;
    ui_flags[enable_show_graphics_continuous] = item != 5;
    if (item == 5)
        set_label_text(Label2, "Critical Mass Flow = " +
                                   fixed_to_str(1, continuous::critical_mass_flow()) + " kg/s");
    else
        set_label_text(Label2, "IHX Message Here");
}

// A new count applies to the next run, as a new test function does.
void TForm1::SpinEdit2Change() {
    ui_flags[enable_display_derived] = samples_from_file();
    apply_ui_flags();
}

// Every choice resets both check boxes, then the item decides what stays usable.
void TForm1::RadioGroup2Click() {
    const int item = RadioGroup2->ItemIndex();
    SpinEdit3->setEnabled(true);
    SpinEdit3->setColour(SpinEdit::Colour::Window);
    TrackBar7->setEnabled(true);
    TrackBar7->setSliderVisible(true);
    CheckBox6->setEnabled(true);
    CheckBox6->setChecked(true);
    CheckBox7->setChecked(false);
    if (item == 0 || item == 1) {
        CheckBox6->setEnabled(false);
        CheckBox6->setChecked(false);
        CheckBox7->setChecked(true);
    }
    if (item == 0 || item == 1 || item == 4) {
        SpinEdit3->setEnabled(false);
        SpinEdit3->setColour(SpinEdit::Colour::BtnFace);
    }
    if (item == 2 || item == 3 || item == 4) {
        TrackBar7->setEnabled(false);
        TrackBar7->setSliderVisible(false);
    }
}

QString fixed_to_str(int decimals, double x) {
    long long p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    const double a = std::fabs(x);
    // The integer part is kept as a double: exact for every finite x.
    double n = std::trunc(a);
    long long f = std::llrint((a - static_cast<long double>(n)) * p);
    if (f == p) {  // the fraction rounded up to a whole unit
        n += 1;
        f = 0;
    }
    return QStringLiteral("%1%2.%3")
        .arg(x < 0 ? "-" : "")
        .arg(n, 0, 'f', 0)
        .arg(f, decimals, 10, QLatin1Char('0'));
}
