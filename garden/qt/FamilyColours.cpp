/*
 * Picks a light fill for a vegetable family. The fixed table is searched first, so a listed family
 * keeps its chosen colour.
 */
#include "garden/qt/FamilyColours.h"

#include <functional>
#include <utility>
#include <vector>

namespace harvelle::ui {

QColor FamilyColour(const std::string& family) {
    static const std::vector<std::pair<std::string, QColor>> known = {
        {"ナス科", QColor(240, 150, 140)},     {"ウリ科", QColor(245, 215, 110)}, {"マメ科", QColor(160, 215, 140)},
        {"アブラナ科", QColor(150, 190, 240)}, {"セリ科", QColor(250, 185, 110)}, {"ヒユ科", QColor(215, 165, 215)},
        {"キク科", QColor(170, 225, 210)},     {"ネギ科", QColor(215, 215, 160)}, {"ヒルガオ科", QColor(230, 190, 170)},
        {"サトイモ科", QColor(190, 200, 230)}, {"イネ科", QColor(235, 235, 140)}, {"アオイ科", QColor(200, 230, 170)},
    };
    if (family.empty()) {
        return {225, 225, 225};
    }
    for (const auto& [name, colour] : known) {
        if (name == family) {
            return colour;
        }
    }
    // Another family: a light colour of its own, the same every time.
    const std::size_t h = std::hash<std::string>{}(family);
    // The remainder keeps the hue within 0 to 359: a hash of 725 gives 5. Fixed saturation and
    // value keep the colour light.
    return QColor::fromHsv(static_cast<int>(h % 360), 70, 235);
}

}  // namespace harvelle::ui
