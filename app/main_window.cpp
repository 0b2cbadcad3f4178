#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <new>
#include <optional>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/help_window.h"
#include "app/live_redraw.h"
#include "app/window_placement.h"
#include "canvas/plot.h"
#include "numerics/continuous.h"
#include "numerics/discrete.h"
#include "numerics/montecarlo.h"
#include "numerics/sample_file.h"

namespace {

// The first of the faces the machine has, else the platform's own face of
// that kind, at the given character height. The window's sizes were made for
// the first face; the second is the stand-in the package brings, chosen
// because every caption fits the room its control gives it.
QFont face(const QStringList& families, int pixel_height, QFontDatabase::SystemFont fallback) {
    const auto found = std::find_if(families.begin(), families.end(), QFontDatabase::hasFamily);
    QFont font(found != families.end() ? *found : QFontDatabase::systemFont(fallback).family());
    font.setPixelSize(pixel_height);
    return font;
}

template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* b = place(new QPushButton(caption, parent), name, left, top, width, height);
    b->setAccessibleName(caption);
    return b;
}

QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption, bool checked,
                     int left, int top, int width) {
    auto* box = place(new QCheckBox(caption, parent), name, left, top, width, 17);
    box->setAccessibleName(caption);
    box->setChecked(checked);
    return box;
}

QGroupBox* group_box(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
    auto* group = place(new QGroupBox(caption, parent), name, left, top, width, height);
    group->setAccessibleName(caption);
    return group;
}

RadioGroup* radio_group(QWidget* parent, const char* name, const QString& caption,
                        const QStringList& items, int left, int top, int width, int height) {
    auto* group = place(new RadioGroup(caption, items, parent), name, left, top, width, height);
    group->setAccessibleName(caption);
    return group;
}

// Labels size themselves to their text and keep no fixed accessible name, so
// a label whose text changes is announced with its new text.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

// A label that sizes itself keeps doing so when its text changes.
void set_label_text(QLabel* l, const QString& text) {
    l->setText(text);
    l->adjustSize();
}

// A track bar or spin edit is known by the text of the label beside it.
void name_by_label(QWidget* control, QLabel* label) {
    label->setBuddy(control);
    control->setAccessibleName(label->text());
}

// "Two peaks" becomes "two-peaks", "(Bopp) Electron" "bopp-electron".
QString file_name_part(const QString& caption) {
    static const QRegularExpression separators("[^a-z0-9]+"), ends("^-|-$");
    return caption.toLower().replace(separators, "-").remove(ends);
}

void chain_tab_order(std::initializer_list<QWidget*> order) {
    for (auto it = order.begin(); it + 1 != order.end(); ++it)
        QWidget::setTabOrder(*it, *(it + 1));
}

sample_file::Table read_table(const QString& path) {
    return sample_file::read(QFile::encodeName(path).toStdString());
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
    setFont(face({"MS Sans Serif", "Carlito"}, 11, QFontDatabase::GeneralFont));
    setFixedSize(487, 184);

    PageControl1 = place(new QTabWidget(this), "PageControl1", 0, 0, 487, 185);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    const std::pair<QWidget*, const char*> pages[] = {
        {TabSheet1, "Discrete"}, {TabSheet2, "Monte Carlo"}, {TabSheet3, "Continuous"}};
    for (int i = 0; i < 3; ++i) {
        const auto& [page, caption] = pages[i];
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        page->setAccessibleName(caption);
        PageControl1->addTab(page, caption);
    }
    Button1 = button(this, "Button1", "__", 432, 0, 19, 17);
    Button1->raise();  // over the right end of the row of tabs

    build_discrete_page();
    build_monte_carlo_page();
    build_continuous_page();
    PageControl1->setCurrentWidget(TabSheet2);
    QWidget::setTabOrder(PageControl1, Button1);

    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
    set_error_reporter([this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
        box.exec();
    });
    add_samples_action();
    add_live_action();
    add_help_action();
    explain_controls();
    connect_handlers();
    aanvang();
}

