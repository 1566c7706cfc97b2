#include "dialogs/UnitFont.h"

#include "dialogs/DialogButtons.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

bool IsListedFamily(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
        [&](const QString& listed) { return listed.compare(family, Qt::CaseInsensitive) == 0; });
}

} // namespace

TFrmFont::TFrmFont(const QFont& font, const QColor& color, QWidget* parent)
    : QDialog(parent)
    , FColor(color)
{
    setObjectName(QStringLiteral("FrmFont"));
    setWindowTitle(QStringLiteral("字体"));
    setFont(QFont(QStringLiteral("宋体"), 9));

    // Qt's chooser, embedded without its own buttons.
    FontDialogTxt = new QFontDialog(this);
    FontDialogTxt->setObjectName(QStringLiteral("FontDialogTxt"));
    FontDialogTxt->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FontDialogTxt->setWindowFlags(Qt::Widget);
    // A face the chooser does not list (a substitute name) would make it
    // highlight its first face; show the face that really draws the text.
    FInitialFamily = font.family();
    QFont shown = font;
    if (!IsListedFamily(FInitialFamily))
        shown.setFamily(QFontInfo(font).family());
    FontDialogTxt->setCurrentFont(shown);
    FShownFamily = FontDialogTxt->currentFont().family();
    // Enter in the face or style list, or Escape, closes the embedded chooser
    // as if it stood alone; pass that on to the whole dialog instead.
    connect(FontDialogTxt, &QDialog::finished, this, &TFrmFont::FontDialogTxtFinished);

    CheckBold = new QCheckBox(QStringLiteral("粗体(&B)"), this);
    CheckBold->setObjectName(QStringLiteral("CheckBold"));
    CheckBold->setChecked(font.bold());
    CheckItalic = new QCheckBox(QStringLiteral("斜体(&I)"), this);
    CheckItalic->setObjectName(QStringLiteral("CheckItalic"));
    CheckItalic->setChecked(font.italic());
    connect(FontDialogTxt, &QFontDialog::currentFontChanged, this, &TFrmFont::FontDialogTxtChange);

    BtnColor = new QPushButton(QStringLiteral("颜色(&R)..."), this);
    BtnColor->setObjectName(QStringLiteral("BtnColor"));
    connect(BtnColor, &QPushButton::clicked, this, &TFrmFont::BtnColorClick);
    ShowColor();

    QDialogButtonBox* buttons = MakeOkCancel(this).Box;

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBold);
    bottom->addWidget(CheckItalic);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel(QStringLiteral("文字颜色："), this));
    bottom->addWidget(BtnColor);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FontDialogTxt);
    layout->addLayout(bottom);
}

QFont TFrmFont::SelectedFont() const
{
    QFont font = FontDialogTxt->currentFont();
    if (font.family().compare(FShownFamily, Qt::CaseInsensitive) == 0)
        font.setFamily(FInitialFamily);
    font.setBold(CheckBold->isChecked());
    font.setItalic(CheckItalic->isChecked());
    return font;
}

void TFrmFont::FontDialogTxtChange(const QFont& font)
{
    // A face's own bold or italic style ticks the box; a face without one leaves it as it is.
    if (font.bold())
        CheckBold->setChecked(true);
    if (font.italic())
        CheckItalic->setChecked(true);
}

void TFrmFont::FontDialogTxtFinished(int result)
{
    FontDialogTxt->show();
    done(result);
}

void TFrmFont::BtnColorClick()
{
    const QColor chosen = QColorDialog::getColor(FColor, this, QStringLiteral("文字颜色"));
    if (!chosen.isValid())
        return;
    FColor = chosen;
    ShowColor();
}

void TFrmFont::ShowColor()
{
    QPixmap swatch(16, 16);
    swatch.fill(FColor);
    BtnColor->setIcon(QIcon(swatch));
}
