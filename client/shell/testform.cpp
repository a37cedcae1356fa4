/*
 * Builds the about box's fixed-size dialog, with an enlarged bold title, a credit text and a
 * product picture. The picture is a vertical gradient over the whole pixmap, with an optional
 * title centred and word-wrapped in a mapped font.
 */
#include "client/shell/testform.h"

#include "platform/ui/fonts.h"
#include "ui_testform.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace korvalis {

QPixmap productPicture(const QSize &size, const QString &title)
{
    // The gradient below covers every pixel, so the pixmap's initial contents never show.
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor(0x1f, 0x5f, 0x8b));
    fill.setColorAt(1, QColor(0x0e, 0x32, 0x4d));
    p.fillRect(picture.rect(), fill);
    if (!title.isEmpty()) {
        p.setPen(Qt::white);
        QFont font = mappedFont(QStringLiteral("B Titr"), 8);
        // A sixth of the height but at least 12 pixels: 180 high gives 30.
        font.setPixelSize(qMax(12, size.height() / 6));
        p.setFont(font);
        // An 8-pixel margin on each side keeps wrapped text off the edges.
        p.drawText(picture.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, title);
    }
    return picture;
}

TTestForm::TTestForm(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::TestForm>())
{
    ui->setupUi(this);
    // A fixed-size dialog with a title and close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont bold = ui->Label1->font();
    bold.setBold(true);
    // 1.4 times the current size: 9 points becomes 12.6.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    ui->Label1->setFont(bold);
    ui->Label4->setText(QStringList{
        QStringLiteral("تهيه شده توسط تيم توسعه نرم افزار"),
        QStringLiteral("براي پشتيباني با فروشنده نرم افزار تماس بگيريد"),
        QStringLiteral("کليه حقوق محفوظ است."),
    }
                            .join(QLatin1Char('\n')));
    // An empty title draws only the gradient.
    ui->Image1->setPixmap(productPicture(QSize(96, 180), QString()));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TTestForm::BitBtn1Click);
}

TTestForm::~TTestForm() = default;

void TTestForm::BitBtn1Click()
{
    accept();
}

} // namespace korvalis