void TForm1::add_samples_action() {
    open_samples_action = new QAction(tr("Open Samples…"), this);
    open_samples_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(open_samples_action);
    setAcceptDrops(true);
    choose_samples_file_ = [this] {
        return QFileDialog::getOpenFileName(this, tr("Open Samples"), QString(),
                                            tr("Samples (*.csv *.tsv *.txt *.dat);;All files (*)"));
    };
    ask_samples_ = [this](const sample_file::Table& table) -> std::optional<SamplesOptions> {
        SamplesDialog dialog(table, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.options();
    };
}

void TForm1::add_live_action() {
    live = new LiveRedraw([this] { redraw_live(); }, this);
    if (const QScreen* desktop = screen(); desktop && desktop->refreshRate() >= 1)
        live->set_frame_interval(static_cast<int>(1000 / desktop->refreshRate()));
    live_action = new QAction(tr("Live"), this);
    live_action->setCheckable(true);
    live_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    addAction(live_action);
    connect(live_action, &QAction::toggled, live, &LiveRedraw::set_enabled);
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

void TForm1::explain_controls() {
    const std::pair<QWidget*, QString> explained[] = {
        {Button1, tr("Minimise the main window")},
        // "Discrete"
        {Button2, tr("Draw the chosen item: its samples or stops, and the curves ticked under "
                     "Function")},
        {GroupBox2, tr("The curves to draw for a density of stops")},
        {CheckBox6, tr("Draw the exact density of the stops")},
        {CheckBox7, tr("Draw the density as sensed through the Gaussian")},
        {TrackBar1, tr("σ of the sensing Gaussian, in pixels of the picture's width")},
        {TrackBar7, tr("Distance between neighbouring samples of the comb, in pixels of the "
                       "picture's width")},
        {SpinEdit3, tr("Number of stops of the linear and the Cauchy density")},
        {RadioGroup2, tr("What is sensed: a comb of samples, its Fourier series, or a density "
                         "of stops")},
        // "Monte Carlo"
        {Button5, tr("Draw new samples from the test function by rejection: green accepted, "
                     "red rejected")},
        {GroupBox1, tr("The curves \"Display Derived Functions\" draws from the samples")},
        {CheckBox1, tr("The samples' density D(x): their kernel estimate with a Gaussian of "
                       "spread σ")},
        {CheckBox2, tr("The running mean: how far the samples near x lie, on average, from x")},
        {CheckBox3, tr("The running spread: the variance of the samples near x about their "
                       "mean")},
        {CheckBox4, tr("The slope of the density D(x)")},
        {CheckBox5, tr("The curvature of the density D(x)")},
        {Button6, tr("Draw the ticked curves of the last samples at the current spread")},
        {RadioGroup1, tr("The density the Monte Carlo samples are drawn from")},
        {TrackBar2, tr("σ of the kernel, in pixels of the picture's width")},
        {SpinEdit2, tr("Number of Monte Carlo samples, 100 to 10000")},
        // "Continuous"
        {GroupBox3, tr("The curves to draw: exact, sensed or both")},
        {CheckBox8, tr("Draw the exact function")},
        {CheckBox9, tr("Draw the function as sensed through the Gaussian")},
        {TrackBar3, tr("σ of the sensing Gaussian, in pixels of the picture's width")},
        {RadioGroup3, tr("The function that is sensed; the heat exchanger shows its critical "
                         "mass flow instead")},
        {Button3, tr("Draw the chosen function, exact and sensed as ticked under Function")},
    };
    for (const auto& [control, sentence] : explained) {
        control->setToolTip(sentence);
        control->setAccessibleDescription(sentence);
    }
    // The pages are explained on their tabs, not over everything they hold.
    const QString pages[] = {
        tr("Combs of samples and densities of stops, sensed through a Gaussian"),
        tr("Samples drawn by rejection, or your own, with their kernel density estimate and "
           "its derived functions"),
        tr("Continuous functions sensed through a Gaussian, and the heat exchanger")};
    for (int i = 0; i < PageControl1->count(); ++i) {
        PageControl1->setTabToolTip(i, pages[i]);
        PageControl1->widget(i)->setAccessibleDescription(pages[i]);
    }
    PageControl1->setAccessibleDescription(
        tr("Three workbenches: sampled densities, Monte Carlo samples, continuous functions"));
}

void TForm1::attach_graphics(TForm2& form2) {
    Form2 = &form2;
    // Centred on this window, the picture would open under it, since this
    // window stays on top: the two open where both are whole instead.
    if (const QScreen* desktop = screen()) {
        const StartPlaces places = start_places(desktop->availableGeometry(), size(), form2.size());
        move(places.main);
        form2.move(places.graphics);
    }
    form2.insertAction(form2.actions().value(0), open_samples_action);
    form2.addAction(live_action);
    form2.addAction(help_action);
    form2.set_drop_handler([this](const QString& path) { open_samples_file(path); });
}

void TForm1::build_discrete_page() {
    QWidget* page = TabSheet1;
    Button2 = button(page, "Button2", "Show Graphics", 8, 8, 89, 25);
    GroupBox2 = group_box(page, "GroupBox2", " Function ", 24, 40, 65, 89);
    CheckBox6 = check_box(GroupBox2, "CheckBox6", "Exact", true, 8, 24, 97);
    CheckBox7 = check_box(GroupBox2, "CheckBox7", "Sense", false, 8, 48, 97);
    TrackBar1 = place(new TrackBar(300, 100, 1, page), "TrackBar1", 248, 96, 185, 33);
    TrackBar7 = place(new TrackBar(500, 300, 1, page), "TrackBar7", 248, 48, 185, 33);
    // No bounds: the count steps down through 0 into negative values.
    SpinEdit3 = place(new SpinEdit(INT_MIN, INT_MAX, 10, 100, page), "SpinEdit3", 368, 8, 57, 22);
    RadioGroup2 = radio_group(page, "RadioGroup2", " Sensing of :  ",
                              {"Constant Density", "Its Fourier Series", "Linear Density",
                               "Cauchy Density", "Guitar Stops "},
                              112, 8, 129, 121);
    Label10 = label(page, "Label10", "Number of samples : ", 256, 8);
    Label8 = label(page, "Label8", "Samples Distance : ", 256, 32);
    Label3 = label(page, "Label3", "Fuzzyness (spread) : ", 256, 80);
    name_by_label(SpinEdit3, Label10);
    name_by_label(TrackBar7, Label8);
    name_by_label(TrackBar1, Label3);
    chain_tab_order({Button2, GroupBox2, TrackBar1, TrackBar7, SpinEdit3, RadioGroup2});
    chain_tab_order({CheckBox6, CheckBox7});
}

void TForm1::build_monte_carlo_page() {
    QWidget* page = TabSheet2;
    Button5 = button(page, "Button5", "Monte Carlo Method", 8, 8, 121, 25);
    GroupBox1 = group_box(page, "GroupBox1", " Derived Functions ", 168, 40, 161, 105);
    CheckBox1 = check_box(GroupBox1, "CheckBox1", "Density Distribution D(x)", true, 8, 16, 145);
    CheckBox2 = check_box(GroupBox1, "CheckBox2", "Running Mean [mu(x) - x]", false, 8, 32, 145);
    CheckBox3 = check_box(GroupBox1, "CheckBox3", "Running Spread s^2(x)", false, 8, 48, 145);
    CheckBox4 = check_box(GroupBox1, "CheckBox4", "First Derivative D'(x)", false, 8, 64, 137);
    CheckBox5 = check_box(GroupBox1, "CheckBox5", "Second Derivative D''(x)", false, 8, 80, 145);
    Button6 = button(page, "Button6", "Display Derived Functions : ", 16, 112, 145, 25);
    RadioGroup1 = radio_group(page, "RadioGroup1", " Monte Carlo Test Function ",
                              {"Two peaks", "More peaks"}, 8, 40, 153, 57);
    RadioGroup1->setItemIndex(0);
    TrackBar2 = place(new TrackBar(100, 10, 1, page), "TrackBar2", 256, 8, 153, 25);
    SpinEdit2 = place(new SpinEdit(100, 10000, 100, 1000, page), "SpinEdit2", 344, 72, 57, 22);
    Label4 = label(page, "Label4", "Fuzzyness (spread) : ", 160, 16);
    Label9 = label(page, "Label9", "# samples : ", 344, 56);
    // In the free corner below "# samples : ", three short lines.
    loaded_samples = place(new QLabel(page), "LoadedSamples", 336, 100, 144, 48);
    loaded_samples->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    loaded_samples->hide();
    name_by_label(TrackBar2, Label4);
    name_by_label(SpinEdit2, Label9);
    chain_tab_order({Button5, GroupBox1, Button6, RadioGroup1, TrackBar2, SpinEdit2});
    chain_tab_order({CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5});
}

void TForm1::build_continuous_page() {
    QWidget* page = TabSheet3;
    GroupBox3 = group_box(page, "GroupBox3", " Function ", 24, 48, 65, 81);
    CheckBox8 = check_box(GroupBox3, "CheckBox8", "Exact", true, 8, 24, 97);
    CheckBox9 = check_box(GroupBox3, "CheckBox9", "Sense", false, 8, 48, 97);
    TrackBar3 = place(new TrackBar(250, 50, 10, page), "TrackBar3", 264, 48, 161, 25);
    RadioGroup3 = radio_group(page, "RadioGroup3", " Sensing of : ",
                              {"Delta Function", "Heaviside Function", "Broken Straight Line",
                               "Differentiable Function", "(Bopp) Electron", "Heat eXchanger "},
                              120, 8, 137, 129);
    Button3 = button(page, "Button3", "Show Graphics ", 8, 8, 97, 25);
    Label5 = label(page, "Label5", "Fuzzyness (spread) : ", 272, 32);
    Label1 = label(page, "Label1", ":singularities ", 264, 96);
    Label1->setFont(face({"Courier New", "Liberation Mono"}, 19, QFontDatabase::FixedFont));
    Label1->adjustSize();
    Label2 = label(page, "Label2", "IHX Message Here ", 264, 120);
    name_by_label(TrackBar3, Label5);
    chain_tab_order({GroupBox3, TrackBar3, RadioGroup3, Button3});
    chain_tab_order({CheckBox8, CheckBox9});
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

    // Live redraw follows these after the handlers above have run; a radio
    // item that resets check boxes still asks for one redraw.
    const auto follow = [this](ActionKind kind, auto* control, auto signal) {
        connect(control, signal, this, [this, kind] { control_changed(kind); });
    };
    for (TrackBar* bar : {TrackBar1, TrackBar7})
        follow(ActionKind::discrete, bar, &QSlider::valueChanged);
    follow(ActionKind::discrete, SpinEdit3, &QSpinBox::valueChanged);
    follow(ActionKind::discrete, RadioGroup2, &RadioGroup::itemChosen);
    for (QCheckBox* box : {CheckBox6, CheckBox7})
        follow(ActionKind::discrete, box, &QCheckBox::toggled);
    follow(ActionKind::continuous, TrackBar3, &QSlider::valueChanged);
    follow(ActionKind::continuous, RadioGroup3, &RadioGroup::itemChosen);
    for (QCheckBox* box : {CheckBox8, CheckBox9})
        follow(ActionKind::continuous, box, &QCheckBox::toggled);
    follow(ActionKind::derived, TrackBar2, &QSlider::valueChanged);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        follow(ActionKind::derived, box, &QCheckBox::toggled);
}

void TForm1::aanvang() {
    ui_flags.fill(true);
    ui_flags[6] = false;
    apply_ui_flags();
}

void TForm1::begin_busy() {
    set_screen_cursor(ScreenCursor::HourGlass);
    for (QPushButton* b : {Button2, Button3, Button5, Button6})
        b->setEnabled(false);
    for (TrackBar* t : {TrackBar1, TrackBar2, TrackBar3})
        t->setSliderVisible(false);
}

void TForm1::apply_ui_flags() {
    TrackBar1->setSliderVisible(ui_flags[11]);
    TrackBar2->setSliderVisible(ui_flags[12]);
    TrackBar3->setSliderVisible(ui_flags[13]);
    Button2->setEnabled(ui_flags[2]);
    Button3->setEnabled(ui_flags[3]);
    Button5->setEnabled(ui_flags[5]);
    Button6->setEnabled(ui_flags[6]);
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
    // A picture left as it was keeps the name and the description of what it shows.
    if (picture.revision() != before) {
        drawn_by_ = kind;
        Form2->set_picture_name(picture_name(kind));
        const bool in_file_units =
            !loaded_file_.isEmpty() && (kind == ActionKind::samples || kind == ActionKind::derived);
        Form2->set_file_units(in_file_units ? std::optional(loaded_units_) : std::nullopt);
        QString sentence = describe(kind);
        if (failure) sentence += tr(" The drawing stopped: %1").arg(*failure);
        Form2->Image1->setAccessibleDescription(sentence);
    }
    return failure;
}

// "Discrete: Cauchy Density at spread 100 px, 100 samples; curves exact, sensed."
QString TForm1::describe(ActionKind kind) const {
    const auto item_of = [](const RadioGroup* group) {
        const int item = group->ItemIndex();
        return item < 0 ? tr("no item") : group->item(item)->text().trimmed();
    };
    const auto spread = [](const TrackBar* bar) { return tr("spread %1 px").arg(bar->value()); };
    const std::size_t store_size = montecarlo::sample_store().size();
    const std::size_t stored = store_size > 0 ? store_size - 1 : 0;  // slot 0 is unused
    const auto count = [this, stored] {
        const QString samples = tr("%1 samples").arg(stored);
        return loaded_file_.isEmpty()
                   ? samples
                   : tr("%1 from %2").arg(samples, QFileInfo(loaded_file_).fileName());
    };
    QString sentence;
    switch (kind) {
        case ActionKind::discrete: {
            const int item = RadioGroup2->ItemIndex();
            sentence = tr("Discrete: %1 at %2").arg(item_of(RadioGroup2), spread(TrackBar1));
            if (item == 0 || item == 1)
                sentence += tr(", samples distance %1 px").arg(TrackBar7->value());
            if (item == 2 || item == 3) sentence += tr(", %1 samples").arg(SpinEdit3->value());
            break;
        }
        case ActionKind::continuous:
            sentence = tr("Continuous: %1").arg(item_of(RadioGroup3));
            if (RadioGroup3->ItemIndex() <= 3) sentence += tr(" at %1").arg(spread(TrackBar3));
            break;
        case ActionKind::run:
            sentence = tr("Monte Carlo: %1, %2 samples accepted and %3 rejected, at %4")
                           .arg(item_of(RadioGroup1))
                           .arg(stored)
                           .arg(montecarlo::rejected_trials())
                           .arg(spread(TrackBar2));
            break;
        case ActionKind::samples:
            sentence = tr("Monte Carlo: %1, at %2").arg(count(), spread(TrackBar2));
            break;
        case ActionKind::derived:
            sentence =
                tr("Monte Carlo: derived functions of %1 at %2").arg(count(), spread(TrackBar2));
            break;
        case ActionKind::none:
            sentence = PageControl1->tabText(PageControl1->currentIndex());
            break;
    }
    QStringList curves;
    for (const canvas::Curve& curve : Form2->Image1->picture().curves())
        curves << QString::fromStdString(curve.name).replace('_', ' ');
    if (!curves.isEmpty()) sentence += tr("; curves %1").arg(curves.join(", "));
    return sentence + '.';
}

void TForm1::control_changed(ActionKind kind) {
    if (kind == drawn_by_) live->request();
}

// The display of derived functions is repeated only while its button would
// allow it: a new test function or count has made the samples stale.
void TForm1::redraw_live() {
    std::optional<QString> failure;
    if (drawn_by_ == ActionKind::discrete)
        failure = perform(drawn_by_, [this] { draw_discrete(); });
    else if (drawn_by_ == ActionKind::continuous)
        failure = perform(drawn_by_, [this] { draw_continuous(); });
    else if (drawn_by_ == ActionKind::derived && ui_flags[6])
        failure = perform(drawn_by_, [this] { draw_derived(); });
    if (failure) Form2->show_message(*failure);
}

// "kernova-<page>-<item>.png" for the action's page and the item chosen on
// it; own samples are named after their file.
QString TForm1::picture_name(ActionKind kind) const {
    int page = PageControl1->currentIndex();
    if (kind == ActionKind::discrete) page = 0;
    if (kind == ActionKind::run || kind == ActionKind::samples || kind == ActionKind::derived)
        page = 1;
    if (kind == ActionKind::continuous) page = 2;
    const RadioGroup* items[] = {RadioGroup2, RadioGroup1, RadioGroup3};  // by page, in tab order
    QStringList parts = {"kernova", file_name_part(PageControl1->tabText(page))};
    if (page == 1 && !loaded_file_.isEmpty())
        parts << file_name_part(QFileInfo(loaded_file_).completeBaseName());
    else if (const int item = items[page]->ItemIndex(); item >= 0)
        parts << file_name_part(items[page]->item(item)->text());
    return parts.join('-') + ".png";
}

double TForm1::track_fraction(const TrackBar& bar) const {
    return static_cast<long double>(bar.value()) / Form2->graphics_width;
}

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
        ui_flags[6] = true;  // only once the run has succeeded
        loaded_file_.clear();
        loaded_samples->hide();
    });
}

