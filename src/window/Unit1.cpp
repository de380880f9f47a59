#include "window/Unit1.hpp"

#include "registry/Errors.hpp"
#include "registry/FixedLists.hpp"
#include "registry/RecordEntry.hpp"
#include "registry/ToyQueries.hpp"
#include "registry/files/MemoryFit.hpp"
#include "registry/files/RecordFile.hpp"
#include "window/DiskWait.hpp"
#include "window/FormDesign.hpp"
#include "window/StepGuard.hpp"
#include "window/StepProgress.hpp"
#include "window/access/ChoiceListFocusCue.hpp"
#include "window/access/ScreenReaderNotice.hpp"
#include "window/controls/ChoiceListBox.hpp"
#include "window/controls/ClickThroughGuard.hpp"
#include "window/controls/ScreenFit.hpp"
#include "window/controls/TextBox.hpp"
#include "window/desktop/BusyCursor.hpp"
#include "window/desktop/Dialogs.hpp"
#include "window/recordbox/RecordBoxFill.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"
#include "window/recordbox/RecordBoxLines.hpp"
#include "window/recordbox/TextBoxLines.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <new>

namespace {

// What a screen reader reads for each mode's blank entry, after what choosing it does.
const QString backToMenu = QStringLiteral("Back to the menu");
const QString noOperation = QStringLiteral("No operation");

// Qt 6.4 workaround (no report: showing the record box first with a million
// lines in it took half a second and 300 MB): QPlainTextEdit lays its whole
// document out again, making a text layout for every block, on its first
// resize event, which Qt holds back until the box is first shown. The boxes
// start hidden, so the event is delivered now, while the box is still empty.
// The box keeps its size after.
void deliverFirstResize(QPlainTextEdit& box) {
    box.ensurePolished();
    for (QWidget* widget : {static_cast<QWidget*>(&box), box.viewport()}) {
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent event(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &event);
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        }
    }
}

void setUpTextBox(QPlainTextEdit& box) {
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    deliverFirstResize(box);
}

} // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , dialogs_(dialogs) {
    scale_ = logicalDpiY() / FormDesign::dpi;
    pixelStep_ = wholeDevicePixelStep(devicePixelRatioF());
    buildControls();
    connectHandlers();
    runGuarded([this] { FormCreate(); });
}

std::array<QWidget*, 7> TForm1::controlsInTabOrder() const {
    return {Button1, Button2, Button3, Edit1, ListBox1, Memo1, Memo2};
}

int TForm1::scaled(int designPixels) const {
    const int pixels = qRound(designPixels * scale_);
    return pixelStep_ * qRound(double(pixels) / pixelStep_);
}

