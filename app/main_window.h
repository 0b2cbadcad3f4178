// The main window "Kernova": every control and every event handler.
//
// How one event travels: a control's signal calls a handler here. An action
// handler runs begin_busy, reads its page's controls (a track-bar position p
// becomes the fraction p / graphics_width), hands the graphics window's
// picture and the parameters to a computation module in numerics/, which
// draws on the picture and repaints it through Picture::update(); the handler
// ends with apply_ui_flags. A module that fails throws at the failing step
// (numerics::ActionError, or std::bad_alloc beyond the memory budget): the
// window is ready again all the same, and then shows the error's text. The
// graphics window then keeps what its picture shows (shown_drawing.h).
// Handlers never process events while they run.
//
// The window's parts live in files named after them: the pages' layout
// (main_window_layout.cpp), the controls' tooltips (control_tips.cpp), the
// names and descriptions of drawings (drawing_description.cpp), opening own
// samples and dropping files (samples_loading.cpp), and live redraw
// (live_redraw.cpp).
#pragma once

#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "app/samples_dialog.h"
#include "app/shown_drawing.h"
#include "estimate/own_samples.h"

class BackgroundLoad;
class LiveRedraw;
class LoadProgress;
class QMenu;
class QShortcut;
struct PreparedColumn;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;
class SpinEdit;
class TForm2;
class TrackBar;

