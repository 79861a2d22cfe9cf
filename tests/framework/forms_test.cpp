// Forms made from their designs, the creation handler's guard, clicks, and the quit request, on
// the real backend.
#include "boxes.h"
#include "framework/dialogs.h"
#include "framework/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TTestForm;
TTestForm* TestForm = nullptr;

// What the handlers saw, in order.
std::vector<std::string> Log;

class TTestForm : public TForm
{
public:
    TButton* Go = nullptr;
    TForm* Label = nullptr; // a field of another class of control than the design makes

    explicit TTestForm(TComponent* Owner) : TForm(Owner)
    {
        Log.push_back(TestForm == this ? "constructed, already in its variable"
                                       : "constructed, not in its variable");
    }

    void FormCreate(TObject* Sender)
    {
        Log.push_back(Go && Go->Handle() && Handle() && Sender == this
                          ? "create: window and button exist"
                          : "create: too early");
        if (Throw)
            Throw();
    }
    void GoClick(TObject* Sender)
    {
        Log.push_back((Sender == Go ? "click by Go" : "click by ?") +
                      std::string(", modal result ") + std::to_string(ModalResult));
    }

    static std::function<void()> Throw;
    static TPublished<TTestForm> Published;
};

std::function<void()> TTestForm::Throw;
TPublished<TTestForm> TTestForm::Published = {
    "TTESTFORM",
    {{"Go", Field(&TTestForm::Go)}, {"Label", Field(&TTestForm::Label)}},
    {{"FormCreate", &TTestForm::FormCreate}, {"GoClick", &TTestForm::GoClick}},
};

// Ends the application as the program does, so that its windows go before the process.
class TApplicationEnd : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!Application->Handle())
            return; // no test of this run made one
        Application->Terminate();
        Application->Run();
    }
};
const auto* const ApplicationEnd = ::testing::AddGlobalTestEnvironment(new TApplicationEnd);

class Forms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        // Each test's first form is the main one, whichever tests ran before it.
        Application->MainForm = nullptr;
        Log.clear();
        TTestForm::Throw = nullptr;
        TTestForm::Published.DesignName = "TTESTFORM";
    }
};

} // namespace

TEST_F(Forms, AreBuiltFromTheirDesign)
{
    Application->CreateForm<TTestForm>(TestForm);
    ASSERT_NE(TestForm, nullptr);
    EXPECT_EQ(Application->MainForm, TestForm);
    EXPECT_EQ(TestForm->Name, u"TestForm");
    EXPECT_EQ(TestForm->WindowClass, "TTestForm");
    EXPECT_EQ(TestForm->Caption, u"Test Čapek");
    EXPECT_EQ(TestForm->ClientWidth, 120);
    EXPECT_EQ(TestForm->ClientHeight, 50);
    ASSERT_NE(TestForm->Go, nullptr);
    EXPECT_EQ(TestForm->Go->Caption, u"Go");
    EXPECT_EQ(TestForm->Go->Parent, TestForm);
    EXPECT_EQ(TestForm->Go->Owner(), TestForm);
    EXPECT_EQ((std::vector<int>{TestForm->Go->Left, TestForm->Go->Top, TestForm->Go->Width,
                                TestForm->Go->Height}),
              (std::vector<int>{8, 9, 60, 21}));
    ASSERT_EQ(TestForm->Controls().size(), 2u) << "a control needs no field to exist";
    EXPECT_EQ(TestForm->Controls()[1]->Caption, u"No field of its own");
    EXPECT_EQ(Log, (std::vector<std::string>{"constructed, already in its variable",
                                             "create: window and button exist"}));
}

// The design gives Go the modal result 2: the form has it by the time OnClick fires.
TEST_F(Forms, AClickHandsTheModalResultToTheFormThenFires)
{
    Application->CreateForm<TTestForm>(TestForm);
    Log.clear();
    EXPECT_EQ(TestForm->ModalResult, mrNone);
    TestForm->Go->Click();
    EXPECT_EQ(TestForm->ModalResult, 2);
    EXPECT_EQ(Log, std::vector<std::string>{"click by Go, modal result 2"});
}

TEST_F(Forms, AFailingCreationHandlerIsReportedAndTheFormStillMade)
{
    TBoxAnswerer Answerer;
    TTestForm::Throw = [] { throw EInOutError(3); };
    Application->CreateForm<TTestForm>(TestForm);
    ASSERT_NE(TestForm, nullptr);
    EXPECT_NE(TestForm->Handle(), nullptr);
    EXPECT_EQ(Log.back(), "create: window and button exist");
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, u"Invalid filename.");
    EXPECT_EQ(Boxes[0].Title, Application->Title());
    EXPECT_TRUE(Boxes[0].StopIcon);
}

TEST_F(Forms, AbortIsDroppedWithoutABox)
{
    TBoxAnswerer Answerer;
    TTestForm::Throw = [] { throw EAbort(); };
    Application->CreateForm<TTestForm>(TestForm);
    EXPECT_NE(TestForm, nullptr);
    Application->ProcessMessages();
    EXPECT_TRUE(Answerer.Boxes().empty());
}

TEST_F(Forms, TheCompletionBoxSaysItsTextUnderTheApplicationsTitle)
{
    TBoxAnswerer Answerer;
    for (bool Latest : {true, false}) {
        UseLatestCommonDialogs = Latest;
        ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
    }
    UseLatestCommonDialogs = true;
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 2u);
    for (const TBox& Box : Boxes) {
        EXPECT_EQ(Box.Text, u"Upgrade dokončeno.");
        EXPECT_EQ(Box.Title, Application->Title());
        EXPECT_FALSE(Box.StopIcon);
    }
}

TEST_F(Forms, TheBoxKeepsInputFromTheWindowBehindIt)
{
    Application->CreateForm<TTestForm>(TestForm);
    TestForm->Show();
    Application->ProcessMessages();
    TBoxAnswerer Answerer;
    ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].EnabledOthers, 0) << "the form took input while the box was up";
}

TEST_F(Forms, BrokenDesignsAreRefused)
{
    const std::pair<const char*, const char*> Table[] = {
        {"TBADHANDLER", "NoSuchMethod"},
        {"TBADPROPERTY", "Colour"},
        {"TWRONGCLASS", "Invalid class for Label"},
        {"TNOSUCHDESIGN", "TNOSUCHDESIGN not found"},
    };
    size_t Owned = Application->Components().size();
    for (auto [Design, Said] : Table) {
        TTestForm::Published.DesignName = Design;
        try {
            Application->CreateForm<TTestForm>(TestForm);
            ADD_FAILURE() << Design << " accepted";
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(Said), std::string::npos) << E.what();
        }
        EXPECT_EQ(TestForm, nullptr) << Design;
        EXPECT_EQ(Application->Components().size(), Owned) << "nothing of it is left";
    }
}

// Last: once taken, the request ends every event loop of the process, as it ends the program.
TEST_F(Forms, TheQuitRequestIsPostedNotCarriedOut)
{
    Application->CreateForm<TTestForm>(TestForm);
    Application->Terminate();
    EXPECT_FALSE(Application->Terminated()) << "Terminate returns at once";
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    Application->Run(); // returns: the request has been taken
}
