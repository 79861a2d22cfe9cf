// The program (the unchanged Setup.cpp, around the e2e marker) on a desktop of the test's own
// (tests/e2e/qt/desktop-session): a private Xvfb managed by a real window manager, openbox (and
// for what the screen shows of the boxes xfwm4, and none), with assistive technology on. What the
// window manager and a taskbar get of its windows is read from the X server (xprop, xwininfo),
// what the screen shows from the X server too (in one piece, and as xwd puts it together), what a
// screen reader gets through AT-SPI (atspi_tree.py), keys come through XTest (xdotool), and the
// exit code from the process.
#include "marker_case.h"
#include "tempdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>
#include <sched.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Program = E2E_PROGRAM;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();
const std::string Session = DESKTOP_SESSION;
const std::string Reader = ATSPI_TREE;
const std::string Presser = ATSPI_PRESS;

const std::string MainTitle = "Quarbo TEST";

using namespace std::chrono_literals;

// Waits up to 20 s for Done to say yes.
template <class F> bool WaitUntil(F&& Done)
{
    auto Until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < Until) {
        if (Done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

class TDesktop
{
public:
    // Xvfb: more of the X server's options; Manager: the window manager (desktop-session's
    // DESKTOP_WINDOW_MANAGER).
    explicit TDesktop(const fs::path& Work, const QStringList& Xvfb = {},
                      const QString& Manager = "openbox")
        : FWork(Work), FManager(Manager)
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("DESKTOP_WINDOW_MANAGER", Manager);
        FSession.setProcessEnvironment(Environment);
        FSession.setProgram(QString::fromStdString(Session));
        FSession.setArguments(QStringList{QString::fromStdString(Work.string())} + Xvfb);
        FSession.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FSession.start();
        FSession.waitForStarted(10000);
        while (FDisplay.empty() || FBus.empty()) {
            if (!FSession.canReadLine() && !FSession.waitForReadyRead(20000))
                return;
            std::string Line = FSession.readLine().trimmed().toStdString();
            if (Line.rfind("WINDOW_MANAGER_PID=", 0) == 0)
                FManagerPid = std::strtol(Line.c_str() + 19, nullptr, 10);
            else if (Line.rfind("DISPLAY=", 0) == 0)
                FDisplay = Line.substr(8);
            else if (Line.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
                FBus = Line.substr(25);
        }
    }
    ~TDesktop()
    {
        FSession.closeWriteChannel();
        if (!FSession.waitForFinished(10000)) {
            FSession.kill();
            FSession.waitForFinished(5000);
        }
    }
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    bool Up() const { return !FDisplay.empty() && !FBus.empty(); }

    // The window manager's process; 0 where there is none.
    long ManagerPid() const { return FManagerPid; }

    QProcessEnvironment Environment(const fs::path& Home) const
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                                 "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
            Environment.remove(Name);
        Environment.insert("DISPLAY", QString::fromStdString(FDisplay));
        Environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(FBus));
        Environment.insert("HOME", QString::fromStdString(Home.string()));
        return Environment;
    }

    // What a tool writes, run on this desktop.
    std::string Run(const QString& Tool, const QStringList& Arguments) const
    {
        QProcess Process;
        Process.setProcessEnvironment(Environment(fs::temp_directory_path()));
        Process.start(Tool, Arguments);
        Process.waitForFinished(20000);
        return Process.readAllStandardOutput().toStdString();
    }

    std::vector<std::string> WindowsOf(qint64 Pid) const
    {
        std::istringstream Ids(
            Run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(Pid)}));
        std::vector<std::string> Found;
        for (std::string Id; std::getline(Ids, Id);)
            if (!Id.empty())
                Found.push_back(Id);
        return Found;
    }

    std::string Title(const std::string& Window) const
    {
        std::string Name = Run("xdotool", {"getwindowname", QString::fromStdString(Window)});
        if (!Name.empty() && Name.back() == '\n')
            Name.pop_back();
        return Name;
    }

    // A property as xprop writes it, after its "NAME(TYPE) = " (or "NAME(WINDOW): "); empty
    // when the window has none. An empty Window is the root window.
    std::string Property(const std::string& Window, const char* Name) const
    {
        QStringList Arguments = Window.empty() ? QStringList{"-root"}
                                               : QStringList{"-id", QString::fromStdString(Window)};
        std::string Line = Run("xprop", Arguments << Name);
        size_t Type = Line.find(')');
        if (Line.rfind(Name, 0) != 0 || Type == std::string::npos || Type + 2 > Line.size())
            return "";
        Line = Line.substr(Line[Type + 1] == ':' ? Type + 2 : Type + 4);
        while (!Line.empty() && Line.back() == '\n')
            Line.pop_back();
        return Line;
    }

    // The numbers of a CARDINAL property, or of the ids of a WINDOW one.
    std::vector<long> Numbers(const std::string& Window, const char* Name) const
    {
        std::string Text = Property(Window, Name);
        std::vector<long> Found;
        for (char& C : Text)
            if (C == ',' || C == '#')
                C = ' ';
        std::istringstream In(Text);
        for (std::string Word; In >> Word;)
            if (!Word.empty() && (std::isdigit(static_cast<unsigned char>(Word[0]))))
                Found.push_back(std::strtol(Word.c_str(), nullptr, 0));
        return Found;
    }

    struct TRect
    {
        long X = 0, Y = 0, Width = 0, Height = 0;
    };

    // The window's own area on the screen, without the window manager's frame.
    TRect Client(const std::string& Window) const
    {
        std::istringstream Lines(Run("xwininfo", {"-id", QString::fromStdString(Window)}));
        TRect Rect;
        for (std::string Line; std::getline(Lines, Line);) {
            auto Value = [&](const char* Key, long& Into) {
                size_t At = Line.find(Key);
                if (At != std::string::npos)
                    Into = std::strtol(Line.c_str() + At + std::string(Key).size(), nullptr, 10);
            };
            Value("Absolute upper-left X:", Rect.X);
            Value("Absolute upper-left Y:", Rect.Y);
            Value("Width:", Rect.Width);
            Value("Height:", Rect.Height);
        }
        return Rect;
    }

    // The window with the window manager's frame round it (_NET_FRAME_EXTENTS: left, right,
    // top, bottom).
    TRect Framed(const std::string& Window) const
    {
        TRect Rect = Client(Window);
        std::vector<long> Extents = Numbers(Window, "_NET_FRAME_EXTENTS");
        if (Extents.size() != 4)
            return {};
        return {Rect.X - Extents[0], Rect.Y - Extents[2], Rect.Width + Extents[0] + Extents[1],
                Rect.Height + Extents[2] + Extents[3]};
    }

    // The rectangle that Window takes on the screen as the X server holds it: its top-level
    // ancestor (the window manager's frame round it, or the window itself where nothing framed
    // it), borders included, in the root window's coordinates. Empty when it is not viewable.
    TRect OnScreen(const std::string& Window) const
    {
        TRect Rect;
        xcb_connection_t* Connection = xcb_connect(FDisplay.c_str(), nullptr);
        if (xcb_connection_has_error(Connection)) {
            xcb_disconnect(Connection);
            return Rect;
        }
        auto Id = xcb_window_t(std::strtoul(Window.c_str(), nullptr, 0));
        for (int Depth = 0; Depth < 16; ++Depth) {
            xcb_query_tree_reply_t* Tree =
                xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Id), nullptr);
            const bool Top = !Tree || Tree->parent == Tree->root;
            const xcb_window_t Parent = Tree ? Tree->parent : XCB_NONE;
            std::free(Tree);
            if (!Parent)
                break;
            if (Top) {
                xcb_get_window_attributes_reply_t* Attributes = xcb_get_window_attributes_reply(
                    Connection, xcb_get_window_attributes(Connection, Id), nullptr);
                xcb_get_geometry_reply_t* Geometry =
                    xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Id), nullptr);
                if (Attributes && Geometry && Attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                    Rect = {Geometry->x, Geometry->y, Geometry->width + 2L * Geometry->border_width,
                            Geometry->height + 2L * Geometry->border_width};
                std::free(Attributes);
                std::free(Geometry);
                break;
            }
            Id = Parent;
        }
        xcb_disconnect(Connection);
        return Rect;
    }

    // The work area of the current desktop (_NET_WORKAREA), or the whole screen where the window
    // manager sets none.
    TRect WorkArea() const
    {
        std::vector<long> Areas = Numbers("", "_NET_WORKAREA");
        std::vector<long> Current = Numbers("", "_NET_CURRENT_DESKTOP");
        const size_t Desktop = Current.empty() ? 0 : size_t(Current[0]);
        if (Areas.size() >= 4 * (Desktop + 1))
            return {Areas[4 * Desktop], Areas[4 * Desktop + 1], Areas[4 * Desktop + 2],
                    Areas[4 * Desktop + 3]};
        TRect Screen;
        xcb_connection_t* Connection = xcb_connect(FDisplay.c_str(), nullptr);
        if (!xcb_connection_has_error(Connection)) {
            const xcb_screen_t* Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
            Screen = {0, 0, Root->width_in_pixels, Root->height_in_pixels};
        }
        xcb_disconnect(Connection);
        return Screen;
    }

    // A key pressed on the keyboard with the focus on Window: made the active window by the
    // window manager, or given the focus where there is none.
    void Press(const std::string& Window, const std::string& Key) const
    {
        Run("xdotool", {FManager == "none" ? "windowfocus" : "windowactivate", "--sync",
                        QString::fromStdString(Window)});
        Run("xdotool", {"key", QString::fromStdString(Key)});
    }

    // The accessible objects of the process, one JSON object each (atspi_tree.py).
    std::vector<QJsonObject> Accessible(qint64 Pid) const
    {
        std::istringstream Lines(
            Run("/usr/bin/python3", {QString::fromStdString(Reader), QString::number(Pid)}));
        std::vector<QJsonObject> Found;
        for (std::string Line; std::getline(Lines, Line);)
            Found.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object());
        return Found;
    }

    // A screen reader's press of the push button Name of the process (atspi_press.py): what
    // AT-SPI answered, empty when it found no such button.
    std::string PressAccessible(qint64 Pid, const std::string& Name) const
    {
        return Run("/usr/bin/python3", {QString::fromStdString(Presser), QString::number(Pid),
                                        QString::fromStdString(Name)});
    }

    // The screen as it is now (xwd), one 0xRRGGBB value a pixel.
    struct TScreen
    {
        long Width = 0, Height = 0;
        std::vector<uint32_t> Pixels;
        uint32_t At(long X, long Y) const { return Pixels[size_t(Y * Width + X)]; }
    };
    TScreen Shot() const
    {
        const fs::path File = FWork / "screen.xwd";
        Run("xwd", {"-root", "-silent", "-out", QString::fromStdString(File.string())});
        std::string Read = ReadFile(File);
        fs::remove(File);
        QByteArray Dump = QByteArray::fromStdString(Read);
        auto Field = [&](size_t Index) -> uint32_t {
            if (size_t(Dump.size()) < 4 * (Index + 1))
                return 0;
            const auto* Bytes =
                reinterpret_cast<const unsigned char*>(Dump.constData()) + 4 * Index;
            return uint32_t(Bytes[0]) << 24 | uint32_t(Bytes[1]) << 16 | uint32_t(Bytes[2]) << 8 |
                   Bytes[3];
        };
        // The header's fields, big-endian: its size, ..., the image's width (4) and height (5),
        // byte order (7), bits per pixel (11), bytes per line (12), the colour count (19).
        TScreen Screen;
        const uint32_t Header = Field(0), Width = Field(4), Height = Field(5), Order = Field(7),
                       Bytes = Field(11) / 8, Line = Field(12), Colours = Field(19);
        const size_t Start = Header + size_t(Colours) * 12;
        if (Width == 0 || (Bytes != 3 && Bytes != 4) || Line < Width * Bytes ||
            size_t(Dump.size()) < Start + size_t(Line) * Height)
            return Screen;
        Screen.Width = Width;
        Screen.Height = Height;
        Screen.Pixels.resize(size_t(Width) * Height);
        for (uint32_t Y = 0; Y < Height; ++Y)
            for (uint32_t X = 0; X < Width; ++X) {
                const auto* P = reinterpret_cast<const unsigned char*>(Dump.constData()) + Start +
                                size_t(Y) * Line + size_t(X) * Bytes;
                const unsigned char* Low = Order == 0 ? P : P + (Bytes - 3); // blue's byte
                uint32_t Value = Order == 0
                                     ? (uint32_t(Low[2]) << 16 | uint32_t(Low[1]) << 8 | Low[0])
                                     : (uint32_t(Low[0]) << 16 | uint32_t(Low[1]) << 8 | Low[2]);
                Screen.Pixels[size_t(Y) * Width + X] = Value;
            }
        return Screen;
    }

    // The screen as the X server holds it, what the monitor shows: the root window read in one
    // piece (GetImage). xwd (Shot) puts its picture together window by window instead, wherever
    // windows have colormaps other than the root's.
    TScreen Held() const
    {
        TScreen Screen;
        xcb_connection_t* Connection = xcb_connect(FDisplay.c_str(), nullptr);
        const xcb_setup_t* Setup = xcb_get_setup(Connection);
        if (xcb_connection_has_error(Connection) || !Setup) {
            xcb_disconnect(Connection);
            return Screen;
        }
        const xcb_screen_t* Root = xcb_setup_roots_iterator(Setup).data;
        int Bits = 0;
        for (auto Format = xcb_setup_pixmap_formats_iterator(Setup); Format.rem;
             xcb_format_next(&Format))
            if (Format.data->depth == Root->root_depth)
                Bits = Format.data->bits_per_pixel;
        xcb_get_image_reply_t* Image = xcb_get_image_reply(
            Connection,
            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Root->root, 0, 0,
                          Root->width_in_pixels, Root->height_in_pixels, ~0u),
            nullptr);
        const long Width = Root->width_in_pixels, Height = Root->height_in_pixels;
        if (Image && Bits == 32 && Setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
            xcb_get_image_data_length(Image) >= Width * Height * 4) {
            const uint8_t* Data = xcb_get_image_data(Image);
            Screen.Width = Width;
            Screen.Height = Height;
            Screen.Pixels.resize(size_t(Width * Height));
            for (size_t I = 0; I < Screen.Pixels.size(); ++I)
                Screen.Pixels[I] =
                    uint32_t(Data[4 * I + 2]) << 16 | uint32_t(Data[4 * I + 1]) << 8 | Data[4 * I];
        }
        std::free(Image);
        xcb_disconnect(Connection);
        return Screen;
    }

