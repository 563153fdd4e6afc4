#include "windows/tool.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/ErrorReport.h"
#include "kit/WinColor.h"
#include "platform/Autostart.h"
#include "platform/Drives.h"
#include "platform/Platform.h"
#include "settings/FileKinds.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "windows/Look.h"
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

// The name the start-up entry goes by.
constexpr const char* kStartUpName = "Quavette";
// Item data holding a folder's bytes as set.ini holds them.
constexpr int kBytesRole = Qt::UserRole + 1;

QFont designFont(int points) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(points);
    return f;
}

// Labels size themselves to their text, as the designer's auto-sized labels do.
QLabel* makeLabel(const char* text, QWidget* parent, int left, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QCheckBox* makeTick(const char* caption, QWidget* parent, int left, int top) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(caption));
    b->move(left, top);
    b->adjustSize();
    return b;
}

QPixmap swatch(std::int32_t stored) {
    QPixmap p(24, 14);
    p.fill(ToQColor(stored));
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, p.width() - 1, p.height() - 1);
    return p;
}

QComboBox* makeColorBox(QWidget* parent, QRect geometry) {
    auto* box = new QComboBox(parent);
    box->setGeometry(geometry);
    box->setIconSize(QSize(24, 14));
    for (const NamedColor& c : NamedColors()) box->addItem(QIcon(swatch(c.stored)), c.name, QVariant::fromValue(static_cast<qint32>(c.stored)));
    return box;
}

// The font a side's lists show: the one last picked for it, else its stored name and size in
// the lists' bold.
QFont ShownFont(const SideLook& side) {
    if (side.picked) return *side.picked;
    QFont f(Show(side.font.name));
    if (side.font.sizePt > 0) f.setPointSize(side.font.sizePt);
    f.setBold(true);
    return f;
}

