/*
 * Runs a window that shows one drawing in two forms: a picture of fixed pixel size, or a figure
 * laid out for the size of the window. show_drawing stores the drawing in shown_, and
 * refresh_figure hands it to the figure view; choices about what the figure adds are kept in
 * additions_ and copied into shown_ whenever they change. Slower studies of own samples run in a
 * background job, whose result comes back through take_studies and causes a redraw. Copying,
 * saving and exporting read the same shown_ and the picture, so the picture must be drawn before
 * show_drawing is called.
 */
#include "app/graphics_window.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/figure_export_dialog.h"
#include "app/figure_source.h"
#include "app/figure_studies.h"
#include "app/figure_view.h"
#include "app/samples_dialog.h"
#include "app/window_placement.h"
#include "app/write_output.h"
#include "canvas/curve_table.h"
#include "estimate/cumulative.h"
#include "estimate/curve_units.h"
#include "estimate/estimate.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"

TForm2::TForm2(const QWidget& main_window)
    : dialog_owner_(main_window.window()), save_folder_(QDir::homePath()) {
    setObjectName("Form2");
    setWindowTitle("Graphics Form");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Only the main window's close ends the program; this one never closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The window takes its fixed size from the picture and is centred afterwards, because rect()
    // has to be final by then. At 532 by 286, rect().center() is (265, 142), so a main window
    // centred on (800, 500) puts this one at (535, 358).
    Image1 = new ImageView(532, 286, this);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName("Image1");
    Image1->move(0, 0);
    setFixedSize(Image1->size());
    move(main_window.geometry().center() - rect().center());
    // Without tracking, Qt reports mouse moves only while a button is held, and the hover readout
    // in eventFilter would stay silent.
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);

    figure_view = new FigureView(this);
    figure_view->setObjectName("FigureView");
    figure_view->hide();

    // Made after the picture and the figure view, so it is stacked above both and covers the top
    // strip of whichever is visible.
    message = new QLabel(this);
    message->setObjectName("LiveMessage");
    message->setGeometry(0, 0, Image1->width(), message->sizeHint().height() + 6);
    message->setIndent(4);
    message->setStyleSheet("background: #ffffe1; color: black; border-bottom: 1px solid gray;");
    message->hide();

    // The proposed path's ending decides the kind of dialog: "run.csv" gets the table's title,
    // filter and default suffix, any other name the PNG ones. Cancelling yields an empty string,
    // which save_as takes as no save.
    choose_file_ = [this](const QString& proposed_path) {
        const bool table = proposed_path.endsWith(".csv");
        QFileDialog dialog(dialog_owner_, table ? tr("Save Data As") : tr("Save Picture As"),
                           proposed_path,
                           table ? tr("CSV table (*.csv)") : tr("PNG image (*.png)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(table ? "csv" : "png");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    report_failure_ = [this](const QString& text) {
        QMessageBox::warning(dialog_owner_, windowTitle(), text);
    };
    choose_export_ = [this](const FigureExport& proposed) -> std::optional<FigureExport> {
        FigureExportDialog dialog(proposed, dialog_owner_);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.choice();
    };
    // Must follow the creation of Image1 and figure_view: setting up the actions reads the
    // picture's curves and installs the map handlers on the view.
    add_picture_actions();
    schepping();
}

// The picture itself passes a right click on to the window, which shows these.
void TForm2::add_picture_actions() {
    auto* copy = new QAction(tr("Copy Picture"), this);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &TForm2::copy_picture);
    auto* save = new QAction(tr("Save Picture As…"), this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &TForm2::save_picture);
    auto* copy_numbers = new QAction(tr("Copy Data"), this);
    connect(copy_numbers, &QAction::triggered, this, &TForm2::copy_data);
    auto* save_numbers = new QAction(tr("Save Data As…"), this);
    save_numbers->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(save_numbers, &QAction::triggered, this, &TForm2::save_data);
    figure_action = new QAction(tr("Figure"), this);
    figure_action->setCheckable(true);
    figure_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Connected to toggled, not triggered, so that checking the action from code switches the view
    // just as a click does.
    connect(figure_action, &QAction::toggled, this, &TForm2::show_view);
    addActions({copy, save, copy_numbers, save_numbers, figure_action});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    data_actions_ = {copy_numbers, save_numbers};
    // After the picture's save entry, before the data's.
    exports = new BackgroundLoad(this);
    export_progress =
        new LoadProgress(*exports, this, tr("Exporting Figure"), tr("Exporting figure"));
    export_progress->set_over(this);
    auto* export_figure_action = new QAction(tr("Export Figure…"), this);
    export_figure_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(export_figure_action, &QAction::triggered, this, &TForm2::export_figure);
    insertAction(copy_numbers, export_figure_action);
    enable_data_actions();
    add_addition_actions();
}