private:
    fs::path FWork;
    QString FManager;
    QProcess FSession;
    std::string FDisplay, FBus;
    long FManagerPid = 0;
};

std::vector<std::string> States(const QJsonObject& Object)
{
    std::vector<std::string> Found;
    for (const auto& State : Object["states"].toArray())
        Found.push_back(State.toString().toStdString());
    return Found;
}

bool Has(const QJsonObject& Object, const std::string& State)
{
    std::vector<std::string> All = States(Object);
    return std::find(All.begin(), All.end(), State) != All.end();
}

std::string Role(const QJsonObject& Object)
{
    return Object["role"].toString().toStdString();
}

std::string Describe(const std::vector<QJsonObject>& Tree)
{
    std::string Text;
    for (const QJsonObject& Object : Tree)
        Text +=
            std::string(size_t(Object["depth"].toInt()) * 2, ' ') + Role(Object) + " \"" +
            Object["name"].toString().toStdString() + "\" " +
            QJsonDocument(Object["states"].toArray()).toJson(QJsonDocument::Compact).toStdString() +
            "\n";
    return Text;
}

class QtWindowManager : public TMarkerCase
{
protected:
    QtWindowManager() : TMarkerCase(Folder) {}

    TTempDir Work, Copies;
    std::unique_ptr<TDesktop> Desktop;
    QStringList XvfbOptions;     // more of the X server's options, for a case's desktop
    QString Manager = "openbox"; // the case's window manager, or "none"

