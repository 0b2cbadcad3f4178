// The graphics window: the one picture every action draws on. Its context
// menu and shortcuts copy the picture or save it as PNG.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/figure_export.h"
#include "app/readout.h"
#include "app/shown_drawing.h"
#include "data/table_writer.h"

class FigureView;
class ImageView;
class QAction;
class QLabel;

class BackgroundLoad;
class LoadProgress;

class TForm2 : public QWidget {
    Q_OBJECT
  public:
    // Created after the main window, and placed in its centre.
    explicit TForm2(const QWidget& main_window);

    ImageView* Image1;
    // The picture's width in pixels; track-bar positions are divided by it.
    int graphics_width = 0;

    void schepping();

    // The view of the drawing: the Picture, its exact pixels at the fixed
    // client size, or the Figure, its values on axes in the data's units, in
    // a window that can be resized and maximised. "Figure" (Ctrl+G) toggles.
    QAction* figure_action;
    FigureView* figure_view = nullptr;
    bool showing_figure() const;
    // The Figure's place: clear of the main window, whole on the screen
    // (figure_place in window_placement.h), at the size it was left at
    // where there is room.
    QRect figure_place() const;

    // What own samples' figure adds beneath the density and beside it, and
    // their data with it: "Histogram Beneath", "Kernels Beneath" (up to
    // estimate::kMostKernels samples) and "Cumulative Distribution" in the
    // menu, which say what is set; kept from one drawing to the next.
    const FigureAdditions& additions() const { return additions_; }
    void set_additions(const FigureAdditions& additions);
    QAction *histogram_action, *kernels_action, *cdf_action;
    // "Bands", "SiZer Map" and "Modes": the bands and the mode marks follow
    // the spread as the curves do; the map, the critical spreads and any
    // resamples are worked out beside the window's thread while the Figure
    // shows, with a progress window whose Cancel stops them, and kept while
    // the samples and their boundary stay.
    QAction *bands_action, *sizer_action, *modes_action;
    BackgroundLoad* studies_job;
    LoadProgress* studies_progress;
    // A click on a row of the SiZer map sets own samples' spread there.
    using SpreadChooser = std::function<void(double spread)>;
    void set_spread_chooser(SpreadChooser chooser) { choose_spread_ = std::move(chooser); }

    // What the picture shows, set by the action that drew it: the save
    // dialogs propose its name, the readout and the data give positions in
    // its samples' units, and screen readers read its description.
    const ShownDrawing& shown() const { return shown_; }
    void show_drawing(ShownDrawing drawing);

    // Asks where to save, proposing a path; an empty answer cancels. A
    // standard save dialog for the proposed path's kind of file, which
    // confirms before replacing a file, unless a test replaces it.
    using FileChooser = std::function<QString(const QString& proposed_path)>;
    void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
    // Shows why a save failed; a message box unless a test records it.
    using FailureReporter = std::function<void(const QString&)>;
    void set_failure_reporter(FailureReporter reporter) { report_failure_ = std::move(reporter); }

    // Where a file dropped on the window goes; until one is set, the window
    // takes no drops.
    using DropHandler = std::function<void(const QString& path)>;
    void set_drop_handler(DropHandler handler);

    // Where a view chosen is kept for the next start (the program's
    // settings): told of each change of view before the window shows it, so
    // that a session ended right after keeps it.
    using ViewKeeper = std::function<void(bool figure)>;
    void set_view_keeper(ViewKeeper keeper) { keep_view_ = std::move(keeper); }

    // A line over the top of the picture, for an action that failed while
    // redrawing live; the picture below keeps what the action drew.
    void show_message(const QString& text);
    void clear_message();
    QLabel* message = nullptr;

    // Hovering over the picture shows the record's values at the column under
    // the cursor, positions also in the file's units where the picture shows
    // own samples. The readout for a column; empty where nothing is recorded.
    QString readout(int column) const;