// After "Figure": what own samples' figure adds, each a box; the histogram
// and the kernels are one or the other beneath the density.
void TForm2::add_addition_actions() {
    histogram_action = new QAction(tr("Histogram Beneath"), this);
    kernels_action = new QAction(tr("Kernels Beneath"), this);
    cdf_action = new QAction(tr("Cumulative Distribution"), this);
    bands_action = new QAction(tr("Bands"), this);
    sizer_action = new QAction(tr("SiZer Map"), this);
    modes_action = new QAction(tr("Modes"), this);
    for (QAction* action :
         {histogram_action, kernels_action, cdf_action, bands_action, sizer_action, modes_action})
        action->setCheckable(true);
    // triggered fires for the user's clicks but not for setChecked, so set_additions can bring the
    // boxes into line without coming back here through take_addition_actions.
    for (QAction* action : {cdf_action, bands_action, sizer_action, modes_action})
        connect(action, &QAction::triggered, this, &TForm2::take_addition_actions);
    // Ticking one beneath the density unticks the other.
    connect(histogram_action, &QAction::triggered, this, [this](bool on) {
        // Unticking the other box from code emits no triggered signal, so take_addition_actions
        // runs once, after both boxes have their final state.
        if (on) kernels_action->setChecked(false);
        take_addition_actions();
    });
    connect(kernels_action, &QAction::triggered, this, [this](bool on) {
        if (on) histogram_action->setChecked(false);
        take_addition_actions();
    });
    addActions(
        {histogram_action, kernels_action, cdf_action, bands_action, sizer_action, modes_action});
    studies_job = new BackgroundLoad(this);
    studies_progress =
        new LoadProgress(*studies_job, this, tr("Working Out"), tr("Working out the figure"));
    studies_progress->set_over(this);
    figure_view->set_map_handlers({[this](double x, double y) {
                                       // The studies are looked up at each hover instead of being
                                       // captured, so the words come from the map now held.
                                       // Without a map or own samples the text is empty.
                                       const Studies* studies = additions_.studies.get();
                                       if (!studies || !studies->map || !shown_.samples)
                                           return QString();
                                       return QString::fromStdString(map_cell_words(
                                           *studies->map, shown_.samples->origin, x, y));
                                   },
                                   [this](double y) {
                                       // A click sets a spread only where the map's row yields one
                                       // and a choose_spread_ handler is installed; otherwise
                                       // nothing happens.
                                       const Studies* studies = additions_.studies.get();
                                       if (!studies || !studies->map || !choose_spread_) return;
                                       if (const std::optional<double> spread =
                                               map_row_spread(*studies->map, y))
                                           choose_spread_(*spread);
                                   }});
    enable_addition_actions();
}

// Starts from the present additions and changes just what has a box, so settings without one, such
// as the level, the resamples and the mode test, survive a click.
void TForm2::take_addition_actions() {
    FigureAdditions chosen = additions_;
    using Overlay = FigureAdditions::Overlay;
    chosen.overlay = histogram_action->isChecked() ? Overlay::histogram
                     : kernels_action->isChecked() ? Overlay::kernels
                                                   : Overlay::none;
    chosen.cdf = cdf_action->isChecked();
    using Bands = FigureAdditions::Bands;
    // The command line's simultaneous band stays so while the box is ticked.
    chosen.bands = !bands_action->isChecked()    ? Bands::none
                   : chosen.bands == Bands::none ? Bands::pointwise
                                                 : chosen.bands;
    // A kind already chosen is kept while the box stays ticked. Unticking forgets it, so ticking
    // again starts from slope, as the bands start again from pointwise.
    chosen.sizer = sizer_action->isChecked()
                       ? std::optional(chosen.sizer.value_or(estimate::SizerOf::slope))
                       : std::nullopt;
    chosen.modes = modes_action->isChecked();
    set_additions(chosen);
}

