/*
 * Makes the Settings window: fixed-position groups of controls are filled from the program's
 * preferences, and each change the user makes goes straight to a Program setter, so the main
 * window shows it at once. The preferences are written to disk when the window is hidden by a call
 * rather than by the desktop. While FillFromSettings runs, filling_ is set, and the signals the
 * filling itself causes write nothing back. Folder and drive rows keep their original bytes as
 * item data, and ShownBytes keeps a caption's original bytes while its shown text still matches
 * them. Font choices go through the shared TFontDialog.
 */
#include "windows/tool.h"

#include "windows/ColorBox.h"
#include "windows/FontDialog.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "platform/Platform.h"
#include "settings/FileKinds.h"
#include "kit/OneLine.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>

namespace quavette {

namespace {

// Item data holding a folder's bytes as set.ini holds them.
constexpr int kBytesRole = Qt::UserRole + 1;

// Only the family and point size are set; every other property keeps QFont's default.
QFont designFont(int points) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(points);
    return f;
}

// Labels size themselves to their text, as the designer's auto-sized labels do.
QLabel* makeLabel(const char* text, QWidget* parent, int left, int top) {
    // The text is read as Latin-1. move() plus adjustSize() give the label its position and a size
    // that fits the text.
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QCheckBox* makeTick(const char* caption, QWidget* parent, int left, int top) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    // The object name starts as the caption; the Options ticks override it with shorter names.
    b->setObjectName(QString::fromLatin1(caption));
    b->move(left, top);
    b->adjustSize();
    return b;
}

// The font a side's lists show: its stored name and size, in the style last picked for it, else
// in the lists' bold.
QFont ShownFont(const StoredFont& font, const std::optional<FontStyle>& picked) {
    // A size of 0 or less leaves the QFont's default size in place.
    QFont f(Show(font.name));
    if (font.sizePt > 0) f.setPointSize(font.sizePt);
    // Without a picked style, a default-built FontStyle decides all four flags.
    const FontStyle style = picked.value_or(FontStyle{});
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setStrikeOut(style.strikeOut);
    return f;
}

// The bytes a shown text stands for: the original's while the text is still what the original
// looks like on the screen, else the text's own.
std::string ShownBytes(const QString& shown, const std::string& original) {
    // Example: a caption whose bytes are not valid UTF-8 is shown with substitute characters.
    // While the field still shows exactly that, the original bytes are kept instead of the
    // substitutes' UTF-8.
    return shown == Show(original) ? original : Bytes(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings window

TTools::TTools(QWidget* owner, Program& program) : QDialog(owner), program_(program) {
    // Not a QObject child, so the destructor deletes it.
    FontDialog1 = new TFontDialog;
    setWindowTitle(QStringLiteral("Settings"));
    // A fixed border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(designFont(8));
    setFixedSize(478, 613);
    // The controls must exist before the window is centred, before it listens and before the first
    // fill.
    buildControls();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Registered only after buildControls, because PreferencesChanged fills the controls.
    program_.AddListener(*this);
    FormCreate();
}

TTools::~TTools() {
    // Stops listening before the dialog object goes, so no notification reaches a half-destroyed
    // window.
    program_.RemoveListener(*this);
    delete FontDialog1;
}

// A refill started from here writes nothing back: filling_ makes every handler skip its setter.
void TTools::PreferencesChanged() {
    // While the window is open the user is the one changing them, and the controls already
    // show it.
    if (!filling_ && !isVisible()) FillFromSettings();
}

void TTools::buildControls() {
    // Disk drives
    auto* drivesGroup = new QGroupBox(QStringLiteral("Select local disk drives..."), this);
    drivesGroup->setGeometry(8, 8, 145, 177);
    DriveList = new TCheckListBox(drivesGroup);
    DriveList->setGeometry(8, 16, 129, 153);
    // A negative row or a tick set by the fill reaches no setter.
    connect(DriveList, &TCheckListBox::tickChanged, this, Guarded([this](int row) {
                if (!filling_ && row >= 0) program_.SetDriveTicked(static_cast<std::size_t>(row), DriveList->ticked(row));
            }));

    // Colours
    Colors = new QGroupBox(QStringLiteral("Color"), this);
    Colors->setGeometry(160, 8, 153, 177);
    // Below the frame's top line, which the group's title sits on.
    Label3 = makeLabel("Background color", Colors, 8, 20);
    ColorBox1 = MakeColorBox(Colors, QRect(5, 36, 145, 22));
    Label4 = makeLabel("BackColor", Colors, 8, 72);
    ColorBox2 = MakeColorBox(Colors, QRect(5, 92, 145, 22));
    Label5 = makeLabel("BackColor", Colors, 8, 128);
    ColorBox3 = MakeColorBox(Colors, QRect(5, 145, 145, 22));
    // activated is emitted only for a user choice, so SelectColor during a fill never calls a
    // setter.
    connect(ColorBox1, &QComboBox::activated, this, Guarded([this](int i) { ColorBox1Change(i); }));
    connect(ColorBox2, &QComboBox::activated, this, Guarded([this](int i) { ColorBox2Change(i); }));
    connect(ColorBox3, &QComboBox::activated, this, Guarded([this](int i) { ColorBox3Change(i); }));

    // Captions and fonts
    Fonts = new QGroupBox(QStringLiteral("Font"), this);
    Fonts->setGeometry(320, 8, 153, 177);
    Label1 = makeLabel("Left side", Fonts, 8, 24);
    Edit1 = new QLineEdit(Fonts);
    Edit1->setGeometry(8, 40, 137, 21);
    Label2 = makeLabel("Right side", Fonts, 8, 64);
    Edit2 = new QLineEdit(Fonts);
    Edit2->setGeometry(8, 80, 137, 21);
    Button1 = new QPushButton(QStringLiteral("Font of the left side"), Fonts);
    Button1->setGeometry(8, 112, 137, 25);
    Button2 = new QPushButton(QStringLiteral("Font of the right side"), Fonts);
    Button2->setGeometry(8, 144, 137, 25);
    KeepOnOneLine(Edit1);
    KeepOnOneLine(Edit2);
    // textChanged also fires for setText from code, so each handler checks filling_ itself.
    connect(Edit1, &QLineEdit::textChanged, this, Guarded([this](const QString& t) { Edit1Change(t); }));
    connect(Edit2, &QLineEdit::textChanged, this, Guarded([this](const QString& t) { Edit2Change(t); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));

    // Scanning location
    auto* location = new QGroupBox(QStringLiteral("Scanning location"), this);
    location->setGeometry(8, 192, 465, 153);
    Drives = new QRadioButton(QStringLiteral("Disk drives"), location);
    Drives->setGeometry(8, 24, 97, 17);
    // Only the starting choice; FillFromSettings sets the stored one.
    Drives->setChecked(true);
    Direcs = new QRadioButton(QStringLiteral("Directories"), location);
    Direcs->setGeometry(8, 64, 97, 17);
    btnAdd = new QPushButton(QStringLiteral("Show"), location);
    btnAdd->setGeometry(16, 88, 75, 25);
    btnDel = new QPushButton(QStringLiteral("Delete"), location);
    btnDel->setGeometry(16, 120, 75, 25);
    DirList = new QListWidget(location);
    DirList->setGeometry(112, 14, 345, 129);
    DirList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter turn the Delete key into the Delete button.
    DirList->installEventFilter(this);
    STV = new QTreeView(location);
    // The tree, the field and "+" sit over the lower part of the folder list and start hidden; the
    // Show button toggles them.
    STV->setGeometry(112, 72, 344, 72);
    Edit3 = new QLineEdit(location);
    Edit3->setGeometry(114, 50, 341, 21);
    Button3 = new QPushButton(QStringLiteral("+"), location);
    Button3->setGeometry(433, 52, 21, 20);
    Button3->setFont(designFont(12));
    // The field ends at x 455 and the 21-pixel button starts at 433, so a 22-pixel margin keeps
    // text out from under it.
    Edit3->setTextMargins(0, 0, 22, 0);  // the "+" button sits on its right end
    KeepOnOneLine(Edit3);
    // Enter in the field adds the folder, as "+" does; the window's default button is not its.
    Edit3->installEventFilter(this);
    Edit3->hide();
    Button3->hide();
    STV->hide();
    // toggled fires both for the button turned off and for the one turned on; only the "on" side
    // acts, so each switch makes one call.
    connect(Drives, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) DrivesClick(); }));
    connect(Direcs, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) DirecsClick(); }));
    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guarded([this] { btnDelClick(); }));
    // However an item comes or goes (also from code other than these buttons), the program's
    // folders follow the list.
    connect(DirList->model(), &QAbstractItemModel::rowsInserted, this, Guarded([this] { folderListChanged(); }));
    connect(DirList->model(), &QAbstractItemModel::rowsRemoved, this, Guarded([this] { folderListChanged(); }));
    connect(DirList->model(), &QAbstractItemModel::dataChanged, this, Guarded([this] { folderListChanged(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));

    // The folder tree: folders only, from the file system root, opened down to the user's home.
    folders_ = new QFileSystemModel(STV);
    // The tree is not refreshed when folders change on disk while it is open.
    folders_->setOption(QFileSystemModel::DontWatchForChanges);
    // Directories and drives only, without "." and "..".
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The top of the tree: the root folder on Linux, the computer with its drives on Windows.
#ifdef _WIN32
    folders_->setRootPath(QString());
#else
    folders_->setRootPath(QString::fromStdString(platform::MainRoot()));
#endif
    STV->setModel(folders_);
    // Only the name column stays; the model's size, type and date columns are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c) STV->hideColumn(c);
    STV->setHeaderHidden(true);
    STV->setIndentation(19);
    STV->setSelectionMode(QAbstractItemView::SingleSelection);
    STV->setContextMenuPolicy(Qt::PreventContextMenu);
    const QString home = Show(platform::HomeDir());
    // Walks up from the home folder, expanding each parent in turn, so every ancestor is open
    // while home itself stays closed.
    for (QModelIndex i = folders_->index(home); i.isValid(); i = i.parent()) STV->expand(i.parent());
    connect(STV->selectionModel(), &QItemSelectionModel::selectionChanged, this, Guarded([this] { STVChange(); }));

    // Options
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    options->setGeometry(8, 352, 225, 157);
    Minim = makeTick("Minimize to the Taskbar", options, 8, 24);
    Minim->setObjectName(QStringLiteral("Minim"));
    SelectNone = makeTick("Hide selection", options, 8, 56);
    SelectNone->setObjectName(QStringLiteral("SelectNone"));
    StartUp = makeTick("Add to StartUp", options, 8, 88);
    StartUp->setObjectName(QStringLiteral("StartUp"));
    // The fill's own setChecked calls fire toggled too; filling_ keeps them from reaching the
    // setters.
    connect(Minim, &QCheckBox::toggled, this, Guarded([this] { if (!filling_) MinimClick(); }));
    connect(SelectNone, &QCheckBox::toggled, this, Guarded([this] { if (!filling_) SelectNoneClick(); }));
    connect(StartUp, &QCheckBox::toggled, this, Guarded([this] { if (!filling_) StartUpClick(); }));

    // File kinds: three columns of six, read down, in kind order. The first column keeps the
    // places MP3, WMA, WAV and MID always had.
    auto* kinds = new QGroupBox(QStringLiteral("Search with extensions"), this);
    kinds->setGeometry(240, 352, 233, 157);
    // Kind i goes to column i / 6 and row i % 6. Example: i = 7 gives column 1 (left 88) and row 1
    // (top 43). At most 18 kinds fit these tables.
    constexpr int kKindRows = 6;
    constexpr int kKindLeft[] = {16, 88, 160};
    constexpr int kKindTop[kKindRows] = {22, 43, 65, 88, 109, 130};
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        const std::string name(kFileKinds[i].name);
        KindBoxes[i] = makeTick(name.c_str(), kinds, kKindLeft[i / kKindRows], kKindTop[i % kKindRows]);
        // Captures i by value, so each box reports its own kind index.
        connect(KindBoxes[i], &QCheckBox::toggled, this, Guarded([this, i](bool on) { if (!filling_) program_.SetKind(i, on); }));
    }
    // How the playlists are written: two pairs of choices and a tick, one row each.
    auto* form = new QGroupBox(QStringLiteral("Playlists"), this);
    form->setGeometry(8, 516, 465, 89);
    makeLabel("Paths:", form, 8, 22);
    makeLabel("Text:", form, 8, 43);
    auto makeChoice = [form](const char* caption, const char* name, int left, int top) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        b->move(left, top);
        b->adjustSize();
        return b;
    };
    PathsAbsolute = makeChoice("Full", "PathsAbsolute", 56, 20);
    PathsRelative = makeChoice("Relative to the playlist's folder", "PathsRelative", 232, 20);
    TextSystem = makeChoice("System's, PlayList.m3u", "TextSystem", 56, 41);
    TextUtf8 = makeChoice("UTF-8, PlayList.m3u8", "TextUtf8", 232, 41);
    // Each pair excludes only its own other choice.
    auto* paths = new QButtonGroup(form);
    paths->addButton(PathsAbsolute);
    paths->addButton(PathsRelative);
    auto* text = new QButtonGroup(form);
    text->addButton(TextSystem);
    text->addButton(TextUtf8);
    PathsAbsolute->setChecked(true);
    TextSystem->setChecked(true);
    Extended = makeTick("Extended lines: #EXTINF with length, artist and title from the tags", form, 8, 63);
    Extended->setObjectName(QStringLiteral("Extended"));
    // Switching a pair always toggles its second button, on or off, so one connection per pair is
    // enough; Form() reads all three controls.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{PathsRelative, TextUtf8, Extended})
        connect(b, &QAbstractButton::toggled, this, Guarded([this] { if (!filling_) program_.SetForm(Form()); }));

    // Named shortcuts to the first eight boxes in kFileKinds order; kFileKinds needs at least
    // eight entries.
    MP3 = KindBoxes[0];
    WMA = KindBoxes[1];
    WAV = KindBoxes[2];
    MID = KindBoxes[3];
    MIDI = KindBoxes[4];
    KAR = KindBoxes[5];
    VOC = KindBoxes[6];
    SND = KindBoxes[7];
}