void TForm1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setAccessibleName(QStringLiteral("Preschool toys"));
    const QRect frameDesign = FormDesign::frameGeometry;
    const QSize frameSize(scaled(frameDesign.width()), scaled(frameDesign.height()));
    resize(frameSize -
           QSize(scaled(FormDesign::frameSize.width()), scaled(FormDesign::frameSize.height())));
    const QRect frame(QPoint(scaled(frameDesign.left()), scaled(frameDesign.top())), frameSize);
    move(placeOnScreen(frame, screen()->availableGeometry()));

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scaled(FormDesign::textPixels));
    setFont(font);

    const auto place = [this](QWidget* control, const char* name, QRect design) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(scaled(design.left()), scaled(design.top()), scaled(design.width()),
                             scaled(design.height()));
    };

    Label1 = new QLabel(QStringLiteral("Label1"), this);
    place(Label1, "Label1", FormDesign::Label1);
    Button1 = new QPushButton(QStringLiteral("Add"), this);
    place(Button1, "Button1", FormDesign::Button1);
    Button2 = new QPushButton(QStringLiteral("File"), this);
    place(Button2, "Button2", FormDesign::Button2);
    Button3 = new QPushButton(QStringLiteral("Show"), this);
    place(Button3, "Button3", FormDesign::Button3);
    // The entry field and the text boxes start empty, as FormCreate leaves them:
    // a text given here would be laid out only to be cleared again.
    Edit1 = new EntryField(this);
    place(Edit1, "Edit1", FormDesign::Edit1);
    ListBox1 = new ChoiceListBox(this);
    place(ListBox1, "ListBox1", FormDesign::ListBox1);
    new ChoiceListFocusCue(*ListBox1, *Label1);
    Memo1 = new TextBox(this);
    place(Memo1, "Memo1", FormDesign::Memo1);
    Memo2 = new TextBox(this);
    place(Memo2, "Memo2", FormDesign::Memo2);
    setUpTextBox(*Memo1);
    setUpTextBox(*Memo2);
    recordIndex_ = new RecordBoxIndex(*Memo1);
    answerNotice_ = new ScreenReaderNotice(this);

    // Names a screen reader speaks, after what each control holds. The prompt
    // has none of its own, so that it is read, and its changes told, as its text.
    Edit1->setAccessibleName(QStringLiteral("Preschool number or file name"));
    ListBox1->setAccessibleName(QStringLiteral("Choices"));
    Memo1->setAccessibleName(QStringLiteral("Register of preschools and their toys"));
    Memo2->setAccessibleName(QStringLiteral("Answers to the toy questions"));
    Button1->setAccessibleDescription(QStringLiteral("Register preschools and their toys"));
    Button2->setAccessibleDescription(QStringLiteral("Save the register to a file or load it"));
    Button3->setAccessibleDescription(QStringLiteral("Ask which toys the preschools hold"));

    // Enter on a focused button clicks it, as Space does.
    for (QPushButton* button : {Button1, Button2, Button3}) {
        button->setAutoDefault(true);
    }
    const auto controls = controlsInTabOrder();
    for (std::size_t index = 1; index < controls.size(); ++index) {
        setTabOrder(controls[index - 1], controls[index]);
    }

    new ClickThroughGuard(*this, {controls.begin(), controls.end()});
    steps_ = new StepGuard(*this);
}

void TForm1::connectHandlers() {
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
    connect(Edit1, &EntryField::keyReleased, this,
            [this](quint16 key, Qt::KeyboardModifiers shift) {
                runGuarded([this, key, shift] { Edit1KeyUp(key, shift); });
            });
    connect(ListBox1, &ChoiceListBox::chosenByUser, this,
            [this] { runGuarded([this] { ListBox1Click(); }); });
    connect(Edit1, &EntryField::textTooLong, this, [this] {
        runGuarded([this] {
            dialogs_.showMessage(this, QStringLiteral("Preschool"),
                                 QStringLiteral("The text is too long: this field takes at most "
                                                "%1 characters.")
                                     .arg(EntryField::longestText));
        });
    });
}

