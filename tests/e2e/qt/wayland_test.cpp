// The program (the unchanged Setup.cpp, around the e2e marker) under a Wayland compositor of the
// test's own, weston on its headless back end, through Qt's Wayland plugin: a Wayland client
// cannot place its windows, and Qt draws their title bars itself. What the screen shows is read
// with weston's own screenshooter.
#include "marker_case.h"
#include "tempdir.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Program = E2E_PROGRAM;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();
const QString Reference = TITLED_WINDOW;

using namespace std::chrono_literals;

// weston on a headless output of 1024 x 768 with a plain background and no panel, in a runtime
// folder of its own; --debug lets its screenshooter take the screen.
class TWeston
{
public:
    explicit TWeston(const fs::path& Runtime) : FRuntime(Runtime)
    {
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(Runtime / "weston.ini")
            << "[shell]\nbackground-color=0xff204060\npanel-position=none\n";
        FWeston.setProcessEnvironment(Environment());
        FWeston.start("weston",
                      {"--config=" + Path(Runtime / "weston.ini"), "--backend=headless-backend.so",
                       "--use-pixman", "--socket=wayland-test", "--width=1024", "--height=768",
                       "--debug", "--idle-time=0"});
        FWeston.waitForStarted(10000);
        auto Until = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(Runtime / "wayland-test") && std::chrono::steady_clock::now() < Until)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(500ms); // its shell's background drawn
    }
    ~TWeston()
    {
        FWeston.terminate();
        if (!FWeston.waitForFinished(10000)) {
            FWeston.kill();
            FWeston.waitForFinished(5000);
        }
    }
    TWeston(const TWeston&) = delete;
    TWeston& operator=(const TWeston&) = delete;

    bool Up() const { return fs::exists(FRuntime / "wayland-test"); }

    // The environment of a client of this compositor, with Qt's Wayland plugin and no X.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "QT_SCALE_FACTOR",
                                 "QT_WAYLAND_DECORATION", "QT_WAYLAND_DISABLE_WINDOWDECORATION"})
            Environment.remove(Name);
        Environment.insert("XDG_RUNTIME_DIR", Path(FRuntime));
        Environment.insert("WAYLAND_DISPLAY", "wayland-test");
        Environment.insert("QT_QPA_PLATFORM", "wayland");
        return Environment;
    }

    // The screen as it is now; a null image when the screenshooter took none.
    QImage Shot() const
    {
        const fs::path Into = FRuntime / "shots";
        fs::remove_all(Into);
        fs::create_directory(Into);
        QProcess Shooter;
        Shooter.setProcessEnvironment(Environment());
        Shooter.setWorkingDirectory(Path(Into));
        Shooter.start("weston-screenshooter", {});
        Shooter.waitForFinished(20000);
        for (const auto& Entry : fs::directory_iterator(Into))
            if (Entry.path().extension() == ".png")
                return QImage(Path(Entry.path())).convertToFormat(QImage::Format_RGB32);
        return QImage();
    }

private:
    static QString Path(const fs::path& Of) { return QString::fromStdString(Of.string()); }

    fs::path FRuntime;
    QProcess FWeston;
};

// Where the one window on the screen is: every pixel that is not the background's (the bottom
// right corner's, where weston places no window).
QRect WindowOn(const QImage& Screen)
{
    if (Screen.isNull())
        return QRect();
    const QRgb Background = Screen.pixel(Screen.width() - 1, Screen.height() - 1);
    QRect Found;
    for (int Y = 0; Y < Screen.height(); ++Y)
        for (int X = 0; X < Screen.width(); ++X)
            if (Screen.pixel(X, Y) != Background)
                Found |= QRect(X, Y, 1, 1);
    return Found;
}

// Waits up to 20 s for a window to be on the screen and to stay as it is for a moment.
QImage Settled(const TWeston& Weston)
{
    QImage Before;
    auto Until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < Until) {
        QImage Now = Weston.Shot();
        if (!Now.isNull() && !WindowOn(Now).isEmpty() && Now == Before)
            return Now;
        Before = Now;
        std::this_thread::sleep_for(300ms);
    }
    return QImage();
}