void TTools::FormCreate() { FillFromSettings(); }

std::int32_t TTools::ColorAt(const QComboBox* box, int index) { return ColorBoxAt(box, index); }

void TTools::SelectColor(QComboBox* box, std::int32_t stored) { SelectColorIn(box, stored); }

void TTools::ColorBox1Change(int index) {
    // Index -1, no item, is ignored.
    if (index >= 0 && !filling_) program_.SetBackColor(ColorAt(ColorBox1, index));
}

void TTools::ColorBox2Change(int index) {
    if (index >= 0 && !filling_) program_.SetListColor(Side::Left, ColorAt(ColorBox2, index));
}

void TTools::ColorBox3Change(int index) {
    if (index >= 0 && !filling_) program_.SetListColor(Side::Right, ColorAt(ColorBox3, index));
}

void TTools::Edit1Change(const QString& text) {
    // A caption that is not valid UTF-8 keeps its bytes while the text shown is still its.
    if (!filling_) program_.SetCaption(Side::Left, ShownBytes(text, program_.preferences().look.captionLeft));
    // The label follows the caption even during a fill. Example: "Rock" shows as BackColor "Rock".
    Label4->setText(QStringLiteral("BackColor \"") + text + QLatin1Char('"'));
    Label4->adjustSize();
}