template <typename Handler> void TForm1::runGuarded(Handler handler) noexcept {
    // A step that keeps the window painted lets events through: none of them
    // starts another step inside it.
    const auto step = steps_->begin();
    if (!step) {
        return;
    }
    try {
        handler();
        return;
    } catch (const StepStopped&) {
        // Stopped by the user, with everything put back: nothing to report.
    } catch (const registry::Error& error) {
        reportError(error.message());
    } catch (const std::bad_alloc&) {
        reportError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        reportError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (steps_->holdClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::reportError(const QString& message) noexcept {
    try {
        dialogs_.showError(this, QGuiApplication::applicationDisplayName(),
                           registry::withFullStop(message));
    } catch (...) {
        // Nothing is left to tell the user with; the window carries on as it is.
    }
}

void TForm1::setPrompt(const QString& prompt) {
    Label1->setText(prompt);
    Label1->adjustSize();
}

void TForm1::showOnly(std::initializer_list<QWidget*> shown,
                      std::initializer_list<QWidget*> hidden) {
    for (QWidget* control : shown) {
        control->show();
    }
    const auto beingHidden = [hidden](const QWidget* widget) {
        return std::any_of(hidden.begin(), hidden.end(), [widget](const QWidget* control) {
            return control == widget || control->isAncestorOf(widget);
        });
    };
    // The first shown control in tab order takes the focus when the focused
    // one goes, and is the one the prompt labels: a screen reader reads the
    // prompt with it.
    QWidget* first = nullptr;
    for (QWidget* control : controlsInTabOrder()) {
        if (control->isVisibleTo(this) && !beingHidden(control) && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus) != 0) {
            first = control;
            break;
        }
    }
    Label1->setBuddy(first);
    // A hidden control must not keep the focus: keys typed would go on changing
    // it unseen. The focus moves here, before the control goes: Qt's own
    // hand-over, as each control is hidden, would pass it to the next one in
    // the tab chain, which may be going too, and a screen reader reads each.
    const QWidget* const focused = focusWidget();
    if (first != nullptr &&
        (focused == nullptr || !focused->isVisibleTo(this) || beingHidden(focused))) {
        first->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* control : hidden) {
        control->hide();
    }
}

void TForm1::FormCreate() {
    showOnly({}, {Edit1, ListBox1, Memo1, Memo2});
    setPrompt(QStringLiteral("Select mode"));
    Button1->setText(QStringLiteral("Add"));
    Button2->setText(QStringLiteral("File"));
    Button3->setText(QStringLiteral("Show"));
    Edit1->clear();
    ListBox1->clear();
    for (QPlainTextEdit* box : {Memo1, Memo2}) {
        // Clearing builds a new document even for a box that was never used.
        const QTextDocument& document = *box->document();
        if (!document.isEmpty() || document.isUndoAvailable() || document.isRedoAvailable()) {
            box->clear();
        }
    }
}

void TForm1::Button1Click() {
    WorkMode = modeAdd;
    showEntryField(QStringLiteral("Enter preschool numbers"), QStringLiteral("Preschool number"),
                   QStringLiteral("Toys"));
    RecordBoxLines records(*Memo1, *recordIndex_);
    registry::startRecord(records);
    ListBox1->fill(registry::ToyNames, backToMenu);
}

void TForm1::Button2Click() {
    WorkMode = modeFile;
    showEntryField(QStringLiteral("Enter file name"), QStringLiteral("File name"),
                   QStringLiteral("File operations"));
    ListBox1->fill(registry::FileOperations, noOperation);
    Memo1->hide();
}

void TForm1::showEntryField(const QString& prompt, const QString& fieldName,
                            const QString& listName) {
    setPrompt(prompt);
    Edit1->setAccessibleName(fieldName);
    ListBox1->setAccessibleName(listName);
    Edit1->clear();
    showOnly({Edit1}, {Button1, Button2, Button3});
}

void TForm1::Button3Click() {
    WorkMode = modeShow;
    setPrompt(QStringLiteral("Select function"));
    ListBox1->setAccessibleName(QStringLiteral("Toy questions"));
    showChoices({ListBox1, Memo2}, {Button1, Button2, Button3, Memo1});
}

void TForm1::Edit1KeyUp(quint16 Key,
                        Qt::KeyboardModifiers /*Shift: any modifiers act as plain Enter*/) {
    if (Key != VK_RETURN) {
        return;
    }
    switch (WorkMode) {
    case modeAdd:
        numberEntered();
        break;
    case modeFile:
        fileNameEntered();
        break;
    default:
        break;
    }
}

void TForm1::ListBox1Click() {
    switch (WorkMode) {
    case modeAdd:
        toyChosen();
        break;
    case modeFile:
        operationChosen();
        break;
    case modeShow:
        queryChosen();
        break;
    }
    // The blank entry ends Add and Show mode; in File mode it is the one entry that does not.
    const bool blankChosen = ListBox1->selectedIndex() == 0;
    if (blankChosen != (WorkMode == modeFile)) {
        returnToMenu();
    }
}

void TForm1::returnToMenu() {
    // Emptied while hidden, not as it is shown again: a screen reader told of
    // the field's text changing just before it takes the focus would take the
    // focus there silently.
    Edit1->clear();
    showOnly({Button1, Button2, Button3}, {ListBox1, Memo1, Memo2});
}

void TForm1::numberEntered() {
    setPrompt(QStringLiteral("Select toys"));
    const BusyCursor busy;
    RecordBoxLines records(*Memo1, *recordIndex_);
    registry::openRecord(records, Edit1->text());
    showChoices({ListBox1, Memo1}, {Edit1});
}

void TForm1::toyChosen() {
    const QString toy = ListBox1->entryText(ListBox1->selectedIndex());
    RecordBoxLines records(*Memo1, *recordIndex_);
    registry::appendToy(records, toy);
}

void TForm1::queryChosen() {
    const BusyCursor busy;
    if (const auto reply =
            registry::askQuery(ListBox1->selectedIndex(), recordIndex_->presence())) {
        TextBoxLines results(*Memo2);
        results.append(reply->question);
        results.append(reply->answer);
        answerNotice_->say(reply->answer);
    }
}

void TForm1::fileNameEntered() {
    RecordFileName = Edit1->text();
    setPrompt(QStringLiteral("Select operation"));
    showChoices({ListBox1}, {Edit1});
}

void TForm1::operationChosen() {
    const qsizetype chosen = ListBox1->selectedIndex();
    if (chosen == 0) {
        dialogs_.showMessage(this, QStringLiteral("Preschool"),
                             QStringLiteral("Select any operation"));
        return;
    }
    try {
        const BusyCursor busy;
        if (chosen == 1) {
            saveRegister();
        } else if (chosen == 2) {
            StepProgress progress(*this, QStringLiteral("Loading the register..."));
            const QString loaded = readRegister(progress);
            const QTextDocument& document = *Memo1->document();
            if (!documentHolds(document, loaded)) {
                // Qt 6.4 workaround (no report: QTextDocumentPrivate::insert_block
                // crashed under ulimit -v instead of throwing std::bad_alloc): a
                // load that would not fit is refused before the box is touched.
                registry::requireMemoryFor({loaded.count(QChar::ParagraphSeparator) + 1,
                                            loaded.size(), document.blockCount(),
                                            document.characterCount()});
                fillRecordBox(*Memo1, loaded, progress, [this] { return steps_->stopRequested(); });
                recordIndex_->readFrom(loaded);
            }
        }
    } catch (...) {
        // A failed or stopped save or load must not leave the user stuck with a
        // name that cannot work.
        showFileNameEntry();
        throw;
    }
}

void TForm1::saveRegister() {
    StepProgress progress(*this, QStringLiteral("Saving the register..."));
    // Closing the window lets the save finish: only Cancel and Escape stop it.
    const auto stopRequested = [this] {
        return steps_->stopRequested() && !steps_->closeHeld();
    };
    waitForSave(
        progress, stopRequested, [this] { return steps_->closeHeld(); },
        [name = RecordFileName, text = Memo1->document()->toRawText()](registry::StopSwitch& stop) {
            registry::saveRecordFile(name, text, stop);
        });
}

QString TForm1::readRegister(StepProgress& progress) {
    // Shared with the read's thread, which may outlive a stopped load.
    const auto loaded = std::make_shared<QString>();
    waitForLoad(
        progress, [this] { return steps_->stopRequested(); },
        [name = RecordFileName, loaded](registry::StopSwitch& stop) {
            *loaded = registry::loadRecordFile(name, stop);
        });
    return std::move(*loaded);
}

void TForm1::showFileNameEntry() {
    setPrompt(QStringLiteral("Enter file name"));
    showOnly({Edit1}, {ListBox1});
}

void TForm1::showChoices(std::initializer_list<QWidget*> shown,
                         std::initializer_list<QWidget*> hidden) {
    switch (WorkMode) {
    case modeAdd:
        ListBox1->fill(registry::ToyNames, backToMenu);
        break;
    case modeFile:
        ListBox1->fill(registry::FileOperations, noOperation);
        break;
    case modeShow:
        ListBox1->fill(registry::QueryFunctions, backToMenu);
        break;
    }
    showOnly(shown, hidden);
}
