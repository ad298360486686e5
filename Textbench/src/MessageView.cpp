#include "MessageView.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>

#include "LimitedMemo.h"
#include "MessageHandler.h"
#include "MessageReader.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace {

// Tested before a new entry goes in, so the count can stand at 31 before the oldest top-level node
// is taken out. Received answers do not raise the count.
constexpr int kTreeEntryLimit = 30;
constexpr int kTextLineLimit = 100;
// MessageMemoTVDblClick cuts off exactly this many characters, so the prefix must stay at the very
// start of a sent node's text.
const QString kSentPrefix = QStringLiteral("Lähetetty: ");

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The hourglass for as long as the send operation runs, on every path.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { Restore(); }
    // Qt keeps override cursors on a stack. The flag lets this object pop its own entry once only,
    // so an early Restore followed by the destructor does not remove somebody else's cursor.
    void Restore() {
        if (m_On) QApplication::restoreOverrideCursor();
        m_On = false;
    }

private:
    bool m_On = true;
};

// Works on single bytes, which leaves UTF-8 letters whole as long as chars holds ASCII characters
// only, as both callers' sets do. Removing line breaks joins the lines: "ab\ncd" becomes "abcd".
std::string WithoutChars(std::string text, const std::string& chars) {
    std::erase_if(text, [&](char c) { return chars.find(c) != std::string::npos; });
    return text;
}

void CollapseAll(QTreeWidgetItem* node) {
    node->setExpanded(false);
    for (int i = 0; i < node->childCount(); ++i) CollapseAll(node->child(i));
}

}  // namespace

TMessageView::TMessageView(TMessageViewControls controls, TMessageViewHooks hooks, QObject* parent)
    : QObject(parent), m_Controls(controls), m_Hooks(std::move(hooks)) {
    m_Controls.txMessageMemo->installEventFilter(this);
    QObject::connect(m_Controls.messageMemoTV, &QTreeWidget::itemDoubleClicked, this,
                     [this] { MessageMemoTVDblClick(); });
}

