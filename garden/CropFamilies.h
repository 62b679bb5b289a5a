#pragma once
// The families of common Japanese vegetables and how many years a bed should
// rest from a family before it grows there again (連作障害). The person's own
// entries (TCropFamily, kept in the garden's file) go before the table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "garden/GardenStore.h"

namespace harvelle {

struct KnownCrop {
    std::string_view name;  // as the crop list writes it: "トマト"
    std::string_view family;
    int restMin;                            // years between two crops of the family in one bed: at least
    int restMax;                            // and better
    std::vector<std::string_view> aliases;  // other ways of writing it: "とまと", "蕃茄"
};

// The built-in table, about sixty crops.
const std::vector<KnownCrop>& KnownCrops();
// Every family of the table, in the table's order.
std::vector<std::string> KnownFamilies();

struct CropFamilyOf {
    std::string family;
    int restMin = 0;
    int restMax = 0;
    bool own = false;  // from the person's own entries
};
// The crop's family: the person's own entry of that name, else the table's
// entry of that name or one of its ways of writing it, else the longest
// table name that ends the crop's name ("中玉トマト" is a トマト). Names are
// compared in their full-width forms. Nullopt for a crop nobody knows.
std::optional<CropFamilyOf> FamilyOf(std::string_view crop, const std::vector<TCropFamily>& own);

}  // namespace harvelle