    void SetUp() override
    {
        TMarkerCase::SetUp();
        Desktop = std::make_unique<TDesktop>(Work.Path(), XvfbOptions, Manager);
        ASSERT_TRUE(Desktop->Up())
            << "no desktop: Xvfb, " << Manager.toStdString() << ", D-Bus and AT-SPI are needed";
    }
    void TearDown() override
    {
        for (auto& Running : FPrograms)
            if (Running->state() != QProcess::NotRunning) {
                Running->kill();
                Running->waitForFinished(5000);
            }
        FPrograms.clear();
        Desktop.reset();
        TMarkerCase::TearDown();
    }

    // The program started as a copy named Name, on the desktop; InChild, when given, run in its
    // process before the program is.
    QProcess& Start(const std::string& Name, const std::function<void()>& InChild = {})
    {
        fs::path Copy = Copies.Path() / Name;
        if (!fs::exists(Copy))
            fs::copy_file(Program, Copy);
        FPrograms.push_back(std::make_unique<QProcess>());
        QProcess& Running = *FPrograms.back();
        Running.setProcessEnvironment(Desktop->Environment(Home.Path()));
        Running.setWorkingDirectory(QString::fromStdString(Work.Path().string()));
        if (InChild)
            Running.setChildProcessModifier(InChild);
        Running.start(QString::fromStdString(Copy.string()), {});
        Running.waitForStarted(10000);
        return Running;
    }

    // A window of the program titled Title, once one is up; empty when none came.
    std::string WindowTitled(const QProcess& Running, const std::string& Title)
    {
        std::string Found;
        WaitUntil([&] {
            for (const std::string& Window : Desktop->WindowsOf(Running.processId()))
                if (Desktop->Title(Window) == Title)
                    Found = Window;
            return !Found.empty();
        });
        return Found;
    }

    // The process's one visible window, once it is the only one and its title is Title, framed
    // by the window manager.
    std::string OnlyWindow(const QProcess& Running, const std::string& Title)
    {
        std::string Found;
        WaitUntil([&] {
            std::vector<std::string> Windows = Desktop->WindowsOf(Running.processId());
            Found = Windows.size() == 1 && Desktop->Title(Windows[0]) == Title ? Windows[0] : "";
            return !Found.empty() &&
                   (Manager == "none" || Desktop->Numbers(Found, "_NET_FRAME_EXTENTS").size() == 4);
        });
        return Found;
    }

    // The accessible tree once it holds an object of role Role named Name.
    std::vector<QJsonObject> TreeWith(const QProcess& Running, const std::string& Role,
                                      const std::string& Name)
    {
        std::vector<QJsonObject> Tree;
        WaitUntil([&] {
            Tree = Desktop->Accessible(Running.processId());
            for (const QJsonObject& Object : Tree)
                if (::Role(Object) == Role && Object["name"].toString().toStdString() == Name)
                    return true;
            return false;
        });
        return Tree;
    }