// Puts the additions into force from wherever they come: stores them, makes the boxes match,
// copies them to shown_ and refreshes. The figure is redrawn at once with the studies at hand, and
// again from take_studies when a job started here delivers.
void TForm2::set_additions(const FigureAdditions& additions) {
    additions_ = additions;
    using Overlay = FigureAdditions::Overlay;
    histogram_action->setChecked(additions.overlay == Overlay::histogram);
    kernels_action->setChecked(additions.overlay == Overlay::kernels);
    cdf_action->setChecked(additions.cdf);
    bands_action->setChecked(additions.bands != FigureAdditions::Bands::none);
    sizer_action->setChecked(additions.sizer.has_value());
    modes_action->setChecked(additions.modes);
    shown_.additions = additions_;
    refresh_studies();
    refresh_figure();
}

// What a running job was asked, kept only to compare with the next request; the worker itself gets
// copies of the samples and additions. Sets compare by pointer, and holding the shared pointer
// keeps the address from being reused by another set meanwhile. An input added to the studies
// belongs here too, or a change to it would pass for the request already running.
struct TForm2::StudyRequest {
    std::shared_ptr<const estimate::SampleSet> set;
    double spread;
    std::pair<double, double> range;
    std::optional<double> lower, upper;
    estimate::BoundaryMethod method;
    FigureAdditions::Bands bands;
    double level;
    int resamples;
    std::uint64_t random_start;
    std::optional<estimate::SizerOf> sizer;
    int sizer_spreads;
    bool modes;
    std::optional<int> mode_test;
    bool operator==(const StudyRequest&) const = default;
};

// Starts a background job for the studies the figure needs, unless the Figure is off, the drawing
// has no own samples, the studies held already answer the additions, or an equal request is
// running.
void TForm2::refresh_studies() {
    // Goes by the action and not by showing_figure(): show_view calls this before it makes the
    // figure view visible, when showing_figure() would still say no.
    if (!figure_action->isChecked() || !shown_.samples) return;
    const estimate::OwnSamples& own = *shown_.samples;
    const FigureAdditions& a = additions_;
    if (studies_hold(own, a, a.studies.get())) return;
    const estimate::Boundary boundary = own.boundary();
    // Only a simultaneous band depends on the spread and the range shown.
    const bool spread_bound = a.bands == FigureAdditions::Bands::simultaneous;
    // Inputs that do not matter are set to zero so that they cannot make two requests differ. With
    // a pointwise band, going from spread 0.5 to 0.8 gives an equal request and the job goes on;
    // with a simultaneous band the two differ and a new job is started.
    auto request = std::make_shared<const StudyRequest>(
        StudyRequest{own.set, spread_bound ? own.spread : 0.0,
                     spread_bound ? own.shown_range() : std::pair{0.0, 0.0}, boundary.lower,
                     boundary.upper, boundary.method, a.bands, a.level, a.resamples, a.random_start,
                     a.sizer, a.sizer_spreads, a.modes, a.mode_test});
    // The overlay and the cumulative distribution are not part of a request, so ticking those
    // while a band is being worked out leaves the job alone.
    if (studies_job->running() && studying_ && *studying_ == *request) return;
    studying_ = request;
    // A box shared by the two callbacks below: the worker fills it, the finishing one reads it,
    // and it lives until both are gone.
    auto result = std::make_shared<std::shared_ptr<const Studies>>();
    // Capturing own and a by value copies the objects they refer to, so the worker does not see
    // later changes to shown_ or additions_.
    studies_job->start_counted(
        QString::fromStdString(own.origin.file),
        [own, a, result](numerics::Progress& progress) {
            *result = std::make_shared<const Studies>(work_out(own, a, a.studies.get(), &progress));
        },
        [this, result](std::exception_ptr failure) {
            // Cleared before the outcome is examined, so a cancelled or failed request, and the
            // sample set it holds, is not kept. A null failure must not be rethrown and means
            // success; a cancelled job ends without a message, and bad_alloc is caught before its
            // base class to get its own words.
            studying_.reset();
            try {
                if (failure) std::rethrow_exception(failure);
            } catch (const numerics::Cancelled&) {
                return;
            } catch (const std::bad_alloc&) {
                return show_message(tr("Out of memory"));
            } catch (const std::exception& e) {
                return show_message(QString::fromUtf8(e.what()));
            }
            take_studies(*result);
        });
}

