#pragma once

#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/dataset/fieldroles.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPaintDevice;
class QPainter;
class QPrinter;
class QTableView;
class QTimer;

namespace Ui {
class MB;
}

namespace korvalis {

struct CatalogueEntry;

// Header data roles a grid's model may offer: kFieldNameRole (the field name
// behind a column, when it differs from the column title) and
// kFieldCalculatedRole (the field is computed or looked up rather than
// stored) are the client dataset's own, from platform/core/dataset/fieldroles.h.

// The colour the client's grids stripe their even records with.
inline const QColor kStripeColour{255, 251, 240};

// The utility form: the system's message box, yes/no question, one-line input
// box and wait box, and the typed-input, grid, export and print helpers that
// every window reaches through the one instance MB.
//
// Every modal call builds and shows its own dialog (a TMB of its own) and
// returns that dialog's answer, so a call made while another dialog is open
// never returns an answer nobody gave. MB itself serves as the non-modal wait
// box. A dialog closes only through Yes, No or OK (or the keys that press
// them): the title bar's close box and Alt+F4 are refused.
class TMB : public QDialog
{
    Q_OBJECT
public:
    explicit TMB(QWidget *parent = nullptr);
    ~TMB() override;

    // ---- dialogs -------------------------------------------------------------
    void ShowMessage(const QString &text);
    bool MessageBox(const QString &text, const QString &caption, bool defaultIsYes);
    void ReadInfo(const QString &initial, const QString &prompt, const QString &inputKind, QString &result);
    bool ReadCompleteInfo(QString &value, const QString &prompt, const QString &caption,
                          const QString &inputKind);
    void ReadBoundedInfo(const QString &prompt, const QString &inputKind, double initial, double lowerBound,
                         double upperBound, QString &result);
    // ReadCompleteInfo of a whole number from `least` to `most` (the kind
    // "BINT"): a figure outside them is refused where it stands, never
    // brought to the bound; true with `value` the figure read for a Yes.
    bool ReadCompleteNumber(qint64 &value, const QString &prompt, const QString &caption, qint64 least,
                            qint64 most);
    QString Calculator();
    // The wait box; the caller closes it with MB->close().
    void WaitMessage(const QString &text);
    void WaitMessage1(int kind);
    // Shows shared message `message` (see catalogue.h); True only for a Yes.
    bool CreateError(SharedMessage message, const QString &text);
    // Shows a catalogue's entry with the caller's text in its place: a
    // message returns false, a question true only for a Yes; null shows
    // nothing and returns false. Every catalogue shows its entries so.
    bool showEntry(const CatalogueEntry *entry, const QString &text);

    void UpdateHint(const QString &text, int left, int top, int maxWidth);
    void CloseHint();
    // Key-press helpers for a window's own key handling: Enter moves the focus
    // to the next control in tab order (the first leaves a focused push button
    // alone) and the key becomes 0.
    static void FormFocusControl(QWidget *form, int &key);
    static void FocusControlByEnter(QWidget *form, int &key);
    static QWidget *ActiveForm();
    enum class LabelPosition
    {
        Above,
        Below,
        Left,
        Right
    };
    QLineEdit *CreateLabeledEdit(QWidget *panel, int left, int top, LabelPosition position,
                                 const QString &caption, int width);

