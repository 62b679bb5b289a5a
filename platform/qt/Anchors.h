#pragma once
// Controls placed at fixed positions that follow edges of their container,
// as the window layouts are specified: positions are given for a design size
// of the container, and an anchored edge keeps its distance to that edge.
//
// This is how every window with a designed geometry places its controls,
// fixed-size or not; only the windows whose content flows freely (the search,
// the favourites list, the two template windows) use Qt's layouts.

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace harvelle::ui {

enum AnchorEdge { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
constexpr int AnchorAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

class Anchors final : public QObject {
public:
    Anchors(QWidget* container, QSize designSize);
    // Places w at rect (design coordinates) and keeps the given edges. Placing
    // a widget again replaces its place.
    void Place(QWidget* w, QRect rect, int edges = AnchorLeft | AnchorTop);
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        QRect rect;
        int edges;
    };
    QWidget* container_;
    QSize design_;
    std::vector<Item> items_;
};

}  // namespace harvelle::ui