    // What every box must be on this desktop: the program's only window, on the taskbar,
    // centred in the work area by its frame; for a screen reader a modal alert titled Title
    // whose focused object is its OK, not the row that holds it.
    void ExpectBox(const QProcess& Running, const std::string& Box, const std::string& Title)
    {
        EXPECT_EQ(Desktop->Title(Box), Title);
        std::vector<long> Clients = Desktop->Numbers("", "_NET_CLIENT_LIST");
        EXPECT_NE(std::find(Clients.begin(), Clients.end(), std::strtol(Box.c_str(), nullptr, 10)),
                  Clients.end())
            << "managed by the window manager: " << Desktop->Property("", "_NET_CLIENT_LIST");
        EXPECT_EQ(Desktop->Property(Box, "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
            << "on the taskbar while it is the program's only window";

        // Centred once the window manager has framed it (the box moves into place then).
        std::vector<long> Work = Desktop->Numbers("", "_NET_WORKAREA");
        ASSERT_GE(Work.size(), 4u);
        TDesktop::TRect Frame;
        WaitUntil([&] {
            Frame = Desktop->Framed(Box);
            return std::abs(2 * Frame.X + Frame.Width - (2 * Work[0] + Work[2])) <= 2 &&
                   std::abs(2 * Frame.Y + Frame.Height - (2 * Work[1] + Work[3])) <= 2;
        });
        EXPECT_NEAR(2 * Frame.X + Frame.Width, 2 * Work[0] + Work[2], 2) << "centred across";
        EXPECT_NEAR(2 * Frame.Y + Frame.Height, 2 * Work[1] + Work[3], 2) << "centred down";

        std::vector<QJsonObject> Tree = TreeWith(Running, "alert", Title);
        int Alerts = 0;
        for (const QJsonObject& Object : Tree) {
            if (Role(Object) == "alert") {
                ++Alerts;
                EXPECT_TRUE(Has(Object, "modal")) << Describe(Tree);
            }
            if (Role(Object) == "panel") {
                EXPECT_FALSE(Has(Object, "focused")) << Describe(Tree);
            }
            if (Role(Object) == "push button" && Object["name"].toString() == "OK") {
                EXPECT_TRUE(Has(Object, "focused")) << Describe(Tree);
            }
        }
        EXPECT_EQ(Alerts, 1) << Describe(Tree);
    }

    // The rectangle of the first object of role Role (and name Name, unless empty).
    static std::vector<int> PlaceOf(const std::vector<QJsonObject>& Tree, const std::string& Role,
                                    const std::string& Name = "")
    {
        for (const QJsonObject& Object : Tree)
            if (::Role(Object) == Role &&
                (Name.empty() || Object["name"].toString().toStdString() == Name)) {
                std::vector<int> Place;
                for (const auto& Number : Object["place"].toArray())
                    Place.push_back(Number.toInt());
                return Place;
            }
        return {};
    }

private:
    std::vector<std::unique_ptr<QProcess>> FPrograms;
};

// How many columns of a window's title bar, between the window manager's icon on the left and
// its buttons on the right, show anything but the bar itself: the title's letters. A title the
// window manager had to shorten ("Akt… ace") shows fewer than the whole one. The icon and the
// buttons are as large as the bar is high (Bar, 20 pixels at 96 dpi: 28 and 72 of them).
long TitleColumns(const TDesktop::TScreen& Screen, const TDesktop::TRect& Frame, long Bar)
{
    const long Left = Frame.X + Bar * 7 / 5, Right = Frame.X + Frame.Width - Bar * 18 / 5;
    if (Screen.Pixels.empty() || Frame.X < 0 || Frame.Y < 0 || Right <= Left ||
        Frame.X + Frame.Width > Screen.Width || Frame.Y + Bar > Screen.Height || Bar < 8)
        return -1;
    long Columns = 0;
    auto Differs = [](uint32_t A, uint32_t B) {
        for (int Shift : {0, 8, 16})
            if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 48)
                return true;
        return false;
    };
    std::vector<uint32_t> Background;
    for (long Y = Frame.Y + 3; Y < Frame.Y + Bar - 3; ++Y) {
        std::map<uint32_t, int> Count;
        for (long X = Left; X < Right; ++X)
            ++Count[Screen.At(X, Y)];
        auto Most = std::max_element(Count.begin(), Count.end(),
                                     [](auto& A, auto& B) { return A.second < B.second; });
        Background.push_back(Most == Count.end() ? 0 : Most->first);
    }
    for (long X = Left; X < Right; ++X)
        for (long Y = Frame.Y + 3; Y < Frame.Y + Bar - 3; ++Y)
            if (Differs(Screen.At(X, Y), Background[size_t(Y - Frame.Y - 3)])) {
                ++Columns;
                break;
            }
    return Columns;
}

} // namespace

// The columns of letters that the window manager draws for the whole title Title in the title
// bar of a window of another program, far wider than its title (xmessage), the active window;
// and the bar's height. -1 when xmessage did not come up.
std::pair<long, long> WholeTitle(const TDesktop& Desktop, const QProcessEnvironment& Environment,
                                 const std::string& Title)
{
    // xmessage, now and then slow to come up on a fresh desktop, is given a second chance.
    QProcess Wide;
    Wide.setProcessEnvironment(Environment);
    std::string Reference;
    for (int Attempt = 0; Attempt < 3 && Reference.empty(); ++Attempt) {
        if (Wide.state() != QProcess::NotRunning) {
            Wide.kill();
            Wide.waitForFinished(5000);
        }
        Wide.start("xmessage", {"-title", QString::fromStdString(Title), "-geometry", "700x80+0+0",
                                "a window far wider than its title"});
        if (!Wide.waitForStarted(10000))
            return {-1, 0};
        auto Until = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < Until) {
            std::istringstream Ids(
                Desktop.Run("xdotool", {"search", "--onlyvisible", "--name",
                                        QString::fromStdString("^" + Title + "$")}));
            std::getline(Ids, Reference);
            if (!Reference.empty() && Desktop.Title(Reference) == Title &&
                Desktop.Numbers(Reference, "_NET_FRAME_EXTENTS").size() == 4)
                break;
            Reference.clear();
            std::this_thread::sleep_for(100ms);
        }
    }
    if (Reference.empty())
        return {-1, 0};
    Desktop.Run("xdotool", {"windowactivate", "--sync", QString::fromStdString(Reference)});
    std::this_thread::sleep_for(300ms);
    const long Bar = Desktop.Numbers(Reference, "_NET_FRAME_EXTENTS")[2];
    const long Whole = TitleColumns(Desktop.Shot(), Desktop.Framed(Reference), Bar);
    Wide.kill();
    Wide.waitForFinished(5000);
    return {Whole, Bar};
}

// A box is wide enough for its whole title: the window manager draws as many columns of letters
// in its title bar as in the title bar of a window of another program, far wider, with the same
// title, in the same state (the active window).
TEST_F(QtWindowManager, TheBoxShowsItsWholeTitle)
{
    const std::string File = "AktualizacePocitace", Title = "Aktualizacepocitace";
    const auto [Whole, Bar] = WholeTitle(*Desktop, Desktop->Environment(Home.Path()), Title);
    ASSERT_GE(Whole, 0) << "xmessage did not come up";
    ASSERT_GT(Whole, 50) << "the reference's title was not found in its title bar";

    fs::create_directory(Folder);
    QProcess& Running = Start(File);
    std::string Box = OnlyWindow(Running, Title);
    ASSERT_FALSE(Box.empty()) << "no box came up alone";
    Desktop->Run("xdotool", {"windowactivate", "--sync", QString::fromStdString(Box)});
    std::this_thread::sleep_for(300ms);
    TDesktop::TRect Frame = Desktop->Framed(Box);
    TDesktop::TScreen Screen = Desktop->Shot();
    EXPECT_NEAR(TitleColumns(Screen, Frame, Bar), Whole, 2)
        << "the box's frame: " << Frame.Width << "x" << Frame.Height << "+" << Frame.X << "+"
        << Frame.Y << " on a screen of " << Screen.Width << "x" << Screen.Height;
    Desktop->Press(Box, "Return");
    ASSERT_TRUE(Running.waitForFinished(20000));
    EXPECT_EQ(Running.exitCode(), 0);
}

