#pragma once
// One running copy per settings file. Two copies on one set.ini undo each other's edits when
// they close (each writes its own Left and Right sides over the other's), so a second start of
// the same copy hands over to the first, whose window comes to the front, and ends. Copies
// installed apart, each beside its own set.ini, never meet: the name they meet under is made
// from the settings file's canonical path and the user.
#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class QWidget;

namespace quavette {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Does nothing yet: Claim() looks for the other copy.
    explicit SingleInstance(const std::string& settingsPath, QObject* parent = nullptr);

    // True: this is now the one instance for the settings file (also when the meeting place
    // cannot be set up at all, as the program must still run). False: another instance runs,
    // and it has been asked to come to the front.
    bool Claim();

    // Where the instances of one settings file meet: a socket path on Unix (in the user's
    // runtime folder when there is one), a pipe name elsewhere.
    const QString& serverName() const { return name_; }

signals:
    // A later start of the same copy asked for this instance's window.
    void raiseRequested();

private:
    void listen();

    QString name_;
    QLocalServer* server_ = nullptr;
};

// Shows the window at the front with the focus: restored when minimised, its own open windows
// (a dialog, the wait window) raised over it, and a modal dialog given the focus in its place.
void BringToFront(QWidget* window);

}  // namespace quavette
