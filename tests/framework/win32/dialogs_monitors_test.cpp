// The boxes on a display of two monitors (SETUP_MONITORS: their geometries as the display was
// split, the primary first): each is centred on the monitor of its owner, the owner on the
// second one.
#include "boxvisitor.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/win32/showmessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The monitors as the display was split: WIDTHxHEIGHT+LEFT+TOP each.
std::vector<RECT> SplitMonitors()
{
    std::vector<RECT> Monitors;
    std::istringstream Geometries(SETUP_MONITORS);
    std::string Geometry;
    while (Geometries >> Geometry) {
        long Width = 0, Height = 0, Left = 0, Top = 0;
        if (std::sscanf(Geometry.c_str(), "%ldx%ld+%ld+%ld", &Width, &Height, &Left, &Top) == 4)
            Monitors.push_back({Left, Top, Left + Width, Top + Height});
    }
    return Monitors;
}

std::string Describe(const RECT& R)
{
    return std::to_string(R.left) + "," + std::to_string(R.top) + " " +
           std::to_string(R.right - R.left) + "x" + std::to_string(R.bottom - R.top);
}

struct TMonitor
{
    RECT Bounds, Work;
    bool Primary;
};

BOOL CALLBACK AddMonitor(HMONITOR Monitor, HDC, RECT*, LPARAM List)
{
    MONITORINFO Info = {sizeof(Info)};
    GetMonitorInfoW(Monitor, &Info);
    reinterpret_cast<std::vector<TMonitor>*>(List)->push_back(
        {Info.rcMonitor, Info.rcWork, (Info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

std::vector<TMonitor> SystemMonitors()
{
    std::vector<TMonitor> Monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&Monitors));
    return Monitors;
}

BOOL CALLBACK HideWindow(HWND Window, LPARAM)
{
    ShowWindow(Window, SW_HIDE);
    return TRUE;
}

} // namespace

TEST(TwoMonitors, TheSystemSeesTheMonitorsTheDisplayWasSplitInto)
{
    std::vector<RECT> Split = SplitMonitors();
    ASSERT_EQ(Split.size(), 2u) << SETUP_MONITORS;
    std::vector<TMonitor> Seen = SystemMonitors();
    ASSERT_EQ(Seen.size(), Split.size());
    for (size_t i = 0; i < Split.size(); ++i) {
        bool Found = false;
        for (const TMonitor& Monitor : Seen)
            if (EqualRect(&Monitor.Bounds, &Split[i])) {
                Found = true;
                EXPECT_EQ(Monitor.Primary, i == 0) << Describe(Split[i]);
                // No panel on this display: nothing is taken from the monitor for one.
                EXPECT_TRUE(EqualRect(&Monitor.Work, &Split[i])) << Describe(Monitor.Work);
            }
        EXPECT_TRUE(Found) << Describe(Split[i]);
    }
}

namespace {

struct TBoxKind
{
    const char* Name;
    enum { OwnBox, TaskDialog, ShowMessagePos } Way;
};

void PrintTo(const TBoxKind& Kind, std::ostream* Out)
{
    *Out << Kind.Name;
}

struct TSeen
{
    HWND Owner = nullptr;
    bool OwnerEnabled = true;
    std::vector<HWND> Enabled;
    RECT Bounds = {};
};

class BoxOnTheSecondMonitor : public ::testing::TestWithParam<TBoxKind>
{
protected:
    HWND Owner = nullptr;
    void SetUp() override
    {
        Application->Initialize();
        EnumThreadWindows(GetCurrentThreadId(), HideWindow, 0);
    }
    void TearDown() override
    {
        if (Owner)
            DestroyWindow(Owner);
        Application->ProcessMessages();
    }

    // A window of the program's at Bounds, active, as the window left by a failure is when its
    // button is pressed.
    void MakeOwner(const RECT& Bounds)
    {
        Owner =
            CreateWindowExW(WS_EX_APPWINDOW, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            Bounds.left, Bounds.top, Bounds.right - Bounds.left,
                            Bounds.bottom - Bounds.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Owner, nullptr);
        SetForegroundWindow(Owner);
        SetActiveWindow(Owner);
        Application->ProcessMessages();
        ASSERT_EQ(GetActiveWindow(), Owner);
    }

    static void ShowTheBox()
    {
        switch (GetParam().Way) {
        case TBoxKind::OwnBox:
            ShowBox({false, false, false, false}, TaskDialogFunction(), u"Upgrade dokončeno.", -1,
                    -1);
            break;
        case TBoxKind::TaskDialog:
            ShowBox({true, true, true, true}, TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1);
            break;
        case TBoxKind::ShowMessagePos: ::ShowMessagePos(u"Upgrade dokončeno.", -1, -1); break;
        }
    }
};

} // namespace

// The owner well away from the second monitor's centre, so that a box centred on its owner,
// or on the primary monitor, is told from one centred in the owner's monitor.
TEST_P(BoxOnTheSecondMonitor, IsCentredThereAndOwnedByTheWindow)
{
    std::vector<RECT> Split = SplitMonitors();
    ASSERT_EQ(Split.size(), 2u) << SETUP_MONITORS;
    const RECT& Second = Split[1];
    MakeOwner({Second.left + 10, Second.top + 10, Second.left + 310, Second.top + 160});
    TSeen Seen;
    {
        TBoxVisitor Visitor([&Seen](HWND Box) {
            Seen.Owner = GetWindow(Box, GW_OWNER);
            Seen.OwnerEnabled = Seen.Owner && IsWindowEnabled(Seen.Owner);
            Seen.Enabled = EnabledWindows(Box);
            GetWindowRect(Box, &Seen.Bounds);
        });
        ShowTheBox();
        ASSERT_EQ(Visitor.Visited(), 1);
    }
    EXPECT_EQ(Seen.Owner, Owner);
    EXPECT_FALSE(Seen.OwnerEnabled);
    EXPECT_TRUE(Seen.Enabled.empty());
    EXPECT_TRUE(IsWindowEnabled(Owner));
    SCOPED_TRACE("box " + Describe(Seen.Bounds) + ", monitor " + Describe(Second));
    EXPECT_NEAR((Seen.Bounds.left + Seen.Bounds.right) / 2, (Second.left + Second.right) / 2, 2);
    EXPECT_NEAR((Seen.Bounds.top + Seen.Bounds.bottom) / 2, (Second.top + Second.bottom) / 2, 2);
    for (int i = 0; i < 50 && GetActiveWindow() != Owner; ++i) {
        Application->ProcessMessages();
        Sleep(20);
    }
    EXPECT_EQ(GetActiveWindow(), Owner);
}

INSTANTIATE_TEST_SUITE_P(Win32, BoxOnTheSecondMonitor,
                         ::testing::Values(TBoxKind{"OwnBox", TBoxKind::OwnBox},
                                           TBoxKind{"TaskDialog", TBoxKind::TaskDialog},
                                           TBoxKind{"ShowMessagePos", TBoxKind::ShowMessagePos}),
                         [](const ::testing::TestParamInfo<TBoxKind>& Info) {
                             return std::string(Info.param.Name);
                         });