// The bytes a shown text stands for: the original's while the text is still what the original
// looks like on the screen, else the text's own.
std::string ShownBytes(const QString& shown, const std::string& original) {
    return shown == Show(original) ? original : Bytes(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Font dialog

TFontDialog::TFontDialog() : Font(designFont(8)), Color(static_cast<std::int32_t>(0xFF000008u)) {}

bool TFontDialog::Execute(QWidget* owner, const QFont& current, std::int32_t currentColor) {
    QFont font = confirmed_ ? Font : current;
    std::int32_t color = confirmed_ ? Color : currentColor;
    bool confirmed = false;
    if (Prompt) {
        confirmed = Prompt(font, color);
    } else {
        QDialog dlg(owner);
        dlg.setWindowTitle(QStringLiteral("Font"));
        auto* layout = new QVBoxLayout(&dlg);
        // The platform's font chooser, embedded, with a colour list added as the classic
        // font dialog has.
        auto* chooser = new QFontDialog(&dlg);
        chooser->setWindowFlags(Qt::Widget);
        chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        chooser->setCurrentFont(font);
        // The chooser is a dialog of its own and takes Esc and Enter itself, which would only
        // hide it and leave the frame around it: its answer is the whole dialog's.
        QObject::connect(chooser, &QDialog::rejected, &dlg, &QDialog::reject);
        QObject::connect(chooser, &QDialog::accepted, &dlg, &QDialog::accept);
        layout->addWidget(chooser);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Color:"), &dlg);
        auto* colors = makeColorBox(&dlg, QRect());
        colors->setMinimumWidth(180);
        TTools::SelectColor(colors, color);
        row->addWidget(label);
        row->addWidget(colors);
        row->addStretch(1);
        layout->addLayout(row);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        confirmed = dlg.exec() == QDialog::Accepted;
        if (confirmed) {
            font = chooser->currentFont();
            if (colors->currentIndex() >= 0) color = TTools::ColorAt(colors, colors->currentIndex());
        }
    }
    if (confirmed) {
        Font = font;
        Color = color;
        confirmed_ = true;
    }
    return confirmed;
}

// ---------------------------------------------------------------------------------------------
// Settings window

TTools::TTools(QWidget* owner, LookHolder& look) : QDialog(owner), look_(look) {
    FontDialog1 = new TFontDialog;
    setWindowTitle(QStringLiteral("Settings"));
    // A fixed border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(designFont(8));
    setFixedSize(478, 613);
    DriveSource = [] { return platform::FixedDrives(); };
    buildControls();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TTools::~TTools() { delete FontDialog1; }

void TTools::buildControls() {
    // Disk drives
    auto* drivesGroup = new QGroupBox(QStringLiteral("Select local disk drives..."), this);
    drivesGroup->setGeometry(8, 8, 145, 177);
    DriveList = new TCheckListBox(drivesGroup);
    DriveList->setGeometry(8, 16, 129, 153);
    connect(DriveList, &TCheckListBox::tickChanged, this, Guarded([this] { DriveListClick(); }));

    // Colours
    Colors = new QGroupBox(QStringLiteral("Color"), this);
    Colors->setGeometry(160, 8, 153, 177);
    // Below the frame's top line, which the group's title sits on.
    Label3 = makeLabel("Background color", Colors, 8, 20);
    ColorBox1 = makeColorBox(Colors, QRect(5, 36, 145, 22));
    Label4 = makeLabel("BackColor", Colors, 8, 72);
    ColorBox2 = makeColorBox(Colors, QRect(5, 92, 145, 22));
    Label5 = makeLabel("BackColor", Colors, 8, 128);
    ColorBox3 = makeColorBox(Colors, QRect(5, 145, 145, 22));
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
    connect(Edit1, &QLineEdit::textChanged, this, Guarded([this](const QString& t) { Edit1Change(t); }));
    connect(Edit2, &QLineEdit::textChanged, this, Guarded([this](const QString& t) { Edit2Change(t); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));

    // Scanning location
    auto* location = new QGroupBox(QStringLiteral("Scanning location"), this);
    location->setGeometry(8, 192, 465, 153);
    Drives = new QRadioButton(QStringLiteral("Disk drives"), location);
    Drives->setGeometry(8, 24, 97, 17);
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
    DirList->installEventFilter(this);
    STV = new QTreeView(location);
    STV->setGeometry(112, 72, 344, 72);
    Edit3 = new QLineEdit(location);
    Edit3->setGeometry(114, 50, 341, 21);
    Button3 = new QPushButton(QStringLiteral("+"), location);
    Button3->setGeometry(433, 52, 21, 20);
    Button3->setFont(designFont(12));
    Edit3->setTextMargins(0, 0, 22, 0);  // the "+" button sits on its right end
    KeepOnOneLine(Edit3);
    // Enter in the field adds the folder, as "+" does; the window's default button is not its.
    Edit3->installEventFilter(this);
    Edit3->hide();
    Button3->hide();
    STV->hide();
    connect(Drives, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) DrivesClick(); }));
    connect(Direcs, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) DirecsClick(); }));
    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guarded([this] { btnDelClick(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));

    // The folder tree: folders only, from the file system root, opened down to the user's home.
    folders_ = new QFileSystemModel(STV);
    folders_->setOption(QFileSystemModel::DontWatchForChanges);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The top of the tree: the root folder on Linux, the computer with its drives on Windows.
#ifdef _WIN32
    folders_->setRootPath(QString());
#else
    folders_->setRootPath(QString::fromStdString(platform::MainRoot()));
#endif
    STV->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c) STV->hideColumn(c);
    STV->setHeaderHidden(true);
    STV->setIndentation(19);
    STV->setSelectionMode(QAbstractItemView::SingleSelection);
    STV->setContextMenuPolicy(Qt::PreventContextMenu);
    const QString home = Show(platform::HomeDir());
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
    connect(Minim, &QCheckBox::clicked, this, Guarded([this] { MinimClick(); }));
    connect(SelectNone, &QCheckBox::clicked, this, Guarded([this] { SelectNoneClick(); }));
    connect(StartUp, &QCheckBox::clicked, this, Guarded([this] { StartUpClick(); }));

    // File kinds: three columns of six, read down, in kind order. The first column keeps the
    // places MP3, WMA, WAV and MID always had.
    auto* kinds = new QGroupBox(QStringLiteral("Search with extensions"), this);
    kinds->setGeometry(240, 352, 233, 157);
    constexpr int kKindRows = 6;
    constexpr int kKindLeft[] = {16, 88, 160};
    constexpr int kKindTop[kKindRows] = {22, 43, 65, 88, 109, 130};
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        const std::string name(kFileKinds[i].name);
        KindBoxes[i] = makeTick(name.c_str(), kinds, kKindLeft[i / kKindRows], kKindTop[i % kKindRows]);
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

    MP3 = KindBoxes[0];
    WMA = KindBoxes[1];
    WAV = KindBoxes[2];
    MID = KindBoxes[3];
    MIDI = KindBoxes[4];
    KAR = KindBoxes[5];
    VOC = KindBoxes[6];
    SND = KindBoxes[7];
}