void TForm1::Button6Click() {
    run_action(ActionKind::derived, [this] { draw_derived(); });
}

void TForm1::draw_derived() {
    const double spread = track_fraction(*TrackBar2);
    canvas::clear_plot(Form2->Image1->picture());
    const QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    for (int type = 0; type < 5; ++type)
        if (boxes[type]->isChecked()) montecarlo::plot_derived(type, spread);
}

void TForm1::RadioGroup1Click() {
    ui_flags[6] = false;
    apply_ui_flags();
}

// The electron and the heat exchanger use no spread; the heat exchanger
// shows its one number here instead of a drawing.
void TForm1::RadioGroup3Click() {
    const int item = RadioGroup3->ItemIndex();
    const BusyBracket busy(*this);
    ui_flags[13] = item != 4 && item != 5;
    ui_flags[3] = item != 5;
    if (item == 5)
        set_label_text(Label2, "Critical Mass Flow = " +
                                   fixed_to_str(1, continuous::critical_mass_flow()) + " kg/s");
    else
        set_label_text(Label2, "IHX Message Here");
}

void TForm1::SpinEdit2Change() {
    ui_flags[6] = false;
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

void TForm1::open_samples() {
    const QString path = choose_samples_file_();
    if (!path.isEmpty()) open_samples_file(path);
}

void TForm1::open_samples_file(const QString& path) {
    sample_file::Table table;
    // A file without a column to offer says why before any dialog.
    const auto failure = run_action(ActionKind::none, [&] {
        table = read_table(path);
        sample_file::choose(table);
    });
    if (failure) return;
    if (const std::optional<SamplesOptions> options = ask_samples_(table))
        run_action(ActionKind::samples, [&] { load_samples(table, *options); });
}

std::optional<QString> TForm1::load_samples_file(const QString& path,
                                                 const SamplesOptions& options) {
    return run_action(ActionKind::samples, [&] {
        sample_file::Table table = read_table(path);
        load_samples(table, options);
    });
}

// Everything that can refuse the file is asked first; only then do the page,
// the spread, the store and the picture change.
void TForm1::load_samples(sample_file::Table& table, const SamplesOptions& options) {
    const std::size_t column =
        options.index ? *options.index : sample_file::choose(table, options.column);
    const sample_file::Samples samples = sample_file::take(table, column);
    const double a = options.from.value_or(samples.smallest());
    const double b = options.to.value_or(samples.largest());
    sample_file::check_support(samples, a, b);

    PageControl1->setCurrentWidget(TabSheet2);
    const int position = sample_file::spread_position(sample_file::rule_of_thumb(samples.sorted), a,
                                                      b, Form2->graphics_width);
    TrackBar2->setValue(std::clamp(position, TrackBar2->minimum(), TrackBar2->maximum()));
    montecarlo::mc_set_target(Form2->Image1->picture());
    montecarlo::load_samples(samples.sorted, a, b, track_fraction(*TrackBar2));
    ui_flags[6] = true;
    loaded_file_ = QString::fromStdString(samples.file);
    loaded_units_ = {a, b};
    const std::string& name = table.columns[column].name;
    show_loaded_samples(samples, name.empty() ? QString::fromStdString(samples.column)
                                              : tr("column %1").arg(QString::fromStdString(name)));
}

// The file, the column and the count, each line cut to the label's width.
void TForm1::show_loaded_samples(const sample_file::Samples& samples, const QString& column) {
    const QFontMetrics metrics(loaded_samples->font());
    const auto fitted = [&](const QString& line) {
        return metrics.elidedText(line, Qt::ElideMiddle, loaded_samples->width());
    };
    loaded_samples->setText(QStringList{
        fitted(QString::fromStdString(samples.file)), fitted(column),
        fitted(tr("%1 samples, %2 missing").arg(samples.sorted.size()).arg(samples.missing))}
                                .join('\n'));
    loaded_samples->show();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!local_file_of(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = local_file_of(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    open_samples_file(path);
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
