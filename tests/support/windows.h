// Both windows as at start-up, on the offscreen platform, with every module
// back at its start and every error an action reports recorded, not shown.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "canvas/picture.h"
#include "numerics/continuous.h"
#include "numerics/discrete.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"

namespace test_support {

struct Windows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    QStringList errors;

    Windows() {
        montecarlo::reset();
        discrete::reset();
        continuous::reset();
        form1 = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(*form1);
        form1->attach_graphics(*form2);
        form1->set_error_reporter([this](const QString& text) { errors << text; });
    }
    ~Windows() {
        form2.reset();
        form1.reset();
    }

    canvas::Picture& picture() const { return form2->Image1->picture(); }

    // The seven controls the busy/ready bracket governs, and the cursor.
    QString governed_state() const {
        return QStringLiteral("buttons %1%2%3%4 sliders %5%6%7 cursor %8")
            .arg(form1->Button2->isEnabled())
            .arg(form1->Button3->isEnabled())
            .arg(form1->Button5->isEnabled())
            .arg(form1->Button6->isEnabled())
            .arg(form1->TrackBar1->sliderVisible())
            .arg(form1->TrackBar2->sliderVisible())
            .arg(form1->TrackBar3->sliderVisible())
            .arg(QApplication::overrideCursor() ? "busy" : "default");
    }
};

}  // namespace test_support
