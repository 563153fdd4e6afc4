// The Win32 view kit under Wine, on a real X display (tests/e2e-win/views.sh runs it): shortcuts,
// stored colours, and a check list that stays virtual at 10,000 rows; the hand-over on the
// message loop, the program's texts at the screen's edge, the colour list and the plain controls.
#include "win32/CreateWindows.h"
#include "win32/HandOver.h"
#include "win32/Text.h"
#include "win32/Views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace quavette::win32 {
namespace {

struct ShortcutCase {
    const wchar_t* text;
    bool valid;
    BYTE modifiers;  // FCONTROL, FSHIFT, FALT
    WORD key;
};

class Shortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcuts, ReadAsTheMenusShowThem) {
    const ShortcutCase& c = GetParam();
    ACCEL a{};
    ASSERT_EQ(ParseShortcut(c.text, a), c.valid);
    if (!c.valid) return;
    EXPECT_EQ(a.fVirt, FVIRTKEY | c.modifiers);
    EXPECT_EQ(a.key, c.key);
}

INSTANTIATE_TEST_SUITE_P(Table, Shortcuts, ::testing::Values(
    ShortcutCase{L"Ctrl+N", true, FCONTROL, 'N'},
    ShortcutCase{L"F9", true, 0, VK_F9},
    ShortcutCase{L"Del", true, 0, VK_DELETE},
    ShortcutCase{L"Ctrl+A", true, FCONTROL, 'A'},
    ShortcutCase{L"Shift+Del", true, FSHIFT, VK_DELETE},
    ShortcutCase{L"Ctrl+E", true, FCONTROL, 'E'},
    ShortcutCase{L"Ctrl+Shift+F12", true, FCONTROL | FSHIFT, VK_F12},
    ShortcutCase{L"F25", false, 0, 0},
    ShortcutCase{L"F9x", false, 0, 0},
    ShortcutCase{L"Hyper+N", false, 0, 0},
    ShortcutCase{L"Ctrl+", false, 0, 0},
    ShortcutCase{L"n", false, 0, 0},
    ShortcutCase{L"", false, 0, 0}));

// The manifest (quavette.rc, linked into this test as into the program) asks for Common Controls
// 6. Wine's version function and the module's version resource say 5.81 either way; what tells
// is where the module came from: the side-by-side store of Common Controls 6.0, not system32.
TEST(Manifest, LoadsCommonControlsSix) {
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t path[MAX_PATH]{};
    ASSERT_GT(::GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
    std::wstring lower(path);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
    EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos);
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_"), std::wstring::npos);
    EXPECT_NE(lower.find(L"_6.0."), std::wstring::npos);
}

TEST(StoredColors, RgbValuesAndSystemColours) {
    EXPECT_EQ(ToColorRef(65535), RGB(255, 255, 0));  // yellow
    EXPECT_EQ(ToColorRef(0), RGB(0, 0, 0));
    EXPECT_EQ(ToColorRef(255), RGB(255, 0, 0));
    EXPECT_EQ(ToColorRef(0x00FF0000), RGB(0, 0, 255));
    // A system colour: the top byte 0xFF, its index in the low byte (15: button face).
    EXPECT_EQ(ToColorRef(static_cast<std::int32_t>(0xFF00000Fu)), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ToColorRef(static_cast<std::int32_t>(0xFF000005u)), ::GetSysColor(COLOR_WINDOW));
}

