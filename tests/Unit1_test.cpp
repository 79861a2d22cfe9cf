// The message catalogue and the upgrade step, on real files in a folder of each test's own.
#include "Unit1.h"
#include "marker_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Puts the language selector back whatever a test does with it.
class Catalogue : public ::testing::Test
{
protected:
    void TearDown() override { Languagem = 0; }
};

struct TEntry
{
    int Language;
    int Number;
    const char16_t* Text;
};

const TEntry Texts[] = {
    {0, 1, u"Instalace dokončena"},
    {0, 2, u"Nelze provést upgrade. Je nutno nainstalovat plnou verzi"},
    {0, 3, u"Upgrade dokončeno."},
    {1, 1, u"Instaltion completed."},
    {1, 2, u"Unable to upgrade. You must install the full version."},
    {1, 3, u"Upgrade ready."},
    {2, 1, u"Installation ist fertig."},
    {2, 2, u"Upgrade nicht möglich Sie müssen die Vollversion installieren."},
    {2, 3, u"Upgrade ist fertig."},
    {3, 1, u"Installation är klar."},
    {3, 2, u"Det går inte att uppgradera. Du måste installera den fullständiga versionen."},
    {3, 3, u"Uppgradera är klar."},
    {4, 1, u"Установка завершено."},
    {4, 2, u"Невозможно обновить. Вы должны установить полную версию."},
    {4, 3, u"Обновление завершено."},
};

// The language each selector's texts above are written in, as a BCP 47 tag.
const std::pair<int, const char16_t*> Tags[] = {
    {0, u"cs"}, // Czech: "Instalace dokončena"
    {1, u"en"}, // English: "Unable to upgrade. You must install the full version."
    {2, u"de"}, // German: "Upgrade nicht möglich"
    {3, u"sv"}, // Swedish: "Installation är klar."
    {4, u"ru"}, // Russian: "Установка завершено."
};

} // namespace

TEST_F(Catalogue, StartsInCzechWithTheCompletionMessage)
{
    EXPECT_EQ(Languagem, 0);
    EXPECT_EQ(FATisk(3), u"Upgrade dokončeno.");
}

TEST_F(Catalogue, HoldsFifteenTextsAsTheyStand)
{
    for (const TEntry& E : Texts) {
        Languagem = E.Language;
        EXPECT_EQ(FATisk(E.Number), E.Text) << "language " << E.Language << ", number " << E.Number;
    }
}

TEST_F(Catalogue, NamesTheLanguageOfItsTextsForEachSelector)
{
    for (const auto& [Language, Tag] : Tags) {
        Languagem = Language;
        EXPECT_EQ(FATiskJazyk(), Tag) << "language " << Language;
    }
    for (int Language : {5, -1, 100}) {
        Languagem = Language;
        EXPECT_EQ(FATiskJazyk(), u"") << "language " << Language;
    }
}

TEST_F(Catalogue, ReadsTheSelectorAtEveryCall)
{
    Languagem = 1;
    EXPECT_EQ(FATisk(1), u"Instaltion completed.");
    EXPECT_EQ(FATisk(3), u"Upgrade ready.");
    Languagem = 0;
    EXPECT_EQ(FATisk(3), u"Upgrade dokončeno.");
}

TEST_F(Catalogue, GivesTheEmptyTextForAnyOtherNumberOrLanguage)
{
    for (int Language : {0, 1, 2, 3, 4}) {
        Languagem = Language;
        for (int Number : {0, 4, -1, 1000})
            EXPECT_EQ(FATisk(Number), u"") << "language " << Language << ", number " << Number;
    }
    for (int Language : {5, -1, 100}) {
        Languagem = Language;
        for (int Number : {1, 2, 3})
            EXPECT_EQ(FATisk(Number), u"") << "language " << Language << ", number " << Number;
    }
}

TEST_F(Catalogue, KeepsAccentsAndCyrillicAsSingleUnits)
{
    String Text = FATisk(2);
    EXPECT_EQ(Text.size(), 56u);
    EXPECT_EQ(Text[10], u'é');
    Languagem = 4;
    EXPECT_EQ(FATisk(3).size(), 21u);
    EXPECT_EQ(FATisk(3)[0], u'О');
}

using Marker = TMarkerTest;

// From either state a step flips the marker: creates it empty and closes it again, or deletes
// it whatever it holds; the folder stays. A second step puts it back as it was.
TEST_F(Marker, EachStepFlipsItAndTwoLeaveItAsItWas)
{
    fs::create_directory(Folder);
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        if (Present)
            WriteFile(File, "anything");
        for (int Count = 1; Count <= 2; ++Count) {
            SCOPED_TRACE("step " + std::to_string(Count));
            EXPECT_EQ(Step(), 0);
            const bool There = Present == (Count == 2);
            EXPECT_EQ(fs::exists(File), There);
            if (There) {
                EXPECT_TRUE(fs::is_regular_file(File));
                EXPECT_EQ(fs::file_size(File), 0u);
            }
            EXPECT_EQ(Soubor.Handle, -1) << "the marker is closed again";
            EXPECT_EQ(IOResult(), 0);
            EXPECT_TRUE(fs::is_directory(Folder));
        }
        fs::remove(File);
    }
}

TEST_F(Marker, MissingFolderIsInvalidFilenameAndNothingIsCreated)
{
    std::string Before = Snapshot(Dir.Path());
    for (int Press = 0; Press < 2; ++Press) { // the same again, until the folder exists
        EXPECT_EQ(Step(), 3);
        EXPECT_EQ(Message, u"Invalid filename");
        EXPECT_EQ(Snapshot(Dir.Path()), Before);
        EXPECT_EQ(IOResult(), 0) << "the failure is not left pending";
        EXPECT_EQ(Soubor.Handle, -1);
    }
    fs::create_directory(Folder);
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(fs::is_regular_file(File));
}

TEST_F(Marker, FolderAtItsPathIsAccessDeniedAndStaysUntouched)
{
    fs::create_directories(File);
    WriteFile(File / "inside.txt", "kept");
    std::string Before = Snapshot(Dir.Path());
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(Message, u"File access denied");
    EXPECT_EQ(Snapshot(Dir.Path()), Before);
}
