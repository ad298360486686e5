#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "ViewFixture.h"

namespace {

TEST(MessageView, TypedMessageIsSentShownLoggedAndCounted) {
    ViewFixture f;
    f.Send("  QM01 MITTAUKSET \r\n");
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].number, "1234");
    // The blank at the end survives, as the cleaning takes line breaks and leading blanks but no
    // trailing ones.
    EXPECT_EQ(f.sent[0].text, "QM01 MITTAUKSET ");   // line breaks and leading blanks gone
    EXPECT_EQ(f.sent[0].device, 0);
    EXPECT_EQ(f.followed, std::vector<int>{0});
    EXPECT_EQ(f.log, std::vector<std::string>{"S QM01 MITTAUKSET "});
    EXPECT_EQ(f.Top(0), "Lähetetty: QM01 MITTAUKSET ");
    EXPECT_EQ(f.status[2], "Viesti lähetetty laitteelle");
    EXPECT_EQ(f.status[3], "Lähetetyt viestit: 1");

    f.Receive("QM01 MITTAUKSET: Meno 45.0 C");
    // In the tree the answer hangs under its message without a prefix, while the text box lists
    // both in one sequence with a prefix each.
    ASSERT_EQ(f.tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(f.tree.topLevelItem(0)->child(0)->text(0).toStdString(), "QM01 MITTAUKSET: Meno 45.0 C");
    EXPECT_EQ(f.MemoLines(), (std::vector<std::string>{"Lähetetty: QM01 MITTAUKSET ",
                                                       "Vastaanotettu: QM01 MITTAUKSET: Meno 45.0 C"}));
    EXPECT_EQ(f.status[2], "Viesti vastaanotettu laitteelta");
    EXPECT_EQ(f.status[4], "Vastaanotetut viestit: 1");
}

TEST(MessageView, EmptyTextsAndBlanks) {
    ViewFixture f;
    f.Send("");
    // Line breaks are removed before the test for an empty text, but leading blanks after it. That
    // is why this text is not sent while three blanks are sent as an empty message.
    f.Send("\r\n\n");
    EXPECT_TRUE(f.sent.empty());   // nothing at all to send
    f.Send("   ");
    ASSERT_EQ(f.sent.size(), 1u);  // blanks only: sent as an empty message
    EXPECT_EQ(f.sent[0].text, "");
}

TEST(MessageView, EnterKeySendsAndIsSwallowed) {
    ViewFixture f;
    f.tx.setPlainText("QM01 TILATIETO");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    // sendEvent delivers the key at once, so the result can be checked without running an event
    // loop.
    QApplication::sendEvent(&f.tx, &enter);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "QM01 TILATIETO");   // no new line typed
}

TEST(MessageView, NotConnectedRunsTheConnectStepFirst) {
    ViewFixture f;
    f.connected = false;
    f.connectSucceeds = false;
    f.Send("QM01 KELLONAIKA");
    // A failed connect step stops the send before anything goes out, and the next send tries to
    // connect again.
    EXPECT_EQ(f.connectCalls, 1);
    EXPECT_TRUE(f.sent.empty());
    f.connectSucceeds = true;
    f.Send("QM01 KELLONAIKA");
    EXPECT_EQ(f.connectCalls, 2);
    EXPECT_EQ(f.sent.size(), 1u);
}

TEST(MessageView, FailedSendIsNeitherShownNorLoggedAndTellsOnlyAPhoneSender) {
    ViewFixture f;
    f.sendSucceeds = false;
    f.Send("QM01 MITTAUKSET");
    EXPECT_EQ(f.status[2], "Viestin lähetys laitteelle epäonnistui");
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.tree.topLevelItemCount(), 0);
    EXPECT_TRUE(f.failedSenders.empty());   // typed here: no phone to tell

    f.view->SendRelayed("+358401112222", "QM01 MITTAUKSET");
    EXPECT_EQ(f.sent.back().number, "+358401112222");
    EXPECT_EQ(f.failedSenders, std::vector<std::string>{"+358401112222"});
    f.Send("QM01 MITTAUKSET");   // any other way sends as the local marker again
    EXPECT_EQ(f.sent.back().number, "1234");
}

TEST(MessageView, OverLongTextIsCutShownAsSentAndNoted) {
    ViewFixture f;
    const QString text = QString(150, u'a') + QString(15, u'ö') + QStringLiteral("€");
    f.tx.setPlainText(text);
    f.view->SendButtonClick();
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].text.size(), 160u);
    const std::string shown = "Lähetetty: " + (QString(150, u'a') + QString(10, u'ö')).toStdString();
    EXPECT_EQ(f.Top(0), shown);
    EXPECT_EQ(f.status[2], "Viesti lähetetty laitteelle lyhennettynä");

    // Cut already on its way into the box (a keyword, a script line): noted too.
    f.tx.SetProgramText(QString(300000, u'b'));
    EXPECT_EQ(f.tx.toPlainText().size(), 160);
    f.view->SendButtonClick();
    EXPECT_EQ(f.sent.back().text, std::string(160, 'b'));
    EXPECT_EQ(f.status[2], "Viesti lähetetty laitteelle lyhennettynä");
    f.Send("QM01 lyhyt");
    EXPECT_EQ(f.status[2], "Viesti lähetetty laitteelle");
}

TEST(MessageView, CharactersWithoutLatin1FormBecomeQuestionMarks) {
    ViewFixture f;
    f.Send("QM01 Ωmega ä");
    EXPECT_EQ(f.sent[0].text, "QM01 ?mega \xE4");
    // The window shows the text as it went out, with the question mark, and not as it was typed.
    EXPECT_EQ(f.Top(0), "Lähetetty: QM01 ?mega ä");
}