void TTools::Edit2Change(const QString& text) {
    if (!filling_) program_.SetCaption(Side::Right, ShownBytes(text, program_.preferences().look.captionRight));
    Label5->setText(QStringLiteral("BackColor \"") + text + QLatin1Char('"'));
    Label5->adjustSize();
}

// Opens the dialog on the side's shown font and stored colour. On OK, the chosen font and colour
// are stored with the side's existing character set, and the style goes to SetFont separately.
void TTools::pickFont(Side side) {
    const Preferences& p = program_.preferences();
    const bool right = side == Side::Right;
    const StoredFont& font = right ? p.look.fontRight : p.look.fontLeft;
    // Cancel returns without changing anything.
    if (!FontDialog1->Execute(this, ShownFont(font, right ? p.pickedRight : p.pickedLeft), font.color)) return;
    program_.SetFont(side, StoredFontOf(FontDialog1->Font, FontDialog1->Color, font.charset), FontStyleOf(FontDialog1->Font));
}

void TTools::Button1Click() { pickFont(Side::Left); }

void TTools::Button2Click() { pickFont(Side::Right); }

// Sends every row's tick again, one setter call per row.
void TTools::DriveListClick() {
    for (int i = 0; i < DriveList->count(); ++i) program_.SetDriveTicked(static_cast<std::size_t>(i), DriveList->ticked(i));
}

