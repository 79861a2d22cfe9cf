#include "facts.h"

std::wstring BoxClassFor(const TBoxFacts& Facts)
{
    return TaskDialogChosen(Facts) ? L"#32770" : L"TMessageForm";
}

std::string FactsText(const TBoxFacts& Facts)
{
    return std::string("Windows 6 ") + (Facts.Windows6 ? "yes" : "no") + ", common controls 6 " +
           (Facts.CommonControls6 ? "yes" : "no") + ", visual style " +
           (Facts.VisualStyle ? "yes" : "no") + ", switch " + (Facts.Latest ? "on" : "off") + ": " +
           (TaskDialogChosen(Facts) ? "the task dialog" : "the framework's own box");
}
