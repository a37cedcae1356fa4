#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SerialForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The serial numbers of one invoice row ("لطفاٌ شماره سريال اجناس را وارد
// نمائيد", resident): the operator adds the serials of the row's units to
// the connection's pending serials, and the window proposes the next one
// (from the item's purchase history when it opens, then from the last two
// serials added). The pending serials count for every row of the item, so a
// row whose serials were entered before needs fewer.
//
//     bool ok = false;
//     Windows().use(u"TSerialForm1"_s, [&](QDialog &d) {
//         QMetaObject::invokeMethod(&d, "ReadSerial", Q_RETURN_ARG(bool, ok), Q_ARG(bool, true),
//                                   Q_ARG(int, itemId), Q_ARG(int, count));
//     });
class TSerialForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSerialForm1(QWidget *parent = nullptr);
    ~TSerialForm1() override;

    std::unique_ptr<Ui::SerialForm1> ui;

    // True: a sale (the serials go out; one already sold is refused, one
    // never bought is taken after a question); false: a purchase (a serial
    // in stock or pending is refused).
    bool Mode = false;
    int ItemID = 0;
    int Count = 0;        // serials wanted
    QString SerialPrefix; // the proposal the window opened with
    QString LastSerial;   // the serial last added during this run

    // Stores the three values and shows the window modally: true when it
    // closed with OK, false when cancelled. `Registering` is the mode (true:
    // a sale).
    Q_INVOKABLE bool ReadSerial(bool Registering, int ItemID, int Count);

    // The pending serials of the item in the grid.
    int pendingCount() const;

public slots:
    void BitBtn1Click(); // add the serial of Edit1
    void BitBtn2Click(); // confirm
    void BitBtn3Click(); // cancel
    void removeSerial(); // Delete in the grid

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Adds the serial; false (with the message shown) when it is refused.
    bool addSerial(const QString &serial);

    std::unique_ptr<ClientDataSet> m_pending;
    GridBinding *m_grid = nullptr;
};

} // namespace korvalis
