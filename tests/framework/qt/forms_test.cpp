// A form's buttons on Qt while one of its presses runs (its box would be up): unavailable, to
// Qt and to assistive technology, and a press that reaches the form's button then runs nothing.
#include "framework/forms.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Log;

// The tests' design (forms_test.dfm): the button Go, whose press calls GoClick.
class TQtForm : public TForm
{
public:
    TButton* Go = nullptr;
    using TForm::TForm;
    void FormCreate(TObject*) {}
    void GoClick(TObject* Sender)
    {
        Log.push_back(Sender == Go ? "click by Go" : "click by ?");
        if (OnGo)
            OnGo(*this);
    }
    static std::function<void(TQtForm&)> OnGo;
    static TPublished<TQtForm> Published;
};

std::function<void(TQtForm&)> TQtForm::OnGo;
TPublished<TQtForm> TQtForm::Published = {
    "TTESTFORM",
    {{"Go", Field(&TQtForm::Go)}},
    {{"FormCreate", &TQtForm::FormCreate}, {"GoClick", &TQtForm::GoClick}},
};

QPushButton* ButtonOf(const TControl* Control)
{
    return qobject_cast<QPushButton*>(Control->Handle());
}

} // namespace

TEST(QtForms, APressWhileAPressRunsRunsNothing)
{
    struct TWay
    {
        const char* Name;
        std::function<void(QPushButton&)> Press;
    } Ways[] = {
        {"a click", [](QPushButton& Button) { Button.click(); }},
        {"assistive technology's press",
         [](QPushButton& Button) {
             QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(&Button);
             ASSERT_NE(Accessible, nullptr);
             ASSERT_NE(Accessible->actionInterface(), nullptr);
             Accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
             QApplication::processEvents();
         }},
        // What reaches the form, whoever sends it.
        {"the button's signal", [](QPushButton& Button) { emit Button.clicked(false); }},
    };
    Application->Initialize();
    for (const TWay& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        Log.clear();
        TQtForm* Form = nullptr;
        Application->CreateForm<TQtForm>(Form);
        ASSERT_NE(Form, nullptr);
        QPushButton* Button = ButtonOf(Form->Go);
        ASSERT_NE(Button, nullptr);
        Form->Handle()->show();
        Button->setFocus();
        ASSERT_EQ(Form->Handle()->focusWidget(), Button);
        bool EnabledMeanwhile = true, AvailableMeanwhile = true;
        bool First = true;
        TQtForm::OnGo = [&](TQtForm&) {
            if (!std::exchange(First, false))
                return;
            EnabledMeanwhile = Button->isEnabled();
            QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Button);
            AvailableMeanwhile = Accessible && !Accessible->state().disabled;
            Way.Press(*Button);
        };
        Button->click();
        QApplication::processEvents();
        EXPECT_EQ(Log, std::vector<std::string>{"click by Go"}) << "the step ran once";
        EXPECT_FALSE(EnabledMeanwhile) << "the button was enabled while the press ran";
        EXPECT_FALSE(AvailableMeanwhile) << "and said so to assistive technology";
        EXPECT_TRUE(Button->isEnabled()) << "it is enabled again afterwards";
        EXPECT_EQ(Form->Handle()->focusWidget(), Button) << "with the focus back";
        Button->click();
        EXPECT_EQ(Log.size(), 2u) << "a press afterwards runs it again";
        Application->MainForm = nullptr;
        delete Form;
    }
}