void TTools::DrivesClick() {
    DriveList->setEnabled(true);
    // Enabling or disabling the list follows the choice even during a fill; only the setter waits
    // for filling_ to be false.
    if (!filling_) program_.SetLocation(ScanLocation::Drives);
}

void TTools::DirecsClick() {
    DriveList->setEnabled(false);
    if (!filling_) program_.SetLocation(ScanLocation::Folders);
}

void TTools::btnAddClick() {
    // The button's caption holds the state. "Show" reveals the tree, the field and "+", disables
    // Delete and becomes "Hide"; pressing it again reverses all four.
    const bool show = btnAdd->text() == QStringLiteral("Show");
    STV->setVisible(show);
    Edit3->setVisible(show);
    Button3->setVisible(show);
    btnDel->setEnabled(!show);
    btnAdd->setText(show ? QStringLiteral("Hide") : QStringLiteral("Show"));
    // The user's home is where most music lies: bring it into view the first time, once the
    // tree has a size to scroll in.
    if (show && !homeShown_) {
        // Set before scrolling, so later Shows leave the tree where the user left it.
        homeShown_ = true;
        STV->scrollTo(folders_->index(Show(platform::HomeDir())), QAbstractItemView::PositionAtTop);
    }
}

void TTools::STVChange() {
    const QModelIndexList chosen = STV->selectionModel()->selectedIndexes();
    // An empty selection empties the field; otherwise the field shows the first selected index's
    // path.
    Edit3->setText(chosen.isEmpty() ? QString() : folders_->filePath(chosen.first()));
}

