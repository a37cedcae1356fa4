/*
 * A margin-free dialog that shows one picture painted by picture() and closes as accepted on any
 * mouse press inside it.
 */
#include "phone/ui/aboutform.h"

#include "platform/ui/fonts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace teldrum {

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("درباره"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(picture());
    layout->addWidget(image);
    // With SetFixedSize the dialog takes exactly the label's size, that of the 360 by 200 picture,
    // and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPixmap TAboutForm::picture()
{
    // The title is centred in the band y 20..110 and the subtitle in y 110..170, each across the
    // full 360 pixels of width.
    QPixmap pm(360, 200);
    pm.fill(QColor(0x1f, 0x5f, 0x8b));
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(korvalis::mappedFont(QStringLiteral("B Titr"), 26));
    p.drawText(QRect(0, 20, pm.width(), 90), Qt::AlignCenter, QStringLiteral("تلفن گويا"));
    p.setFont(korvalis::mappedFont(QStringLiteral("Tahoma"), 10));
    p.drawText(QRect(0, 110, pm.width(), 60), Qt::AlignCenter,
               QStringLiteral("Tessavarin IVR (Specialized for Veltraxon ver 4.0)"));
    return pm;
}

void TAboutForm::mousePressEvent(QMouseEvent *)
{
    accept();
}

} // namespace teldrum
