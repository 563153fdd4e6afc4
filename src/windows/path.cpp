#include "windows/path.h"

#include "kit/AppGlobals.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "platform/Platform.h"
#include "settings/FileKinds.h"
#include "kit/DesignLook.h"
#include "windows/FolderControls.h"
#include "windows/dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace quavette {

namespace {

constexpr int kClientWidth = 485;
constexpr int kClientHeight = 249;
const QRect kLabel1Rect(69, 6, 348, 13);

// The drive selector draws its face with the button colours; the stored colours go there too.
void ApplyComboLook(QComboBox* box, const StoredFont& font, std::int32_t back) {
    ApplyFont(box, font);
    SetBackColor(box, back);
    QPalette pal = box->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) pal.setColor(role, ToQColor(back));
    pal.setColor(QPalette::ButtonText, ToQColor(font.color));
    box->setPalette(pal);
}

}  // namespace

std::string MaskOf(const std::vector<std::string>& patterns) {
    std::string mask;
    for (const std::string& p : patterns) {
        if (!mask.empty()) mask += ';';
        mask += p;
    }
    return mask;
}

TForm1::TForm1(QWidget* owner, Program& program, const std::string& startFolder)
    // A dialog owned by the main window: it stays above it and goes down with it, as the
    // desktop does for a window that names its owner.
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      program_(program) {
    program_.AddListener(*this);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Select directory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kClientWidth, kClientHeight);
    // The form's own look until the stored one is applied at the first paint.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(true);
    setFont(font);
    SetBackColor(this, kBlack);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(kYellow));
    setPalette(pal);

    Label1 = new QLabel(QStringLiteral("Specify a directory, in which the musical files are settle down"), this);
    FitLabel(Label1, kLabel1Rect);
    DriveComboBox1 = new TDriveComboBox(this);
    DriveComboBox1->setGeometry(8, 24, 225, 19);
    DirectoryListBox1 = new TDirectoryListBox(this);
    DirectoryListBox1->setGeometry(8, 48, 229, 193);
    FileListBox1 = new TFileListBox(this);
    FileListBox1->setGeometry(248, 24, 229, 185);
    FileListBox1->SetMask("*.mp3;*.wma;*.wav");
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(248, 216, 229, 25);
    SetEnabledTextColor(BitBtn1, QPalette::ButtonText, Qt::black);

    DirectoryListBox1->SetMemory(&program_.Folders());
    DriveComboBox1->SetDirList(DirectoryListBox1);
    DirectoryListBox1->SetFileList(FileListBox1);
    connect(FileListBox1, &TFileListBox::changed, this, Guarded([this] { FileListBox1Change(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

    // All three controls open at the folder the owner chose for them, else where the
    // process's current folder is.
    bool opened = false;
    if (!startFolder.empty()) {
        try {
            DirectoryListBox1->SetDirectory(startFolder);
            opened = true;
        } catch (const EFolderError&) {
            // Gone since it was chosen: the usual start.
        }
    }
    if (!opened) {
        try {
            DirectoryListBox1->SetDirectory(folders::StartFolder());
        } catch (const EFolderError&) {
            DirectoryListBox1->SetDirectory(platform::MainRoot());
        }
    }
    FormCreate();

    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

TForm1::~TForm1() { program_.RemoveListener(*this); }

void TForm1::FormCreate() {
    // The file list reads its folder only once shown, so OK starts disabled and the list's
    // change event enables it as soon as files are listed.
    if (FileListBox1->FileCount() == 0) BitBtn1->setEnabled(false);
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    try {
        FormPaint();
    } catch (...) {
        ReportCurrentException();
    }
}

void TForm1::FormPaint() {
    const Appearance& look = program_.preferences().look;
    // Applying an unchanged look again would only schedule more painting.
    if (!applied_ || !(*applied_ == look)) applyLook(look);
    // Unchanged patterns give the mask the list already has, which does not re-read it. No kind
    // ticked (Create refuses then) keeps the last mask.
    const std::vector<std::string> patterns = PatternsOf(program_.preferences().kinds);
    if (!patterns.empty()) FileListBox1->SetMask(MaskOf(patterns));
}

void TForm1::applyLook(const Appearance& look) {
    applied_ = look;
    ApplyComboLook(DriveComboBox1, look.fontLeft, look.leftColor);
    ApplyFont(DirectoryListBox1, look.fontLeft);
    SetBackColor(DirectoryListBox1, look.leftColor);
    // The label takes the left font but keeps its own colour.
    StoredFont labelFont = look.fontLeft;
    labelFont.color = kYellow;
    ApplyFont(Label1, labelFont);
    FitLabel(Label1, kLabel1Rect);
    ApplyFont(FileListBox1, look.fontRight);
    SetBackColor(FileListBox1, look.rightColor);
    SetBackColor(this, look.backColor);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone: Enter is OK (the folder list keeps its own Enter,
    // which opens a folder), Esc closes the window as its close box does.
    if (HandleDialogKeys(this, BitBtn1, event)) return;
    QWidget::keyPressEvent(event);
}

void TForm1::FileListBox1Change() { BitBtn1->setEnabled(FileListBox1->FileCount() > 0); }

void TForm1::BitBtn1Click() {
    // Folder items ("[name]") are not music files: only the files go into the playlist.
    const std::vector<std::string> files = FileListBox1->FileNames();
    if (files.empty()) return;
    bot_ = new Tbot(this, program_, program_.WriteCreatedPlaylist(FileListBox1->Directory(), files));
    hide();
}

}  // namespace quavette