void TTools::Button3Click() { addDir(Bytes(Edit3->text())); }

void TTools::addDir(const std::string& bytes) {
    // Building the item with DirList as parent appends it, which emits rowsInserted before the
    // bytes are set on the next line.
    auto* item = new QListWidgetItem(Show(bytes), DirList);
    item->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void TTools::folderListChanged() {
    if (!filling_) program_.SetFolders(DirFolders());
}

void TTools::btnDelClick() {
    const QList<QListWidgetItem*> chosen = DirList->selectedItems();
    // Deleting the item removes its row, and rowsRemoved then passes the new list to the program.
    if (!chosen.isEmpty()) delete chosen.first();
}

void TTools::DirListKeyDown(int key) {
    if (key == Qt::Key_Delete) btnDelClick();
}

bool TTools::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the field is consumed here, so the dialog's default button never sees it.
    if (watched == Edit3 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Exceptions are reported here, so none leaves the event filter into Qt's event loop.
            try {
                Button3Click();
            } catch (...) {
                ReportCurrentException();
            }
            return true;
        }
    }
    if (watched == DirList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        try {
            DirListKeyDown(key);
        } catch (...) {
            ReportCurrentException();
        }
        // Only Delete is consumed; every other key still reaches the list.
        if (key == Qt::Key_Delete) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTools::MinimClick() { program_.SetMinimize(Minim->isChecked()); }

void TTools::SelectNoneClick() { program_.SetSelectNone(SelectNone->isChecked()); }

void TTools::StartUpClick() { program_.SetStartUp(StartUp->isChecked()); }

FileKindTicks TTools::KindTicks() const {
    FileKindTicks ticks{};
    // A box that is missing counts as unticked.
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i] = KindBoxes[i] && KindBoxes[i]->isChecked();
    return ticks;
}

PlaylistForm TTools::Form() const {
    PlaylistForm form;
    form.relative = PathsRelative->isChecked();
    form.utf8 = TextUtf8->isChecked();
    form.extended = Extended->isChecked();
    return form;
}

