/*
 * Runs the value-entry window: open fills the edit from the entry-text handler and disables the
 * owner window, each keystroke is checked and undone back to the text saved on entering the edit,
 * and "Ввод" or Enter turns the text into a float and hands it to the apply handler, or shows why
 * it cannot. Closing by the close box or Escape gives the owner its input back. Without
 * setEntryHandlers, open keeps the edit's previous text and an accepted value goes nowhere.
 */
#include "form2.h"

#include "calibrationrows.h"
#include "messages.h"
#include "settingscontext.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace tarvik {

TForm2::TForm2(Messages& messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Введите значение"));
    setFixedSize(261, 61);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    EditImpValue = new QLineEdit(panel);
    EditImpValue->setObjectName(QStringLiteral("EditImpValue"));
    EditImpValue->setGeometry(16, 16, 129, 25);
    ButtonEnterVal = new QPushButton(QStringLiteral("Ввод"), panel);
    ButtonEnterVal->setObjectName(QStringLiteral("ButtonEnterVal"));
    ButtonEnterVal->setGeometry(164, 16, 75, 25);
    setTabOrder(EditImpValue, ButtonEnterVal);

    // Each change is checked at once; a rejected one falls back to SavedEntryText, the text held
    // when the edit was entered or at the last "Ввод".
    connect(EditImpValue, &QLineEdit::textChanged, this, &TForm2::EditImpValueChange);
    // Enter in the edit is "Ввод"; the dialog stays open.
    connect(EditImpValue, &QLineEdit::returnPressed, this, &TForm2::ButtonEnterValClick);
    connect(ButtonEnterVal, &QPushButton::clicked, this, &TForm2::ButtonEnterValClick);
    WatchFocus(
        EditImpValue, [this] { EditImpValueEnter(); }, [this] { EditImpValueExit(); });
}

void TForm2::setEntryHandlers(std::function<QString()> entryText,
                              std::function<void(float)> apply) {
    entryText_ = std::move(entryText);
    apply_ = std::move(apply);
}

void TForm2::open(const QString& channel) {
    const QString asked = channel.isEmpty()
                              ? QString()
                              : QStringLiteral("Истинное значение сигнала на входе %1").arg(channel);
    EditImpValue->setToolTip(asked);
    EditImpValue->setAccessibleName(asked);
    ButtonEnterVal->setToolTip(channel.isEmpty()
                                   ? QString()
                                   : QStringLiteral("Записать значение в канал %1").arg(channel));
    // Screen readers hear the caption alone for an empty channel, else the caption followed by ":
    // " and the channel's name.
    setAccessibleName(channel.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral(": ") + channel);
    show();
    FormActivate();
    // Only this window takes input until it is closed; the main window's polling goes on.
    if (QWidget* owner = parentWidget()) owner->setEnabled(false);
    // Enabled after the owner is disabled, so this window keeps taking input whatever the owner's
    // disabling passes on.
    setEnabled(true);
    activateWindow();
    EditImpValue->setFocus();
    // The edit is entered as the window becomes active; the platform may tell it later.
    EditImpValueEnter();
}

void TForm2::FormActivate() {
    // With no handler set the edit keeps whatever text it had.
    if (entryText_) EditImpValue->setText(entryText_());
}

void TForm2::EditImpValueEnter() {
    // The fallback for a keystroke that EditImpValueChange rejects.
    SavedEntryText = EditImpValue->text();
}

void TForm2::EditImpValueChange() {
    // Empty is allowed while typing, and so is a number on its way ("-", "1,"); a keystroke
    // that leaves anything else is undone.
    if (MayBecomeNumber(EditImpValue->text(),
                        [](const QString& t) { return bool(TextToFiniteNumber(t)); }))
        return;
    // The rejected text is replaced by the saved one, so the edit never holds text that can no
    // longer become a number.
    EditImpValue->setText(SavedEntryText);
}

void TForm2::EditImpValueExit() {
    // Text that is no finite number when the edit is left, an empty or half-typed one included
    // ("-", "1,"), becomes "0".
    if (!TextToFiniteNumber(EditImpValue->text())) EditImpValue->setText(QStringLiteral("0"));
}

void TForm2::ButtonEnterValClick() {
    // Saved first, so a keystroke rejected after this "Ввод" returns to the text just entered,
    // even when that text is refused below.
    SavedEntryText = EditImpValue->text();
    const Checked<float> value = EnteredValue(SavedEntryText);
    if (!value.value) {
        // The window stays open and nothing is handed on; the user may correct the value.
        messages_.plain(value.refusal);
        return;
    }
    if (apply_) apply_(*value.value);
}

Checked<float> TForm2::EnteredValue(const QString& text) {
    // Worked cases: "   " is refused as not given, "abc" as not a number, "1e39" as beyond a
    // float, and "2.5" passes as 2.5f.
    if (text.trimmed().isEmpty())
        return Checked<float>::refused(QStringLiteral("Информация не задана"));
    const std::optional<double> value = TextToFiniteNumber(text);
    if (!value) return Checked<float>::refused(NotANumberMessage(text));
    // The device takes a single float: a number beyond it would arrive as an infinity.
    if (std::fabs(*value) > FLT_MAX)
        return Checked<float>::refused(
            QStringLiteral("Значение «%1» вне допустимых пределов").arg(text.trimmed()));
    // The double is within the float's range here, so narrowing it loses precision at most, never
    // gives an infinity.
    return {float(*value), {}};
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Goes through closeEvent, so the owner is enabled again just as with the close box.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // Every close gives the owner back its input, whichever way the window was closed; accepting
    // the event lets the window hide.
    if (QWidget* owner = parentWidget()) owner->setEnabled(true);
    event->accept();
}

} // namespace tarvik