    // ---- typed input (tmb_input.cpp) -------------------------------------------
    // The change events of plain edits that hold a figure, each reading it
    // with readFigure: SetNum an amount shown in groups (an optional "%"
    // after it), CheckNum a whole number, CheckFloat a fraction (a leading
    // "-" allowed). A figure is rewritten as the field shows it (Persian
    // digits as Latin ones, "2/5" as "2.5"); a text that is no figure and
    // cannot become one by typing on stays as typed, and the refusal is shown
    // at once (RefuseFigure), so that "3,5" never becomes 35 unseen.
    static void SetNum(QLineEdit *edit);
    // Makes a plain edit an amount grouped as it is typed: read by the
    // amounts' FigureValidator (the one reader of MoneyEdit), SetNum on
    // every change the user makes, and refused by the window's checks
    // (HoldsRefusedFigure) while it holds no amount, from its first showing.
    // The user's commas stay as typed until the user removes them.
    static void GroupAsTyped(QLineEdit *edit);
    static void CheckNum(QLineEdit *edit);
    static void CheckFloat(QLineEdit *edit);
    // The change event of a plain edit holding a figure of any rules, as
    // CheckFloat: the figure or its beginning rewritten as figureText reads
    // it ("0" selected when empty), anything else kept and refused at once.
    static void CheckFigure(QLineEdit *edit, FigureRules rules);
    // The figure an edit holds, read by the field's rules; when it holds
    // none, the refusal is shown (RefuseFigure), the edit takes the focus
    // with its text selected, and the result is none: the caller saves
    // nothing.
    static std::optional<Figure> ReadFigure(QLineEdit *edit, FigureRules rules);
    // The whole number an edit holds (a code, a document's number, a
    // count) as readNumber reads it; refused as ReadFigure refuses, with
    // none for the result, when it holds none.
    static std::optional<int> ReadNumber(QLineEdit *edit);
    // Shows under the edit, with the bell, what a field of these rules takes
    // (FigureNotice); the notice is also the edit's accessible description
    // until the edit holds a figure again.
    static void RefuseFigure(QLineEdit *edit, FigureRules rules);
    // Ends the refusal's accessible description once the edit's text is
    // a figure, or could become one, again.
    static void ClearFigureRefusal(QLineEdit *edit);
    static QString FigureNotice(FigureRules rules);
    // Whether `edit` takes a figure (a FigureValidator, or a change event
    // above) and holds a text that is none: typed, pasted or kept after a
    // refusal.
    static bool HoldsRefusedFigure(const QLineEdit *edit);
    // When `edit` holds a refused figure, refuses it again where the user
    // sees it (focused with its text selected, its notice and the bell) and
    // answers true.
    static bool RefuseHeldText(QLineEdit *edit);
    // The first field of `window` (shown, enabled, editable) that holds a
    // refused figure, refused again where the user sees it: focused with its
    // text selected, its notice and the bell. Null when every field that
    // takes a figure holds one: a store or a post goes on only then.
    static QLineEdit *RefuseHeldFigure(QWidget *window);
    static void CheckFloatPlus(QLineEdit *edit);
    // Evaluates the calculation in the edit strictly from left to right and
    // writes the result into it. False (text unchanged) for a text that holds
    // no readable number, such as a lone ".".
    static bool ComputeText(QLineEdit *edit);
    // Type-ahead from the record `row` of a dataset: see tmb_input.cpp.
    static void EditComplete(QLineEdit *edit, int &key, const QString &fieldName,
                             const QAbstractItemModel *dataset, int row);
    static bool Isnumber(QChar c);
    static void SetENum(QLineEdit *edit);
    static bool IsAlpha(QChar c);
    static bool IsAlnum(QChar c);
    static void SetPersian();
    static void SetEnglish();
    static bool IsEnglish();
    // Reads the date typed in an edit, rewrites the edit in its completed form
    // and shows the message for a bad date; 0 for a bad date.
    int StrToDate(QLineEdit *edit);
    // The day a date box of this form returned (ReadInfo, ReadCompleteInfo
    // with "DATE"): 0 for a text that names no day. A day that does not
    // exist (1404/12/30) is told with the date fields' message (102); a text
    // that is no date at all the box has told already.
    int RealDate(const QString &typed);

    // ---- grids, export and printing (tmb_grid.cpp) -----------------------------------
    static void SetGridColumnWidths(QTableView *grid);
    // Stripes the grid's even records in `colour` (selected cells keep the
    // grid's own look).
    static void artgrid(QTableView *grid, const QColor &colour = kStripeColour);
    static void ClearColumnsFont(QTableView *grid);
    static void SetIndexFor(QTableView *grid, int column, const QString &fieldName,
                            const QString &indexFieldNames);
    bool ExportToExcel(QTableView *grid, const QString &fileName);
    // Prints the text as one document on `printer` (the default printer
    // when null); false when the printer cannot start a document.
    static bool PrintText(const QString &text, const QString &fontName, int fontSize, int left, int top,
                          QPrinter *printer = nullptr);
    static void LoadPrintFormInfo(QWidget *printWindow);
    static bool HasField(const QAbstractItemModel *dataset, const QString &fieldName);
    static int LeftOf(QTableView *grid, int column);
    static QString GetPrinterName(int index);
    static void DrawPicAt(QPainter *canvas, const QImage &picture, int left, int top);