    // "Copy Picture" (Ctrl+C): the picture to the clipboard as an image.
    void copy_picture();
    // "Save Picture As…" (Ctrl+S): the picture's W x H pixels as a PNG file.
    void save_picture();
    // "Save Data As…" (Ctrl+Shift+S): the curves the picture shows, as CSV.
    void save_data();
    // "Copy Data": the same table, tab-separated, to the clipboard.
    void copy_data();
    // "Export Figure…" (Ctrl+E): the figure of the drawing as SVG, PDF or
    // PNG, where, at what size and for PNG at what scale the user chooses.
    void export_figure();
    // Asks how to export, proposing the last choice with the drawing's name;
    // none cancels. The export dialog unless a test replaces it.
    using ExportChooser = std::function<std::optional<FigureExport>(const FigureExport& proposed)>;
    void set_export_chooser(ExportChooser chooser) { choose_export_ = std::move(chooser); }
    // A PNG, whose time and memory grow with its pixels, is painted and
    // encoded beside the window's thread, with a progress window whose
    // Cancel stops it; export_figure returns at once. The vector formats,
    // lines and texts at any size, are written before it returns.
    BackgroundLoad* exports;
    LoadProgress* export_progress;

    // The curves the picture shows as a table: the column, the position x,
    // then each curve's value; for own samples their curves drawn, evaluated
    // at the data's points over the range drawn, x and each curve in the
    // file's units.
    std::string data_table(table_writer::Format format) const;
    // How many points own samples' data gives; none: one per picture column.
    void set_data_points(std::optional<int> points) { data_points_ = points; }
    // Write the picture as PNG, or its curves as CSV, to a path. Written
    // beside it and renamed over it only once complete, so a failure leaves
    // an earlier file whole and no partial file behind. Why it failed, if it
    // did: own samples' curve that the doubles cannot hold at the data's
    // points is written nowhere, and says so.
    std::optional<QString> write_picture(const QString& path) const;
    std::optional<QString> write_data(const QString& path) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void niet_doen(QCloseEvent* event);
    // The record of the picture, a row per column its curves reach.
    canvas::CurveTable curve_table() const;
    std::string own_data_table(table_writer::Format format) const;
    void add_picture_actions();
    void add_addition_actions();
    // The additions' entries as they apply to what is shown: own samples only.
    void enable_addition_actions();
    void take_addition_actions();
    void show_view(bool figure);
    void refresh_figure();
    // Starts the studies the additions ask for that are not yet worked out
    // for what is shown, unless the same are under way.
    void refresh_studies();
    void take_studies(const std::shared_ptr<const Studies>& studies);
    // "Copy Data" and "Save Data As…" are offered while the picture has curves.
    void enable_data_actions();
    // Asks where to save `what`, proposing the picture's name with this
    // suffix, and writes there; a failure is reported, a success remembers
    // the folder.
    void save_as(const QString& what, const QString& suffix,
                 const std::function<std::optional<QString>(const QString&)>& write);
    // An export's end: its failure reported, or the choice remembered.
    void exported(const FigureExport& chosen, const std::optional<QString>& failure);

    // Where the dialogs and message boxes belong: the main window, which
    // stays on top, so that they open above it rather than beneath.
    QWidget* dialog_owner_;
    ShownDrawing shown_;
    QString save_folder_;
    FileChooser choose_file_;
    FailureReporter report_failure_;
    ExportChooser choose_export_;
    // The words chosen last where they differ from the figure's own.
    FigureExport last_export_{{}, default_figure_size(FigureFormat::pdf), 1.0, {}};
    DropHandler drop_;
    ViewKeeper keep_view_;
    std::array<QAction*, 2> data_actions_{};
    // The size the Figure last had, which it gets again when shown.
    QSize figure_size_{960, 600};
    std::optional<int> data_points_;
    FigureAdditions additions_;
    SpreadChooser choose_spread_;
    // What the studies under way were asked for.
    struct StudyRequest;
    std::shared_ptr<const StudyRequest> studying_;
};
