// The commands that open a dialog of their own or change the script of the
// text: options, about, the home page, saving pages as pictures, and the two
// conversions.

#include "app/UnitFolvane.h"
#include "app/library/StartPageStore.h"
#include "app/model/PageConversion.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePicture.h"
#include "app/view/PagePublicMsg.h"
#include "common/AppPaths.h"
#include "common/CH_Functions.h"
#include "common/ProductInfo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitHomepage.h"
#include "dialogs/UnitSavePic.h"

#include <QMenu>

void TFrmFolvane::M_OptionsClick()
{
    TSettings settings = FSettings->Values();
    if (!FPrompter->EditOptions(this, settings, ProgramDir()))
        return;
    // Histories, text quality, colours and paper take effect through the settings' change.
    FSettings->Apply(settings);
    SaveSettings();
}

void TFrmFolvane::M_AboutClick()
{
    ShowAboutDialog(this, *FShell);
}

void TFrmFolvane::M_HomePageClick()
{
    FShell->OpenURL(ProductHomePage);
}

void TFrmFolvane::OfferStartPage(const QString& address)
{
    ShowHomePageDialog(this, *FStartPageStore, *FShell, *FPrompter, address);
}

void TFrmFolvane::M_SaveAsClick()
{
    if (FDocument->PageCount() == 0) {
        FPrompter->Notice(this, QStringLiteral("请先打开一个文件"));
        return;
    }
    const TSavePicSource source { FDocument->PageCount(), FDocument->Path(), [this](int pageIndex) {
                                     return RenderPagePicture(FDocument->Pages()[size_t(pageIndex)], pageIndex,
                                         FLineFonts, PagePublicMsg, FAAFont);
                                 } };
    ShowSavePicDialog(this, source, *FPrompter);
}

void TFrmFolvane::M_FTJTClick()
{
    ConvertCommand(ConvertToSimplified);
}

void TFrmFolvane::M_JTFTClick()
{
    ConvertCommand(ConvertToTraditional);
}

void TFrmFolvane::M_EncodingItemClick(QAction* item)
{
    if (!FDocument->IsOpen()) {
        ShowEncodingChoice();
        return;
    }
    const TSaveResult stored = FDocument->ChooseEncoding(
        TEncodingChoice(item->data().toInt()), TPageLayout { FLineFonts[1], FLineFonts[2], PagePublicMsg.LineSpacing });
    if (!stored)
        ReportWriteFailure(FDocument->EncodingChoiceFile(), stored.Error);
    ShowEncodingChoice();
}

void TFrmFolvane::ShowEncodingChoice()
{
    for (QAction* item : M_Encoding->actions())
        item->setChecked(TEncodingChoice(item->data().toInt()) == FDocument->EncodingChoice());
}

void TFrmFolvane::ConvertCommand(int mode)
{
    if (!FConversionNoticeShown) {
        const QString notice = ConversionUnavailableNotice(SharedScriptConverter());
        if (!notice.isEmpty()) {
            FConversionNoticeShown = true;
            FPrompter->Notice(this, notice);
        }
    }
    // Pages take the new script as they are painted; cached pictures are of the old one.
    SetConvertMode(FDocument->MutablePages(), mode);
    FPageListModel->SetConvertMode(mode);
    ShowChapterConversion(mode);
    ScrollBoxPages->InvalidateAll();
}
