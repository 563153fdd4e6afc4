#include "program/Program.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/Editing.h"
#include "catalogue/Play.h"
#include "finder/Finder.h"
#include "platform/Autostart.h"
#include "platform/Drives.h"
#include "platform/Opener.h"
#include "platform/Platform.h"
#include "platform/Subfolders.h"
#include "platform/UserConfig.h"
#include "playlist/Playlist.h"
#include "program/Texts.h"
#include "scan/ScanCommand.h"
#include "scan/ScanTexts.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"
#include "tags/TagCache.h"

#include <algorithm>
#include <stdexcept>

namespace quavette {

namespace {

// The name the start-up entry goes by.
constexpr const char* kStartUpName = "Quavette";
// Folders listed by name in a message; the rest are counted.
constexpr std::size_t kSkippedListed = 20;
constexpr std::size_t kNotOpenedListed = 20;

Notice Refusal(std::string text) { return {Notice::Kind::Error, std::move(text)}; }

}  // namespace

Program::Program(ProgramSetup setup) : setup_(std::move(setup)) {
    if (!setup_.handOver) throw std::invalid_argument("Program: no hand-over");
    if (!setup_.opener) setup_.opener = &platform::SystemOpener();
    if (!setup_.drives) setup_.drives = [] { return platform::FixedDrives(); };
    // A first start of an installed copy: the user's configuration folder may not exist yet.
    PrepareSettingsFolder(setup_.settingsFile);
    tags_ = std::make_unique<TagCache>(setup_.tagCacheFile.empty() ? DefaultTagCacheFile() : setup_.tagCacheFile);
    finder_ = std::make_unique<TFileFinder>(*setup_.handOver);
    scan_ = std::make_unique<ScanCommand>(catalogue_, setup_.settingsFile, *finder_, CachedPlaylistWriter());
    scan_->OnEntryAdded = [this](std::size_t) { tell([](ProgramListener& l) { l.ScannedGrew(); }); };
    scan_->Connect(*setup_.handOver, [this](std::exception_ptr error) { scanFinished(error); });
}

Program::~Program() {
    // A scan still running is stopped first: the finder hands its last reports to the scan
    // while it stops, so the scan and the catalogue must still be there.
    closing_ = true;
    finder_.reset();
    // A Delete selected still going on is finished rather than dropped: its job may have
    // rewritten part of the catalogue in the settings document, which goes to the disk anyway.
    try {
        finishDeletion();
    } catch (...) {
        // Nobody is left to tell.
    }
}

void Program::AddListener(ProgramListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void Program::RemoveListener(ProgramListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

template <class Call>
void Program::tell(Call call) {
    // The program is ending: its views may be gone already.
    if (closing_) return;
    // A listener may add or remove listeners while it is told (a window that closes).
    const std::vector<ProgramListener*> now = listeners_;
    for (ProgramListener* l : now)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) call(*l);
}

void Program::Load() {
    selectAllOn_ = false;
    TIniFile ini(setup_.settingsFile);
    catalogue_ = Catalogue{};
    catalogue_.load(ini);
    loaded_.Remember(ini);
    for (Side side : kAllSides) tell([side](ProgramListener& l) { l.SideChanged(side); });
    loadPreferences(ini);
    ini.Release();
}

void Program::loadPreferences(const TIniFile& ini) {
    Preferences read = ReadPreferences(ini, preferences_.drives);
    // What only this run knows stays: the location chosen and the styles of fonts picked.
    read.location = preferences_.location;
    read.pickedLeft = read.look.fontLeft == preferences_.look.fontLeft ? preferences_.pickedLeft : std::nullopt;
    read.pickedRight = read.look.fontRight == preferences_.look.fontRight ? preferences_.pickedRight : std::nullopt;
    const bool startUp = read.startUp;
    if (settled_) read.startUp = preferences_.startUp;
    preferences_ = std::move(read);
    // The start-up tick in set.ini is a request: the entry is written again (or removed) so that
    // it matches. A failure is reported after everything else is in place.
    std::exception_ptr failure;
    if (settled_ && startUp != preferences_.startUp) {
        try {
            SetStartUp(startUp);
        } catch (...) {
            // The tick stays as the user asked (set.ini still asks for it); the entry is not there.
            preferences_.startUp = startUp;
            failure = std::current_exception();
        }
    }
    tell([](ProgramListener& l) { l.PreferencesChanged(); });
    if (failure) std::rethrow_exception(failure);
}

void Program::Settle() {
    if (settled_) return;
    settled_ = true;
    preferences_.drives = setup_.drives();
    // As if the start-up tick had been off: a stored tick becomes a request, as a click would.
    preferences_.startUp = false;
    TIniFile ini(setup_.settingsFile);
    std::exception_ptr failure;
    try {
        loadPreferences(ini);
    } catch (...) {
        failure = std::current_exception();
    }
    ini.Release();
    if (failure) std::rethrow_exception(failure);
}

std::optional<WindowPlace> Program::StoredPlace() const {
    TIniFile ini(setup_.settingsFile);
    auto place = ReadWindowPlace(ini);
    ini.Release();
    return place;
}

bool Program::CatchUpWithDisk(bool keepPreferences) {
    if (Scanning() || deletion_) return false;
    TIniFile ini(setup_.settingsFile);
    if (!loaded_.Outdated(ini)) return false;
    catalogue_.reloadKeepingTicks(ini);
    loaded_.Remember(ini);
    for (Side side : kAllSides) tell([side](ProgramListener& l) { l.SideChanged(side); });
    if (!keepPreferences) loadPreferences(ini);
    ini.Release();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Ticks

void Program::SetTicked(Side side, std::size_t row, bool on) {
    auto& entries = catalogue_.entries(side);
    if (row >= entries.size() || entries[row].ticked == on) return;
    entries[row].ticked = on;
    tell([side](ProgramListener& l) { l.TicksChanged(side); });
}

void Program::ToggleSide(Side side) {
    if (ToggleSideTicks(catalogue_, side, allTicked_[static_cast<std::size_t>(side)]))
        tell([side](ProgramListener& l) { l.TicksChanged(side); });
}

void Program::SelectAll() {
    selectAllOn_ = !selectAllOn_;
    TickLeftAndRight(catalogue_, selectAllOn_);
    for (Side side : {Side::Left, Side::Right}) tell([side](ProgramListener& l) { l.TicksChanged(side); });
}

std::string Program::SelectAllCaption() const { return selectAllOn_ ? "Select none" : "Select all"; }

// ---------------------------------------------------------------------------------------------
// Preferences

namespace {
template <class T>
bool Change(T& value, T next) {
    if (value == next) return false;
    value = std::move(next);
    return true;
}
}  // namespace

void Program::SetCaption(Side side, std::string caption) {
    std::string& held = side == Side::Right ? preferences_.look.captionRight : preferences_.look.captionLeft;
    if (Change(held, std::move(caption))) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetBackColor(std::int32_t color) {
    if (Change(preferences_.look.backColor, color)) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetListColor(Side side, std::int32_t color) {
    std::int32_t& held = side == Side::Right ? preferences_.look.rightColor : preferences_.look.leftColor;
    if (Change(held, color)) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetFont(Side side, const StoredFont& font, std::optional<FontStyle> picked) {
    const bool right = side == Side::Right;
    StoredFont& held = right ? preferences_.look.fontRight : preferences_.look.fontLeft;
    std::optional<FontStyle>& style = right ? preferences_.pickedRight : preferences_.pickedLeft;
    const bool a = Change(held, font);
    const bool b = Change(style, picked);
    if (a || b) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetKind(std::size_t kind, bool on) {
    if (kind < preferences_.kinds.size() && Change(preferences_.kinds[kind], on))
        tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetForm(const PlaylistForm& form) {
    if (Change(preferences_.form, form)) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetLocation(ScanLocation location) {
    if (Change(preferences_.location, location)) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetDriveTicked(std::size_t drive, bool on) {
    if (drive >= preferences_.drives.size()) return;
    preferences_.driveTicks.resize(preferences_.drives.size(), false);
    preferences_.driveTicks[drive] = on;
    TIniFile ini(setup_.settingsFile);
    WriteDriveTicks(ini, preferences_.driveTicks);
    ini.Release();
    tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetFolders(std::vector<std::string> folders) {
    if (Change(preferences_.dirs, std::move(folders))) tell([](ProgramListener& l) { l.PreferencesChanged(); });
}

void Program::SetMinimize(bool on) {
    preferences_.minimize = on;
    TIniFile ini(setup_.settingsFile);
    WriteOption(ini, kMinimKey, on);
    ini.Release();
}

void Program::SetSelectNone(bool on) {
    preferences_.selectNone = on;
    TIniFile ini(setup_.settingsFile);
    WriteOption(ini, kSelNoneKey, on);
    ini.Release();
}

void Program::SetStartUp(bool on) {
    const std::string place = setup_.startUpPlace.empty() ? platform::UserStartUpPlace() : setup_.startUpPlace;
    if (on)
        platform::RegisterAutostart(place, kStartUpName,
                                    setup_.executable.empty() ? platform::ExecutablePath() : setup_.executable);
    else
        platform::UnregisterAutostart(place, kStartUpName);  // nothing to remove is no failure
    preferences_.startUp = on;
    TIniFile ini(setup_.settingsFile);
    WriteOption(ini, kStartUpKey, on);
    ini.Release();
}

void Program::StorePreferences() {
    SettingsSnapshot s;
    s.look = preferences_.look;
    s.kinds = preferences_.kinds;
    s.form = preferences_.form;
    s.driveTicks = preferences_.driveTicks;
    s.dirs = preferences_.dirs;
    TIniFile ini(setup_.settingsFile);
    StoreSettings(ini, s);
    ini.Release();
}

// ---------------------------------------------------------------------------------------------
// Scan

std::optional<Notice> Program::StartScan() {
    CatchUpWithDisk();
    scan_->SetPlaylistForm(preferences_.form, tags_->Helpers());
    if (const auto outcome = scan_->Prepare(PatternsOf(preferences_.kinds), preferences_.Roots());
        outcome != ScanCommand::Outcome::Ready)
        return Refusal(ScanRefusalText(outcome));
    // Only now is the Scanned side empty: a refused scan leaves the side as the user saw it.
    tell([](ProgramListener& l) { l.SideChanged(Side::Scanned); });
    // Told before the start: when no search thread can be started at all, the scan ends inside
    // Start, and its end must be the last word.
    tell([](ProgramListener& l) { l.ScanRunning(true); });
    scan_->Start();
    return std::nullopt;
}

void Program::CancelScan() { scan_->Cancel(); }

bool Program::Scanning() const { return scan_ && scan_->Running(); }

std::string Program::ScanProgressText() const { return ScanCountsText(scan_->FoldersSearched(), scan_->PlaylistsWritten()); }

void Program::scanFinished(std::exception_ptr error) {
    tags_->Flush();
    // The program is ending: nobody may be told anything after its windows have gone.
    if (closing_) return;
    tell([](ProgramListener& l) { l.ScannedGrew(); });
    std::vector<Notice> notices{{Notice::Kind::Information, ScanEndText(scan_->Cancelled(), scan_->PlaylistsWritten())}};
    // Folders whose playlist could not be written are told apart from the completion message,
    // which stays as it is.
    if (std::string skipped = UnwrittenFoldersText(scan_->Skipped(), kSkippedListed); !skipped.empty())
        notices.push_back(Refusal(std::move(skipped)));
    if (error) notices.push_back(ErrorNotice(error));
    tell([&](ProgramListener& l) { l.ScanEnded(notices); });
    tell([](ProgramListener& l) { l.ScanRunning(false); });
}

// ---------------------------------------------------------------------------------------------
// Create and the name window

CreateStart Program::BeginCreate() {
    CreateStart start;
    start.patterns = PatternsOf(preferences_.kinds);
    if (start.patterns.empty()) {
        start.refusal = Refusal("Выберите типы файлов для поиска!");
        return start;
    }
    // It opens where the user was last, else at the music.
    const std::string home = setup_.homeFolder.empty() ? platform::HomeDir() : setup_.homeFolder;
    const std::string music =
        setup_.musicFolder.empty() ? UserMusicFolder(platform::UserConfigDir(), home) : setup_.musicFolder;
    start.startFolder = FolderWindowStart(lastFolder_, music, home, [](const std::string& f) { return platform::IsFolder(f); });
    return start;
}

void Program::FolderShown(std::string folder) { lastFolder_ = std::move(folder); }

std::unique_ptr<NameEntry> Program::WriteCreatedPlaylist(const std::string& folder, const std::vector<std::string>& files) {
    if (files.empty()) return nullptr;
    WritePlaylist(folder, files, platform::Durability::Synced, preferences_.form);
    return std::make_unique<NameEntry>(*this, folder.ends_with(platform::kSeparator) ? folder : folder + platform::kSeparator);
}

std::size_t Program::Add(Side side, const std::string& folder, const std::string& title) {
    // The name window writes the sides from this catalogue next.
    CatchUpWithDisk();
    catalogue_.add(side, folder, title);
    tell([side](ProgramListener& l) { l.SideChanged(side); });
    return catalogue_.count(side) - 1;
}

void Program::storeLeftAndRight() {
    TIniFile ini(setup_.settingsFile);
    for (Side s : {Side::Left, Side::Right}) WriteSideFolders(ini, s, catalogue_.entries(s));
    ini.Release();
}

void Program::retitle(Side side, std::size_t row, const std::string& title) {
    catalogue_.entries(side).at(row).title = title;
    tell([side, row](ProgramListener& l) { l.TitleChanged(side, row); });
    TIniFile ini(setup_.settingsFile);
    WriteSideTitle(ini, side, row, title);
    ini.Release();
}

namespace {
constexpr int kTitleCuts = 11;
}  // namespace

std::string ProposedTitle(const std::string& folder) {
    std::string title = folder;
    if (!title.empty() && title.back() == platform::kSeparator) title.pop_back();
    for (int i = 0; i < kTitleCuts; ++i) {
        const auto pos = title.find(platform::kSeparator);
        if (pos != std::string::npos) title.erase(0, pos + 1);
    }
    return title;
}

NameEntry::NameEntry(Program& program, std::string folder)
    : program_(program), folder_(std::move(folder)), proposed_(quavette::ProposedTitle(folder_)) {}

std::string NameEntry::Caption(Side side) const {
    const Appearance& look = program_.preferences().look;
    return side == Side::Right ? look.captionRight : look.captionLeft;
}

void NameEntry::Choose(Side side) {
    if (!chosen_ && side != Side::Scanned) chosen_ = side;
}

std::optional<std::size_t> NameEntry::ownIndex() {
    const auto& entries = program_.Entries(*chosen_);
    if (index_ < entries.size() && entries[index_].folder == folder_) return index_;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].folder == folder_) return index_ = i;
    }
    return std::nullopt;
}

void NameEntry::store(const std::string& title) {
    // The title and the folder are added together, once: a second OK after a failed write
    // only stores again, so the side's titles and folders stay parallel.
    if (!added_) {
        index_ = program_.Add(*chosen_, folder_, title);
        added_ = true;
    }
    program_.storeLeftAndRight();
    stored_ = true;
}

bool NameEntry::Confirm(const std::string& title) {
    if (!chosen_) return false;
    store(title);
    return true;
}

void NameEntry::Close(const std::string& title) {
    if (!chosen_) return;
    // A user who chose a side and then closed the window expects the entry to exist: the
    // close counts as OK.
    if (!stored_) store(title);
    const auto i = ownIndex();
    if (!i) return;
    // The entry's own title key, whatever other commands did to the side meanwhile.
    program_.retitle(*chosen_, *i, title);
}

// ---------------------------------------------------------------------------------------------
// Move, Delete selected, Delete all

bool Program::MoveScanned(const std::string& folder, Side to) {
    if (to == Side::Scanned) return false;
    // The entry the user highlighted, by its folder: a catalogue loaded again may hold it at
    // another row, or no longer at all.
    CatchUpWithDisk();
    const auto at = catalogue_.findFolder(Side::Scanned, folder);
    if (!at) return false;
    try {
        MoveScannedTo(catalogue_, *at, to, setup_.settingsFile);
    } catch (...) {
        // The sides follow what set.ini is going to hold, moved or not.
        for (Side side : kAllSides) tell([side](ProgramListener& l) { l.SideChanged(side); });
        throw;
    }
    tell([row = *at, to](ProgramListener& l) { l.EntryMoved(row, to); });
    return true;
}

void Program::finishDeletion() {
    while (deletion_ && !DeleteSelectedSlice(std::chrono::steady_clock::time_point::max(), FirstDeleteSlice())) {
    }
}

std::size_t Program::FirstDeleteSlice() { return DeleteSelectedJob::kMinimumSlice; }

bool Program::BeginDeleteSelected() {
    if (deletion_) return false;
    CatchUpWithDisk();
    deletion_ = std::make_unique<DeleteSelectedJob>(catalogue_, setup_.settingsFile, tags_->Helpers());
    return true;
}

bool Program::DeleteSelectedSlice(std::chrono::steady_clock::time_point deadline, std::size_t minimum) {
    if (!deletion_) return true;
    bool over = false;
    try {
        over = deletion_->RunSlice(deadline, minimum);
    } catch (...) {
        // A refusal after the document was edited leaves the catalogue reloaded from it (what
        // set.ini is going to hold): the sides must show those rows, not the old ones.
        deletion_.reset();
        for (Side side : kAllSides) tell([side](ProgramListener& l) { l.SideChanged(side); });
        throw;
    }
    if (!over) return false;
    const bool any = deletion_->AnyTicked();
    deletion_.reset();
    if (any)
        for (Side side : kAllSides) tell([side](ProgramListener& l) { l.SideChanged(side); });
    return true;
}

std::string ChosenSettingsFile(const std::string& exeDir) {
    std::string file = SettingsFileFor(exeDir);
    PrepareSettingsFolder(file);
    return file;
}

void FlushSettingsFiles() { FlushAllIniFiles(); }

std::string Program::DeleteAllQuestion() { return "Are you sure to remove all?"; }

void Program::DeleteAll() {
    CatchUpWithDisk();
    quavette::DeleteAll(catalogue_, setup_.settingsFile);
    for (Side side : {Side::Left, Side::Right}) tell([side](ProgramListener& l) { l.SideChanged(side); });
}

// ---------------------------------------------------------------------------------------------
// Play and the end

PlayOutcome Program::Play() {
    PlayOutcome outcome;
    // The player's own result is its affair; the next entry is opened all the same.
    const std::vector<std::string> notOpened = PlayTicked(catalogue_, *setup_.opener);
    if (!notOpened.empty()) {
        std::string text = "These playlists could not be opened:";
        for (std::size_t i = 0; i < notOpened.size() && i < kNotOpenedListed; ++i) text += "\n" + notOpened[i];
        if (notOpened.size() > kNotOpenedListed)
            text += "\n... and " + std::to_string(notOpened.size() - kNotOpenedListed) + " more";
        outcome.notice = Refusal(std::move(text));
    }
    if (preferences_.selectNone) {
        for (Side side : kAllSides) {
            for (Entry& e : catalogue_.entries(side)) e.ticked = false;
            tell([side](ProgramListener& l) { l.TicksChanged(side); });
        }
    }
    outcome.minimize = preferences_.minimize;
    return outcome;
}

void Program::Close(const std::optional<WindowPlace>& place, bool leftAsOpened) {
    // A Delete selected still going on is finished first (its input is blocked, but the program
    // may be asked to end all the same), so the catalogue saved is the one it leaves.
    finishDeletion();
    CatchUpWithDisk();
    TIniFile ini(setup_.settingsFile);
    catalogue_.saveAtClose(ini);
    // A window left as it opened keeps an older set.ini as it is.
    if (place && !(leftAsOpened && !ReadWindowPlace(ini))) WriteWindowPlace(ini, *place);
    ini.Release();
    FlushAllIniFiles();
}

}  // namespace quavette