// The completion box of copies with long names: the whole title, the text in the middle.
TEST_F(QtWindowManager, TheCompletionBoxHoldsItsTitleAndItsTextInTheMiddle)
{
    const std::pair<std::string, std::string> Table[] = {
        {"Setup", "Setup"},
        {"AktualizacePocitace", "Aktualizacepocitace"},
    };
    for (const auto& [File, Title] : Table) {
        SCOPED_TRACE(File);
        Clean();
        fs::create_directory(Folder);
        QProcess& Running = Start(File);
        std::string Box = OnlyWindow(Running, Title);
        ASSERT_FALSE(Box.empty()) << "no box came up alone";
        ExpectBox(Running, Box, Title);

        std::vector<QJsonObject> Tree = TreeWith(Running, "label", "Upgrade dokončeno.");
        std::vector<int> Alert = PlaceOf(Tree, "alert"),
                         Label = PlaceOf(Tree, "label", "Upgrade dokončeno.");
        ASSERT_EQ(Alert.size(), 4u) << Describe(Tree);
        ASSERT_EQ(Label.size(), 4u) << Describe(Tree);
        EXPECT_NEAR(Label[0] - Alert[0], (Alert[0] + Alert[2]) - (Label[0] + Label[2]), 1)
            << "as far from the left edge as from the right";

        Desktop->Press(Box, "Return");
        ASSERT_TRUE(Running.waitForFinished(20000));
        EXPECT_EQ(Running.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Running.exitCode(), 0);
        EXPECT_TRUE(fs::exists(Marker));
    }
}

// A failed start: the error box, then the main window, a frame for a screen reader with its
// title; closed with the window manager's close (Alt+F4), the process ends with the failure's
// code.
TEST_F(QtWindowManager, AFailedStartShowsTheErrorBoxThenTheFrameAndEndsWithTheFailuresCode)
{
    QProcess& Running = Start("Setup");
    std::string Box = OnlyWindow(Running, "Setup");
    ASSERT_FALSE(Box.empty()) << "no box came up alone";
    ExpectBox(Running, Box, "Setup");
    TreeWith(Running, "label", "Invalid filename.");

    Desktop->Press(Box, "Return");
    std::string Main = OnlyWindow(Running, MainTitle);
    ASSERT_FALSE(Main.empty()) << "no main window after the error box";
    std::vector<QJsonObject> Tree = TreeWith(Running, "frame", MainTitle);
    bool Framed = false;
    for (const QJsonObject& Object : Tree)
        Framed = Framed || (Role(Object) == "frame" && Object["name"].toString() == "Quarbo TEST");
    EXPECT_TRUE(Framed) << Describe(Tree);
    EXPECT_TRUE(Desktop->Property(Main, "_NET_WM_ICON").size() > 0) << "the program's icon";

    Desktop->Press(Main, "alt+F4");
    ASSERT_TRUE(Running.waitForFinished(20000)) << "the window manager's close did not end it";
    EXPECT_EQ(Running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Running.exitCode(), 3) << "the code of \"Invalid filename\"";
    EXPECT_FALSE(fs::exists(Folder));
}

// A copy whose name begins with a full stop has an empty title, rightly; its windows still carry
// a class (WM_CLASS: instance and class name, after the file's name), and the window manager
// took it when it took the window (openbox writes what it took in _OB_APP_NAME and _OB_APP_CLASS).
TEST_F(QtWindowManager, WindowsOfACopyWithAnEmptyTitleCarryAClass)
{
    QProcess& Running = Start(".hidden");
    std::string Box = OnlyWindow(Running, "");
    ASSERT_FALSE(Box.empty()) << "no box came up alone";
    EXPECT_EQ(Desktop->Property(Box, "WM_CLASS"), "\".hidden\", \".hidden\"");
    EXPECT_EQ(Desktop->Property(Box, "_OB_APP_NAME"), "\".hidden\"");
    EXPECT_EQ(Desktop->Property(Box, "_OB_APP_CLASS"), "\".hidden\"");

    Desktop->Press(Box, "Return");
    std::string Main = OnlyWindow(Running, MainTitle);
    ASSERT_FALSE(Main.empty()) << "no main window after the error box";
    EXPECT_EQ(Desktop->Property(Main, "WM_CLASS"), "\".hidden\", \".hidden\"");
    EXPECT_EQ(Desktop->Property(Main, "_OB_APP_CLASS"), "\".hidden\"");
    Desktop->Press(Main, "alt+F4");
    ASSERT_TRUE(Running.waitForFinished(20000));
    EXPECT_EQ(Running.exitCode(), 3);
}

// After a failed start, the folder made and Setup pressed: behind the completion box the
// button is unavailable to a screen reader, and its press action, done through AT-SPI as a
// screen reader does it, runs nothing: one completion box, the marker created once, exit code 0.
TEST_F(QtWindowManager, AButtonPressedBehindTheBoxThroughAssistiveTechnologyRunsNothing)
{
    QProcess& Running = Start("Setup");
    std::string Error = OnlyWindow(Running, "Setup");
    ASSERT_FALSE(Error.empty()) << "no error box came up alone";
    TreeWith(Running, "label", "Invalid filename.");
    Desktop->Press(Error, "Return");
    std::string Main = OnlyWindow(Running, MainTitle);
    ASSERT_FALSE(Main.empty()) << "no main window after the error box";
    fs::create_directory(Folder);
    Desktop->Press(Main, "Return");
    std::vector<QJsonObject> Tree = TreeWith(Running, "label", "Upgrade dokončeno.");
    ASSERT_TRUE(fs::exists(Marker)) << Describe(Tree);

    bool Found = false;
    for (const QJsonObject& Object : Tree)
        if (Role(Object) == "push button" && Object["name"].toString() == "Setup") {
            Found = true;
            EXPECT_FALSE(Has(Object, "enabled")) << Describe(Tree);
            EXPECT_FALSE(Has(Object, "sensitive")) << Describe(Tree);
        }
    ASSERT_TRUE(Found) << Describe(Tree);

    EXPECT_FALSE(Desktop->PressAccessible(Running.processId(), "Setup").empty())
        << "AT-SPI found no button Setup to press";
    std::this_thread::sleep_for(2s); // a step run by it deletes the marker, shows a second box
    Tree = Desktop->Accessible(Running.processId());
    int Alerts = 0;
    for (const QJsonObject& Object : Tree)
        Alerts += Role(Object) == "alert" ? 1 : 0;
    EXPECT_EQ(Alerts, 1) << "the step ran again: " << Describe(Tree);
    EXPECT_TRUE(fs::exists(Marker)) << "the step ran again: the marker is gone";

    // Every completion box up is answered, until the program ends.
    for (int Box = 0; Box < 3 && Running.state() != QProcess::NotRunning; ++Box) {
        for (const std::string& Window : Desktop->WindowsOf(Running.processId()))
            if (Desktop->Title(Window) == "Setup") {
                Desktop->Press(Window, "Return");
                break;
            }
        Running.waitForFinished(3000);
    }
    ASSERT_TRUE(Running.state() == QProcess::NotRunning || Running.waitForFinished(20000));
    EXPECT_EQ(Running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Running.exitCode(), 0);
    EXPECT_TRUE(fs::exists(Marker));
}

