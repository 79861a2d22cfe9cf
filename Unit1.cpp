#include "Unit1.h"

#include "markerpath.h"

TForm1* Form1;
int Languagem = 0;
TextFile Soubor;

const TPublished<TForm1> TForm1::Published = {
    "TFORM1",
    {{"Setup", Field(&TForm1::Setup)}},
    {{"SetupClick", &TForm1::SetupClick}, {"FormCreate", &TForm1::FormCreate}},
};

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

String FATisk(int volba)
{
    if (Languagem == 0) {
        switch (volba) {
        case 1: return u"Instalace dokončena";
        case 2: return u"Nelze provést upgrade. Je nutno nainstalovat plnou verzi";
        case 3: return u"Upgrade dokončeno.";
        }
    } else if (Languagem == 1) {
        switch (volba) {
        case 1: return u"Instaltion completed.";
        case 2: return u"Unable to upgrade. You must install the full version.";
        case 3: return u"Upgrade ready.";
        }
    } else if (Languagem == 2) {
        switch (volba) {
        case 1: return u"Installation ist fertig.";
        case 2: return u"Upgrade nicht möglich Sie müssen die Vollversion installieren.";
        case 3: return u"Upgrade ist fertig.";
        }
    } else if (Languagem == 3) {
        switch (volba) {
        case 1: return u"Installation är klar.";
        case 2:
            return u"Det går inte att uppgradera. Du måste installera den fullständiga versionen.";
        case 3: return u"Uppgradera är klar.";
        }
    } else if (Languagem == 4) {
        switch (volba) {
        case 1: return u"Установка завершено.";
        case 2: return u"Невозможно обновить. Вы должны установить полную версию.";
        case 3: return u"Обновление завершено.";
        }
    }
    return String();
}

String FATiskJazyk()
{
    switch (Languagem) {
    case 0: return u"cs";
    case 1: return u"en";
    case 2: return u"de";
    case 3: return u"sv";
    case 4: return u"ru";
    }
    return String();
}

void PrepniZnacku(const String& Cesta)
{
    if (FileExists(Cesta)) {
        // A marker that stays would leave the upgrade undone: say so rather than report success.
        // One that is gone already (file or path not found: another copy deleted it since the
        // test) is what the deletion was for.
        if (!DeleteFile(Cesta)) {
            int Chyba = GetLastOSError();
            if (Chyba != 2 && Chyba != 3)
                throw EInOutError(Chyba);
        }
    } else {
        AssignText(Soubor, Cesta);
        IOCheck();
        RewritText(Soubor);
        IOCheck();
        Close(Soubor);
        IOCheck();
    }
}

void TForm1::SetupClick(TObject* Sender)
{
    PrepniZnacku(MarkerPath);
    String Zprava = FATisk(3);
    MessageLanguage = FATiskJazyk();
    ShowMessagePos(Zprava, -1, -1);
    Application->Terminate();
}

void TForm1::FormCreate(TObject* Sender)
{
    Setup->Click();
}
