// The runtime's messages, texts and the rules the framework applies to them.
#include "framework/forms.h"
#include "framework/sysutils.h"
#include "framework/textfile.h"
#include "titles.h"

#include <gtest/gtest.h>

#include <climits>

TEST(InOutError, SaysWhatTheCodeMeans)
{
    const std::pair<int, const char16_t*> Table[] = {
        {2, u"File not found"},
        {3, u"Invalid filename"},
        {4, u"Too many open files"},
        {5, u"File access denied"},
        {100, u"Read beyond end of file"},
        {101, u"Disk full"},
        {106, u"Invalid numeric input"},
        {32, u"I/O error 32"},
        {112, u"I/O error 112"},
        {103, u"I/O error 103"},
        {1000, u"I/O error 1000"},
        {-7, u"I/O error -7"},
        {INT_MAX, u"I/O error 2147483647"},
        {INT_MIN, u"I/O error -2147483648"},
    };
    for (auto [Code, Message] : Table) {
        EInOutError E(Code);
        EXPECT_EQ(E.ErrorCode, Code);
        EXPECT_EQ(E.Message, Message) << Code;
        EXPECT_STREQ(E.what(), ToUtf8(Message).c_str());
    }
}

TEST(InOutResult, IsTakenOnceAndRaisedByTheCheck)
{
    SetInOutRes(5);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_EQ(IOResult(), 0);

    SetInOutRes(32);
    try {
        IOCheck();
        FAIL() << "no exception";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode, 32);
    }
    EXPECT_EQ(IOResult(), 0) << "the check clears the result it raised";
    EXPECT_NO_THROW(IOCheck());
}

TEST(InOutResult, ClosingAFileThatIsNotOpenIsAnError)
{
    TextFile F;
    AssignText(F, u"never-opened");
    EXPECT_EQ(IOResult(), 0);
    Close(F);
    EXPECT_EQ(IOResult(), FileNotOpen);
}

TEST(ErrorBox, AddsAFullStopAfterAnythingAboveIt)
{
    const std::pair<const char16_t*, const char16_t*> Table[] = {
        {u"Invalid filename", u"Invalid filename."},
        {u"I/O error 32", u"I/O error 32."},
        {u"Already ends.", u"Already ends."},
        {u"Hm!", u"Hm!"},        // '!' comes before the full stop
        {u"Path /", u"Path /."}, // '/' after it
        {u"Hotovo č", u"Hotovo č."},
        {u"", u""},
    };
    for (auto [Message, Shown] : Table)
        EXPECT_EQ(ExceptionText(Exception(Message)), Shown) << ToUtf8(Message);
}

// Every name of the table, alone and in folders of either kind of separator (one with a full
// stop of its own).
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstFullStop)
{
    for (const char* Folder :
         {"", "C:\\Program Files\\", "Z:\\tmp\\", "/usr/local/bin/", "/opt/x.y/"})
        for (const TTitleCase& Case : TitleCases) {
            const String File = FromUtf8(std::string(Folder) + Case.FileName);
            EXPECT_EQ(ToUtf8(TitleFromFileName(File)), Case.Title) << ToUtf8(File);
        }
}

TEST(Utf8, RoundTripsEveryPlane)
{
    const String Texts[] = {u"",
                            u"ASCII",
                            u"Upgrade dokončeno.",
                            u"Обновление завершено.",
                            u"\U0001F600 beyond the first plane",
                            String(1, u'\0')};
    for (const String& Text : Texts)
        EXPECT_EQ(FromUtf8(ToUtf8(Text)), Text);
    EXPECT_EQ(ToUtf8(u"č"), "\xC4\x8D");
    EXPECT_EQ(FromUtf8("\xFF"
                       "a"),
              u"\uFFFD"
              u"a")
        << "a broken byte does not swallow the next";
    EXPECT_EQ(FromUtf8("\xC4"), u"\uFFFD") << "nor does a cut sequence read past the end";
}