void TTools::FormCreate() {
    {
        // Only to know the bytes behind the captions the main window shows.
        TIniFile ini(SettingsPath());
        const Appearance look = ReadAppearance(ini);
        captionLeft_ = look.captionLeft;
        captionRight_ = look.captionRight;
    }
    const Look shown = look_.look();
    Edit1->setText(shown.left.caption);
    Edit2->setText(shown.right.caption);
    Edit1Change(Edit1->text());
    Edit2Change(Edit2->text());
    SelectColor(ColorBox1, shown.backColor);
    SelectColor(ColorBox2, shown.left.color);
    SelectColor(ColorBox3, shown.right.color);
}

template <class Edit>
void TTools::changeLook(Edit edit) {
    Look look = look_.look();
    edit(look);
    look_.setLook(look);
}

std::int32_t TTools::ColorAt(const QComboBox* box, int index) { return box->itemData(index).value<qint32>(); }

void TTools::SelectColor(QComboBox* box, std::int32_t stored) {
    box->setCurrentIndex(box->findData(QVariant::fromValue(static_cast<qint32>(stored))));
}

void TTools::ColorBox1Change(int index) {
    if (index >= 0) changeLook([&](Look& look) { look.backColor = ColorAt(ColorBox1, index); });
}

void TTools::ColorBox2Change(int index) {
    if (index >= 0) changeLook([&](Look& look) { look.left.color = ColorAt(ColorBox2, index); });
}

void TTools::ColorBox3Change(int index) {
    if (index >= 0) changeLook([&](Look& look) { look.right.color = ColorAt(ColorBox3, index); });
}

void TTools::Edit1Change(const QString& text) {
    changeLook([&](Look& look) { look.left.caption = text; });
    Label4->setText(QStringLiteral("BackColor \"") + text + QLatin1Char('"'));
    Label4->adjustSize();
}

void TTools::Edit2Change(const QString& text) {
    changeLook([&](Look& look) { look.right.caption = text; });
    Label5->setText(QStringLiteral("BackColor \"") + text + QLatin1Char('"'));
    Label5->adjustSize();
}

void TTools::Button1Click() {
    const Look shown = look_.look();
    if (!FontDialog1->Execute(this, ShownFont(shown.left), shown.left.font.color)) return;
    changeLook([&](Look& look) {
        look.left.picked = FontDialog1->Font;
        look.left.font.color = FontDialog1->Color;
    });
}

void TTools::Button2Click() {
    const Look shown = look_.look();
    if (!FontDialog1->Execute(this, ShownFont(shown.right), shown.right.font.color)) return;
    changeLook([&](Look& look) {
        look.right.picked = FontDialog1->Font;
        look.right.font.color = FontDialog1->Color;
    });
}

void TTools::DriveListClick() {
    TIniFile ini(SettingsPath());
    WriteDriveTicks(ini, DriveTicks());
    ini.Release();
}

void TTools::DrivesClick() { DriveList->setEnabled(true); }

void TTools::DirecsClick() { DriveList->setEnabled(false); }

void TTools::btnAddClick() {
    const bool show = btnAdd->text() == QStringLiteral("Show");
    STV->setVisible(show);
    Edit3->setVisible(show);
    Button3->setVisible(show);
    btnDel->setEnabled(!show);
    btnAdd->setText(show ? QStringLiteral("Hide") : QStringLiteral("Show"));
    // The user's home is where most music lies: bring it into view the first time, once the
    // tree has a size to scroll in.
    if (show && !homeShown_) {
        homeShown_ = true;
        STV->scrollTo(folders_->index(Show(platform::HomeDir())), QAbstractItemView::PositionAtTop);
    }
}

void TTools::STVChange() {
    const QModelIndexList chosen = STV->selectionModel()->selectedIndexes();
    Edit3->setText(chosen.isEmpty() ? QString() : folders_->filePath(chosen.first()));
}

void TTools::Button3Click() { addDir(Bytes(Edit3->text())); }

