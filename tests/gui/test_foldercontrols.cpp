/*
 * Exercises the folders path helpers and the folder, drive and file list controls with Qt Test,
 * each case building real folders in a TempDir and checking what the controls show and which
 * folder becomes the process's current one. The drive selector gets its entries from a
 * FixedMountSource wrapped in a MountDriveSource, so its drives are exactly the listed entries
 * plus the root. SetDirList ties a selector to a folder list, and SetFileList ties a folder list
 * to a file list, so one move runs down the chain. Cases that move the current folder hold a
 * KeepCurrentFolder for their whole run, and file list cases call show() before checking rows,
 * because the list reads its folder only once shown.
 */
#include "TempDir.h"
#include "gui/Fakes.h"
#include "gui/FolderTestSupport.h"
#include "platform/linux/Mounts.h"
#include "platform/Platform.h"
#include "windows/FolderControls.h"

#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

using namespace quavette;
using quavette::testing::FakeMessageBox;
using quavette::testing::KeepCurrentFolder;
using quavette::testing::TempDir;
using quavette::testing::Texts;
namespace fs = std::filesystem;

namespace {

// A temporary folder as the controls name it: no trailing separator.
std::string Folder(const TempDir& dir, const std::string& sub = {}) {
    // An empty sub names the temporary folder itself, so Folder(dir) and Folder(dir, "Album") give
    // the plain full paths the controls report back.
    return sub.empty() ? dir.path().string() : dir.file(sub);
}

// Builds an ext4 entry for the fixed mount lists below; the proc entry in the selector test shows
// that other kinds of entry are dropped while these are kept.
platform::MountEntry Disk(const std::string& point, const std::string& device) {
    platform::MountEntry m;
    m.mountPoint = point;
    m.fsType = "ext4";
    m.source = device;
    return m;
}

}  // namespace

// Each private slot runs as one test case, and a slot ending in _data supplies the rows that the
// slot of the same name reads with QFETCH.
class FolderControlsTest : public QObject {
    Q_OBJECT
private slots:
    void normalizeKeepsOneFormOfAFolder_data();
    void normalizeKeepsOneFormOfAFolder();
    void driveAndLevelsOfAPath_data();
    void driveAndLevelsOfAPath();

    void folderListShowsLevelsThenSubfolders();
    void openingAFolderMovesTheCurrentFolderAndTheFileList();
    void doubleClickAndEnterOpenAFolder_data();
    void doubleClickAndEnterOpenAFolder();
    void aFolderThatCannotBeOpenedIsReportedAndNothingMoves();

    void driveSelectorListsMountPointsAndTheRoot();
    void choosingADriveGoesBackToItsLastFolder();
    void selectorFollowsTheFolderList();
    void aDriveWhoseLastFolderIsGoneOpensAtItsRoot();

    void fileListShowsMatchingEntriesSorted_data();
    void fileListShowsMatchingEntriesSorted();
    void fileListReadsOnlyOnceShown();
    void fileListRaisesChangeOnEveryReadAndSelection();
    void sameMaskAgainDoesNotReRead();
    void fileListMakesItsFolderCurrent();
    void fileNamesAreFullPathsAndLeaveFoldersOut();
};

void FolderControlsTest::normalizeKeepsOneFormOfAFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("doubled separators") << "//music///album//" << "/music/album";
    QTest::newRow("trailing separator") << "/music/" << "/music";
    QTest::newRow("dot and dot-dot") << "/music/./rock/../jazz" << "/music/jazz";
    // Dot-dot past the root stays at the root instead of failing.
    QTest::newRow("above the root") << "/../.." << "/";
}

void FolderControlsTest::normalizeKeepsOneFormOfAFolder() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(folders::Normalize(path.toStdString())), expected);
}

void FolderControlsTest::driveAndLevelsOfAPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("levels");
    QTest::newRow("the root") << "/" << "/" << QStringList{"/"};
    QTest::newRow("on the root drive") << "/srv/music" << "/" << QStringList{"/", "/srv", "/srv/music"};
    QTest::newRow("a mounted drive") << "/home/ann/Music" << "/home" << QStringList{"/home", "/home/ann", "/home/ann/Music"};
    QTest::newRow("a drive's own root") << "/media/usb" << "/media/usb" << QStringList{"/media/usb"};
    // A drive matches only whole path parts, so "/home" does not claim "/homework" and the path
    // falls back to the root drive.
    QTest::newRow("a name that only starts like a drive") << "/homework/a" << "/" << QStringList{"/", "/homework", "/homework/a"};
}

