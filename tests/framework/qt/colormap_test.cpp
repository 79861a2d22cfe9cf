// The screen's own colormap for the application's windows on X, on a private X server (Xvfb) of
// two screens: a window of the screen's own visual takes its screen's colormap; a translucent one
// (a visual of depth 32) keeps the colormap Qt made for it. Neither the other screen's colormap
// nor a refused one shows as an error to Qt, which would report it.
#include "framework/qt/colormap.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Xvfb with two screens; it picks a free display and tells it through a pipe.
class TServer
{
public:
    TServer()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            close(Pipe[0]);
            freopen("/dev/null", "w", stderr); // its search for a free display
            const std::string Fd = std::to_string(Pipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "640x480x24",
                   "-screen", "1", "320x240x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(Pipe[1]);
        char Number[16] = {};
        ssize_t Got = FPid > 0 ? read(Pipe[0], Number, sizeof Number - 1) : -1;
        close(Pipe[0]);
        if (Got > 0)
            FDisplay = ":" + std::string(Number, size_t(Got - (Number[Got - 1] == '\n')));
    }
    ~TServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;
    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

QStringList Said; // Qt's messages
void Keep(QtMsgType, const QMessageLogContext&, const QString& Text)
{
    Said << Text;
}

struct TSeen
{
    uint32_t Colormap = 0;
    uint8_t Depth = 0;
};

class QtColormap : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Server = std::make_unique<TServer>();
        if (Server->Display().empty())
            return;
        setenv("DISPLAY", Server->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Qt reports the X errors it is sent in its category of the X platform.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb*=true"));
        qInstallMessageHandler(Keep);
        static int Argc = 1;
        static char Name[] = "colormap_tests";
        static char* Argv[] = {Name, nullptr};
        App = std::make_unique<QApplication>(Argc, Argv);
        Own = xcb_connect(Server->Display().c_str(), nullptr);
    }
    static void TearDownTestSuite()
    {
        if (Own)
            xcb_disconnect(Own);
        App.reset();
        Server.reset();
    }
    void SetUp() override
    {
        ASSERT_FALSE(Server->Display().empty()) << "Xvfb did not start";
        ASSERT_EQ(xcb_connection_has_error(Own), 0);
        Said.clear();
    }

    // The window's colormap and depth, as the X server holds them.
    static TSeen Seen(xcb_window_t Window)
    {
        TSeen Result;
        auto* Attributes =
            xcb_get_window_attributes_reply(Own, xcb_get_window_attributes(Own, Window), nullptr);
        auto* Geometry = xcb_get_geometry_reply(Own, xcb_get_geometry(Own, Window), nullptr);
        if (Attributes)
            Result.Colormap = Attributes->colormap;
        if (Geometry)
            Result.Depth = Geometry->depth;
        std::free(Attributes);
        std::free(Geometry);
        return Result;
    }

    // Every answer of the X server to Qt's requests so far read and handled by Qt.
    static void Settle()
    {
        auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* Qt = X11->connection();
        std::free(xcb_get_input_focus_reply(Qt, xcb_get_input_focus(Qt), nullptr));
        QElapsedTimer Waited;
        Waited.start();
        while (Waited.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    static std::unique_ptr<TServer> Server;
    static std::unique_ptr<QApplication> App;
    static xcb_connection_t* Own;
};

std::unique_ptr<TServer> QtColormap::Server;
std::unique_ptr<QApplication> QtColormap::App;
xcb_connection_t* QtColormap::Own = nullptr;

TEST_F(QtColormap, AWindowOfTheScreensVisualTakesItsColormapAndATranslucentOneKeepsQts)
{
    const xcb_screen_t* First = xcb_setup_roots_iterator(xcb_get_setup(Own)).data;
    ASSERT_EQ(xcb_setup_roots_length(xcb_get_setup(Own)), 2) << "the server's screens";
    struct TCase
    {
        const char* Name;
        bool Translucent;
        uint8_t Depth; // the visual's, as Qt chose it
        bool Takes;    // the screen's own colormap expected, else the one it had before
    } Table[] = {
        {"a window of the screen's own visual", false, First->root_depth, true},
        {"a translucent window", true, 32, false},
    };
    for (const TCase& Case : Table) {
        SCOPED_TRACE(Case.Name);
        Said.clear();
        QWidget Window;
        Window.setAttribute(Qt::WA_TranslucentBackground, Case.Translucent);
        Window.resize(100, 50);
        const auto Id = xcb_window_t(Window.winId());
        const TSeen Before = Seen(Id);
        ASSERT_EQ(Before.Depth, Case.Depth);
        EXPECT_NE(Before.Colormap, First->default_colormap) << "Qt's colormap, before";

        UseScreenColormap(Window);
        Settle();

        const TSeen After = Seen(Id);
        EXPECT_EQ(After.Colormap, Case.Takes ? First->default_colormap : Before.Colormap);
        EXPECT_TRUE(Said.filter(QStringLiteral("error"), Qt::CaseInsensitive).isEmpty())
            << Said.join(u'\n').toStdString();
    }
}

} // namespace
