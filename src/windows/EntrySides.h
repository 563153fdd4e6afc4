#pragma once
// What the name window may do to the catalogue that the main window holds and shows: read a
// side, add an entry to it, give an entry a new title, and read the caption a side goes by.
#include "catalogue/Catalogue.h"

#include <QString>
#include <cstddef>
#include <string>
#include <vector>

namespace quavette {

class EntrySides {
public:
    virtual const std::vector<Entry>& entries(Side side) const = 0;
    // Appends the entry, unticked, and shows it; returns where it stands.
    virtual std::size_t add(Side side, const std::string& folder, const std::string& title) = 0;
    // In the catalogue and on the screen; set.ini is the caller's.
    virtual void retitle(Side side, std::size_t i, const std::string& title) = 0;
    virtual QString caption(Side side) const = 0;

protected:
    ~EntrySides() = default;
};

}  // namespace quavette