void FolderControlsTest::driveAndLevelsOfAPath() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QStringList, levels);
    // The root is listed so every absolute path has a drive, and the most specific match wins:
    // "/media/usb" matches both "/" and "/media/usb" and gets "/media/usb".
    const std::vector<std::string> drives{"/", "/home", "/media/usb"};
    const std::string d = folders::DriveOf(drives, path.toStdString());
    QCOMPARE(QString::fromStdString(d), drive);
    QStringList got;
    // Levels returns full paths from the drive down to the path itself, one per folder, e.g. "/",
    // "/srv", "/srv/music".
    for (const auto& l : folders::Levels(d, path.toStdString())) got << QString::fromStdString(l);
    QCOMPARE(got, levels);
}

void FolderControlsTest::folderListShowsLevelsThenSubfolders() {
    KeepCurrentFolder keep;
    TempDir dir;
    // Mixed case and numbers check the sort order ("A" before "b", "track 9" before "track 10");
    // ".hidden" and the file song.mp3 must not appear, while a link to a folder counts as a
    // subfolder.
    for (const char* sub : {"b", "A", "track 10", "track 9", ".hidden"}) fs::create_directories(dir.file(sub));
    dir.write("song.mp3", "");
    fs::create_directory_symlink(dir.file("b"), dir.file("linked"));
    TDirectoryListBox list;
    list.SetDirectory(Folder(dir));

    // Level rows mirror Levels from the root; the first shows "/" and the last shows only the
    // temporary folder's own name, and that last level is the current row.
    const auto levels = folders::Levels("/", Folder(dir));
    QCOMPARE(list.LevelCount(), static_cast<int>(levels.size()));
    QCOMPARE(list.item(0)->text(), QString("/"));
    QCOMPARE(list.item(list.LevelCount() - 1)->text(), QString::fromStdString(dir.path().filename().string()));
    QCOMPARE(list.currentRow(), list.LevelCount() - 1);
    const QStringList subfolders = Texts(list).mid(list.LevelCount());
    QCOMPARE(subfolders, (QStringList{"A", "b", "linked", "track 9", "track 10"}));
    // ItemPath turns a row back into a full path, both for a subfolder row and for the root level
    // row.
    QCOMPARE(list.ItemPath(list.LevelCount()), QString::fromStdString(dir.file("A")).toStdString());
    QCOMPARE(list.ItemPath(0), std::string("/"));
}

void FolderControlsTest::openingAFolderMovesTheCurrentFolderAndTheFileList() {
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("Album/CD1"));
    TDirectoryListBox list;
    TFileListBox files;
    list.SetFileList(&files);
    // Counted from here, each of the three moves below raises directoryChanged once.
    QSignalSpy moved(&list, &TDirectoryListBox::directoryChanged);
    list.SetDirectory(Folder(dir, "Album"));
    // Setting the folder also makes it the process's current folder and passes it to the linked
    // file list.
    QCOMPARE(platform::CurrentDir(), Folder(dir, "Album"));
    QCOMPARE(files.Directory(), Folder(dir, "Album"));

    // The first row after the levels is the first subfolder, here the only one.
    list.OpenItem(list.LevelCount());  // the subfolder CD1
    QCOMPARE(list.Directory(), Folder(dir, "Album/CD1"));
    QCOMPARE(platform::CurrentDir(), Folder(dir, "Album/CD1"));
    QCOMPARE(files.Directory(), Folder(dir, "Album/CD1"));

    // After opening CD1 the last three levels are the temporary folder, Album and CD1, so
    // LevelCount() - 3 is the temporary folder.
    list.OpenItem(list.LevelCount() - 3);  // two levels up: the temporary folder
    QCOMPARE(list.Directory(), Folder(dir));
    QCOMPARE(files.Directory(), Folder(dir));
    QCOMPARE(moved.count(), 3);
}

void FolderControlsTest::doubleClickAndEnterOpenAFolder_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double click") << false;
    QTest::newRow("Enter") << true;
}

