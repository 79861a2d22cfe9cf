// The program (the unchanged Setup.cpp, around the e2e marker) on a real X server of its own, a
// private Xvfb, driven from outside as a desktop user meets it: its windows found and their titles
// read from the X server, real key events sent to them (XTest, through xdotool), the display
// taken away while a window is up, no display at all. Exit status, signals and core files are
// looked at from outside.
#include "marker_case.h"
#include "private_display.h"
#include "tempdir.h"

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
    // A display number with no server behind it.
    int Free = 4711;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(Free)) ||
           fs::exists("/tmp/.X" + std::to_string(Free) + "-lock"))
        ++Free;
    std::string Nowhere = std::to_string(Free).insert(0, 1, ':');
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
    const std::pair<std::string, std::string> Table[] = {
        {"SETUP.BIN", "Setup"},
        {"tool.new.bin", "tool"},
        {".hidden", ""},
        {".hidden.bin", ""},
        {"\U00010400\U00010401\U00010402", "\U00010400\U00010429\U0001042A"},
    };
    for (const auto& [File, Title] : Table) {
        SCOPED_TRACE(File);
        Clean();
        fs::create_directory(Folder);
        TTempDir Copies;
        fs::path Copy = Copies.Path() / File;
        fs::copy_file(Program, Copy);
        auto Running = Start(Copy);
        TWindow Box = WaitForBox(*Running);
        ASSERT_FALSE(Box.Id.empty());
        EXPECT_EQ(Box.Title, Title);
        Press(Box, "Return");
        ASSERT_TRUE(Running->Finish());
        EXPECT_EQ(Running->ExitCode(), 0);
    }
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
