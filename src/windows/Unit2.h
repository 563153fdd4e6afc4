#pragma once
// The About window and its link label.
#include <QDialog>
#include <QLabel>
#include <cstdint>
#include <string>

class QFrame;
class QPushButton;

namespace quavette {

// What is put in front of a link's address before it is opened.
enum TProtocol { ptNONE, ptMAIL, ptWWW, ptFTP, ptFILE };

const char* ProtocolPrefix(TProtocol protocol);
// The address a link opens: the protocol's prefix and the address, unless the address already
// begins with that prefix (same letters, same case).
std::string LinkTarget(const std::string& url, TProtocol protocol);

// The contact address and the home page of the About window.
inline constexpr const char* kContactAddress = "quavette@example.org";
inline constexpr const char* kHomePage = "http://www.example.org/quavette/";

// A text label that opens its address with the user's mail program or browser when clicked,
// and turns ActiveColor while the left mouse button is held down on it. Disabled, it does
// nothing.
class UrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit UrlLabel(QWidget* parent = nullptr);

    std::string Url = kContactAddress;  // the caption starts out equal to it
    TProtocol Protocol = ptMAIL;
    std::int32_t ActiveColor = 0x800080;  // purple

    // The text colour in its stored form (0x00BBGGRR).
    std::int32_t FontColor() const { return fontColor_; }
    void SetFontColor(std::int32_t stored);

    // What a click does: the label's own click event, then the address is opened.
    void Click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int32_t fontColor_ = 0;
    std::int32_t savedColor_ = 0;
    bool pressed_ = false;
};

// The program's icon: a quaver.
QIcon ProgramIconImage();

class TAbout : public QDialog {
    Q_OBJECT
public:
    // `settingsFile`: the settings file in use, which the window names.
    TAbout(QWidget* owner, const std::string& settingsFile);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    UrlLabel* UrlLabel1 = nullptr;  // "HomePage"
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    UrlLabel* UrlLabel2 = nullptr;  // the contact address
    UrlLabel* UrlLabel3 = nullptr;  // the home page address
    QLabel* SettingsLine = nullptr;  // which set.ini this copy uses; the whole path as its tip
    QPushButton* OKButton = nullptr;
};

}  // namespace quavette
