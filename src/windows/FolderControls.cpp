/*
 * Implements the drive selector, folder list and file list, with TDriveComboBox feeding
 * TDirectoryListBox and that feeding TFileListBox. Opening a folder enters it as the current
 * folder, records it in the folder memory, rebuilds the folder list and hands the path to the file
 * list; directoryChanged then lets the selector follow. Each list keeps a per-item store (paths_
 * or item data) in step with its rows. Item names stay raw bytes in item data and are decoded only
 * for display.
 */
#include "windows/FolderControls.h"

#include "kit/AppGlobals.h"
#include "kit/ErrorReport.h"
#include "program/Folders.h"
#include "platform/Listing.h"
#include "platform/Platform.h"
#include "platform/FolderFiles.h"
#include "platform/Subfolders.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>

namespace quavette {

namespace {

constexpr char kSep = platform::kSeparator;
// Item data roles: the indent depth for the delegate, and for file items the on-disk name and
// whether the row is a folder.
constexpr int kItemHeight = 16;
constexpr int kIndent = 10;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 2;

// Items at least 16 pixels high (taller when the chosen font needs it), indented by depth.
class ItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The indent is taken off the left of the item rect, so icon and text shift right by depth
    // times 10 pixels.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        o.rect.setLeft(o.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, o, index);
    }
    // The width grows by the indent so the scrolled extent still covers the indented text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return QSize(s.width() + indent(index), std::max(s.height(), kItemHeight));
    }

private:
    static int indent(const QModelIndex& index) { return index.data(kDepthRole).toInt() * kIndent; }
};

// The name travels as bytes, not a decoded QString, so a name the screen cannot decode still joins
// back to the right path.
QByteArray Raw(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }
std::string FromRaw(const QByteArray& raw) { return std::string(raw.constData(), static_cast<std::size_t>(raw.size())); }

// Splits on ";" and trims spaces: "*.mp3; *.ogg" gives "*.mp3" and "*.ogg"; empty or all-space
// parts are dropped, so "" gives no patterns.
std::vector<std::string> SplitMask(const std::string& mask) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // The <= lets the part after the last ";" be read, even when it is empty.
    while (pos <= mask.size()) {
        std::size_t end = mask.find(';', pos);
        if (end == std::string::npos) end = mask.size();
        std::string part = mask.substr(pos, end - pos);
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        if (first != std::string::npos) out.push_back(part.substr(first, last - first + 1));
        pos = end + 1;
    }
    return out;
}

}  // namespace

// ---- folder list ----

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TDirectoryListBox::SetDrives(std::vector<std::string> drives) {
    drives_ = std::move(drives);
    // Before any folder is open there is nothing to redraw; the drives are used at the next fill.
    if (!directory_.empty()) fill();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    const std::string dir = folders::Normalize(path);
    // Nothing is changed before the folder is entered, so a failure leaves the list as it was.
    if (!platform::SetCurrentDir(dir)) {
        const int error = errno;  // still the one chdir left
        throw EFolderError("Cannot open the folder \"" + dir + "\": " + platform::ErrorText(error));
    }
    directory_ = dir;
    // Records the folder as the last one shown on its drive, which TDriveComboBox::SetDrive
    // returns to.
    Memory().Shown(folders::DriveOf(drives_, dir), dir);
    fill();
    if (fileList_) fileList_->SetDirectory(dir);
    // The linked selector listens for this to show the folder's drive.
    emit directoryChanged();
}

void TDirectoryListBox::fill() {
    // Blocks the selection signals that clearing and refilling would raise.
    const QSignalBlocker block(this);
    clear();
    // paths_ starts as the levels and the subfolders are appended below, keeping it parallel to
    // the rows; rows below levels_ are levels.
    paths_ = folders::Levels(folders::DriveOf(drives_, directory_), directory_);
    levels_ = static_cast<int>(paths_.size());
    const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (int i = 0; i < levels_; ++i) {
        const std::string& p = paths_[static_cast<std::size_t>(i)];
        // The root level shows its whole path, deeper ones only their last part: "/music/Album"
        // shows "Album".
        const std::string text = i == 0 ? p : p.substr(p.rfind(kSep) + 1);
        auto* item = new QListWidgetItem(i == 0 ? drive : open, Show(text), this);
        item->setData(kDepthRole, i);
    }
    std::vector<std::string> names;
    platform::ListSubfolders(directory_, names);
    for (const std::string& name : names) {
        // Hidden folders (settings and caches) are not where music is kept.
        if (name.starts_with('.')) continue;
        paths_.push_back(folders::Join(directory_, name));
        auto* item = new QListWidgetItem(closed, Show(name), this);
        item->setData(kDepthRole, levels_);
    }
    // Selects the last level, the open folder itself.
    setCurrentRow(levels_ - 1);
}

std::string TDirectoryListBox::ItemPath(int row) const {
    // A row outside the items gives an empty path, which OpenItem ignores.
    if (row < 0 || row >= static_cast<int>(paths_.size())) return {};
    return paths_[static_cast<std::size_t>(row)];
}

