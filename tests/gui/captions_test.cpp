// Every caption and label of the main window fits the room its control gives
// it, in the faces the window chooses. Run at scale 1 and, by the test's
// second entry, at scale 2 (QT_SCALE_FACTOR=2).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "support/windows.h"

namespace {

// The visible text: trailing blanks take no room on the screen.
int ink_width(const QWidget& widget, const QString& text) {
    QString visible = text;
    while (visible.endsWith(' '))
        visible.chop(1);
    return widget.fontMetrics().horizontalAdvance(visible);
}

// The part of a widget its parent shows, in the widget's coordinates.
QRect shown_part(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    const QRect inside = parent->contentsRect();
    return widget.rect().intersected(
        QRect(widget.mapFrom(parent, inside.topLeft()), inside.size()));
}

// Where a check box's or radio button's text goes, as far as its parent shows it.
int text_room(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    const QRect contents = button.style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, &button);
    return std::min(contents.right(), shown_part(button).right()) - contents.left() + 1;
}

int push_button_room(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

// A group's title between its frame's corners: the style indents it by the
// same amount at both ends.
int title_room(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, &group);
    return group.width() - 2 * label.left();
}

// A label reaches to the first control on its right within its lines, or
// to the edge of its page.
int label_room(const QLabel& label) {
    const QWidget* page = label.parentWidget();
    int right = page->width();
    for (const QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect box = other->geometry();
        if (other == &label || box.left() < label.x() || !other->isVisibleTo(page)) continue;
        if (box.top() < label.geometry().bottom() && box.bottom() > label.y())
            right = std::min(right, box.left());
    }
    return right - label.x();
}

}  // namespace

class CaptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyCaptionFitsItsRoom() {
        test_support::Windows windows;
        TForm1& f = *windows.form1;
        f.show();  // the styles lay out shown widgets
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QStringList cut;
        const auto check = [&](const QWidget& control, const QString& text, int room) {
            const int need = ink_width(control, text);
            if (need > room)
                cut << QString("%1 \"%2\": %3 pixels in %4")
                           .arg(control.objectName().isEmpty()
                                    ? control.parentWidget()->objectName()
                                    : control.objectName(),
                                text)
                           .arg(need)
                           .arg(room);
        };
        for (QWidget* page : {f.TabSheet1, f.TabSheet2, f.TabSheet3}) {
            f.PageControl1->setCurrentWidget(page);  // a page lays out once shown
            QCoreApplication::processEvents();
            for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
                if (const auto* push = qobject_cast<const QPushButton*>(button))
                    check(*push, push->text(), push_button_room(*push));
                else
                    check(*button, button->text(), text_room(*button));
            }
            for (const QGroupBox* group : page->findChildren<QGroupBox*>())
                check(*group, group->title(), title_room(*group));
            for (const QLabel* label : page->findChildren<QLabel*>())
                if (label != f.loaded_samples) check(*label, label->text(), label_room(*label));
        }
        check(*f.Button1, f.Button1->text(), push_button_room(*f.Button1));
        // The heat exchanger's number replaces its label's text.
        QCOMPARE(f.PageControl1->currentWidget(), f.TabSheet3);
        f.RadioGroup3->item(5)->click();
        check(*f.Label2, f.Label2->text(), label_room(*f.Label2));
        // The tabs end before the button over the right end of their row.
        const QTabBar* tabs = f.PageControl1->tabBar();
        const int last = tabs->tabRect(tabs->count() - 1).right();
        if (tabs->mapTo(&f, QPoint(last, 0)).x() >= f.Button1->x())
            cut << QString("PageControl1: the tabs reach %1, under Button1 at %2")
                       .arg(tabs->mapTo(&f, QPoint(last, 0)).x())
                       .arg(f.Button1->x());
        QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join('\n')));
    }
};

QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"