// A screen reader tells an error from a completion by more than the words: the error box is
// described as an error, and the runtime's message is said to be English (its text's attributes,
// "language:en"), also when a press of Setup shows it again; the completion box is not described
// as an error, and its text, "Upgrade dokončeno.", is said to be Czech ("language:cs").
TEST_F(QtWindowManager, AScreenReaderIsToldWhichBoxReportsAnErrorAndTheLanguageOfEachText)
{
    auto Lower = [](std::string Text) {
        for (char& C : Text)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        return Text;
    };
    auto Alert = [&](const std::vector<QJsonObject>& Tree) {
        for (const QJsonObject& Object : Tree)
            if (Role(Object) == "alert")
                return Object;
        return QJsonObject();
    };
    // The language the label that reads Text says it is in (an empty picture's label says none).
    auto ExpectLanguage = [](const std::vector<QJsonObject>& Tree, const std::string& Text,
                             const std::string& Tag) {
        int Labels = 0;
        for (const QJsonObject& Object : Tree) {
            if (Role(Object) == "label" && Object["name"].toString().toStdString() == Text) {
                ++Labels;
                const std::string Attributes = Object["attributes"].toString().toStdString();
                EXPECT_NE(Attributes.find("language:" + Tag), std::string::npos)
                    << "the attributes of \"" << Text << "\": " << Attributes;
            }
        }
        EXPECT_EQ(Labels, 1) << Describe(Tree);
    };
    auto ExpectError = [&](const QProcess& Running, const char* When) {
        SCOPED_TRACE(When);
        std::vector<QJsonObject> Tree = TreeWith(Running, "label", "Invalid filename.");
        const std::string Description = Alert(Tree)["description"].toString().toStdString();
        EXPECT_NE(Lower(Description).find("error"), std::string::npos)
            << "the alert's description: \"" << Description << "\"\n"
            << Describe(Tree);
        ExpectLanguage(Tree, "Invalid filename.", "en");
    };

    QProcess& Running = Start("Setup");
    std::string Box = OnlyWindow(Running, "Setup");
    ASSERT_FALSE(Box.empty()) << "no box came up alone";
    ExpectError(Running, "the error box at the start");

    Desktop->Press(Box, "Return");
    std::string Main = OnlyWindow(Running, MainTitle);
    ASSERT_FALSE(Main.empty()) << "no main window after the error box";
    Desktop->Press(Main, "Return");
    ExpectError(Running, "the error box after a press of Setup");
    std::string Again = WindowTitled(Running, "Setup");
    ASSERT_FALSE(Again.empty()) << "no error box after the press";
    Desktop->Press(Again, "Return");

    fs::create_directory(Folder);
    OnlyWindow(Running, MainTitle);
    Desktop->Press(Main, "Return");
    std::vector<QJsonObject> Tree = TreeWith(Running, "label", "Upgrade dokončeno.");
    const std::string Description = Alert(Tree)["description"].toString().toStdString();
    EXPECT_EQ(Lower(Description).find("error"), std::string::npos)
        << "the completion box's description: \"" << Description << "\"";
    ExpectLanguage(Tree, "Upgrade dokončeno.", "cs");
    std::string Done = WindowTitled(Running, "Setup");
    ASSERT_FALSE(Done.empty());
    Desktop->Press(Done, "Return");
    ASSERT_TRUE(Running.waitForFinished(20000));
    EXPECT_EQ(Running.exitCode(), 0);
    EXPECT_TRUE(fs::exists(Marker));
}

// An X server of 192 dpi whose desktop sets no resolution for its programs (no Xft.dpi): the
// window manager draws its titles in the server's resolution, twice the program's. The error
// box's title and the main window's are still drawn whole, as wide as in the title bar of a
// window of another program far wider than its title.
class QtWindowManagerAt192Dpi : public QtWindowManager
{
protected:
    QtWindowManagerAt192Dpi() { XvfbOptions = {"-dpi", "192"}; }
};

TEST_F(QtWindowManagerAt192Dpi, TitlesAreWhole)
{
    const auto [Box, BoxBar] = WholeTitle(*Desktop, Desktop->Environment(Home.Path()), "Setup");
    const auto [Main, MainBar] = WholeTitle(*Desktop, Desktop->Environment(Home.Path()), MainTitle);
    ASSERT_GT(Box, 20) << "the reference's title was not found in its title bar";
    ASSERT_GT(Main, 40) << "the reference's title was not found in its title bar";
    ASSERT_GT(BoxBar, 24) << "a title bar of 192 dpi is higher than one of 96 dpi (20 pixels)";

    QProcess& Running = Start("Setup");
    for (const auto& [Title, Whole, Bar] :
         {std::tuple{std::string("Setup"), Box, BoxBar}, std::tuple{MainTitle, Main, MainBar}}) {
        SCOPED_TRACE(Title);
        std::string Window = OnlyWindow(Running, Title);
        ASSERT_FALSE(Window.empty()) << "no window came up alone";
        Desktop->Run("xdotool", {"windowactivate", "--sync", QString::fromStdString(Window)});
        std::this_thread::sleep_for(300ms);
        TDesktop::TRect Frame = Desktop->Framed(Window);
        TDesktop::TScreen Screen = Desktop->Shot();
        EXPECT_NEAR(TitleColumns(Screen, Frame, Bar), Whole, 2)
            << "the frame: " << Frame.Width << "x" << Frame.Height << "+" << Frame.X << "+"
            << Frame.Y;
        Desktop->Press(Window, Title == MainTitle ? "alt+F4" : "Return");
    }
    ASSERT_TRUE(Running.waitForFinished(20000));
    EXPECT_EQ(Running.exitCode(), 3) << "the code of \"Invalid filename\"";
}