// Studies of other samples than those shown now are dropped.
void TForm2::take_studies(const std::shared_ptr<const Studies>& studies) {
    if (!shown_.samples || shown_.samples->set != studies->set) return;
    additions_.studies = studies;
    shown_.additions = additions_;
    refresh_figure();
    // The additions may have changed while the job ran. If the new studies do not answer the
    // present ones, this starts another job; if they do, it returns at studies_hold and the chain
    // ends.
    refresh_studies();
}

void TForm2::enable_addition_actions() {
    const bool own = shown_.samples.has_value();
    for (QAction* action :
         {histogram_action, kernels_action, cdf_action, bands_action, sizer_action, modes_action})
        action->setEnabled(own);
    // False without own samples as well, so the label below tests own separately: the limit is
    // named only when there are samples and they are too many.
    const bool few = own && shown_.samples->set->size() <= estimate::kMostKernels;
    kernels_action->setEnabled(few);
    // Samples too many for their kernels leave the entry unticked, not stuck on.
    if (own && !few && additions_.overlay == FigureAdditions::Overlay::kernels) {
        // Nothing is redrawn here; show_drawing calls this before its refreshes, which then see
        // the corrected overlay. The choice is really dropped, so a later, smaller set does not
        // bring the kernels back by itself.
        additions_.overlay = FigureAdditions::Overlay::none;
        shown_.additions = additions_;
        kernels_action->setChecked(false);
    }
    kernels_action->setText(
        few || !own ? tr("Kernels Beneath")
                    : tr("Kernels Beneath (up to %1 samples)").arg(estimate::kMostKernels));
}

// A picture without curves has no numbers to give: its table would be a
// header alone.
void TForm2::enable_data_actions() {
    // Judged by the picture as it is now, so this has to run again after each new picture;
    // show_drawing sees to that.
    const bool curves = !Image1->picture().curves().empty();
    for (QAction* action : data_actions_)
        action->setEnabled(curves);
}

void TForm2::schepping() { graphics_width = Image1->width(); }

// isVisibleTo answers for the view's own state even while this window is hidden, where isVisible()
// would be false and show_view would mistake the Figure for the Picture.
bool TForm2::showing_figure() const { return figure_view->isVisibleTo(this); }

// The Picture keeps its pixels and the client size they need; the Figure is
// laid out for whatever size the window is given, maximised too. The frame
// is told of its new buttons in place: setting the widget's flags would hide
// the window and make it anew.
void TForm2::show_view(bool figure) {
    // Switches between the two forms. Asking for the form already shown does nothing, so neither
    // keep_view_ nor the stored size is touched by a repeated call.
    if (figure == showing_figure()) return;
    if (keep_view_) keep_view_(figure);
    if (!figure) {
        // A maximised or full-screen window goes back to normal before its size is noted, since
        // figure_size_ is the size figure_place offers the next time the Figure opens.
        if (isMaximized() || isFullScreen()) showNormal();
        figure_size_ = size();
    }
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowMaximizeButtonHint, figure);
    overrideWindowFlags(flags);
    // overrideWindowFlags changes only the widget's record, so an existing native window is told
    // separately. Before there is one, the handle is null and the record is enough.
    if (QWindow* frame = windowHandle()) frame->setFlags(flags);
    if (figure) {
        // The fixed size set for the picture is a minimum and maximum in one, and would hold
        // setGeometry to it. The new minimum must also stand before figure_place, which reads it.
        setMinimumSize(320, 200);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QRect place = figure_place();
        setGeometry(place);
        // A hidden window has its resize delivered only once shown.
        figure_view->setGeometry(0, 0, place.width(), place.height());
        refresh_studies();
        refresh_figure();
    } else {
        setFixedSize(Image1->size());
    }
    // The swap comes last, so the view appears with its geometry and figure already set; until
    // here showing_figure() gives the old answer.
    Image1->setVisible(!figure);
    figure_view->setVisible(figure);
}