    // The column of a field in a grid's model (kFieldNameRole, else the
    // title), -1 when the model has no such field.
    static int fieldColumn(const QAbstractItemModel *model, const QString &fieldName);

    // ---- the form's state --------------------------------------------------------
    QString InputType;
    double LowerBound = 0;
    double UpperBound = 0;
    bool CanCloseDialog = false;
    bool DialogAnswer = false;
    // When set (the telephone program sets its main window), the boxes are
    // centred over this window while it shows, else over the screen.
    QPointer<QWidget> CentreOver;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override;

private:
    // False, the refusal shown, while a prompt for a figure holds none.
    bool answerTyped();
    // Whether a bounded prompt ("BINT", "BFLOAT") holds a figure inside its
    // bounds; true for any other prompt.
    bool withinBounds() const;
    // The edit of a prompt of kind InputType takes the keys that kind takes
    // (a date: takeDate).
    void takeKind();

private slots:
    void YesClick();
    void NoClick();
    void OKClick();
    void Edit1Change();
    void Edit1Exit();
    void AddMarkClick();
    void MinesMarkClick();
    void Timer1Timer();

private:
    enum class Buttons
    {
        None,
        OK,
        YesNo
    };
    // A fresh dialog of this form for one modal call.
    std::unique_ptr<TMB> newDialog();
    // Closes the wait box when it shows, then runs the dialog modally.
    void runModal(TMB &dialog);
    void prepare(const QString &text, const QString &caption, Buttons buttons, bool withEdit);
    void setReadingOrder(Qt::LayoutDirection direction);
    bool Edit1KeyPress(QKeyEvent *event);
    void stepInput(int delta);
    // A decimal figure ("FLOAT", the percentages): whether the key `c`, typed
    // at the caret, leaves a figure the edit reads as typed (digits, one
    // decimal mark in any of the keyboard's forms); a key it would drop (a
    // comma, a letter, a second mark) is refused where the user sees it, so
    // that "2,5" never becomes 25 unseen.
    bool floatKeyFits(QChar c) const;
    void refuseFloatKey();
    void limitToBounds();

    std::unique_ptr<Ui::MB> ui;
    TMB *m_owner = nullptr; // the TMB whose call built this dialog (null for MB itself)
    int m_openDialogs = 0;
    bool m_noIsCancel = false; // set by the first ReadCompleteInfo, kept for later dialogs
    bool m_inChange = false;
    QWidget *m_initialFocus = nullptr; // takes the focus when the box shows
    QTimer *Timer1 = nullptr;
    QLabel *HintWindow = nullptr;
};

// The program's one utility form, created at start-up after the application
// object and destroyed before it.
extern TMB *MB;
TMB *createMB();
void destroyMB();

// The text as a label shows it: the stored line break (CR CR LF) and CR LF
// become one line break.
QString displayText(const QString &text);

// Draws text on a canvas; created for one print and discarded after it.
class TPrintUtil
{
public:
    // Writes the text line by line (a CR ends a line; an LF belongs to the
    // line) at left, each line one text height below the last; returns the
    // top of the line after the last.
    int TextOutLines(QPainter *canvas, const QString &text, const QString &fontName, int fontSize, int left,
                     int top);
    void PixelsPerMm(QPaintDevice *canvas, double &across, double &down);
    // Half a millimetre-to-pixel conversion of the printer's resolution
    // (the default printer when null).
    int MmToPixels(double length, QPaintDevice *printer = nullptr);
    void TextOutAligned(QPainter *canvas, QString text, const QString &fontName, int fontSize, int areaWidth,
                        int alignment, int &left, int &top, int maxWidth);
    void DrawRule(QPainter *canvas, int &left, int &top, int right);
};

} // namespace korvalis