void FolderControlsTest::doubleClickAndEnterOpenAFolder() {
    QFETCH(bool, byKey);
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("one"));
    fs::create_directories(dir.file("two"));
    TDirectoryListBox list;
    // A real double click needs on-screen row rectangles, so the list is sized, shown and waited
    // on until exposed.
    list.resize(300, 400);
    list.SetDirectory(Folder(dir));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Subfolders sort as "one", "two", so "two" sits one row past the first subfolder row.
    const int row = list.LevelCount() + 1;  // "two"
    if (byKey) {
        list.setCurrentRow(row);
        QTest::keyClick(&list, Qt::Key_Return);
    } else {
        const QRect r = list.visualItemRect(list.item(row));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
    }
    QCOMPARE(list.Directory(), Folder(dir, "two"));
    QCOMPARE(platform::CurrentDir(), Folder(dir, "two"));
}

void FolderControlsTest::aFolderThatCannotBeOpenedIsReportedAndNothingMoves() {
    KeepCurrentFolder keep;
    FakeMessageBox box;
    TempDir dir;
    fs::create_directories(dir.file("gone"));
    TDirectoryListBox list;
    list.SetDirectory(Folder(dir));
    // The folder is deleted after listing, so its row is still there but opening it must fail.
    fs::remove(dir.file("gone"));
    list.setCurrentRow(list.LevelCount());
    QTest::keyClick(&list, Qt::Key_Return);
    // Exactly one error is shown, naming the full path and the system's reason, and neither the
    // list nor the current folder moves.
    QCOMPARE(box.shown.size(), std::size_t{1});
    QCOMPARE(box.shown[0].icon, MsgIcon::Error);
    QCOMPARE(box.shown[0].text, QString::fromStdString("Cannot open the folder \"" + dir.file("gone") +
                                                       "\": No such file or directory."));
    QCOMPARE(list.Directory(), Folder(dir));
    QCOMPARE(platform::CurrentDir(), Folder(dir));
}

void FolderControlsTest::driveSelectorListsMountPointsAndTheRoot() {
    TempDir dir;
    platform::MountEntry proc;
    proc.mountPoint = "/proc";
    proc.fsType = "proc";
    proc.source = "proc";
    // The root comes first in the drives even though no entry names it, and the proc entry is
    // dropped.
    const platform::MountDriveSource mounts(std::make_shared<platform::FixedMountSource>(std::vector<platform::MountEntry>{Disk(dir.file("disk2"), "/dev/sdb1"), proc, Disk(dir.file("disk10"), "/dev/sdc1")}));
    TDriveComboBox box(nullptr, mounts);
    QCOMPARE(box.Drives(), (std::vector<std::string>{"/", dir.file("disk2"), dir.file("disk10")}));
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(1), QString::fromStdString(dir.file("disk2")));
}

void FolderControlsTest::choosingADriveGoesBackToItsLastFolder() {
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("d1/x"));
    fs::create_directories(dir.file("d2/music/rock"));
    const platform::MountDriveSource mounts(std::make_shared<platform::FixedMountSource>(std::vector<platform::MountEntry>{Disk(dir.file("d1"), "/dev/sdb1"), Disk(dir.file("d2"), "/dev/sdc1")}));
    TDriveComboBox box(nullptr, mounts);
    TDirectoryListBox list;
    box.SetDirList(&list);

    // A drive not visited before opens at its root, and the levels then start at the drive's root,
    // so it is the only level row.
    box.SetDrive(dir.file("d2"));
    QCOMPARE(list.Directory(), dir.file("d2"));
    QCOMPARE(list.item(0)->text(), QString::fromStdString(dir.file("d2")));  // levels start at the drive's root
    QCOMPARE(list.LevelCount(), 1);
    // Moving within d2 records this as d2's last folder for the selector.
    list.SetDirectory(dir.file("d2/music/rock"));

    box.SetDrive(dir.file("d1"));
    QCOMPARE(list.Directory(), dir.file("d1"));
    QCOMPARE(box.Drive(), dir.file("d1"));
    // Going back to d2 reopens its last folder, not its root, and makes it current.
    box.SetDrive(dir.file("d2"));
    QCOMPARE(list.Directory(), dir.file("d2/music/rock"));
    QCOMPARE(platform::CurrentDir(), dir.file("d2/music/rock"));
    // Only the first level shows the drive's full path; deeper levels show their own names.
    QCOMPARE(Texts(list).mid(0, 3), (QStringList{QString::fromStdString(dir.file("d2")), "music", "rock"}));
}