void TTools::addDir(const std::string& bytes) {
    auto* item = new QListWidgetItem(Show(bytes), DirList);
    item->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void TTools::btnDelClick() {
    const QList<QListWidgetItem*> chosen = DirList->selectedItems();
    if (!chosen.isEmpty()) delete chosen.first();
}

void TTools::DirListKeyDown(int key) {
    if (key == Qt::Key_Delete) btnDelClick();
}

bool TTools::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit3 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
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
        if (key == Qt::Key_Delete) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTools::MinimClick() {
    TIniFile ini(SettingsPath());
    WriteOption(ini, kMinimKey, Minim->isChecked());
    ini.Release();
}

void TTools::SelectNoneClick() {
    TIniFile ini(SettingsPath());
    WriteOption(ini, kSelNoneKey, SelectNone->isChecked());
    ini.Release();
}

void TTools::StartUpClick() {
    const std::string place = StartUpPlace.empty() ? platform::UserStartUpPlace() : StartUpPlace;
    if (StartUp->isChecked()) {
        platform::RegisterAutostart(place, kStartUpName, platform::ExecutablePath());
    } else {
        platform::UnregisterAutostart(place, kStartUpName);  // nothing to remove is no failure
    }
    TIniFile ini(SettingsPath());
    WriteOption(ini, kStartUpKey, StartUp->isChecked());
    ini.Release();
}

Choices TTools::CurrentChoices() const {
    Choices c;
    c.kinds = KindTicks();
    if (Drives->isChecked()) {
        const std::vector<std::string> drives = DriveRoots();
        const std::vector<bool> ticks = DriveTicks();
        for (std::size_t i = 0; i < drives.size(); ++i)
            if (ticks[i]) c.roots.push_back(drives[i]);
    } else {
        c.roots = DirFolders();
    }
    c.form = Form();
    c.minimize = Minim->isChecked();
    c.selectNone = SelectNone->isChecked();
    return c;
}

FileKindTicks TTools::KindTicks() const {
    FileKindTicks ticks{};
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
    // The drives are listed once per run; a second fill (set.ini changed by another program)
    // only sets their ticks again.
    if (DriveSource && !drivesListed_) {
        drivesListed_ = true;
        const QSignalBlocker block(DriveList);
        for (const std::string& root : DriveSource()) {
            DriveList->addTitle(Show(root));
            DriveList->setRowData(DriveList->count() - 1, QByteArray(root.data(), static_cast<qsizetype>(root.size())));
        }
    }

    TIniFile ini(SettingsPath());
    const FileKindTicks kinds = ReadKinds(ini);
    for (std::size_t i = 0; i < kinds.size(); ++i) KindBoxes[i]->setChecked(kinds[i]);
    const PlaylistForm form = ReadPlaylistForm(ini);
    (form.relative ? PathsRelative : PathsAbsolute)->setChecked(true);
    (form.utf8 ? TextUtf8 : TextSystem)->setChecked(true);
    Extended->setChecked(form.extended);

    // A tick the program puts into an option box counts as a click on it. When a click fails
    // (the start-up entry cannot be written), the drive ticks and the folders are still filled,
    // or the next close of this window would store them empty; the failure is reported after.
    std::exception_ptr failure;
    auto tickAsClick = [&](QCheckBox* box, bool on, void (TTools::*click)()) {
        if (box->isChecked() == on) return;
        box->setChecked(on);
        try {
            (this->*click)();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    tickAsClick(Minim, ReadOption(ini, kMinimKey), &TTools::MinimClick);
    tickAsClick(SelectNone, ReadOption(ini, kSelNoneKey), &TTools::SelectNoneClick);
    tickAsClick(StartUp, ReadOption(ini, kStartUpKey), &TTools::StartUpClick);

    {
        // Ticks put into the drive list are not clicks.
        const QSignalBlocker block(DriveList);
        const std::vector<bool> ticks = ReadDriveTicks(ini, static_cast<std::size_t>(DriveList->count()));
        for (std::size_t n = 0; n < ticks.size(); ++n) DriveList->setTicked(static_cast<int>(n), ticks[n]);
    }

    DirList->clear();
    for (const std::string& dir : ReadDirs(ini)) addDir(dir);
    ini.Release();
    if (failure) std::rethrow_exception(failure);
}

void TTools::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised desktop hides windows too; only a real close stores.
    if (event->spontaneous()) return;
    try {
        FormHide();
    } catch (...) {
        ReportCurrentException();
    }
}

void TTools::FormHide() {
    // Fonts and colours are the ones worn, so they are stored as they are shown.
    const Look shown = look_.look();
    SettingsSnapshot s;
    s.look.captionLeft = ShownBytes(shown.left.caption, captionLeft_);
    s.look.captionRight = ShownBytes(shown.right.caption, captionRight_);
    s.look.fontLeft = shown.left.font;
    s.look.fontRight = shown.right.font;
    s.look.backColor = shown.backColor;
    s.look.rightColor = shown.right.color;
    s.look.leftColor = shown.left.color;
    s.kinds = KindTicks();
    s.form = Form();
    s.driveTicks = DriveTicks();
    s.dirs = DirFolders();
    TIniFile ini(SettingsPath());
    StoreSettings(ini, s);
    ini.Release();
}

}  // namespace quavette
