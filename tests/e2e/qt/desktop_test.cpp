// The program (the unchanged Setup.cpp, around the e2e marker) on a real X server of its own, a
// private Xvfb, driven from outside as a desktop user meets it: its windows found and their titles
// read from the X server, real key events sent to them (XTest, through xdotool), the display
// taken away while a window is up, no display at all. Exit status, signals and core files are
// looked at from outside.
#include "marker_case.h"
#include "private_display.h"
#include "tempdir.h"
#include "titles.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Program = E2E_PROGRAM;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();

const std::string MainTitle = "Quarbo TEST";

// The display of X, as DISPLAY names it.
QString Shown(const TXvfb& X)
{
    return QString::fromStdString(X.Display());
}

class QtDesktop : public TMarkerCase
{
protected:
    QtDesktop() : TMarkerCase(Folder) {}

    TTempDir Work; // the program's working folder, where a core file would go
    TXvfb X;

    void SetUp() override
    {
        TMarkerCase::SetUp();
        ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
    }

    std::unique_ptr<TRunning> Start(const fs::path& Executable = Program)
    {
        return std::make_unique<TRunning>(Executable, Work.Path(), Home.Path(),
                                          TRunning::TEnvironment{{"DISPLAY", Shown(X)}});
    }

    TWindow WaitForTitle(const TRunning& Running, const std::string& Title)
    {
        return ::WaitForTitle(X.Display(), Running.Pid(), Title);
    }
    // A box: any visible window but the main one.
    TWindow WaitForBox(const TRunning& Running)
    {
        return WaitForWindow(X.Display(), Running.Pid(),
                             [&](const TWindow& W) { return W.Title != MainTitle; });
    }
    void Press(const TWindow& Window, const std::string& Key) { ::Press(X.Display(), Window, Key); }

    // The working folder emptied, for the next case.
    void ClearWork() const
    {
        for (const auto& Entry : fs::directory_iterator(Work.Path()))
            fs::remove_all(Entry.path());
    }

    std::vector<std::string> CoreFiles() const { return CoreFilesIn(Work.Path()); }
};

// Ends with the display gone while each of the program's three windows is up: with 1 before the
// step was done (the error box, the window after it), with 76 once it was (its message up).
TEST_F(QtDesktop, TheDisplayGoingAwayEndsTheProgramWithAFailureAndNoCrash)
{
    enum TWhile { CompletionBox, ErrorBox, MainWindowOnly };
    for (TWhile While : {CompletionBox, ErrorBox, MainWindowOnly}) {
        SCOPED_TRACE(While == CompletionBox ? "completion box"
                     : While == ErrorBox    ? "error box"
                                            : "main window only");
        TXvfb Display;
        ASSERT_FALSE(Display.Display().empty());
        Clean();
        ClearWork();
        if (While == CompletionBox)
            fs::create_directory(Folder);
        TRunning Running(Program, Work.Path(), Home.Path(), {{"DISPLAY", Shown(Display)}});
        TWindow Box = ::WaitForTitle(Display.Display(), Running.Pid(), "Setup");
        ASSERT_FALSE(Box.Id.empty()) << "no box came up";
        if (While == MainWindowOnly) {
            ::Press(Display.Display(), Box, "space");
            ASSERT_FALSE(::WaitForTitle(Display.Display(), Running.Pid(), MainTitle).Id.empty())
                << "no main window after the error box";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(WindowsOf(Display.Display(), Running.Pid()).size(), 1u);
        }

        Display.Stop();
        ASSERT_TRUE(Running.Finish()) << "the program stayed";
        std::string Errors = Running.Errors();
        EXPECT_FALSE(Running.Crashed()) << Errors;
        EXPECT_EQ(Running.ExitCode(), While == CompletionBox ? 76 : 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(Marker), While == CompletionBox) << "the marker as the step left it";
    }
}

