// The body font, its size and the line spacing, changed without paginating again.

#include "app/UnitFolvane.h"
#include "app/view/PagePublicMsg.h"

void TFrmFolvane::BtnFontClick()
{
    const TLineFont& body = FLineFonts[1];
    QFont initial(body.Name, body.Size);
    initial.setBold(body.Bold);
    initial.setItalic(body.Italic);
    initial.setUnderline(body.Underline);
    initial.setStrikeOut(body.StrikeOut);
    // The dialog starts from the current body font, its style flags and its colour; a cancelled
    // dialog changes nothing.
    const std::optional<TFontChoice> choice
        = FPrompter->PickFont(this, TFontChoice { initial, QColor(RgbFromColorRef(body.Color)) });
    if (!choice)
        return;

    // The choice goes through the settings like any other change; MaxBytes is set again here, as
    // LoadSettings sets it, because the font choice does not carry it.
    ApplySetting([&choice](TSettings& s) {
        TLineFont& font = s.TextFont;
        font.Name = choice->Font.family();
        font.Size = choice->Font.pointSize();
        font.Color = ColorRefFromRgb(choice->Color.rgb());
        font.Bold = choice->Font.bold();
        font.Italic = choice->Font.italic();
        font.Underline = choice->Font.underline();
        font.StrikeOut = choice->Font.strikeOut();
        font.MaxBytes = MaxLineBytes;
    });
}

void TFrmFolvane::BtnLineSpaceClick()
{
    ShowLineSpaceDialog();
}

void TFrmFolvane::ShowLineSpaceDialog()
{
    // The dialog opens on the spacing the pages are drawn with.
    const std::optional<int> spacing = FPrompter->PickLineSpacing(this, PagePublicMsg.LineSpacing);
    if (!spacing)
        return;
    // An unchanged spacing still lays the pages out again, as the dialog promises.
    if (*spacing == FSettings->Values().LineSpacing)
        RelayoutPages();
    // A changed spacing lays the pages out through SettingsChanged once the setting is applied.
    ApplySetting([&spacing](TSettings& s) { s.LineSpacing = *spacing; });
}