bool TMessageView::eventFilter(QObject* watched, QEvent* event) {
    // The Enter key sends instead of starting a new line.
    if (watched == m_Controls.txMessageMemo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendButtonClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::uint16_t TMessageView::DeviceNumberOf(const std::string&) { return 0; }

void TMessageView::SendButtonClick() {
    // The text is taken before anything else can run and change the box.
    Send(m_Controls.txMessageMemo->toPlainText().toStdString(), LOCAL_SENDER_NUMBER,
         m_Controls.txMessageMemo->HoldsCutText());
}

void TMessageView::SendRelayed(const std::string& senderNumber, const std::string& text) {
    Send(text, senderNumber, false);
}

void TMessageView::Send(std::string text, const std::string& senderNumber, bool cutInBox) {
    WaitCursor hourglass;
    if (!m_Hooks.connected()) {
        m_Hooks.connect();
        if (!m_Hooks.connected()) return;
    }
    text = WithoutChars(std::move(text), "\r\n");
    if (text.empty()) return;
    // Blanks only are sent as an empty message: the emptiness test comes first.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));

    m_Hooks.setStatus(STATUS_PANEL_MESSAGE, QStringLiteral("Viestiä laitteelle lähetetään"));
    QCoreApplication::processEvents();
    // The window may have been closed meanwhile: then nothing goes out.
    if (!m_Hooks.connected()) return;

    TDeviceSms record;
    const bool shortened = MakeDeviceSms(senderNumber, text, record) || cutInBox;
    // What the controller gets is what is shown and logged.
    const std::string sentText = SmsTextUtf8(record);
    QTextCursor cursor = m_Controls.txMessageMemo->textCursor();
    cursor.clearSelection();
    m_Controls.txMessageMemo->setTextCursor(cursor);

    const std::uint16_t device = DeviceNumberOf(text.substr(0, 4));
    m_Hooks.follow(device);
    if (m_Hooks.send(&record, device)) {
        hourglass.Restore();
        m_Hooks.writeLog(sentText, true);
        AddToMessageView(sentText, true);
        m_Hooks.setStatus(STATUS_PANEL_MESSAGE, shortened
                                                    ? QStringLiteral("Viesti lähetetty laitteelle lyhennettynä")
                                                    : QStringLiteral("Viesti lähetetty laitteelle"));
        ++m_SentCount;
        m_Hooks.setStatus(STATUS_PANEL_SENT, QStringLiteral("Lähetetyt viestit: %1").arg(m_SentCount));
    } else {
        m_Hooks.setStatus(STATUS_PANEL_MESSAGE, QStringLiteral("Viestin lähetys laitteelle epäonnistui"));
        if (senderNumber != LOCAL_SENDER_NUMBER && m_Hooks.sendFailed) m_Hooks.sendFailed(senderNumber);
    }
}

void TMessageView::HandleReaderEvent(int event, TDeviceSms* record) {
    if (event == MSG_RECEIVED) {
        const std::string text = SmsTextUtf8(*record);
        AddToMessageView(text, false);
        m_Hooks.writeLog(text, false);
        if (m_Hooks.answerShown) m_Hooks.answerShown(*record);
    } else if (event == MSG_DEVICE_NO_ANSWER) {
        platform::ShowMessageBox({"Laite ei vastaa!", "Yhteysvirhe", platform::MsgButtons::Ok});
    }
}

// An empty document still has one block, so blockCount alone would report 1 where nothing has been
// written.
int TMessageView::TextLineCount() const {
    const QTextDocument* doc = m_Controls.messageMemo->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

void TMessageView::AddTextLine(const QString& line) {
    QPlainTextEdit* memo = m_Controls.messageMemo;
    if (TextLineCount() == 0 && line.isEmpty()) {
        // An empty document already shows one empty line; appending to it
        // would not add a line.
        memo->setPlainText(QStringLiteral("\n"));
    } else {
        memo->appendPlainText(line);
    }
    memo->moveCursor(QTextCursor::End);
    memo->ensureCursorVisible();
}

void TMessageView::AddToMessageView(const std::string& rawText, bool sent) {
    QTreeWidget* tree = m_Controls.messageMemoTV;
    // Set anew by each call, for sent messages as well as received ones.
    m_AwaitingReply = IsContinued(platform::Utf8ToLatin1(rawText));

    if (m_TreeEntryCount > kTreeEntryLimit && tree->topLevelItemCount() > 0) {
        // takeTopLevelItem passes ownership to the caller, and the delete takes the node's answers
        // with it. Without the test on the next line a later answer would be added to a deleted
        // node.
        QTreeWidgetItem* first = tree->takeTopLevelItem(0);
        if (first == m_LastSentNode) m_LastSentNode = nullptr;
        delete first;
        --m_TreeEntryCount;
    }
    if (TextLineCount() > kTextLineLimit) {
        QTextCursor c(m_Controls.messageMemo->document());
        c.movePosition(QTextCursor::Start);
        // The selection runs from the start of the first line to the start of the second, so the
        // line break goes too and the count drops by one.
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        SelectMemoText(m_Controls.messageMemo, true);
    }
    if (!sent) {
        m_Hooks.setStatus(STATUS_PANEL_MESSAGE, QStringLiteral("Viesti vastaanotettu laitteelta"));
        ++m_ReceivedCount;
        m_Hooks.setStatus(STATUS_PANEL_RECEIVED, QStringLiteral("Vastaanotetut viestit: %1").arg(m_ReceivedCount));
    }
    // Emptying the tree through Poistakaikki1Click leaves the count as it was; it is brought back
    // to zero here, with the next message.
    if (tree->topLevelItemCount() == 0) {
        m_TreeEntryCount = 0;
        m_LastSentNode = nullptr;
    }
    const QString text = Q(WithoutChars(rawText, "\r\n\x1A"));

    // An alarm gets a top-level node of its own in addition to its normal place below, so a
    // received alarm can appear both at the top level and under the last sent message.
    if (text.contains(QStringLiteral("HÄLYTYS"))) {
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        if (!sent && TextLineCount() >= 1) AddTextLine(QString());
        ++m_TreeEntryCount;
    }
    if (sent) {
        const QString shown = kSentPrefix + text;
        m_LastSentNode = new QTreeWidgetItem(QStringList{shown});
        tree->addTopLevelItem(m_LastSentNode);
        ++m_TreeEntryCount;
        if (TextLineCount() >= 1) AddTextLine(QString());
        AddTextLine(shown);
    } else {
        auto* answer = new QTreeWidgetItem(QStringList{text});
        // An answer stands at the top level when nothing has been sent yet or the last sent node
        // has been removed.
        if (m_LastSentNode) m_LastSentNode->addChild(answer);
        else tree->addTopLevelItem(answer);
        AddTextLine(QStringLiteral("Vastaanotettu: ") + text);
    }

    // Only the newest two nodes stay open; the last one is scrolled into view.
    std::vector<QTreeWidgetItem*> order;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) order.push_back(*it);
    // The iterator lists parents before their children. With nodes A, A1, B, B1 the loop collapses
    // A and A1 and leaves B and B1. Writing i + 2 on the left keeps the unsigned comparison right
    // for lists shorter than two, where size() - 2 would wrap around.
    for (std::size_t i = 0; i + 2 < order.size(); ++i) CollapseAll(order[i]);
    if (!order.empty()) tree->scrollToItem(order.back(), QAbstractItemView::PositionAtTop);
}

void TMessageView::SelectMemoText(QPlainTextEdit* memo, bool collapse) {
    memo->selectAll();
    if (collapse) {
        QTextCursor c = memo->textCursor();
        // Setting the position without KeepAnchor drops the selection and leaves the cursor at the
        // start of the text.
        c.setPosition(c.selectionStart());
        memo->setTextCursor(c);
    }
}

void TMessageView::MessageMemoTVDblClick() {
    m_Controls.txMessageMemo->clear();
    QTreeWidgetItem* selected = m_Controls.messageMemoTV->currentItem();
    if (!selected || !selected->isSelected()) return;
    QString text = selected->text(0);
    if (text.contains(QStringLiteral("Lähetetty"))) text.remove(0, kSentPrefix.size());
    m_Controls.txMessageMemo->SetProgramText(text);
}

void TMessageView::Kopioilhetettvksi1Click() {
    if (!m_Controls.textViewItem->isChecked()) return;
    m_Controls.txMessageMemo->clear();
    const QString selected = m_Controls.messageMemo->textCursor().selectedText();
    m_Controls.txMessageMemo->SetProgramText(QString(selected).replace(QChar::ParagraphSeparator, u'\n'));
}

void TMessageView::Poistakaikki1Click() {
    // Clearing the tree deletes its nodes, so the pointer is dropped first. The line list keeps
    // its text.
    m_LastSentNode = nullptr;
    m_Controls.messageMemoTV->clear();
}
