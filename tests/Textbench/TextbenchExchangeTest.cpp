// The simulator's window against the real connection server, with the
// controller emulator on a COM link and the line opened by a client of its
// own, as the viewer opens it: typed, keyword and script messages reach the
// controller and their answers come back into the window and the log.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "EmulatedLine.h"
#include "LimitedMemo.h"
#include "MessageView.h"
#include "ScriptForm.h"
#include "TextbenchFixture.h"
#include "platform/Text.h"

namespace {

constexpr int kComPort = 8;

class TextbenchExchange : public TextbenchTest {
protected:
    void SetUp() override {
        TextbenchTest::SetUp();
        m_Line.Start(m_Folder, kComPort);
        if (HasFatalFailure()) return;
        WriteIni("[File]\nLogFile?=1\n[Settings]\nStartInquiry=0\n");
    }

    // The answers under the sent message i.
    static std::vector<std::string> Answers(TMainForm& w, int i) {
        std::vector<std::string> out;
        QTreeWidgetItem* node = w.MessageMemoTV->topLevelItem(i);
        for (int k = 0; node && k < node->childCount(); ++k) out.push_back(node->child(k)->text(0).toStdString());
        return out;
    }
    static bool AnswerDone(TMainForm& w, int i) {
        return !Answers(w, i).empty() && !w.MessageView().AwaitingReply();
    }

    EmulatedLine m_Line;
};

TEST_F(TextbenchExchange, TypedKeywordAndScriptMessagesAndTheirAnswers) {
    auto options = Options({"PORT=" + std::to_string(m_Line.Port())});
    // The script dialog answered as an operator would.
    options.runScriptDialog = [](TSkriptForm& d) {
        d.findChild<QPlainTextEdit*>("SkriptMemo")->setPlainText("QM01 TILATIETO\nlyhyt");
        d.findChild<QSpinBox*>("LahetysvaliEdit")->setValue(1);
        return static_cast<int>(QDialog::Accepted);
    };
    auto w = std::make_unique<TMainForm>(options);
    ASSERT_TRUE(w->FormCreate());
    EXPECT_TRUE(MessageTexts().empty());   // the line is open: no request to open it

    w->TxMessageMemo->setPlainText("QM01 YLEISTIEDOT");
    w->SendButton->click();
    ASSERT_TRUE(WaitUntil([&] { return AnswerDone(*w, 0); }, 10000));
    EXPECT_EQ(Answers(*w, 0)[0].rfind("QM01 YLEISTIEDOT: Säädin QM-850", 0), 0u) << Answers(*w, 0)[0];

    w->KeywordsCB->setCurrentText("ASETUSARVOT");
    emit w->KeywordsCB->activated(w->KeywordsCB->currentIndex());
    EXPECT_EQ(m_Line.emulator.LastIncomingSms(0)->text, "QM01 2947 ASETUSARVOT");
    ASSERT_TRUE(WaitUntil([&] { return AnswerDone(*w, 1); }, 10000));
    EXPECT_NE(Answers(*w, 1).back().find("Kesäkatkaisu 17.0 °C"), std::string::npos) << Answers(*w, 1).back();

    w->SkriptCommandsButton->click();
    EXPECT_EQ(m_Line.emulator.LastIncomingSms(0)->text, "QM01 TILATIETO");
    EXPECT_TRUE(w->SkriptCommandsButton->isEnabled());   // one line to send: the run has ended
    ASSERT_TRUE(WaitUntil([&] { return AnswerDone(*w, 2); }, 10000));
    EXPECT_EQ(Answers(*w, 2)[0].rfind("QM01 TILATIETO: ", 0), 0u) << Answers(*w, 2)[0];
    EXPECT_EQ(m_Line.emulator.IncomingSmsCount(0), 3u);
    EXPECT_EQ(w->StatusPanel(3)->text().toStdString(), "Lähetetyt viestit: 3");
    w.reset();   // stops the reader and closes the log

    const std::string log = platform::Latin1ToUtf8(ReadProgramFile("LogFile.txt"));
    for (const char* text : {"QM01 YLEISTIEDOT", "QM01 2947 ASETUSARVOT", "QM01 TILATIETO", "Kesäkatkaisu 17.0 °C"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
    EXPECT_NE(log.find("Lähetetty ("), std::string::npos);
    EXPECT_NE(log.find("Vastaanotettu ("), std::string::npos);
}

}  // namespace
