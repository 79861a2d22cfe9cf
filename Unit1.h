#pragma once

#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/stdctrls.h"
#include "framework/sysutils.h"
#include "framework/textfile.h"

class TForm1 : public TForm
{
public: // the design's members
    TButton* Setup = nullptr;
    void SetupClick(TObject* Sender);
    void FormCreate(TObject* Sender);

public:
    explicit TForm1(TComponent* Owner);
    static const TPublished<TForm1> Published;
};

extern TForm1* Form1;
extern int Languagem;
extern TextFile Soubor;

// The message of number volba in the language Languagem names; empty for any other.
String FATisk(int volba);
// The language FATisk's messages are in (a BCP 47 tag) for Languagem; empty for any other.
String FATiskJazyk();

// The upgrade step on the marker at Cesta: deletes it when it is there, creates it empty when
// it is not. Failures leave as EInOutError.
void PrepniZnacku(const String& Cesta);