TEST(MenuBar, AcceleratorsFollowTheCaptionsShortcuts) {
    Menu menu({{0, L"&File", L"", {{11, L"New", L"Ctrl+N", {}}, {12, L"Wider", L"F9", {}}, {13, L"Plain", L"", {}}}},
               {14, L"&Options", L"", {}}});
    const int n = ::CopyAcceleratorTableW(menu.accelerators(), nullptr, 0);
    ASSERT_EQ(n, 2);
    std::vector<ACCEL> table(static_cast<std::size_t>(n));
    ::CopyAcceleratorTableW(menu.accelerators(), table.data(), n);
    EXPECT_EQ(table[0].cmd, 11);
    EXPECT_EQ(table[0].key, 'N');
    EXPECT_EQ(table[1].cmd, 12);
    EXPECT_EQ(table[1].key, VK_F9);
    // The caption shows the shortcut after a tab.
    wchar_t caption[64]{};
    ::GetMenuStringW(menu.bar(), 11, caption, 64, MF_BYCOMMAND);
    EXPECT_STREQ(caption, L"New\tCtrl+N");
    menu.setChecked(12, true);
    EXPECT_TRUE(menu.checked(12));
    menu.setChecked(12, false);
    EXPECT_FALSE(menu.checked(12));
    menu.setEnabled(13, false);
    EXPECT_TRUE(::GetMenuState(menu.bar(), 13, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(MenuBar, ACaptionChangesAndItsShortcutStays) {
    Menu menu({{0, L"&Play List", L"", {{21, L"Select all", L"Ctrl+A", {}}, {22, L"Exit", L"", {}}}},
               {23, L"&Options", L"", {}}});
    EXPECT_EQ(menu.caption(21), L"Select all");
    menu.setCaption(21, L"Select none");
    EXPECT_EQ(menu.caption(21), L"Select none");
    wchar_t full[64]{};
    ::GetMenuStringW(menu.bar(), 21, full, 64, MF_BYCOMMAND);
    EXPECT_STREQ(full, L"Select none\tCtrl+A");
    // A command without a shortcut takes the caption alone.
    menu.setCaption(22, L"Quit");
    ::GetMenuStringW(menu.bar(), 22, full, 64, MF_BYCOMMAND);
    EXPECT_STREQ(full, L"Quit");
    // A title of the bar greys by its place.
    menu.setTitleEnabled(0, false);
    EXPECT_TRUE(::GetMenuState(menu.bar(), 0, MF_BYPOSITION) & MF_GRAYED);
    menu.setTitleEnabled(0, true);
    EXPECT_FALSE(::GetMenuState(menu.bar(), 0, MF_BYPOSITION) & MF_GRAYED);
}

// A model that counts what the list asks it for.
struct CountingRows final : CheckListModel {
    std::size_t rows = 0;
    mutable std::vector<std::size_t> asked;
    std::vector<bool> ticks;
    std::size_t rowCount() const override { return rows; }
    std::wstring rowText(std::size_t row) const override {
        asked.push_back(row);
        return L"Album " + std::to_wstring(row);
    }
    bool rowTicked(std::size_t row) const override { return row < ticks.size() && ticks[row]; }
};

class CheckListTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<Window>(WindowArgs{L"Views test", 300, 400, nullptr, nullptr, true});
        list = std::make_unique<CheckList>(CheckListArgs{window->hwnd, RECT{10, 10, 210, 360}, 13, 7});
        window->show(SW_SHOWNOACTIVATE);
    }
    void paint() {
        ::RedrawWindow(list->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<CheckList> list;
};

TEST_F(CheckListTest, TenThousandRowsAskOnlyForThoseOnScreen) {
    CountingRows model;
    model.rows = 10000;
    list->setModel(&model);
    EXPECT_EQ(list->count(), 10000u);
    paint();
    // 350 pixels of 13-pixel rows: about 27 rows are painted, not 10,000.
    ASSERT_FALSE(model.asked.empty());
    EXPECT_LE(model.asked.size(), 60u);
    EXPECT_LE(*std::max_element(model.asked.begin(), model.asked.end()), 40u);

    model.asked.clear();
    ::SendMessageW(list->hwnd, LB_SETTOPINDEX, 9990, 0);
    paint();
    ASSERT_FALSE(model.asked.empty());
    EXPECT_GE(*std::min_element(model.asked.begin(), model.asked.end()), 9970u);
    EXPECT_LE(model.asked.size(), 60u);
}

TEST_F(CheckListTest, TheSpaceBarAsksForTheHighlightedRowsTick) {
    CountingRows model;
    model.rows = 5;
    list->setModel(&model);
    std::vector<std::size_t> clicked;
    list->onTickClicked = [&](std::size_t row) { clicked.push_back(row); };
    list->setCurrent(3);
    ::SendMessageW(list->hwnd, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(clicked, std::vector<std::size_t>{3});
    // A click on the row's tick box asks too; a click on its text only highlights it.
    RECT item{};
    ::SendMessageW(list->hwnd, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    ::SendMessageW(list->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 6, item.top + 6));
    ::SendMessageW(list->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 6, item.top + 6));
    ::SendMessageW(list->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 80, item.top + 6));
    ::SendMessageW(list->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 80, item.top + 6));
    EXPECT_EQ(clicked, (std::vector<std::size_t>{3, 1}));
    EXPECT_EQ(list->current(), 1u);
}

TEST_F(CheckListTest, ShrinkingTheModelKeepsTheListWithinIt) {
    CountingRows model;
    model.rows = 100;
    list->setModel(&model);
    list->setCurrent(50);
    model.rows = 10;
    list->refresh();
    EXPECT_EQ(list->count(), 10u);
    model.asked.clear();
    paint();
    for (std::size_t row : model.asked) EXPECT_LT(row, 10u);
}

// Rows with folders, one title too long for the list.
struct FolderRows final : CheckListModel {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    std::size_t rowCount() const override { return rows.size(); }
    std::wstring rowText(std::size_t row) const override { return rows.at(row).first; }
    bool rowTicked(std::size_t) const override { return false; }
    std::wstring rowDetail(std::size_t row) const override { return rows.at(row).second; }
};

TEST_F(CheckListTest, ATooltipGivesACutTitleAndTheRowsFolder) {
    FolderRows model;
    const std::wstring longTitle = L"The Complete Recordings of the Quintet, Live at the Plugged Nickel, 1965";
    model.rows = {{L"Jazz", L"C:\\Music\\Jazz\\"}, {longTitle, L"C:\\Music\\Quintet\\"}, {L"Rock", L""}};
    list->setModel(&model);
    EXPECT_EQ(list->tipText(0), L"C:\\Music\\Jazz\\");
    EXPECT_EQ(list->tipText(1), longTitle + L"\nC:\\Music\\Quintet\\");
    EXPECT_EQ(list->tipText(2), L"");
    EXPECT_EQ(list->tipText(3), L"");
    EXPECT_EQ(list->tipText(SIZE_MAX), L"");
}

TEST(WindowFocus, ComesBackToTheControlThatHadIt) {
    Window window(WindowArgs{L"Focus test", 300, 200, nullptr, nullptr, true});
    CheckList first(CheckListArgs{window.hwnd, RECT{10, 10, 140, 190}, 13, 1});
    CheckList second(CheckListArgs{window.hwnd, RECT{150, 10, 290, 190}, 13, 2});
    window.show(SW_SHOW);
    // Nothing remembered yet: the window hands the focus to its first control.
    ::SetFocus(window.hwnd);
    EXPECT_EQ(::GetFocus(), first.hwnd);
    ::SetFocus(second.hwnd);
    ASSERT_EQ(::GetFocus(), second.hwnd);
    // Left (another window activated) and come back to: the second list has the focus again.
    ::SendMessageW(window.hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    ::SetFocus(window.hwnd);
    EXPECT_EQ(::GetFocus(), second.hwnd);
}

// ----------------------------------------------------------------------------------------------
// The hand-over on the message loop

// Pumps the thread's messages until `done` or the deadline (a failure, not a wait that passes).
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG m{};
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

TEST(HandOver, ASearchThreadsCallRunsFromTheMessageLoopOnTheMainThread) {
    Win32HandOver handOver;
    const DWORD mainThread = ::GetCurrentThreadId();
    DWORD ranOn = 0;
    std::atomic<bool> returned{false};
    std::thread search([&] {
        handOver.Call([&] { ranOn = ::GetCurrentThreadId(); });
        returned = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    search.join();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(handOver.OnMainThread());
}

TEST(HandOver, WorkInStepsLeavesTheWindowsTimersTheirTurns) {
    Win32HandOver handOver;
    // A window's own timer (its list catching up with a scan, its counts) keeps ticking while
    // handed-over work goes on, although every step keeps the main thread busy past a turn's
    // budget: posted messages would come first until the work was over, and timers never.
    Window window(WindowArgs{L"Hand-over test", 100, 100, nullptr, nullptr, true});
    int steps = 0;
    int stepsAtFirstTick = -1;
    window.startTimer(1, USER_TIMER_MINIMUM, [&] {
        if (stepsAtFirstTick < 0) stepsAtFirstTick = steps;
    });
    std::thread([&] {
        handOver.PostSteps([&] {
            std::this_thread::sleep_for(Win32HandOver::kTurnBudget * 2);
            return ++steps == 30;
        });
    }).join();
    ASSERT_TRUE(PumpUntil([&] { return steps == 30; }));
    EXPECT_GE(stepsAtFirstTick, 0);
    EXPECT_LT(stepsAtFirstTick, 30);
}

TEST(HandOver, ServeUntilRunsHandedOverCallsAndNoOtherMessage) {
    Win32HandOver handOver;
    Window window(WindowArgs{L"Hand-over test", 100, 100, nullptr, nullptr, true});
    bool served = false;
    window.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        if (msg != WM_APP + 8) return false;
        served = true;
        return true;
    };
    ::PostMessageW(window.hwnd, WM_APP + 8, 0, 0);
    bool called = false;
    std::thread search([&] { handOver.Call([&] { called = true; }); });
    handOver.ServeUntil([&] { return called; });
    search.join();
    EXPECT_TRUE(called);
    EXPECT_FALSE(served);
    ASSERT_TRUE(PumpUntil([&] { return served; }));
}

// ----------------------------------------------------------------------------------------------
// Texts at the edge

TEST(ProgramTexts, Utf8ReadsAsUtf8AndAnythingElseAsTheCodePage) {
    // The program's own words: UTF-8, whatever the code page.
    EXPECT_EQ(WideProgramText("\xD0\x92\xD1\x8B\xD0\xB1"), L"\x0412\x044B\x0431");
    EXPECT_EQ(WideProgramText("Specify location!"), L"Specify location!");
    // A folder's name in the code page, not valid UTF-8: read as the code page reads it.
    const std::string ansi = "Caf\xE9 \xE0 la carte";
    EXPECT_EQ(WideProgramText(ansi), Wide(ansi));
    EXPECT_EQ(Narrow(Wide(ansi)), ansi);
    EXPECT_EQ(WideProgramText(""), L"");
    EXPECT_EQ(Utf8(L"\x0412"), "\xD0\x92");
}

// ----------------------------------------------------------------------------------------------
// Controls

TEST(ColorList, OffersTheStandardColoursThenTheInterfaceOnes) {
    const auto& choices = ColorChoices();
    ASSERT_EQ(choices.size(), 50u);
    EXPECT_EQ(choices.front().name, L"Black");
    EXPECT_EQ(choices.front().stored, 0x000000);
    EXPECT_EQ(choices[9].name, L"Red");
    EXPECT_EQ(choices[9].stored, 0x0000FF);
    const auto face = std::find_if(choices.begin(), choices.end(), [](const ColorChoice& c) { return c.name == L"Button face"; });
    ASSERT_NE(face, choices.end());
    EXPECT_EQ(static_cast<std::uint32_t>(face->stored), 0xFF00000Fu);
}

TEST(ColorList, ChoosesByStoredValueAndTellsTheChoice) {
    Window window(WindowArgs{L"Colour test", 200, 100, nullptr, nullptr, true});
    ColorBox box(window.hwnd, RECT{10, 10, 160, 32}, 5);
    box.selectColor(0x0000FF);
    EXPECT_EQ(box.selected(), 9u);
    EXPECT_EQ(box.selectedColor(), 0x0000FF);
    // A colour the list does not offer selects nothing.
    box.selectColor(0x123456);
    EXPECT_EQ(box.selected(), SIZE_MAX);
    int changes = 0;
    box.onCommand = [&](WORD code) {
        if (code == CBN_SELCHANGE) ++changes;
    };
    // The user's choice comes as a notification through the window.
    ::SendMessageW(window.hwnd, WM_COMMAND, MAKEWPARAM(5, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box.hwnd));
    EXPECT_EQ(changes, 1);
}

TEST(Controls, TicksListsAndTheirNotifications) {
    Window window(WindowArgs{L"Control test", 300, 200, nullptr, nullptr, true});
    Control tick(ControlArgs{window.hwnd, L"BUTTON", L"MP3", BS_AUTOCHECKBOX | WS_TABSTOP, RECT{10, 10, 100, 27}, 7});
    Control list(ControlArgs{window.hwnd, L"LISTBOX", L"", LBS_NOTIFY | WS_BORDER, RECT{10, 40, 200, 150}, 8});
    bool clicked = false;
    tick.onCommand = [&](WORD code) { clicked = code == BN_CLICKED && tick.checked(); };
    ::SendMessageW(tick.hwnd, BM_CLICK, 0, 0);
    EXPECT_TRUE(clicked);
    tick.setChecked(false);
    EXPECT_FALSE(tick.checked());
    list.setRows({L"C:\\Music\\", L"D:\\"});
    EXPECT_EQ(::SendMessageW(list.hwnd, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(list.selected(), SIZE_MAX);
    list.select(1);
    EXPECT_EQ(list.selected(), 1u);
}

// ----------------------------------------------------------------------------------------------
// The folder window's lists

TEST(FolderLists, MusicFilesInNaturalOrderAndMatchingSubfoldersInBrackets) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quavette-folder-lists-" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir / "live.mp3");
    fs::create_directories(dir / "Bonus");
    fs::create_directories(dir / ".hidden");
    for (const char* name : {"b 10.mp3", "b 9.mp3", "A.MP3", "cover.jpg", "c.flac"}) std::ofstream(dir / name) << "x";
    // A hidden file is a file all the same.
    std::ofstream(dir / "h.mp3") << "x";
    ::SetFileAttributesW((dir / "h.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::string folder = Narrow(dir.wstring());
    const std::vector<std::string> patterns = {"*.mp3", "*.flac"};

    const std::vector<std::string> files = FolderWindow::MusicFiles(folder, patterns);
    EXPECT_EQ(files, (std::vector<std::string>{"A.MP3", "b 9.mp3", "b 10.mp3", "c.flac", "h.mp3"}));
    const std::vector<std::string> shown = FolderWindow::Matching(folder, patterns);
    EXPECT_EQ(shown.size(), files.size() + 1);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "[live.mp3]"), shown.end());
    // Subfolders for the folder list: hidden-by-name ones left out, natural order.
    EXPECT_EQ(FolderWindow::Subfolders(folder), (std::vector<std::string>{"Bonus", "live.mp3"}));
    ::SetFileAttributesW((dir / "h.mp3").c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quavette::win32
