#pragma once

#include "client/shell/baseform.h"

#include <QString>
#include <memory>

class QLineEdit;

namespace Ui {
class OtherOptionsForm1;
}

namespace korvalis {

// Other options kept by the server: the period length, the purchase and
// sales percentages, the two day counts, the currency unit and the paper.
class TOtherOptionsForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TOtherOptionsForm1(QWidget *parent = nullptr);
    ~TOtherOptionsForm1() override;

    std::unique_ptr<Ui::OtherOptionsForm1> ui;

    // Fills the fields from the server.
    void FormShow();

public slots:
    // Sends the options with what the window read; a percentage that is no
    // number is reported and nothing is sent. A save the server refuses (a
    // value another operator changed since the window read it) is reported
    // and the window shows the options as stored.
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The options as the window read them (FormShow), sent with each save.
    struct ReadOptions
    {
        int N1 = 0;
        double F1 = 0;
        double F2 = 0;
        int N2 = 0;
        int N3 = 0;
        QString Vahed;
        bool A4 = false;
    };
    ReadOptions m_read;
};

} // namespace korvalis
