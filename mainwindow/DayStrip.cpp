/*
 * Shows the numbers 1 to 31 as a row of labels and colours them for the chosen week and today.
 * ShowMonth and MarkWeek each remember their value and then have Colour repaint from the stored
 * state, so they can come in either order. TodayMonth and TodayDay should be set before them,
 * since setting those repaints nothing.
 */
#include "mainwindow/DayStrip.h"

#include <QLabel>

#include "store/TilloraUtils.h"

namespace harvelle::ui {

const QColor TDayStrip::White(255, 255, 255);
const QColor TDayStrip::Lime(0, 255, 0);
const QColor TDayStrip::Yellow(255, 255, 0);
const QColor TDayStrip::Aqua(0, 255, 255);
// Dark enough that each of the day colours reads at 4.5:1 or more on it.
const QColor TDayStrip::Ground(0, 96, 96);

namespace {
const char* const kTag = "Tag";
}

TDayStrip::TDayStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("DayStrip"));
    resize(596, 24);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    setPalette(pal);

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    // A box per day of the month, found by its tag.
    for (int n = 1; n <= 31; ++n) {
        auto* box = new QLabel(this);
        box->setObjectName(QStringLiteral("Day%1").arg(n));
        box->setProperty(kTag, n);
        box->setFont(font);
        box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        box->setAutoFillBackground(true);
        // Boxes step by 19 pixels, so day 30 starts at 3 + 19 * 29 = 554; it is 19 wide, and day
        // 31 starts at 574.
        const int x = n <= 30 ? 3 + 19 * (n - 1) : 574;
        box->setGeometry(x, 3, n <= 29 ? 18 : 19, 18);
        SetColour(box, White);
    }
}

QLabel* TDayStrip::DayBox(int n) const {
    for (QLabel* box : findChildren<QLabel*>()) {
        if (box->property(kTag).toInt() == n) {
            return box;
        }
    }
    return nullptr;
}

QColor TDayStrip::DayColour(int n) const {
    const QLabel* box = DayBox(n);
    return box ? box->palette().color(QPalette::WindowText) : QColor();
}

void TDayStrip::SetColour(QLabel* box, const QColor& c) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Ground);
    // The day's colour lives in the text role, where DayColour reads it back.
    pal.setColor(QPalette::WindowText, c);
    box->setPalette(pal);
}

void TDayStrip::ShowMonth(const std::string& m) {
    if (m == ShownMonth) {
        return;
    }
    ShownMonth = m;
    // Numbered as in a leap year: February always shows its 29th.
    DayCount = DaysInMonth(2012, ToIntDef(m, 0));
    for (int n = 1; n <= 31; ++n) {
        DayBox(n)->setText(n <= DayCount ? QString::number(n) : QString());
    }
    Colour();
}

void TDayStrip::MarkWeek(const std::string& w) {
    if (w == ShownWeek) {
        return;
    }
    ShownWeek = w;
    Colour();
}

void TDayStrip::Colour() {
    // An empty range, so that with no week chosen no day turns lime.
    int first = 0, last = -1;
    if (!ShownWeek.empty()) {
        const int w = ToIntDef(ShownWeek, 0);
        // Week 5 gives 29 to 35; the loop's bound at DayCount cuts off the days past the month's
        // end.
        first = 7 * (w - 1) + 1;
        last = 7 * (w - 1) + 7;
    }
    for (int n = 1; n <= DayCount; ++n) {
        SetColour(DayBox(n), n >= first && n <= last ? Lime : White);
    }
    // Later colours win: yellow covers lime on the 29th, and today's aqua covers both.
    if (ShownMonth == "2") {
        SetColour(DayBox(29), Yellow);
    }
    if (!TodayMonth.empty() && !TodayDay.empty() && ShownMonth == TodayMonth) {
        if (QLabel* box = DayBox(ToIntDef(TodayDay, 0))) {
            SetColour(box, Aqua);
        }
    }
}

}  // namespace harvelle::ui
