/*
 * Converts a page's lines between scripts. The overloads without a converter fetch the shared one
 * and forward to it, and ApplyPageConversion compares the mode the lines record with the page's
 * ConvertMode before doing any work.
 */
#include "app/model/PageConversion.h"

#include "common/CH_Functions.h"
#include "common/FolvaneFun.h"

void SetConvertMode(TPages& pages, int mode)
{
    pages.SetConvertMode(mode);
}

void ApplyPageConversion(TOnePage& page)
{
    ApplyPageConversion(page, SharedScriptConverter());
}

void ApplyPageConversion(TOnePage& page, const TScriptConverter& converter)
{
    TPageLines& lines = page.Lines;
    if (lines.conversion() == page.ConvertMode)
        return;
    // Restoring first makes every mode map from the lines as laid out; any mode but the two
    // conversions stops with those lines.
    lines.restore();
    if (page.ConvertMode != ConvertToSimplified && page.ConvertMode != ConvertToTraditional)
        return;
    for (int i = 0; i < lines.count(); ++i) {
        const QByteArrayView original = lines.original(i);
        QByteArray converted = ConvertByMode(original, page.ConvertMode, converter);
        // Only changed lines get a replacement, so an unchanged line stays a view into the book's
        // buffer.
        if (converted != original)
            lines.replace(i, converted);
    }
    // Recorded after every line is mapped, so the early return above matches only a finished page.
    lines.setConversion(page.ConvertMode);
}

QByteArray ConvertByMode(QByteArrayView text, int mode)
{
    return ConvertByMode(text, mode, SharedScriptConverter());
}

QByteArray ConvertByMode(QByteArrayView text, int mode, const TScriptConverter& converter)
{
    switch (mode) {
    case ConvertToSimplified:
        return converter.Convert(text, TChineseScript::Simplified);
    case ConvertToTraditional:
        return converter.Convert(text, TChineseScript::Traditional);
    default:
        return text.toByteArray();
    }
}

QString ConversionUnavailableNotice(const TScriptConverter& converter)
{
    // Simplified's load error is reported first, Traditional's only when Simplified loaded.
    QString error = converter.LoadError(TChineseScript::Simplified);
    if (error.isEmpty())
        error = converter.LoadError(TChineseScript::Traditional);
    if (error.isEmpty())
        return {};
    return QStringLiteral("无法载入简繁转换数据，文字保持原样。\n") + error;
}

QByteArray OriginalFirstText(const TOnePage& page)
{
    for (int i = 0; i < page.Lines.count(); ++i) {
        const QByteArrayView trimmed = TrimBytes(page.Lines.original(i));
        if (!trimmed.isEmpty())
            return trimmed.toByteArray();
    }
    return {};
}
