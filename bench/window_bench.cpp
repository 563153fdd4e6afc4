// The window program under measurement, offscreen: the same main window and Settings window the
// program builds, with its executable folder (and so its set.ini) given on the command line.
//
//   window_bench start  EXEDIR   shows the main window and ends at its first paint
//   window_bench scan   EXEDIR   shows it, presses Scan over the folders of set.ini's [Dirs]
//                                (the kinds ticked there), answers the final message and ends
//   window_bench delete EXEDIR   shows it, ticks every second entry of every side, runs Delete
//                                selected and prints how long the command took
//
// The scan and delete modes also print how long the event loop went without a turn while the
// command ran (from the press to the final message, or to the command's end): a 1 ms timer
// notes when it fires, and the longest gap and the 99th percentile of the gaps between two of
// its firings are printed. A gap is what a user waits for the window to answer a key, a click
// or a paint. A command ends when its wait window has gone (it may outlive its handler).
//
// Every mode ends the process as soon as its moment is reached (after writing what set.ini has
// pending), so the process's time measures the way there and not the teardown. Any message box
// other than the scan's final one is printed and ends the program with status 1.
#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "kit/ErrorReport.h"
#include "app/main.h"
#include "settings/IniFile.h"
#include "windows/Unit2.h"
#include "windows/tool.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using namespace quavette;

[[noreturn]] void End(int status) {
    int rc = status;
    try {
        FlushAllIniFiles();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_bench: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(rc);
}

// Notes the gaps between turns of the event loop: a precise 1 ms timer fires once per turn at
// most, so a turn held up by work shows as a gap as long as that work. Nested loops (a box's
// own, processEvents) count as turns, since they too answer the user.
class TurnProbe final : public QObject {
public:
    TurnProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Turn(); });
    }
    void Start() {
        gaps_.clear();
        gaps_.reserve(1 << 16);
        last_ = Clock::now();
        timer_.start();
    }
    // Ends the probe, the time since the last turn counting as a gap, and prints its figures.
    void Stop(const char* what) {
        if (!timer_.isActive()) return;
        Turn();
        timer_.stop();
        std::vector<double> sorted = gaps_;
        std::sort(sorted.begin(), sorted.end());
        const double longest = sorted.back();
        const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
        const double p99 = sorted[std::max<std::size_t>(rank, 1) - 1];
        std::printf("%s: longest gap between turns %.1f ms, 99th percentile %.1f ms, %zu turns\n", what, longest, p99,
                    sorted.size());
    }

private:
    using Clock = std::chrono::steady_clock;
    void Turn() {
        const Clock::time_point now = Clock::now();
        gaps_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    std::vector<double> gaps_;
};

TurnProbe* probe = nullptr;

// Answers the scan's final message by ending the program; any other message is a failure.
class Answerer final : public IMessageBox {
public:
    Answerer() { SetAppMessageBox(this); }
    ~Answerer() override { SetAppMessageBox(nullptr); }
    MsgAnswer Show(QWidget*, const QString& text, MsgIcon, MsgButtons) override {
        if (text == QStringLiteral("Searching complete!")) {
            if (probe) probe->Stop("Scan");
            // Ends once the handler that showed it is over, as a user's OK would let it finish.
            QTimer::singleShot(0, [] { End(0); });
            return MsgAnswer::Ok;
        }
        std::fprintf(stderr, "window_bench: unexpected message: %s\n", text.toLocal8Bit().constData());
        End(1);
    }
};

// Runs `then` once, after the first paint of the watched window.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then) : then_(std::move(then)) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, std::move(then_));
            then_ = nullptr;
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// The main window's controls, found as a user finds them: by name.
template <class T>
T* Control(const Thead& head, const char* name) {
    return head.findChild<T*>(QString::fromLatin1(name));
}

// Ticked as the user ticks them, one by one.
void TickHalf(const Thead& head) {
    for (const char* name : {"CLB1", "CLB2", "CLB3"}) {
        TCheckListBox* list = Control<TCheckListBox>(head, name);
        for (int i = 0; i < list->count(); i += 2) list->setTicked(i, true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "scan") != 0 &&
                      std::strcmp(argv[1], "delete") != 0)) {
        std::fprintf(stderr, "usage: window_bench start|scan|delete EXEDIR\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::string exeDir = argv[2];
    if (!exeDir.ends_with('/')) exeDir += '/';

    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quavette"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    Answerer answerer;
    TurnProbe turns;
    probe = &turns;

    Thead head(exeDir);
    TTools tools(&head, head.program());
    head.setTools(&tools);
    TAbout about(&head, head.program().SettingsFile());
    head.setAbout(&about);

    FirstPaint firstPaint(&head, [&] {
        if (mode == "start") End(0);
        if (mode == "scan") {
            tools.Direcs->setChecked(true);
            turns.Start();
            Control<QPushButton>(head, "btnScan")->click();
            return;
        }
        TickHalf(head);
        const auto t0 = std::chrono::steady_clock::now();
        const auto done = [t0, &turns] {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            turns.Stop("Delete selected");
            std::printf("Delete selected: %.1f ms\n", ms);
            End(0);
        };
        turns.Start();
        Control<QAction>(head, "N6")->trigger();
        // A command that works on across turns keeps its wait window up until it ends.
        if (QWidget* wait = head.findChild<QWidget*>(QStringLiteral("WaitDlg")))
            QObject::connect(wait, &QObject::destroyed, done);
        else
            done();
    });
    head.show();
    return QApplication::exec();
}