namespace {

// How much of a picture's rectangle is drawn: how light its face is (the lightness of most of
// its pixels: the median), and how many of its pixels are dark, as letters are on a light face.
// A rectangle left black has a dark face and no letters; one that shows the window under it
// through shows that window's face, without the box's letters.
struct TInk
{
    int FaceLight = 0;
    long Dark = 0;
};

int Light(uint32_t Pixel)
{
    return int(((Pixel >> 16) & 0xFF) * 30 + ((Pixel >> 8) & 0xFF) * 59 + (Pixel & 0xFF) * 11) /
           100;
}

TInk InkOf(const TDesktop::TScreen& Screen, long X, long Y, long Width, long Height)
{
    TInk Ink;
    if (Screen.Pixels.empty() || X < 0 || Y < 0 || Width <= 0 || Height <= 0 ||
        X + Width > Screen.Width || Y + Height > Screen.Height)
        return Ink;
    std::vector<int> Lights;
    for (long Row = Y; Row < Y + Height; ++Row)
        for (long Column = X; Column < X + Width; ++Column)
            Lights.push_back(Light(Screen.At(Column, Row)));
    std::vector<int> Sorted = Lights;
    std::nth_element(Sorted.begin(), Sorted.begin() + long(Sorted.size() / 2), Sorted.end());
    Ink.FaceLight = Sorted[Sorted.size() / 2];
    Ink.Dark = std::count_if(Lights.begin(), Lights.end(),
                             [&](int Value) { return Value < Ink.FaceLight / 2; });
    return Ink;
}

// A box of another program (xmessage) with the same words and an OK button, on the same
// desktop: how light a painted box's face is and how many dark pixels its words and its OK make.
TInk ReferenceInk(const TDesktop& Desktop, const QProcessEnvironment& Environment,
                  const std::string& Text)
{
    QProcess Reference;
    Reference.setProcessEnvironment(Environment);
    Reference.start("xmessage",
                    {"-buttons", "OK", "-title", "Reference", QString::fromStdString(Text)});
    TInk Ink;
    if (!Reference.waitForStarted(10000))
        return Ink;
    std::string Window;
    WaitUntil([&] {
        std::istringstream Ids(
            Desktop.Run("xdotool", {"search", "--onlyvisible", "--name", "^Reference$"}));
        std::getline(Ids, Window);
        return !Window.empty();
    });
    if (!Window.empty()) {
        std::this_thread::sleep_for(500ms);
        TDesktop::TRect Client = Desktop.Client(Window);
        Ink = InkOf(Desktop.Held(), Client.X, Client.Y, Client.Width, Client.Height);
    }
    Reference.kill();
    Reference.waitForFinished(5000);
    return Ink;
}

} // namespace

// Every box is seen drawn, under openbox, xfwm4 and no window manager: once it is up and in
// place, the screen shows its words and its OK, as the X server holds the screen and as xwd,
// the X distribution's tool, puts a picture of it together. Ten runs of: the error box at the
// start, again after a press of Setup, the completion box after a press, and at the start.
class QtBoxesSeen : public QtWindowManager, public ::testing::WithParamInterface<const char*>
{
protected:
    QtBoxesSeen() { Manager = GetParam(); }

    // The box of the process titled "Setup" that shows Text: drawn where it stands, as a person
    // sees it, against Reference.
    void ExpectSeen(const QProcess& Running, const std::string& Text, const TInk& Reference,
                    const char* When)
    {
        SCOPED_TRACE(When);
        TreeWith(Running, "label", Text);
        std::string Box = WindowTitled(Running, "Setup");
        ASSERT_FALSE(Box.empty()) << "no box on the screen";
        // Framed by the window manager, then left to come into place.
        if (Manager != "none") {
            EXPECT_TRUE(WaitUntil([&] { return Desktop->Framed(Box).Width > 0; })) << "not framed";
        }
        std::this_thread::sleep_for(300ms); // in place
        std::vector<QJsonObject> Tree = Desktop->Accessible(Running.processId());
        std::vector<int> Label = PlaceOf(Tree, "label", Text),
                         Ok = PlaceOf(Tree, "push button", "OK");
        ASSERT_EQ(Label.size(), 4u) << Describe(Tree);
        ASSERT_EQ(Ok.size(), 4u) << Describe(Tree);
        for (const auto& [Reading, Screen] :
             {std::pair{"the screen as the X server holds it", Desktop->Held()},
              std::pair{"the screen as xwd puts it together", Desktop->Shot()}}) {
            SCOPED_TRACE(Reading);
            TInk Words = InkOf(Screen, Label[0], Label[1], Label[2], Label[3]);
            TInk Button = InkOf(Screen, Ok[0], Ok[1], Ok[2], Ok[3]);
            EXPECT_NEAR(Words.FaceLight, Reference.FaceLight, 64) << "the face behind the words";
            EXPECT_NEAR(Button.FaceLight, Reference.FaceLight, 64) << "the OK button's face";
            // The reference's face of bitmaps makes its words thicker: a tenth of its dark
            // pixels for the words (a painted box shows about a quarter), a hundredth for the
            // two letters of the OK (about a fortieth), none for a box not drawn.
            EXPECT_GE(Words.Dark, Reference.Dark / 10)
                << "the words' dark pixels against the reference's " << Reference.Dark;
            EXPECT_GE(Button.Dark, Reference.Dark / 100)
                << "the OK's dark pixels against the reference's " << Reference.Dark;
        }
    }

    // The box of the process titled "Setup" answered with Return.
    void Answer(const QProcess& Running)
    {
        std::string Box = WindowTitled(Running, "Setup");
        ASSERT_FALSE(Box.empty()) << "no box to answer";
        Desktop->Press(Box, "Return");
    }
};

TEST_P(QtBoxesSeen, EveryBoxIsDrawnOnTheScreen)
{
    const QProcessEnvironment Environment = Desktop->Environment(Home.Path());
    const TInk Failed = ReferenceInk(*Desktop, Environment, "Invalid filename.");
    const TInk Done = ReferenceInk(*Desktop, Environment, "Upgrade dokončeno.");
    ASSERT_GT(Failed.Dark, 40) << "the reference box's words were not found on the screen";
    ASSERT_GT(Done.Dark, 40) << "the reference box's words were not found on the screen";
    ASSERT_GT(Failed.FaceLight, 128) << "the reference box's face is light";

    for (int Run = 0; Run < 10; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run + 1));
        Clean();
        QProcess& Running = Start("Setup");
        ExpectSeen(Running, "Invalid filename.", Failed, "the error box at the start");
        Answer(Running);
        std::string Main = OnlyWindow(Running, MainTitle);
        ASSERT_FALSE(Main.empty()) << "no main window after the error box";
        Desktop->Press(Main, "Return");
        ExpectSeen(Running, "Invalid filename.", Failed, "the error box after a press");
        Answer(Running);
        fs::create_directory(Folder);
        OnlyWindow(Running, MainTitle);
        Desktop->Press(Main, "Return");
        ExpectSeen(Running, "Upgrade dokončeno.", Done, "the completion box after a press");
        Answer(Running);
        ASSERT_TRUE(Running.waitForFinished(20000));
        EXPECT_EQ(Running.exitCode(), 0);

        QProcess& Again = Start("Setup");
        ExpectSeen(Again, "Upgrade dokončeno.", Done, "the completion box at the start");
        Answer(Again);
        ASSERT_TRUE(Again.waitForFinished(20000));
        EXPECT_EQ(Again.exitCode(), 0);
        EXPECT_FALSE(fs::exists(Marker)) << "two runs: created, then deleted";
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QtBoxesSeen, ::testing::Values("openbox", "xfwm4", "none"),
                         [](const auto& Info) { return std::string(Info.param); });