void TDirectoryListBox::OpenItem(int row) {
    const std::string path = ItemPath(row);
    if (!path.empty()) SetDirectory(path);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    // The base handler runs first; a double click on empty space gives row -1 and opens nothing.
    if (row >= 0) Guarded([this, row] { OpenItem(row); })();
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int row = currentRow();
        Guarded([this, row] { OpenItem(row); })();
        // Accepted and not passed on, so the base list does not handle Enter as well.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- drive selector ----

TDriveComboBox::TDriveComboBox(QWidget* parent, const platform::DriveSource& drives) : QComboBox(parent) {
    drives_ = platform::AllDrives(drives);
    const std::string main = platform::MainRoot();
    // The main root goes first when the drive source does not list it, so it is always offered.
    if (std::find(drives_.begin(), drives_.end(), main) == drives_.end()) drives_.insert(drives_.begin(), main);
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const std::string& d : drives_) addItem(icon, Show(d));
    // activated comes only from the user's choice, so the selector's own setCurrentIndex calls
    // never move the folder list.
    connect(this, &QComboBox::activated, this, Guarded([this](int index) {
                if (index >= 0 && index < static_cast<int>(drives_.size())) SetDrive(drives_[static_cast<std::size_t>(index)]);
            }));
}

std::string TDriveComboBox::Drive() const {
    const int i = currentIndex();
    // With no item selected the main root is reported.
    return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[static_cast<std::size_t>(i)] : platform::MainRoot();
}

void TDriveComboBox::SetDrive(const std::string& drive) {
    // Without a linked list only the selector's shown item changes.
    if (!dirList_) {
        showDriveOf(drive);
        return;
    }
    const std::string last = dirList_->Memory().LastOn(drive);
    try {
        dirList_->SetDirectory(last);
    } catch (const EFolderError&) {
        // The folder last shown there may be gone; the drive's root is the next best place.
        try {
            // When the failing folder was the root itself, trying it again is pointless; the same
            // EFolderError goes on.
            if (last == drive) throw;
            dirList_->SetDirectory(drive);
        } catch (...) {
            // The selector returns to the drive the list still shows before the error leaves.
            showDriveOf(dirList_->Directory());
            throw;
        }
    }
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    dirList_ = list;
    // The list gets the same drives, so its levels start from the roots the selector offers.
    list->SetDrives(drives_);
    connect(list, &TDirectoryListBox::directoryChanged, this, [this] { showDriveOf(dirList_->Directory()); });
    // A list that already shows a folder puts the selector on its drive at once; an empty one
    // waits for directoryChanged.
    if (!list->Directory().empty()) showDriveOf(list->Directory());
}

void TDriveComboBox::showDriveOf(const std::string& path) {
    const std::string drive = folders::DriveOf(drives_, path);
    const auto it = std::find(drives_.begin(), drives_.end(), drive);
    const QSignalBlocker block(this);
    // A path on no listed drive puts the selector on item 0.
    setCurrentIndex(it == drives_.end() ? 0 : static_cast<int>(it - drives_.begin()));
}

// ---- file list ----

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Together with Update's emit, this raises changed for both re-reads and moves of the chosen
    // item.
    connect(this, &QListWidget::currentRowChanged, this, [this] { emit changed(); });
}

void TFileListBox::SetDirectory(const std::string& path) {
    directory_ = folders::Normalize(path);
    // Before the first show only the folder is kept; showEvent reads it then.
    if (shown_) Update();
}

void TFileListBox::SetMask(const std::string& mask) {
    if (mask == mask_) return;
    mask_ = mask;
    if (shown_) Update();
}

void TFileListBox::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    // Only the first show reads the folder; later shows keep the list as it is.
    if (shown_) return;
    shown_ = true;
    Update();
}

void TFileListBox::Update() {
    if (!shown_) return;
    struct Row {
        std::string text, name;
        bool folder;
    };
    std::vector<Row> rows;
    if (!directory_.empty()) {
        // The list reads its folder as the current one; a folder that cannot be entered simply
        // lists what can still be read of it.
        platform::SetCurrentDir(directory_);
        const std::vector<std::string> patterns = SplitMask(mask_);
        platform::FolderListing listing;
        platform::ListFolder(directory_, patterns, listing, 0);
        for (auto& f : listing.files) rows.push_back({std::string(f.name), std::string(f.name), false});
        std::vector<std::string> subfolders;
        platform::ListSubfolders(directory_, subfolders);
        for (const std::string& name : subfolders) {
            const bool matches = std::any_of(patterns.begin(), patterns.end(),
                                             [&](const std::string& p) { return platform::MatchesPattern(name, p); });
            // Folders are kept only when their name matches a pattern, as files are.
            if (matches) rows.push_back({"[" + name + "]", name, true});
        }
        // The sort compares the shown text, so a folder's "[" takes part in its place among the
        // files.
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return platform::NaturalCompare(a.text, b.text) < 0; });
    }
    {
        const QSignalBlocker block(this);
        clear();
        // Only file rows are counted, matching what FileNames returns.
        fileCount_ = 0;
        for (const Row& r : rows) {
            auto* item = new QListWidgetItem(Show(r.text), this);
            item->setData(kNameRole, Raw(r.name));
            item->setData(kFolderRole, r.folder);
            if (!r.folder) ++fileCount_;
        }
    }
    // Raised once per read, outside the blocker, even when the list comes out empty.
    emit changed();
}

bool TFileListBox::IsFolderItem(int row) const {
    const QListWidgetItem* it = item(row);
    // A row with no item counts as not a folder.
    return it && it->data(kFolderRole).toBool();
}

std::string TFileListBox::ItemName(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? FromRaw(it->data(kNameRole).toByteArray()) : std::string();
}

std::string TFileListBox::FileName(int row) const {
    // A row with no item gives an empty string rather than the bare folder.
    return item(row) ? folders::Join(directory_, ItemName(row)) : std::string();
}

std::vector<std::string> TFileListBox::FileNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < count(); ++i)
        if (!IsFolderItem(i)) names.push_back(ItemName(i));
    return names;
}

}  // namespace quavette
