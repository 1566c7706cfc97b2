// The window's side of the settings: showing them in the controls and the
// pages, measuring the body font, preparing the paper, and writing them back.
// The values themselves live in the settings object; every change goes
// through it and comes back here as SettingsChanged.

#include "app/ControlTag.h"
#include "app/UnitFolvane.h"
#include "app/view/ChapterPanel.h"
#include "app/view/NightPalette.h"
#include "app/view/PageList.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "app/view/Paper.h"
#include "common/AppPaths.h"
#include "common/ProductInfo.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace
{

bool SameTypography(const TSettings& a, const TSettings& b)
{
    return a.TextFont == b.TextFont && a.LineSpacing == b.LineSpacing;
}

bool SamePaper(const TSettings& a, const TSettings& b)
{
    return a.PageColor == b.PageColor && a.UseBg == b.UseBg && a.BgFile == b.BgFile;
}

} // namespace

void TFrmFolvane::LoadSettings()
{
    FSettings->Load();
    TSettings values = FSettings->Values();
    if (!FontInstalled(values.TextFont.Name))
        values.TextFont.Name = QString::fromUtf16(DefaultFontName);
    values.TextFont.MaxBytes = MaxLineBytes;
    // The first start follows the desktop; the choice is kept from then on.
    values.NightMode = NightModeAtStart(values.NightMode, QGuiApplication::palette());
    {
        // Nothing is shown yet: the window takes the values below in one go.
        const QSignalBlocker quiet(FSettings);
        FSettings->Apply(values);
    }

    PagePublicMsg.FileName.clear();
    PagePublicMsg.FooterText = ProductHomePage;
    TLineFont& body = FLineFonts[1];
    body = values.TextFont;
    MeasureBodyFont();
    FLineFonts[2] = body;
    MeasurePageFurniture(PagePublicMsg, FAAFont);

    PagePublicMsg.PaperBitmap = QImage();
    PagePublicMsg.BgBitmap = QImage();
    PagePublicMsg.MarkBitmap = LoadMarkBitmap(ProgramDir());
    ShowSettings(FSettings->Values(), true);
}

void TFrmFolvane::ShowSettings(const TSettings& now, bool reloadPaper)
{
    FAAFont.SetQuality(now.SmoothFont ? TAAFont::QualitySmooth : TAAFont::QualityNone);
    TimerScroll->setInterval(now.ScrollSpeed);
    PagePublicMsg.LineSpacing = now.LineSpacing;
    PagePublicMsg.PageColor = now.PageColor;
    PagePublicMsg.UseBg = now.UseBg;
    PagePublicMsg.BgFile = now.BgFile;
    if (reloadPaper)
        PreparePaper(true);
    ShowNightMode(now);
    SetTrackBarQuietly(TrackBarFontSize, now.TextFont.Size);
    SetTrackBarQuietly(TrackBarHJJ, now.LineSpacing);
    SetTrackBarQuietly(TrackBarSpeed, now.ScrollSpeed);
    // A picture that cannot be loaded leaves plain paper, and the setting says so.
    if (now.UseBg && !PagePublicMsg.UseBg)
        ApplySetting([](TSettings& s) { s.UseBg = false; });
}

void TFrmFolvane::SettingsChanged(const TSettings& before, const TSettings& now)
{
    if (now.HisFileCount < before.HisFileCount)
        TrimFileHistory(now.HisFileCount);
    if (now.HisFolderCount < before.HisFolderCount)
        TrimFolderHistory(now.HisFolderCount);
    ShowSettings(now, !SamePaper(before, now));
    if (!SameTypography(before, now)) {
        FLineFonts[1] = now.TextFont;
        MeasureBodyFont();
        FLineFonts[2] = FLineFonts[1];
        RelayoutPages();
        // The night text follows the body font's colour.
        ShowNightMode(now);
    }
    // Paper, colours, smoothing and the mark symbol need new pictures of the visible pages.
    ScrollBoxPages->InvalidateAll();
}

void TFrmFolvane::ShowNightMode(const TSettings& now)
{
    const bool night = now.NightMode.value_or(false);
    ::SetNightMode(PagePublicMsg, night, FLineFonts[1]);
    ScrollBoxPages->SetBackgroundColor(
        QColor(night ? PagePublicMsg.Night->ReadingArea : RgbFromColorRef(now.ViewerColor)));
    const QPalette desktop = QGuiApplication::palette();
    const QPalette lists = night ? NightListPalette(desktop, *PagePublicMsg.Night) : desktop;
    PageList->setPalette(lists);
    ChapterPanel->setPalette(lists);
    M_NightMode->setChecked(night);
}

void TFrmFolvane::M_NightModeClick()
{
    ApplySetting([](TSettings& s) { s.NightMode = !s.NightMode.value_or(false); });
}

void TFrmFolvane::ApplySetting(const std::function<void(TSettings&)>& change)
{
    TSettings values = FSettings->Values();
    change(values);
    FSettings->Apply(values);
}

void TFrmFolvane::SaveSettings()
{
    const TSaveResult saved = FSettings->Save();
    if (!saved)
        ReportWriteFailure(FSettings->Path(), saved.Error);
}

void TFrmFolvane::PreparePaper(bool reload)
{
    ::PreparePaper(PagePublicMsg, FLineFonts[1], reload, ProgramDir());
}

void TFrmFolvane::MeasureBodyFont()
{
    TLineFont& body = FLineFonts[1];
    FMeasureCanvas = FAAFont.Font(TTextFont { body.Name, body.Size });
    MeasureLineFont(body, FAAFont);
}

void TFrmFolvane::SetTrackBarQuietly(QSlider* trackBar, int position)
{
    SetTag(trackBar, -1);
    const bool moved = trackBar->value() != std::clamp(position, trackBar->minimum(), trackBar->maximum());
    trackBar->setValue(position);
    // The label shows the new value even when the position did not move.
    if (!moved)
        emit trackBar->valueChanged(trackBar->value());
    SetTag(trackBar, 0);
}

void TFrmFolvane::TrackBarFontSizeChange()
{
    if (Tag(TrackBarFontSize) >= 0)
        ApplySetting([size = TrackBarFontSize->value()](TSettings& s) { s.TextFont.Size = size; });
    Label1->setText(QString::number(TrackBarFontSize->value()));
}

void TFrmFolvane::TrackBarHJJChange()
{
    if (Tag(TrackBarHJJ) >= 0)
        ApplySetting([spacing = TrackBarHJJ->value()](TSettings& s) { s.LineSpacing = spacing; });
    Label2->setText(QString::number(TrackBarHJJ->value()));
}

void TFrmFolvane::TrackBarSpeedChange()
{
    if (Tag(TrackBarSpeed) >= 0)
        ApplySetting([speed = TrackBarSpeed->value()](TSettings& s) { s.ScrollSpeed = speed; });
    // Tenths of a second, ties to even, in the shortest form: 500 is "0.5", 1000 is "1".
    const double seconds = std::nearbyint(TrackBarSpeed->value() / 100.0) / 10.0;
    Label3->setText(QLocale().toString(seconds, 'g', QLocale::FloatingPointShortest) + QStringLiteral("Sec."));
}