// A spread value, in the samples' units, outside the spreads a user can set
// for them; what says so names the range in those units. Not an action's
// failure: it passes the busy bracket's error report by.
struct SpreadOutsideRange {
    QString message;
};

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The graphics window exists only after this one; actions draw on its
    // picture. It also offers "Open Samples…" and takes dropped files. Both
    // windows are placed where each is whole (window_placement.h).
    void attach_graphics(TForm2& form2);

    // Shows an action's error text; a message box unless a test records it.
    using ErrorReporter = std::function<void(const QString&)>;
    void set_error_reporter(ErrorReporter reporter) { report_error_ = std::move(reporter); }
    const ErrorReporter& error_reporter() const { return report_error_; }

    // Entries 1..20 (0 is unused); those below decide something.
    std::array<bool, 21> ui_flags{};
    enum UiFlag : std::size_t {
        enable_show_graphics = 2,             // Button2, "Show Graphics"
        enable_show_graphics_continuous = 3,  // Button3, "Show Graphics "
        enable_monte_carlo = 5,               // Button5, "Monte Carlo Method"
        enable_display_derived = 6,           // Button6, "Display Derived Functions : "
        show_discrete_spread = 11,            // TrackBar1's thumb
        show_monte_carlo_spread = 12,         // TrackBar2's thumb
        show_continuous_spread = 13,          // TrackBar3's thumb
    };

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QPushButton* Button1;

    // "Discrete"
    QPushButton* Button2;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox7;
    TrackBar* TrackBar1;
    TrackBar* TrackBar7;
    SpinEdit* SpinEdit3;
    RadioGroup* RadioGroup2;
    QLabel* Label10;
    QLabel* Label8;
    QLabel* Label3;

    // "Monte Carlo"
    QPushButton* Button5;
    QGroupBox* GroupBox1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    QPushButton* Button6;
    RadioGroup* RadioGroup1;
    TrackBar* TrackBar2;
    SpinEdit* SpinEdit2;
    QLabel* Label4;
    QLabel* Label9;

    // "Continuous"
    QGroupBox* GroupBox3;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    TrackBar* TrackBar3;
    RadioGroup* RadioGroup3;
    QPushButton* Button3;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label2;

    // The radio group of each page's items, in tab order.
    RadioGroup* page_items(int page) const;
    // The boxes of the derived functions, by type.
    std::array<QCheckBox*, 5> derived_boxes() const;

    // Own samples: "Open Samples…" (Ctrl+O), and on the Monte Carlo page the
    // file, column and count of the samples loaded, while there are some.
    QAction* open_samples_action;
    QLabel* loaded_samples;
    // The samples loaded from a file, with their spread, boundary and range
    // (estimate/own_samples.h): what is loaded, in one place. None once a
    // run has drawn samples of its own.
    const estimate::OwnSamples* own_samples() const { return own_ ? &*own_ : nullptr; }
    // Their spread, in place of the spread slider while they are loaded: a
    // slider in ratio steps of about 2 % over the spreads a user can set,
    // and beside it the spread typed exactly (Enter takes it).
    TrackBar* own_spread_slider;
    QLineEdit* own_spread_edit;
    // Sets the spread of own samples exactly: the slider moves to its
    // nearest position (an end, for a rule's value beyond the spreads a
    // user can set), the edit, the label and the tooltips follow, and live
    // redraw draws again.
    void set_own_spread(double spread);
    // "Spread", in the picture's menu while own samples are loaded: each
    // rule with its bandwidth in the samples' units; choosing one records
    // it with the samples and sets the spread to its value.
    QMenu* spread_menu;
    void choose_spread(const estimate::SpreadRule& choice);
    // "Boundary", in the picture's menu while own samples with a declared
    // bound are loaded: reflect, renormalize or the linear boundary kernel.
    QMenu* boundary_menu;
    void choose_boundary(estimate::BoundaryMethod method);
    // What the spread slider of the Monte Carlo page does, before the spread
    // of own samples in their units.
    static QString monte_carlo_spread_tip();
    // Where the linear boundary kernel's density was drawn as 0 in the last
    // display of own samples: how many of the picture's columns.
    std::size_t own_clipped_columns() const { return own_clipped_; }

    // "Live" (Ctrl+L): while checked, a change of a control that the last
    // drawing action reads draws that action again, without the busy bracket;
    // a failure then shows in the graphics window instead of a message box.
    // Never a new Monte Carlo run, which would draw new random numbers.
    QAction* live_action;
    LiveRedraw* live;

    // "Help" (F1 on either window): a window that explains the pages, the
    // curves and their colours, and the shortcuts.
    QAction* help_action;
    void show_help();

    void aanvang();
    void begin_busy();
    void apply_ui_flags();
    // begin_busy, the work, apply_ui_flags: the bracket of every action. An
    // exception ends the work early; once the window is ready again its text
    // is reported ("Out of memory" for an allocation that failed), and
    // returned. A picture the action drew on is named and described after it.
    std::optional<QString> run_action(ActionKind kind, const std::function<void()>& work);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void RadioGroup3Click();
    void SpinEdit2Change();

    // "Open Samples…": asks for a file, then opens it as open_file does.
    void open_samples();
    // Reads a file, asks for its column and support, and loads its samples.
    // The file is read and its column sorted beside the window's thread, so
    // open_file returns at once; a second open cancels the first. While a
    // load runs, the controls that act on the store wait: "Monte Carlo
    // Method" and "Display Derived Functions : " are disabled, the spread
    // slider redraws nothing live, and the "Spread" menu is disabled.
    void open_file(const QString& path);
    // Cancelling a load (its Cancel, or Escape on any window) leaves
    // everything as it was.
    BackgroundLoad* load;
    LoadProgress* load_progress;
    bool loading() const;
    // The rules' bandwidths for the "Spread" menu, worked out beside the
    // window's thread (at 10^7 values they take seconds): once samples have
    // loaded beside it, or when the menu first opens for samples loaded at
    // once. Meanwhile the menu's entries are disabled and say so.
    BackgroundLoad* spread_rules;
    // Reads a file and loads its samples with the given column and support,
    // without asking, and returns once they are loaded: a file for a
    // rendered picture. Returns why it failed; a spread value outside the
    // spreads a user can set is thrown as SpreadOutsideRange, which the
    // command line reports as a misuse of its option.
    std::optional<QString> load_file(const QString& path, const SamplesOptions& options);
    // The file the command line names when the windows open: loaded as
    // load_file loads it, but beside the window's thread as open_file reads
    // and sorts, so that it returns at once. What goes wrong, and what the
    // file may mean otherwise, is also said on standard error, for whoever
    // named it there; a spread value outside the spreads a user can set as a
    // misuse of --bandwidth.
    void open_named_file(const QString& path, const SamplesOptions& options);

    // Ask for the file to open (empty: cancelled), and for its column and
    // support (nullopt: cancelled): standard dialogs unless a test replaces them.
    using SamplesFileChooser = std::function<QString()>;
    void set_samples_file_chooser(SamplesFileChooser c) { choose_samples_file_ = std::move(c); }
    // `last`: what the dialog chose before the file was read again.
    using SamplesAsker = std::function<std::optional<SamplesOptions>(const samples_reader::Table&,
                                                                     const SamplesOptions& last)>;
    void set_samples_asker(SamplesAsker asker) { ask_samples_ = std::move(asker); }

  protected:
    // Closing this window ends the program, whatever the graphics window says.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The work of the three actions live redraw repeats, read from the controls.
    void draw_discrete();
    void draw_continuous();
    void draw_derived();
    // The work without the bracket: runs it, then names and describes a
    // picture it drew on. Returns why it failed.
    std::optional<QString> perform(ActionKind kind, const std::function<void()>& work);

    // The face, the size, the row of tabs and the three pages' controls.
    void build_pages();
    void build_discrete_page();
    void build_monte_carlo_page();
    void build_continuous_page();
    // A one-line tooltip on every control, also its accessible description.
    void explain_controls();
    void connect_handlers();
    void add_samples_action();
    void add_spread_menu();
    void fill_spread_menu();
    void work_out_spread_choices();
    // For samples no longer loaded.
    void forget_spread_choices();
    void add_boundary_menu();
    void fill_boundary_menu();
    void add_own_spread();
    // The spread typed in its edit, taken where it can be used.
    void take_typed_spread();
    void redraw_own_display();
    void add_live_action();
    void add_help_action();
    // Live redraw follows the controls each drawing action reads.
    void follow_controls();
    // A control that `kind` reads has changed.
    void control_changed(ActionKind kind);
    void redraw_live();

    // Chooses the column and support, and loads its samples: the page, the
    // spread and the label change only once that has succeeded.
    void use_column(samples_reader::Table& table, const SamplesOptions& options);
    // use_column's second part, on the window's thread: the column prepared
    // beside it (sorted, checked, binned, its spread estimated) taken as the
    // samples loaded.
    void take_column(PreparedColumn&& prepared, const SamplesOptions& options);
    // The steps of open_file: the read, the dialog, the column.
    struct Opening {
        QString path;
        bool decimal_comma = false, chosen = false;
        SamplesOptions last;
        // A file the command line named: `last` holds its options, taken
        // without the dialog.
        bool named = false;
    };
    void read_beside(Opening opening);
    void after_reading(Opening opening, samples_reader::Table& table, std::exception_ptr failure);
    // A step of an opening as an action; for a named file, what fails is
    // said on standard error too.
    std::optional<QString> run_opening_step(bool named, ActionKind kind,
                                            const std::function<void()>& work);
    // Waits or no longer waits for a load.
    void follow_loading();
    // Says which file's samples are loaded, while there are some.
    void show_loaded_samples();
    // Whether own samples, which no test function made, are loaded.
    bool samples_from_file() const { return own_.has_value(); }
    // The spread controls of the samples loaded, or of a run, in view.
    void show_spread_controls();
    // The derived functions' boxes, ticked or not, by type.
    std::array<bool, 5> ticked_derived() const;

    // A track-bar position as a fraction of the picture width.
    double track_fraction(int position) const;
    double track_fraction(const TrackBar& bar) const;

    TForm2* Form2 = nullptr;
    ErrorReporter report_error_;
    SamplesFileChooser choose_samples_file_;
    SamplesAsker ask_samples_;
    std::optional<estimate::OwnSamples> own_;
    std::size_t own_clipped_ = 0;
    // The rules' bandwidths for the samples loaded, once worked out; or why
    // not (beyond the memory budget, say), and the entries are named only.
    std::vector<estimate::SpreadRule> spread_choices_;
    bool spread_choices_failed_ = false;
    QWidget* help_ = nullptr;
    std::vector<QShortcut*> cancel_keys_;
};

// x in fixed-point notation with exactly `decimals` digits after the point,
// the last one rounded half to even: "-", the integer part, ".", the digits.
// For finite x and 1 <= decimals <= 18.
QString fixed_to_str(int decimals, double x);