std::vector<std::string> TTools::DriveRoots() const {
    std::vector<std::string> roots;
    for (int i = 0; i < DriveList->count(); ++i) {
        // The drive's bytes as the fill stored them on the row.
        const QByteArray b = DriveList->rowData(i).toByteArray();
        roots.emplace_back(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return roots;
}

std::vector<bool> TTools::DriveTicks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < DriveList->count(); ++i) ticks.push_back(DriveList->ticked(i));
    return ticks;
}

std::vector<std::string> TTools::DirFolders() const {
    std::vector<std::string> dirs;
    for (int i = 0; i < DirList->count(); ++i) {
        // Items put in by other code than ours carry no bytes of their own: take their text.
        const QVariant stored = DirList->item(i)->data(kBytesRole);
        // An invalid variant means no bytes were stored for this item.
        if (!stored.isValid()) {
            dirs.push_back(Bytes(DirList->item(i)->text()));
            continue;
        }
        const QByteArray b = stored.toByteArray();
        dirs.emplace_back(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return dirs;
}

void TTools::FillFromSettings() {
    const Preferences& p = program_.preferences();
    // The Done guard clears filling_ on every way out of the function, including exceptions.
    filling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{filling_};
    // The drives are listed once per run; a second fill only sets their ticks again.
    if (!drivesListed_ && !p.drives.empty()) {
        // Stays false while the preferences list no drives, so a later fill can still list them.
        drivesListed_ = true;
        for (const std::string& root : p.drives) {
            DriveList->addTitle(Show(root));
            DriveList->setRowData(DriveList->count() - 1, QByteArray(root.data(), static_cast<qsizetype>(root.size())));
        }
    }
    // Stops at the shorter of the two lists: extra ticks or extra rows are left alone.
    for (std::size_t n = 0; n < p.driveTicks.size() && n < static_cast<std::size_t>(DriveList->count()); ++n)
        DriveList->setTicked(static_cast<int>(n), p.driveTicks[n]);

    // setText only when the text differs, so an unchanged field keeps its cursor and emits
    // nothing.
    if (Edit1->text() != Show(p.look.captionLeft)) Edit1->setText(Show(p.look.captionLeft));
    if (Edit2->text() != Show(p.look.captionRight)) Edit2->setText(Show(p.look.captionRight));
    // Called directly so the colour labels follow the captions even when setText was skipped;
    // filling_ keeps SetCaption from running.
    Edit1Change(Edit1->text());
    Edit2Change(Edit2->text());
    SelectColor(ColorBox1, p.look.backColor);
    SelectColor(ColorBox2, p.look.leftColor);
    SelectColor(ColorBox3, p.look.rightColor);

    // Needs a KindBoxes entry for every stored kind.
    for (std::size_t i = 0; i < p.kinds.size(); ++i) KindBoxes[i]->setChecked(p.kinds[i]);
    (p.form.relative ? PathsRelative : PathsAbsolute)->setChecked(true);
    (p.form.utf8 ? TextUtf8 : TextSystem)->setChecked(true);
    Extended->setChecked(p.form.extended);
    (p.location == ScanLocation::Folders ? Direcs : Drives)->setChecked(true);
    DriveList->setEnabled(p.location == ScanLocation::Drives);

    Minim->setChecked(p.minimize);
    SelectNone->setChecked(p.selectNone);
    StartUp->setChecked(p.startUp);

    // Rebuilt only when the folders differ. The row signals fired by clear and addDir reach no
    // setter while filling_ is set.
    if (DirFolders() != p.dirs) {
        DirList->clear();
        for (const std::string& dir : p.dirs) addDir(dir);
    }
}

void TTools::hideEvent(QHideEvent* event) {
    // The base handler runs first; a spontaneous hide, such as the desktop being minimised, stores
    // nothing.
    QDialog::hideEvent(event);
    // A minimised desktop hides windows too; only a real close stores.
    if (event->spontaneous()) return;
    // A failed store is reported instead of leaving the event handler as an exception.
    try {
        FormHide();
    } catch (...) {
        ReportCurrentException();
    }
}

// Writes the program's preferences as they stand; each change already reached them through its
// setter.
void TTools::FormHide() { program_.StorePreferences(); }

}  // namespace quavette
