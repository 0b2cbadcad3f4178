// What every control does, in one line: its tooltip, and what a screen
// reader says of it.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/controls.h"
#include "app/main_window.h"

// The sentence is kept once, here, and explain_controls() takes it for TrackBar2, so a new wording
// reaches that slider's tooltip and its accessible description together.
QString TForm1::monte_carlo_spread_tip() {
    return tr("σ of the kernel, in pixels of the picture's width");
}

// Pairs each control with one sentence, then hands the pairs to a loop, so a new control needs
// only a new row. The rows hold the pointers as they are at the call and the loop dereferences
// them, so every control named here must have been created before. The sentences are translated at
// the call too: after a change of language they stay as they were until this runs again.
void TForm1::explain_controls() {
    // Some sentences repeat numbers of app/control_ranges.h as plain text: the 100 to 10000 of
    // samples_count, and the 2 %, 1e-6 and 10 times of own_spread. Nothing ties them together, so
    // a changed range needs its sentence changed here as well.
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
        {TrackBar2, monte_carlo_spread_tip()},
        {own_spread_slider, tr("σ of the kernel in the samples' units: each step about 2 % "
                               "wider, from 1e-6 of their range to 10 times it")},
        {own_spread_edit, tr("σ of the kernel in the samples' units, as typed: Enter takes it")},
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
    // Qt passes a tooltip request on to the parent when a widget has no tooltip of its own, so a
    // sentence set on a group also shows over the buttons inside it that have none.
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
    // The loop runs to the number of tabs and not to the length of pages, so pages must hold a
    // sentence for each tab, in tab order: 0 discrete, 1 Monte Carlo, 2 continuous.
    for (int i = 0; i < PageControl1->count(); ++i) {
        PageControl1->setTabToolTip(i, pages[i]);
        // The page itself gets only the description for screen readers; a tooltip on it would show
        // over its children.
        PageControl1->widget(i)->setAccessibleDescription(pages[i]);
    }
    PageControl1->setAccessibleDescription(
        tr("Three workbenches: sampled densities, Monte Carlo samples, continuous functions"));
}