namespace {

// One processor kept busy by two threads of the test's own, spinning on the last processor the
// test may use; the processes put on it share it with them, as on a loaded machine where the
// window manager and the program each wait for their turn while the other runs.
class TBusyProcessor
{
public:
    TBusyProcessor()
    {
        cpu_set_t Allowed;
        CPU_ZERO(&Allowed);
        sched_getaffinity(0, sizeof Allowed, &Allowed);
        for (int Processor = CPU_SETSIZE - 1; Processor >= 0; --Processor)
            if (CPU_ISSET(Processor, &Allowed)) {
                CPU_SET(Processor, &FOne);
                break;
            }
        for (int Thread = 0; Thread < 2; ++Thread)
            FThreads.emplace_back([this] {
                sched_setaffinity(0, sizeof FOne, &FOne);
                while (!FStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~TBusyProcessor()
    {
        FStop = true;
        for (std::thread& Thread : FThreads)
            Thread.join();
    }
    TBusyProcessor(const TBusyProcessor&) = delete;
    TBusyProcessor& operator=(const TBusyProcessor&) = delete;

    // Puts every thread of the process Pid on the busy processor: false when one could not be
    // (one that ended meanwhile aside).
    bool Share(long Pid) const
    {
        std::error_code Error;
        bool Done = false;
        for (const auto& Task :
             fs::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Error)) {
            const auto Id = pid_t(std::strtol(Task.path().filename().c_str(), nullptr, 10));
            if (sched_setaffinity(Id, sizeof FOne, &FOne) != 0 && errno != ESRCH)
                return false;
            Done = true;
        }
        return Done;
    }

    // Puts the calling process on the busy processor (in a child before it runs a program).
    void Join() const { sched_setaffinity(0, sizeof FOne, &FOne); }

private:
    cpu_set_t FOne{};
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

} // namespace

// A box shown after a press of Setup is in the middle of the work area, by the rectangle that
// the X server holds for its frame, under openbox, xfwm4 and no window manager; however the
// window manager's framing of the box and the program's handling of it fall in time: the window
// manager and the program share a processor with two busy threads. Ten runs of the error box
// and the completion box after a press.
class QtBoxesCentred : public QtWindowManager, public ::testing::WithParamInterface<const char*>
{
protected:
    QtBoxesCentred() { Manager = GetParam(); }

    // The box of the process titled "Setup" that shows Text, once it stands still (half a
    // second), is centred in the work area within two pixels.
    void ExpectCentred(const QProcess& Running, const std::string& Text, const char* When)
    {
        SCOPED_TRACE(When);
        TreeWith(Running, "label", Text);
        std::string Box = WindowTitled(Running, "Setup");
        ASSERT_FALSE(Box.empty()) << "no box on the screen";
        TDesktop::TRect Frame;
        int Same = 0;
        EXPECT_TRUE(WaitUntil([&] {
            TDesktop::TRect Now = Desktop->OnScreen(Box);
            Same = Now.Width > 0 && Now.X == Frame.X && Now.Y == Frame.Y &&
                           Now.Width == Frame.Width && Now.Height == Frame.Height
                       ? Same + 1
                       : 0;
            Frame = Now;
            return Same >= 5;
        })) << "the box did not come to stand still";
        if (Manager != "none") {
            EXPECT_GT(Frame.Width, Desktop->Client(Box).Width) << "not framed";
        }
        const TDesktop::TRect Work = Desktop->WorkArea();
        ASSERT_GT(Work.Width, 0);
        const std::string Seen = std::to_string(Frame.Width) + "x" + std::to_string(Frame.Height) +
                                 "+" + std::to_string(Frame.X) + "+" + std::to_string(Frame.Y) +
                                 " in the work area " + std::to_string(Work.Width) + "x" +
                                 std::to_string(Work.Height) + "+" + std::to_string(Work.X) + "+" +
                                 std::to_string(Work.Y);
        EXPECT_NEAR(2 * Frame.X + Frame.Width, 2 * Work.X + Work.Width, 4)
            << "centred across: " << Seen;
        EXPECT_NEAR(2 * Frame.Y + Frame.Height, 2 * Work.Y + Work.Height, 4)
            << "centred down: " << Seen;
    }

    void Answer(const QProcess& Running)
    {
        std::string Box = WindowTitled(Running, "Setup");
        ASSERT_FALSE(Box.empty()) << "no box to answer";
        Desktop->Press(Box, "Return");
    }
};

TEST_P(QtBoxesCentred, EveryBoxAfterAPressIsCentredInTheWorkArea)
{
    const TBusyProcessor Busy;
    if (Manager != "none") {
        ASSERT_GT(Desktop->ManagerPid(), 0) << "the window manager's process is not known";
        ASSERT_TRUE(Busy.Share(Desktop->ManagerPid()));
    }
    for (int Run = 0; Run < 10; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run + 1));
        Clean();
        QProcess& Running = Start("Setup", [&Busy] { Busy.Join(); });
        TreeWith(Running, "label", "Invalid filename.");
        Answer(Running);
        std::string Main = OnlyWindow(Running, MainTitle);
        ASSERT_FALSE(Main.empty()) << "no main window after the error box";
        Desktop->Press(Main, "Return");
        ExpectCentred(Running, "Invalid filename.", "the error box after a press");
        Answer(Running);
        fs::create_directory(Folder);
        OnlyWindow(Running, MainTitle);
        Desktop->Press(Main, "Return");
        ExpectCentred(Running, "Upgrade dokončeno.", "the completion box after a press");
        Answer(Running);
        ASSERT_TRUE(Running.waitForFinished(20000));
        EXPECT_EQ(Running.exitCode(), 0);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QtBoxesCentred,
                         ::testing::Values("openbox", "xfwm4", "none"),
                         [](const auto& Info) { return std::string(Info.param); });
