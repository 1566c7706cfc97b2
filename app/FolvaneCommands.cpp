// The commands that open a dialog of their own or change the script of the
// text: options, about, the home page, saving pages as pictures, and the two
// conversions.

#include "app/ReadingStatusBar.h"
#include "app/UnitFolvane.h"
#include "app/library/StartPageStore.h"
#include "app/model/PageConversion.h"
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
    // The 朗读 tab lists the voices of the engine reading aloud uses.
    if (auto* dialogs = dynamic_cast<TQtPrompter*>(FPrompter.get())) {
        ReadAloud();
        dialogs->SetSpeaker(FSpeaker);
    }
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
    // Pages are saved as they are shown, in the script shown.
    const TSavePicSource source { FDocument->PageCount(), FDocument->Path(), [this](int pageIndex) {
                                     TOnePage page = FDocument->Pages()[size_t(pageIndex)];
                                     ApplyPageConversion(page);
                                     return RenderPagePicture(page, pageIndex, FLineFonts, PagePublicMsg, FAAFont);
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
    ShowEncodingChoice();
    if (!FDocument->IsOpen() || FLoader->Running())
        return;
    std::optional<TDecodingCarry> begun = FDocument->BeginEncodingChange();
    if (!begun) {
        // Nothing is stored for a book whose file is gone.
        FPrompter->Notice(this, QStringLiteral("无法读取文件\r\n") + FDocument->Path());
        return;
    }
    const QString path = FDocument->Path();
    const TPageLayout layout = PageLayout();
    const auto choice = TEncodingChoice(item->data().toInt());
    auto carry = std::make_shared<TDecodingCarry>(std::move(*begun));
    auto job = [path, layout, choice, carry](const std::atomic<bool>& cancelled) {
        return LoadBookAgain(path, layout, choice, *carry, &cancelled);
    };
    ReadBook(path, std::min(FLongOpen, LongDecode), std::move(job), [this, carry](TLoadedBook&& book) {
        const std::optional<TSaveResult> stored = FDocument->FinishEncodingChange(std::move(book), *carry);
        if (stored && !*stored)
            ReportWriteFailure(FDocument->EncodingChoiceFile(), stored->Error);
        ShowEncodingChoice();
    });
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
    // The views show the book in the new script.
    FDocument->SetScript(mode);
}
