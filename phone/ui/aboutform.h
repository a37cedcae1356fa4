#pragma once

#include <QDialog>

namespace teldrum {

// The about window: one picture; a click or Escape closes it.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // The picture the window shows.
    static QPixmap picture();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace teldrum
