#pragma once
// The month day strip: 31 day boxes showing the day numbers of the selected
// month, the days of the selected week, February's 29th and today.

#include <QFrame>
#include <string>

class QLabel;

namespace harvelle::ui {

class TDayStrip final : public QFrame {
    Q_OBJECT
public:
    explicit TDayStrip(QWidget* parent = nullptr);

    std::string ShownMonth;
    std::string ShownWeek;
    int DayCount = 0;
    std::string TodayMonth;  // set once by the main window at start-up
    std::string TodayDay;

    void ShowMonth(const std::string& m);
    void MarkWeek(const std::string& w);

    // The day box that carries day number n as its tag.
    QLabel* DayBox(int n) const;
    QColor DayColour(int n) const;

    static const QColor White, Lime, Yellow, Aqua;
    static const QColor Ground;  // behind every day number

private:
    void Colour();
    void SetColour(QLabel* box, const QColor& c);
};

}  // namespace harvelle::ui
