// The Qt boxes' one button as a user meets it: under a style that puts pictures on the buttons
// of dialogs (as the X11 desktops' platform theme does; the offscreen platform's does not), read
// by its widget and through the accessibility interface, and pressed from the keyboard.
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/sysutils.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <string>

namespace {

class TButtonsWithIcons : public QProxyStyle
{
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

// What one box showed.
struct TSeen
{
    bool Shown = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    QString Text; // the OK button's, read from the widget
    bool AcceptRole = false;
    bool Picture = true; // the OK button carries one
    bool Default = false;
    bool Focused = false;
    QString AccessibleName;
    QAccessible::Role AccessibleRole = QAccessible::NoRole;
    bool AccessiblePress = false; // the interface offers to press it
    bool EndedByWatchdog = false;
};

QAbstractButton* OkOf(const QMessageBox& Box)
{
    for (QAbstractButton* Button : Box.buttons())
        if (Box.buttonRole(Button) == QMessageBox::AcceptRole)
            return Button;
    return nullptr;
}

// Runs ShowBox, which shows one box; once the box is up, reads it and hands it to Answer, which
// is to end it. A box still up two seconds after that is ended with its OK, and said so.
TSeen Watch(const std::function<void()>& ShowBox, const std::function<void(QMessageBox&)>& Answer)
{
    TSeen Seen;
    QPointer<QMessageBox> Answered;
    QTimer Timer;
    QTimer Watchdog;
    QElapsedTimer Visible; // since the box was first seen on screen
    Watchdog.setSingleShot(true);
    QObject::connect(&Watchdog, &QTimer::timeout, [&] {
        if (Answered && OkOf(*Answered)) {
            Seen.EndedByWatchdog = true;
            OkOf(*Answered)->click();
        }
    });
    QObject::connect(&Timer, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Answered || !Box || !Box->isVisible())
            return;
        // The box takes the focus once the window system has made it active: read it then (or
        // after a second, for the checks to say what is missing).
        if (!Visible.isValid())
            Visible.start();
        if (!Box->isActiveWindow() && Visible.elapsed() < 1000)
            return;
        Answered = Box;
        Seen.Shown = true;
        Seen.Icon = Box->icon();
        Seen.Buttons = int(Box->buttons().size());
        if (QAbstractButton* Ok = OkOf(*Box)) {
            Seen.Text = Ok->text();
            Seen.AcceptRole = true;
            Seen.Picture = !Ok->icon().isNull();
            auto* Push = qobject_cast<QPushButton*>(Ok);
            Seen.Default = Push && Push->isDefault();
            Seen.Focused = Box->focusWidget() == Ok;
            if (QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Ok)) {
                Seen.AccessibleName = Accessible->text(QAccessible::Name);
                Seen.AccessibleRole = Accessible->role();
                if (QAccessibleActionInterface* Actions = Accessible->actionInterface())
                    Seen.AccessiblePress =
                        Actions->actionNames().contains(QAccessibleActionInterface::pressAction());
            }
        }
        Watchdog.start(2000);
        Answer(*Box);
    });
    Timer.start(20);
    ShowBox();
    return Seen;
}

// A key pressed and released where the box, active, takes the keyboard's input: its focused
// widget. (Which window the offscreen platform holds active depends on the tests before.)
void Press(QMessageBox& Box, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QWidget* Target = Box.focusWidget() ? Box.focusWidget() : &Box;
    QKeyEvent Down(QEvent::KeyPress, Key, Modifiers);
    QApplication::sendEvent(Target, &Down);
    QKeyEvent Up(QEvent::KeyRelease, Key, Modifiers);
    QApplication::sendEvent(Target, &Up);
}

void ShowCompletion()
{
    ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
}

void ShowError()
{
    Application->ShowException(EInOutError(3));
}

class QtBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        StyleBefore = QApplication::style()->name();
        QApplication::setStyle(new TButtonsWithIcons);
    }
    void TearDown() override { QApplication::setStyle(StyleBefore); }

    QString StyleBefore;
};

} // namespace

