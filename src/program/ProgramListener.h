#pragma once
// What a front end hears from the Program: which part of its state changed. A view redraws
// that part from the Program's getters; it is told nothing it must remember.
#include "catalogue/Catalogue.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quavette {

// A message the user must read: the front end shows it in a box of that kind.
struct Notice {
    enum class Kind { Information, Error };
    Kind kind = Kind::Information;
    std::string text;  // bytes, UTF-8 for the program's own words
    bool operator==(const Notice&) const = default;
};

class ProgramListener {
public:
    // A side's rows changed as a whole (loaded again, deleted from, cleared, added to).
    virtual void SideChanged(Side side) = 0;
    // One entry of the Scanned side went to the end of `to`; every other row stays as shown.
    virtual void EntryMoved(std::size_t scannedRow, Side to) = 0;
    // An entry's title changed in place.
    virtual void TitleChanged(Side side, std::size_t row) = 0;
    // Ticks changed on a side without its rows changing.
    virtual void TicksChanged(Side side) = 0;
    // Entries were appended to the Scanned side by a running scan; comes often, so a view may
    // wait a moment before it shows them (the side only grows until the scan ends).
    virtual void ScannedGrew() = 0;
    // The look or another preference changed (edited, or loaded again from disk).
    virtual void PreferencesChanged() = 0;
    // A scan started or ended: the commands it rules out are off while it runs.
    virtual void ScanRunning(bool running) = 0;
    // A scan ended: what it says, in order.
    virtual void ScanEnded(const std::vector<Notice>& notices) = 0;

protected:
    ~ProgramListener() = default;
};

// A listener that hears nothing, to derive from when a view needs only a few of the calls.
class QuietListener : public ProgramListener {
public:
    void SideChanged(Side) override {}
    void EntryMoved(std::size_t, Side) override {}
    void TitleChanged(Side, std::size_t) override {}
    void TicksChanged(Side) override {}
    void ScannedGrew() override {}
    void PreferencesChanged() override {}
    void ScanRunning(bool) override {}
    void ScanEnded(const std::vector<Notice>&) override {}

protected:
    ~QuietListener() = default;
};

}  // namespace quavette