// The main window stays on top: the Figure opens beside it, at the size it
// was left at where there is room. Before the main window is shown its frame
// is not known, only where it will stand (pos) and about how large it is.
QRect TForm2::figure_place() const {
    // pos() includes the frame but size() does not, so a main window not yet visible has its size
    // grown by an assumed frame.
    const QRect main_frame =
        dialog_owner_->isVisible()
            ? dialog_owner_->frameGeometry()
            : QRect(dialog_owner_->pos(), dialog_owner_->size().grownBy(frame_room));
    // The leading :: picks the free function of the same name; without it the name would resolve
    // to this member.
    return ::figure_place(screen()->availableGeometry(), main_frame, figure_size_, minimumSize(),
                          geometry().topLeft());
}

// Own samples' figure is evaluated anew for each view, from a copy of what
// was drawn that the view's worker owns; a page's or a run's is its record.
void TForm2::refresh_figure() {
    if (!figure_action->isChecked()) return;
    // The origin and the source are replaced before the figure is shown, even by nothing, so a
    // page's or a run's figure is never evaluated from the samples shown before it.
    figure_view->set_samples_origin(shown_.samples ? std::optional(shown_.samples->origin)
                                                   : std::nullopt);
    if (shown_.samples)
        figure_view->set_source([shown = shown_](double lo, double hi, int points) {
            return own_figure(shown, lo, hi, points);
        });
    else
        figure_view->set_source(nullptr);
    try {
        // Called without keep_view, so each refresh, even one caused by ticking a box, returns a
        // zoomed view to the whole range.
        figure_view->show_figure(figure_of(Image1->picture(), shown_));
    } catch (const numerics::ActionError& e) {
        // Its curves cannot be shown at their points: the rest of it, and why.
        ShownDrawing bare = shown_;
        // Only a copy is stripped; shown_ keeps its curves and additions for the data table and
        // the next refresh.
        bare.curves = {};
        bare.additions = {};
        figure_view->show_figure(figure_of(Image1->picture(), bare));
        show_message(QString::fromUtf8(e.what()));
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    // The figure takes the whole client area, while the message keeps its height and follows the
    // width alone.
    if (figure_view) figure_view->setGeometry(rect());
    if (message) message->resize(width(), message->height());
    QWidget::resizeEvent(event);
}

void TForm2::show_message(const QString& text) {
    // The text is also the tooltip, so words cut off by a narrow window can still be read. A new
    // message replaces the last one.
    message->setText(text);
    message->setToolTip(text);
    message->setAccessibleName(text);
    message->show();
}

void TForm2::clear_message() { message->hide(); }

canvas::CurveTable TForm2::curve_table() const {
    const canvas::Picture& picture = Image1->picture();
    return canvas::tabulate(picture.curves(), picture.width());
}

// Takes over a new drawing. The additions belong to the window, so they overwrite those the
// drawing brought. enable_addition_actions must precede the refreshes, because it may take the
// kernels off.
void TForm2::show_drawing(ShownDrawing drawing) {
    shown_ = std::move(drawing);
    shown_.additions = additions_;
    Image1->setAccessibleDescription(shown_.description);
    enable_data_actions();
    enable_addition_actions();
    refresh_studies();
    refresh_figure();
}

QString TForm2::readout(int column) const {
    // The table is held in a local because row points into it. It is built anew on each call, so
    // each mouse move over the picture tabulates the curves.
    const canvas::CurveTable table = curve_table();
    const canvas::CurveTable::Row* row = canvas::nearest_row(table, column);
    return row ? readout_text(table, *row, shown_.samples ? &shown_.samples->origin : nullptr)
               : QString();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QString text = readout(move->position().toPoint().x());
        // No row near the cursor gives an empty text, which must hide the tip, or the last readout
        // would stay up. The event is still passed on below, so the picture handles it as usual.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(move->globalPosition().toPoint() + QPoint(16, 16), text, Image1);
    } else if (watched == Image1 && event->type() == QEvent::Leave) {
        QToolTip::hideText();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::copy_picture() { QGuiApplication::clipboard()->setImage(Image1->image()); }

void TForm2::save_picture() {
    save_as(tr("The picture"), ".png", [this](const QString& path) { return write_picture(path); });
}

void TForm2::copy_data() {
    try {
        // The clipboard is set only once the whole table has been made, so a failure leaves its
        // former contents in place.
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(data_table(table_writer::tab_separated)));
    } catch (const numerics::ActionError& e) {
        report_failure_(tr("The data could not be copied\n\n%1").arg(QString::fromUtf8(e.what())));
    }
}

void TForm2::save_data() {
    save_as(tr("The data"), ".csv", [this](const QString& path) { return write_data(path); });
}

// Proposes the last export's settings with this figure's words, lets the user choose, evaluates
// the figure on this thread and writes it. A PNG is written in a background job that can be
// cancelled, other formats at once. Each outcome goes through exported, except a cancelled dialog,
// which changes nothing.
void TForm2::export_figure() {
    // The view shown, where the Figure is zoomed.
    const auto shown_figure = [this](int points) {
        return showing_figure() && figure_view->zoomed()
                   ? figure_view->view_figure(points)
                   : figure_of(Image1->picture(), shown_, points);
    };
    FigureExport proposed = last_export_;
    // The figure's own words, where none of the session's stand in for them:
    // the Figure's as shown, else those of a figure of two points.
    FigureWords own;
    const auto take_words = [&own](const figure::Figure& words) {
        own = {QString::fromStdString(words.title), QString::fromStdString(words.x_title)};
    };
    try {
        if (showing_figure())
            take_words(figure_view->shown());
        else
            take_words(figure_of(Image1->picture(), shown_, 2));
    } catch (const std::exception& e) {
        return exported(proposed, QString::fromUtf8(e.what()));
    }
    if (!proposed.words.title) proposed.words.title = own.title;
    if (!proposed.words.x_label) proposed.words.x_label = own.x_label;
    QString name = shown_.name;
    // The new name follows the last export's format: after an SVG, "run.png" is proposed as
    // "run.svg", after a PNG it stays, and otherwise it becomes "run.pdf". A name without ".png"
    // at its end is left as it is.
    const std::optional<FigureFormat> last = figure_format(last_export_.path);
    name.replace(QRegularExpression("\\.png$"), last == FigureFormat::svg   ? ".svg"
                                                : last == FigureFormat::png ? ".png"
                                                                            : ".pdf");
    proposed.path = QDir(save_folder_).filePath(name);
    std::optional<FigureExport> chosen = choose_export_(proposed);
    if (!chosen) return;
    // Words left as the figure's own follow the figure shown next time.
    if (chosen->words.title == own.title) chosen->words.title.reset();
    if (chosen->words.x_label == own.x_label) chosen->words.x_label.reset();
    // Its curves at a point for each of the export's device pixels, a
    // thousand at least.
    const int points =
        std::max(1000, static_cast<int>(std::ceil(chosen->size.width() * chosen->scale)));
    figure::Figure figure;
    try {
        // Evaluated before any job starts, so a later drawing cannot alter the export. A width of
        // 400 at scale 2 needs 800 points and gets the minimum of 1000; 801 at scale 1.5 gives
        // 1201.5, rounded up to 1202.
        figure = with_words(shown_figure(points), chosen->words);
    } catch (const std::exception& e) {
        return exported(*chosen, QString::fromUtf8(e.what()));
    }
    if (figure_format(chosen->path) != FigureFormat::png)
        return exported(*chosen, write_figure(chosen->path, figure, chosen->size, chosen->scale));
    // Shared by the worker and the finishing callback; an empty optional means the figure was
    // written. The worker has its own copies of the choice and the figure, and reads nothing of
    // the window.
    auto failure = std::make_shared<std::optional<QString>>();
    exports->start(
        QFileInfo(chosen->path).fileName(), BackgroundLoad::Step::exporting,
        [chosen = *chosen, figure = std::move(figure),
         failure](samples_reader::ReadProgress& progress) {
            *failure =
                write_figure(chosen.path, figure, chosen.size, chosen.scale, &progress.cancelled);
        },
        [this, chosen = *chosen, failure](std::exception_ptr thrown) {
            // An exception from the worker is turned into a reason like those write_figure
            // returns; without one, the returned result stands. bad_alloc comes first because it
            // is also a std::exception.
            try {
                if (thrown) std::rethrow_exception(thrown);
            } catch (const std::bad_alloc&) {
                *failure = tr("Out of memory");
            } catch (const std::exception& e) {
                *failure = QString::fromUtf8(e.what());
            }
            exported(chosen, *failure);
        });
}

// The settings and the folder are remembered only after success, so a failed export does not
// change what is proposed next.
void TForm2::exported(const FigureExport& chosen, const std::optional<QString>& failure) {
    if (failure)
        return report_failure_(tr("The figure could not be exported as\n%1\n\n%2")
                                   .arg(QDir::toNativeSeparators(chosen.path), *failure));
    last_export_ = chosen;
    save_folder_ = QFileInfo(chosen.path).absolutePath();
}

// Shared by picture and data: "run.png" with the suffix ".csv" is proposed as "run.csv", from
// which choose_file_ also picks its kind of dialog. The write function returns a reason on failure
// and nothing on success, and only success moves save_folder_.
void TForm2::save_as(const QString& what, const QString& suffix,
                     const std::function<std::optional<QString>(const QString&)>& write) {
    QString name = shown_.name;
    name.replace(QRegularExpression("\\.png$"), suffix);
    const QString path = choose_file_(QDir(save_folder_).filePath(name));
    if (path.isEmpty()) return;
    if (const auto reason = write(path)) {
        // The three texts go into one arg call, which fills them in a single pass; chained calls
        // would take a "%3" within a path for a place marker.
        report_failure_(tr("%1 could not be saved as\n%2\n\n%3")
                            .arg(what, QDir::toNativeSeparators(path), *reason));
        return;
    }
    save_folder_ = QFileInfo(path).absolutePath();
}

std::string TForm2::data_table(table_writer::Format format) const {
    if (shown_.samples) return own_data_table(format);
    const canvas::CurveTable curves = curve_table();
    // Each row must follow the order of the headings: column, x, then one value per curve as the
    // table lists them.
    table_writer::Table table{{"column", "x"}, {}};
    for (const canvas::CurveTable::Heading& curve : curves.curves)
        table.headings.push_back(curve.name);
    for (const canvas::CurveTable::Row& row : curves.rows) {
        std::vector<std::optional<double>>& cells = table.rows.emplace_back();
        cells = {row.column, row.x};
        cells.insert(cells.end(), row.values.begin(), row.values.end());
    }
    return table_writer::write(table, format);
}

// Own samples' curves drawn, evaluated anew at the data's points over the
// range they are drawn over, in the file's units, each heading naming the
// curve and its unit ("density (1/min)", on a log scale "density per min
// (1/min)"); x first in the file's units, on a log scale
// with ln_x beside it. An empty cell where a curve is undefined.
std::string TForm2::own_data_table(table_writer::Format format) const {
    // Requires own samples; data_table checks for them before calling.
    const estimate::OwnSamples& own = *shown_.samples;
    const estimate::SamplesOrigin& origin = own.origin;
    const auto [lo, hi] = own.shown_range();
    // One row per column of the picture unless data_points_ says otherwise: a picture 532 wide
    // asks for 532 points. On a log scale these are evenly spaced logarithms.
    const std::vector<double> x =
        estimate::even_points(lo, hi, data_points_.value_or(Image1->picture().width()));
    const estimate::CurvesAndErrors banded = shown_curves(shown_, x);
    const estimate::Curves& curves = banded.curves;
    estimate::require_representable(curves, own.spread, shown_.curves);
    table_writer::Table table{{"x"}, {}};
    if (origin.logarithmic) table.headings.push_back("ln_x");
    // Each curve's band beside it, where bands are asked for.
    const std::vector<BandEdges> bands = band_edges(shown_, banded);
    // Finds a curve's band, or null where it has none. Headings and rows both ask here, so the two
    // edge columns are present in both or in neither.
    const auto band_of = [&](int type) {
        const auto at = std::find_if(bands.begin(), bands.end(),
                                     [&](const BandEdges& b) { return b.type == type; });
        return at == bands.end() ? nullptr : &*at;
    };
    // The drawn curves in heading order with their units; the rows walk this same list, which
    // keeps the cells beneath their headings. A density with a band takes three columns: density,
    // density_lower and density_upper.
    std::vector<std::pair<int, estimate::CurveUnits>> drawn;
    for (int type = 0; type < estimate::curve_types; ++type) {
        if (!shown_.curves[static_cast<std::size_t>(type)]) continue;
        const std::string name =
            montecarlo::derived_functions[static_cast<std::size_t>(type)].curve_name;
        drawn.push_back({type, estimate::curve_units(name, &origin)});
        const estimate::CurveUnits& units = drawn.back().second;
        table.headings.push_back(units.name + " (" + units.unit + ")");
        if (band_of(type))
            for (const char* edge : {"_lower", "_upper"})
                table.headings.push_back(units.name + edge + " (" + units.unit + ")");
    }
    // The cumulative distribution has no unit: the share of the samples below.
    const bool cdf = shown_.additions.cdf;
    // Evaluated at the same x as the curves, so F[j] belongs to row j. It is empty when not asked
    // for, and then not read.
    const std::vector<double> F =
        cdf ? estimate::cumulative(*own.set, own.spread, own.boundary(), x) : std::vector<double>();
    if (cdf) table.headings.push_back("cdf");
    for (std::size_t j = 0; j < x.size(); ++j) {
        std::vector<std::optional<double>>& cells = table.rows.emplace_back();
        const double value = origin.value_at(x[j]);
        cells.push_back(value);
        if (origin.logarithmic) cells.push_back(x[j]);
        // Converts a value to the file's units at this row's x. A NaN marks an undefined point and
        // becomes an empty cell instead of a number.
        const auto in_units = [&, value = value](const estimate::CurveUnits& units, double v) {
            return std::isnan(v) ? std::nullopt
                                 : std::optional(static_cast<double>(units.of(v, value)));
        };
        for (const auto& [type, units] : drawn) {
            cells.push_back(in_units(units, curves.values[type][j]));
            if (const BandEdges* band = band_of(type)) {
                cells.push_back(in_units(units, band->lower[j]));
                cells.push_back(in_units(units, band->upper[j]));
            }
        }
        if (cdf) cells.push_back(F[j]);
    }
    return table_writer::write(table, format);
}

std::optional<QString> TForm2::write_picture(const QString& path) const {
    // The PNG is encoded in memory first, so an encoding error is returned before the file at path
    // is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(Image1->image())) return writer.errorString();
    return write_output(path, png);
}

std::optional<QString> TForm2::write_data(const QString& path) const {
    std::string table;
    try {
        // The table is complete before write_output is called. Only an ActionError becomes a
        // reason here; other exceptions pass to the caller.
        table = data_table(table_writer::csv);
    } catch (const numerics::ActionError& e) {
        return QString::fromUtf8(e.what());
    }
    return write_output(path, QByteArray::fromStdString(table));
}

void TForm2::closeEvent(QCloseEvent* event) { niet_doen(event); }

void TForm2::set_drop_handler(DropHandler handler) {
    // An empty handler also turns drops off, as a std::function converts to false when it holds
    // nothing.
    drop_ = std::move(handler);
    setAcceptDrops(static_cast<bool>(drop_));
}

void TForm2::dragEnterEvent(QDragEnterEvent* event) {
    // A drag without a local file is not accepted here, and Qt then delivers no drop for it.
    if (!local_file_of(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent* event) {
    const QString path = local_file_of(event->mimeData());
    // The handler is tested as well as the path, since calling an empty std::function throws.
    if (path.isEmpty() || !drop_) return;
    event->acceptProposedAction();
    drop_(path);
}

// Every close request is refused; it also clears an hour-glass left behind.
void TForm2::niet_doen(QCloseEvent* event) {
    // An ignored close event leaves the window open, where an accepted one would hide it.
    event->ignore();
    set_screen_cursor(ScreenCursor::Default);
}