// Qt draws the title in grey on a light bar: a letter's pixels differ from the bar by a few
// tens in each colour.
bool Differs(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) > 20 || std::abs(qGreen(A) - qGreen(B)) > 20 ||
           std::abs(qBlue(A) - qBlue(B)) > 20;
}

// How many columns of the window's title bar (its top Bar rows), between the icon on the left
// and the buttons on the right (as wide as the bar is high: an icon, three buttons), show
// anything but the bar itself: the title's letters.
long TitleColumns(const QImage& Screen, const QRect& Window, int Bar)
{
    const int Left = Window.left() + Bar * 6 / 5, Right = Window.right() - Bar * 13 / 5;
    long Columns = 0;
    for (int X = Left; X < Right; ++X)
        for (int Y = Window.top() + 3; Y < Window.top() + Bar - 3; ++Y) {
            std::map<QRgb, int> Count;
            for (int Across = Left; Across < Right; ++Across)
                ++Count[Screen.pixel(Across, Y)];
            QRgb Most = 0;
            int Times = 0;
            for (const auto& [Colour, Seen] : Count)
                if (Seen > Times)
                    Most = Colour, Times = Seen;
            if (Differs(Screen.pixel(X, Y), Most)) {
                ++Columns;
                break;
            }
        }
    return Columns;
}

class QtWayland : public TMarkerCase
{
protected:
    QtWayland() : TMarkerCase(Folder) {}

    TTempDir Runtime, Work;
};

// Each box, the program's only window at its start, shows its whole title in Qt's own title bar:
// as many columns of letters as the title bar of a window of another program, far wider than its
// title, with the same title.
TEST_F(QtWayland, EachBoxShowsItsWholeTitleInQtsOwnTitleBar)
{
    TWeston Weston(Runtime.Path());
    ASSERT_TRUE(Weston.Up()) << "weston did not start (weston, qt6-wayland)";

    QProcess Wide;
    Wide.setProcessEnvironment(Weston.Environment());
    Wide.start(Reference, {"Setup"});
    ASSERT_TRUE(Wide.waitForStarted(10000));
    QImage Screen = Settled(Weston);
    Wide.kill();
    Wide.waitForFinished(5000);
    const QRect Window = WindowOn(Screen);
    ASSERT_GT(Window.width(), 600) << "the reference window did not come up";
    // The bar ends where the window's green begins.
    int Bar = 0;
    while (Bar < Window.height() &&
           Screen.pixel(Window.center().x(), Window.top() + Bar) != qRgb(0, 255, 0))
        ++Bar;
    ASSERT_GT(Bar, 10);
    ASSERT_LT(Bar, 60);
    const long Whole = TitleColumns(Screen, Window, Bar);
    ASSERT_GT(Whole, 15) << "the reference's title was not found in its title bar";
    while (!WindowOn(Weston.Shot()).isEmpty()) // the reference gone
        std::this_thread::sleep_for(100ms);

    for (bool FolderThere : {false, true}) {
        SCOPED_TRACE(FolderThere ? "the completion box" : "the error box");
        Clean();
        if (FolderThere)
            fs::create_directory(Folder);
        QProcess Running;
        QProcessEnvironment Environment = Weston.Environment();
        Environment.insert("HOME", QString::fromStdString(Home.Path().string()));
        Running.setProcessEnvironment(Environment);
        Running.setWorkingDirectory(QString::fromStdString(Work.Path().string()));
        Running.start(QString::fromStdString(Program.string()), {});
        ASSERT_TRUE(Running.waitForStarted(10000));
        QImage Box = Settled(Weston);
        const QRect Place = WindowOn(Box);
        EXPECT_FALSE(Place.isEmpty()) << "no box came up";
        if (!Place.isEmpty()) {
            EXPECT_NEAR(TitleColumns(Box, Place, Bar), Whole, 2)
                << "the box: " << Place.width() << "x" << Place.height() << "+" << Place.x() << "+"
                << Place.y();
        }
        Running.kill();
        Running.waitForFinished(5000);
        while (!WindowOn(Weston.Shot()).isEmpty())
            std::this_thread::sleep_for(100ms);
    }
}

} // namespace