void FolderControlsTest::selectorFollowsTheFolderList() {
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("d1/x"));
    const platform::MountDriveSource mounts(std::make_shared<platform::FixedMountSource>(std::vector<platform::MountEntry>{Disk(dir.file("d1"), "/dev/sdb1")}));
    TDriveComboBox box(nullptr, mounts);
    TDirectoryListBox list;
    box.SetDirList(&list);
    list.SetDirectory(dir.file("d1/x"));
    QCOMPARE(box.Drive(), dir.file("d1"));
    QCOMPARE(box.currentText(), QString::fromStdString(dir.file("d1")));
    // The temporary folder lies outside d1, so the selector falls back to the root drive.
    list.SetDirectory(Folder(dir));
    QCOMPARE(box.Drive(), std::string("/"));
}

void FolderControlsTest::aDriveWhoseLastFolderIsGoneOpensAtItsRoot() {
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("d1/old"));
    const platform::MountDriveSource mounts(std::make_shared<platform::FixedMountSource>(std::vector<platform::MountEntry>{Disk(dir.file("d1"), "/dev/sdb1")}));
    TDriveComboBox box(nullptr, mounts);
    TDirectoryListBox list;
    box.SetDirList(&list);
    list.SetDirectory(dir.file("d1/old"));
    list.SetDirectory(Folder(dir));
    // d1's last folder is removed after leaving it, so choosing d1 must fall back to its root.
    fs::remove(dir.file("d1/old"));
    box.SetDrive(dir.file("d1"));
    QCOMPARE(list.Directory(), dir.file("d1"));
}

void FolderControlsTest::fileListShowsMatchingEntriesSorted_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    // Rows show folders in brackets and match the mask without regard to case, so "A10.MP3" is
    // kept; hidden, read-only and linked files are listed, while "mp3" with no dot, notes.txt and
    // the dangling link are not.
    QTest::newRow("one kind") << "*.mp3"
                              << QStringList{".hidden.mp3", "[folder.mp3]", "a2.mp3", "A10.MP3", "b.mp3", "link.mp3", "ro.mp3"};
    QTest::newRow("two kinds") << "*.mp3;*.wav"
                               << QStringList{".hidden.mp3", "[folder.mp3]", "a2.mp3", "A10.MP3", "b.mp3", "c.wav",
                                              "link.mp3", "ro.mp3"};
    QTest::newRow("all eight kinds")
        << "*.mp3;*.wma;*.wav;*.mid;*.midi;*.kar;*.voc;*.snd"
        << QStringList{".hidden.mp3", "[folder.mp3]", "a2.mp3", "A10.MP3", "b.mp3", "c.wav", "d.wma", "e.mid", "f.midi",
                       "g.kar", "h.voc", "i.snd", "link.mp3", "ro.mp3"};
    // No match leaves the list empty.
    QTest::newRow("nothing matches") << "*.ogg" << QStringList{};
}

void FolderControlsTest::fileListShowsMatchingEntriesSorted() {
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    KeepCurrentFolder keep;
    TempDir dir;
    for (const char* name : {"b.mp3", "A10.MP3", "a2.mp3", "c.wav", "d.wma", "e.mid", "f.midi", "g.kar", "h.voc",
                             "i.snd", ".hidden.mp3", "ro.mp3", "notes.txt", "mp3"})
        dir.write(name, "x");
    fs::permissions(dir.file("ro.mp3"), fs::perms::owner_read);
    fs::create_directories(dir.file("folder.mp3"));
    fs::create_directories(dir.file("plain"));
    fs::create_symlink(dir.file("b.mp3"), dir.file("link.mp3"));
    // This link points at nothing, and no row expects it.
    fs::create_symlink(dir.file("missing.mp3"), dir.file("dangling.mp3"));
    TFileListBox list;
    list.SetMask(mask.toStdString());
    list.SetDirectory(Folder(dir));
    list.show();
    QCOMPARE(Texts(list), expected);
    // The folder row is not a file, so "*.mp3" gives 7 rows and 6 files; an empty list gives 0.
    QCOMPARE(list.FileCount(), static_cast<int>(expected.size()) - (expected.isEmpty() ? 0 : 1));
}