TEST_F(QtDesktop, NoDisplayIsOneLineAndExitCode1WithTheMarkerUntouched)
{
    std::string Nowhere = ":" + std::to_string(FreeDisplayNumber());
    const std::pair<const char*, std::string> Table[] = {
        {nullptr, "DISPLAY is not set"},
        {Nowhere.c_str(), std::string(1, '"').append(Nowhere).append(1, '"')},
    };
    for (const auto& [Display, Named] : Table) {
        SCOPED_TRACE(Display ? Display : "DISPLAY unset");
        Clean();
        ClearWork();
        fs::create_directory(Folder);
        TRunning::TEnvironment Environment;
        if (Display)
            Environment.emplace_back("DISPLAY", Display);
        TRunning Running(Program, Work.Path(), Home.Path(), Environment);
        ASSERT_TRUE(Running.Finish());
        std::string Errors = Running.Errors();
        EXPECT_FALSE(Running.Crashed()) << Errors;
        EXPECT_EQ(Running.ExitCode(), 1) << Errors;
        ASSERT_FALSE(Errors.empty());
        EXPECT_EQ(Errors.find('\n'), Errors.size() - 1) << "one line: " << Errors;
        EXPECT_NE(Errors.find("no display could be opened"), std::string::npos) << Errors;
        EXPECT_NE(Errors.find(Named), std::string::npos) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(Folder)) << "the marker was touched";
    }
}

// The title is the one the program started with, also once its file is gone.
TEST_F(QtDesktop, TheTitleHoldsAfterTheExecutableIsRemoved)
{
    TTempDir Copies;
    fs::path Copy = Copies.Path() / "Setup";
    fs::copy_file(Program, Copy);
    auto Running = Start(Copy);
    TWindow First = WaitForBox(*Running);
    ASSERT_EQ(First.Title, "Setup");
    fs::remove(Copy);
    Press(First, "space");
    TWindow Main = WaitForTitle(*Running, MainTitle);
    ASSERT_FALSE(Main.Id.empty());
    // The button Setup, at (18, 24) in the window, clicked with the mouse.
    Xdotool(X.Display(),
            {"mousemove", "--window", QString::fromStdString(Main.Id), "50", "36", "click", "1"});
    TWindow Second = WaitForBox(*Running);
    EXPECT_EQ(Second.Title, "Setup");
    Press(Second, "space");
    ASSERT_FALSE(WaitForTitle(*Running, MainTitle).Id.empty());
    Xdotool(X.Display(), {"windowclose", QString::fromStdString(Main.Id)});
}

TEST_F(QtDesktop, TheBoxesTitleIsTheFileNameUpToItsFirstFullStopAsTheServerHoldsIt)
{
    for (const TTitleCase& Case : TitleCases) {
        if (!StartedHere(Case))
            continue;
        SCOPED_TRACE(Case.FileName);
        Clean();
        fs::create_directory(Folder);
        TTempDir Copies;
        fs::path Copy = Copies.Path() / fs::u8path(Case.FileName);
        fs::copy_file(Program, Copy);
        auto Running = Start(Copy);
        TWindow Box = WaitForBox(*Running);
        ASSERT_FALSE(Box.Id.empty());
        EXPECT_EQ(Box.Title, Case.Title);
        Press(Box, "Return");
        ASSERT_TRUE(Running->Finish());
        EXPECT_EQ(Running->ExitCode(), 0);
    }
}