TEST(MessageView, TreeKeepsAtMost31CountedEntries) {
    ViewFixture f;
    // Answers under a message are not counted. Messages 0 to 29 give 30 entries, message 30 makes
    // 31, and its answer then removes the oldest and brings the count back to 30. After message 39
    // and its answer, messages 10 to 39 remain.
    for (int i = 0; i < 40; ++i) {
        f.Send(QStringLiteral("QM01 viesti %1").arg(i));
        f.Receive("vastaus " + std::to_string(i));
    }
    // Each message shown over 30 counted entries removed the oldest with its answers.
    EXPECT_EQ(f.view->TreeEntryCount(), 30);
    // Only the last two nodes in display order stay open; the newest answer is in view.
    EXPECT_FALSE(f.tree.topLevelItem(28)->isExpanded());
    EXPECT_TRUE(f.tree.topLevelItem(29)->isExpanded());
    f.Send("QM01 viesti 40");
    // A send alone may bring the count to 31, as 30 is not yet over the limit. The next thing
    // shown would remove message 10.
    EXPECT_EQ(f.view->TreeEntryCount(), 31);
    ASSERT_EQ(f.tree.topLevelItemCount(), 31);
    EXPECT_EQ(f.Top(0), "Lähetetty: QM01 viesti 10");
    EXPECT_EQ(f.tree.topLevelItem(29)->child(0)->text(0).toStdString(), "vastaus 39");
}

TEST(MessageView, TextBoxDropsOneTopLineForEachMessageOver100Lines) {
    ViewFixture f;
    for (int i = 0; i < 60; ++i) f.Send(QStringLiteral("QM01 viesti %1").arg(i));
    // 51 sends make 101 lines; each later send drops one and adds two.
    const auto lines = f.MemoLines();
    // The first send adds one line and later ones add two, a blank line and the message, so 51
    // sends give 1 + 50 * 2 = 101. The nine sends left add one line net each, which makes 110.
    EXPECT_EQ(lines.size(), 110u);
    EXPECT_EQ(lines.back(), "Lähetetty: QM01 viesti 59");
}

TEST(MessageView, AlarmAnswerShownTwice) {
    ViewFixture f;
    f.Send("QM01 HÄLYTYKSET");
    f.Receive("QM01 HÄLYTYS: Menovesi liian kuuma");
    // The alarm stands both under the message that asked for it and as a top-level entry of its
    // own. The top-level one is counted, so the count is 2, while the text box gets the alarm
    // once.
    ASSERT_EQ(f.tree.topLevelItemCount(), 2);
    EXPECT_EQ(f.Top(1), "QM01 HÄLYTYS: Menovesi liian kuuma");
    ASSERT_EQ(f.tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(f.tree.topLevelItem(0)->child(0)->text(0).toStdString(), "QM01 HÄLYTYS: Menovesi liian kuuma");
    EXPECT_EQ(f.view->TreeEntryCount(), 2);
    EXPECT_EQ(f.MemoLines(), (std::vector<std::string>{"Lähetetty: QM01 HÄLYTYKSET", "",
                                                       "Vastaanotettu: QM01 HÄLYTYS: Menovesi liian kuuma"}));
}

TEST(MessageView, AnswersAfterTheTreeWasEmptiedGoToTheTop) {
    ViewFixture f;
    f.Send("QM01 MITTAUKSET");
    f.view->Poistakaikki1Click();
    // With the tree emptied there is no sent message to hang the answer under. It becomes a
    // top-level entry that is not counted, and its line break and SUB character are stripped.
    f.Receive("QM01 MITTAUKSET: Meno 45.0 C\r\n\x1A");
    ASSERT_EQ(f.tree.topLevelItemCount(), 1);
    EXPECT_EQ(f.Top(0), "QM01 MITTAUKSET: Meno 45.0 C");
    EXPECT_EQ(f.view->TreeEntryCount(), 0);
}

TEST(MessageView, ContinuedMessageSetsAwaitingReply) {
    ViewFixture f;
    f.Receive(std::string(120, 'x') + " jatkuu");
    EXPECT_TRUE(f.view->AwaitingReply());
    // A message without the continuation word at its end clears the flag again.
    f.Receive("loppu");
    EXPECT_FALSE(f.view->AwaitingReply());
}

TEST(MessageView, CopyCommands) {
    ViewFixture f;
    f.Send("QM01 MITTAUKSET");
    f.Receive("Lähetetty vastaus tässä");
    f.tx.setPlainText("vanha");
    f.view->MessageMemoTVDblClick();   // nothing selected: the box is only emptied
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "");

    f.tree.setCurrentItem(f.tree.topLevelItem(0));
    f.view->MessageMemoTVDblClick();
    // The prefix "Lähetetty: " is 11 characters long, so dropping 11 leaves exactly the message.
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "QM01 MITTAUKSET");
    f.tree.setCurrentItem(f.tree.topLevelItem(0)->child(0));
    f.view->MessageMemoTVDblClick();   // "Lähetetty" anywhere drops the first 11 characters
    // The word is found in an answer here, so the cut takes "Lähetetty v" and the v of "vastaus"
    // is lost.
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "astaus tässä");

    f.memo.selectAll();
    f.textViewItem.setChecked(false);   // the tree is shown: the text box's copy does nothing
    f.view->Kopioilhetettvksi1Click();
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "astaus tässä");
    f.textViewItem.setChecked(true);
    QTextCursor c = f.memo.textCursor();
    // Selects the first line alone. This copy takes the selection as it stands, so the prefix
    // stays, unlike in the copy from the tree.
    c.setPosition(0);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(c);
    f.view->Kopioilhetettvksi1Click();
    EXPECT_EQ(f.tx.toPlainText().toStdString(), "Lähetetty: QM01 MITTAUKSET");
}

}  // namespace