void FolderControlsTest::fileListReadsOnlyOnceShown() {
    KeepCurrentFolder keep;
    TempDir dir;
    dir.write("a.mp3", "");
    TFileListBox list;
    // Before show() the list neither reads nor raises changed; showing reads once and raises it
    // once.
    QSignalSpy changed(&list, &TFileListBox::changed);
    list.SetMask("*.mp3");
    list.SetDirectory(Folder(dir));
    QCOMPARE(list.count(), 0);
    QCOMPARE(changed.count(), 0);
    list.show();
    QCOMPARE(list.count(), 1);
    QCOMPARE(changed.count(), 1);
}

void FolderControlsTest::fileListRaisesChangeOnEveryReadAndSelection() {
    KeepCurrentFolder keep;
    TempDir dir;
    dir.write("one/a.mp3", "");
    dir.write("one/b.mp3", "");
    fs::create_directories(dir.file("two"));
    TFileListBox list;
    list.SetMask("*.mp3");
    list.SetDirectory(dir.file("one"));
    list.show();
    // The spy starts after the first read, so each later selection, re-read, new mask and Update
    // adds exactly one.
    QSignalSpy changed(&list, &TFileListBox::changed);
    list.setCurrentRow(1);
    QCOMPARE(changed.count(), 1);
    list.SetDirectory(dir.file("two"));  // a re-read that finds nothing still tells
    QCOMPARE(changed.count(), 2);
    QCOMPARE(list.count(), 0);
    list.SetMask("*.wav");
    QCOMPARE(changed.count(), 3);
    list.Update();
    QCOMPARE(changed.count(), 4);
}

void FolderControlsTest::sameMaskAgainDoesNotReRead() {
    KeepCurrentFolder keep;
    TempDir dir;
    dir.write("a.mp3", "");
    TFileListBox list;
    list.SetMask("*.mp3;*.wav");
    list.SetDirectory(Folder(dir));
    list.show();
    QSignalSpy changed(&list, &TFileListBox::changed);
    // Written after the read, so the list only sees b.mp3 if it reads again.
    dir.write("b.mp3", "");
    // The same mask leaves the stale rows alone and raises nothing; a different mask re-reads and
    // picks up b.mp3.
    list.SetMask("*.mp3;*.wav");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Texts(list), QStringList{"a.mp3"});
    list.SetMask("*.mp3");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Texts(list), (QStringList{"a.mp3", "b.mp3"}));
}

void FolderControlsTest::fileListMakesItsFolderCurrent() {
    KeepCurrentFolder keep;
    TempDir dir;
    fs::create_directories(dir.file("here"));
    TFileListBox list;
    list.SetDirectory(dir.file("here"));
    // The current folder is moved away after SetDirectory, and reading on show() makes the list's
    // folder current again.
    platform::SetCurrentDir("/");
    list.show();
    QCOMPARE(platform::CurrentDir(), dir.file("here"));
}

void FolderControlsTest::fileNamesAreFullPathsAndLeaveFoldersOut() {
    KeepCurrentFolder keep;
    TempDir dir;
    dir.write("b.mp3", "");
    dir.write("a.mp3", "");
    fs::create_directories(dir.file("box.mp3"));
    TFileListBox list;
    list.SetMask("*.mp3");
    list.SetDirectory(Folder(dir));
    list.show();
    QCOMPARE(Texts(list), (QStringList{"[box.mp3]", "a.mp3", "b.mp3"}));
    QVERIFY(list.IsFolderItem(0));
    QVERIFY(!list.IsFolderItem(1));
    // ItemName drops the brackets, and FileName gives a full path for the folder row too, while
    // FileNames and FileCount cover file rows only, with plain names.
    QCOMPARE(list.ItemName(0), std::string("box.mp3"));
    QCOMPARE(list.FileName(1), dir.file("a.mp3"));
    QCOMPARE(list.FileName(0), dir.file("box.mp3"));
    QCOMPARE(list.FileNames(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    QCOMPARE(list.FileCount(), 2);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT test class is
// declared in this source file.
QTEST_MAIN(FolderControlsTest)
#include "test_foldercontrols.moc"