// A box shown after a press of Setup belongs to the window: the window manager is told so
// (WM_TRANSIENT_FOR) and it comes up on the window's monitor, centred there, also when the
// window was moved to a monitor other than the one a box without an owner goes to. The screen
// is split into two monitors side by side (RandR's monitors, as a desktop of two has them).
TEST_F(QtDesktop, ABoxAfterAPressBelongsToTheWindowAndComesUpOnItsMonitor)
{
    TXvfb Wide({"-screen", "0", "2048x768x24"});
    const std::string& Display = Wide.Display();
    ASSERT_FALSE(Display.empty());
    // Sizes in millimetres at 96 dpi; the first takes Xvfb's one output, "screen".
    const TPlace Monitors[] = {{0, 0, 1024, 768}, {1024, 0, 1024, 768}};
    RunOn(Display, "xrandr", {"--setmonitor", "left", "1024/271x768/203+0+0", "screen"});
    RunOn(Display, "xrandr", {"--setmonitor", "right", "1024/271x768/203+1024+0", "none"});
    ASSERT_NE(RunOn(Display, "xrandr", {"--listmonitors"}).find("Monitors: 2"), std::string::npos);
    auto MonitorOf = [&](const TPlace& Place) {
        long Middle = Place.X + Place.Width / 2;
        return Middle >= Monitors[1].X ? 1 : 0;
    };

    TRunning Running(Program, Work.Path(), Home.Path(),
                     {{"DISPLAY", QString::fromStdString(Display)}});
    TWindow First = WaitForWindow(Display, Running.Pid(),
                                  [](const TWindow& W) { return W.Title != MainTitle; });
    ASSERT_FALSE(First.Id.empty()) << "no error box at the start";
    const int Unowned = MonitorOf(PlaceOf(Display, First)); // where a box of no window goes
    ::Press(Display, First, "Return");
    TWindow Main = ::WaitForTitle(Display, Running.Pid(), MainTitle);
    ASSERT_FALSE(Main.Id.empty()) << "no main window after the error box";
    const TPlace& Other = Monitors[1 - Unowned];
    Xdotool(Display, {"windowmove", QString::fromStdString(Main.Id), QString::number(Other.X + 100),
                      QString::number(Other.Y + 100)});
    for (int Wait = 0; Wait < 100 && MonitorOf(PlaceOf(Display, Main)) != 1 - Unowned; ++Wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(MonitorOf(PlaceOf(Display, Main)), 1 - Unowned) << "the window was not moved";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    ::Press(Display, Main, "Return"); // the folder is still missing: the error box again
    TWindow Box = WaitForWindow(Display, Running.Pid(),
                                [](const TWindow& W) { return W.Title != MainTitle; });
    ASSERT_FALSE(Box.Id.empty()) << "no error box after the press";
    EXPECT_EQ(TransientFor(Display, Box), Main.Id) << "the box does not say it is the window's";
    TPlace Place = PlaceOf(Display, Box);
    for (int Wait = 0; Wait < 40 && MonitorOf(Place) != 1 - Unowned; ++Wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Place = PlaceOf(Display, Box);
    }
    EXPECT_NEAR(2 * Place.X + Place.Width, 2 * Other.X + Other.Width, 2)
        << "centred across the window's monitor: " << Place.X << "+" << Place.Width;
    EXPECT_NEAR(2 * Place.Y + Place.Height, 2 * Other.Y + Other.Height, 2)
        << "centred down the window's monitor: " << Place.Y << "+" << Place.Height;

    ::Press(Display, Box, "Return");
    ASSERT_FALSE(::WaitForTitle(Display, Running.Pid(), MainTitle).Id.empty());
    fs::create_directory(Folder);
    ::Press(Display, Main, "Return");
    TWindow Completion = WaitForWindow(Display, Running.Pid(),
                                       [](const TWindow& W) { return W.Title != MainTitle; });
    ASSERT_FALSE(Completion.Id.empty()) << "no completion box";
    EXPECT_EQ(TransientFor(Display, Completion), Main.Id);
    ::Press(Display, Completion, "Return");
    ASSERT_TRUE(Running.Finish());
    EXPECT_EQ(Running.ExitCode(), 0);
}

// After a failed start, the focused Setup is pressed by Enter, the keypad's Enter and Space.
TEST_F(QtDesktop, EnterAndSpacePressTheFocusedButton)
{
    for (const char* Key : {"Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(Key);
        Clean();
        auto Running = Start();
        TWindow Error = WaitForBox(*Running);
        ASSERT_FALSE(Error.Id.empty());
        Press(Error, "Return");
        TWindow Main = WaitForTitle(*Running, MainTitle);
        ASSERT_FALSE(Main.Id.empty());
        fs::create_directory(Folder);
        Press(Main, Key);
        TWindow Completion = WaitForBox(*Running);
        ASSERT_FALSE(Completion.Id.empty()) << "the key did not press Setup";
        Press(Completion, "Return");
        ASSERT_TRUE(Running->Finish());
        EXPECT_EQ(Running->ExitCode(), 0);
        EXPECT_TRUE(fs::exists(Marker));
    }
}

} // namespace