TEST_F(QtBoxes, HaveOneOkButtonWithoutAPictureAndKeepTheirOwnIcon)
{
    const std::pair<void (*)(), QMessageBox::Icon> Table[] = {
        {ShowCompletion, QMessageBox::NoIcon},
        {ShowError, QMessageBox::Critical},
    };
    for (const auto& [Show, Icon] : Table) {
        SCOPED_TRACE(Icon == QMessageBox::Critical ? "error" : "completion");
        TSeen Seen = Watch(Show, [](QMessageBox& Box) { OkOf(Box)->click(); });
        ASSERT_TRUE(Seen.Shown);
        EXPECT_EQ(Seen.Icon, Icon);
        EXPECT_EQ(Seen.Buttons, 1);
        EXPECT_TRUE(Seen.AcceptRole);
        EXPECT_EQ(Seen.Text, QStringLiteral("OK"));
        EXPECT_FALSE(Seen.Picture) << "the OK button has a picture";
        EXPECT_TRUE(Seen.Default);
        EXPECT_TRUE(Seen.Focused);
        EXPECT_EQ(Seen.AccessibleName, QStringLiteral("OK"));
        EXPECT_EQ(Seen.AccessibleRole, QAccessible::Button);
        EXPECT_TRUE(Seen.AccessiblePress);
    }
}

TEST_F(QtBoxes, AreEndedByEnterSpaceAndEscape)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> Keys[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Escape, Qt::NoModifier},
    };
    for (void (*Show)() : {ShowCompletion, ShowError})
        for (const auto& Key : Keys) {
            SCOPED_TRACE(QKeySequence(Key.first).toString().toStdString());
            TSeen Seen = Watch(Show, [&](QMessageBox& Box) { Press(Box, Key.first, Key.second); });
            ASSERT_TRUE(Seen.Shown);
            EXPECT_FALSE(Seen.EndedByWatchdog) << "the key did not end the box";
        }
}

// ShowMessagePos's coordinates: the box's top left corner, with its frame, where both are
// given; -1 and -1 centre it in the work area.
TEST_F(QtBoxes, ShowMessagePosPutsTheBoxWhereItIsAskedTo)
{
    const QPoint Table[] = {{40, 30}, {-1, -1}};
    for (const QPoint& At : Table) {
        SCOPED_TRACE(std::to_string(At.x()) + ", " + std::to_string(At.y()));
        QRect Frame, Work;
        TSeen Seen = Watch([&] { ShowMessagePos(u"here", At.x(), At.y()); },
                           [&](QMessageBox& Box) {
                               Frame = Box.frameGeometry();
                               Work = Box.screen()->availableGeometry();
                               OkOf(Box)->click();
                           });
        ASSERT_TRUE(Seen.Shown);
        if (At.x() >= 0) {
            EXPECT_EQ(Frame.topLeft(), At);
        } else {
            EXPECT_NEAR(Frame.center().x(), Work.center().x(), 1);
            EXPECT_NEAR(Frame.center().y(), Work.center().y(), 1);
        }
    }
}

// The language of a box's text as the accessibility interface gives it to AT-SPI: the attributes
// of its text ("language:cs"). ShowMessagePos's text is in MessageLanguage, or in none said; the
// runtime's errors are English whatever the program's own texts are in.
TEST_F(QtBoxes, SayTheLanguageOfTheirText)
{
    struct
    {
        const char* Case;
        const char16_t* Language; // MessageLanguage
        void (*Show)();
        QString Said; // the "language:" attribute, empty for none
    } const Table[] = {
        {"completion in Czech", u"cs", ShowCompletion, QStringLiteral("language:cs")},
        {"completion in Swedish", u"sv", ShowCompletion, QStringLiteral("language:sv")},
        {"completion in none said", u"", ShowCompletion, QString()},
        {"error, program in Czech", u"cs", ShowError, QStringLiteral("language:en")},
        {"error, program in none said", u"", ShowError, QStringLiteral("language:en")},
    };
    for (const auto& Row : Table) {
        SCOPED_TRACE(Row.Case);
        MessageLanguage = Row.Language;
        bool HasText = false; // the text offers the text interface
        QString Attributes;
        TSeen Seen = Watch(Row.Show, [&](QMessageBox& Box) {
            auto* Label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QAccessibleInterface* Accessible =
                Label ? QAccessible::queryAccessibleInterface(Label) : nullptr;
            if (QAccessibleTextInterface* Text =
                    Accessible ? Accessible->textInterface() : nullptr) {
                int Start = -1, End = -1;
                HasText = true;
                Attributes = Text->attributes(0, &Start, &End);
            }
            OkOf(Box)->click();
        });
        MessageLanguage.clear();
        ASSERT_TRUE(Seen.Shown);
        ASSERT_TRUE(HasText) << "the box's text has no accessible text interface";
        QString Said;
        for (const QString& Attribute : Attributes.split(u';', Qt::SkipEmptyParts))
            if (Attribute.startsWith(QLatin1String("language:")))
                Said = Attribute;
        EXPECT_EQ(Said.toStdString(), Row.Said.toStdString())
            << "attributes: \"" << Attributes.toStdString() << '"';
    }
}
