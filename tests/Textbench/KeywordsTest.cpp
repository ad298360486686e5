#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <optional>

#include "Keywords.h"
#include "LimitedMemo.h"
#include "testsupport/Recorders.h"
#include "testsupport/TempDir.h"

namespace {

// The answer is captured by value, so the callable stays valid after the argument is gone. A
// nullopt stands for a cancelled question.
std::function<std::optional<std::string>()> Answer(std::optional<std::string> a) {
    return [a] { return a; };
}

TEST(Keywords, MessageRules) {
    struct Case {
        std::string keyword;
        std::string deviceId;
        bool firstModel;
        std::optional<std::string> program;
        std::string message;
    };
    const Case cases[] = {
        {"MITTAUKSET", "QM01", true, {}, "QM01 MITTAUKSET"},
        {"ASETUSARVOT", "QM01", true, {}, "QM01 2947 ASETUSARVOT"},
        {"SUOJAUS", "QM01", true, {}, "QM01 2947 SUOJAUS"},
        {"OHJELMOINTI", "QM01", true, {}, "QM01 2947 OHJELMOINTI"},
        {"HÄL.NUMEROT", "QM01", true, {}, "QM01 2947 HÄL.NUMEROT"},
        {"HÄLYTYKSET", "QM01", true, {}, "QM01 HÄLYTYKSET"},
        {"VIIKKO-OHJELMA", "QM01", true, "2", "QM01 2947 VIIKKO-OHJELMA Q2"},
        {"VIIKKO-OHJELMA", "QM01", true, "q2", "QM01 2947 VIIKKO-OHJELMA Q2"},   // upper case, then QQ -> Q
        {"VIIKKO-OHJELMA", "QM01", true, "Q2", "QM01 2947 VIIKKO-OHJELMA Q2"},
        {"VIIKKO-OHJELMA", "QM01", true, std::nullopt, "QM01 2947 VIIKKO-OHJELMA Q"},   // cancelled
        {"OHJAUSTAPA", "qmä1", true, "1", "QMÄ1 OHJAUSTAPA Q1"},   // the whole message, locale-aware
        {"POIK.KALENTERI", "QM01", true, "3", "QM01 POIK.KALENTERI Q3"},
        {"MITTAUKSET", "qm01", true, {}, "qm01 MITTAUKSET"},   // only the four are upper-cased
        {"ASETUSARVOT", "QM01", false, {}, "QM01 ASETUSARVOT"},      // other models: keyword only
        {"VIIKKO-OHJELMA", "QM01", false, "2", "QM01 VIIKKO-OHJELMA"},
    };
    // The service code 2947 is passed in every case, yet only some keywords of the first model put
    // it in the message. With another model the program number is left out too.
    for (const auto& c : cases)
        EXPECT_EQ(BuildKeywordMessage(c.keyword, c.deviceId, "2947", c.firstModel, Answer(c.program)), c.message)
            << c.keyword << " " << c.deviceId;
}

class KeywordBox : public ::testing::Test {
protected:
    KeywordBox() {
        for (auto& a : items) a = new QAction(&box);
        sendButton.setObjectName("SendButton");
    }
    std::unique_ptr<TKeywords> Make(const std::string& folder) {
        TKeywordHooks hooks;
        hooks.programFolder = folder;
        hooks.deviceId = [this] { return deviceId; };
        hooks.serviceCode = [] { return std::string("2947"); };
        hooks.askProgramNumber = [this] {
            ++asked;
            return std::optional<std::string>("2");
        };
        hooks.send = [this] { sent.push_back(tx.toPlainText().toStdString()); };
        return std::make_unique<TKeywords>(TKeywordControls{&box, items, &tx, &sendButton}, hooks);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i).toStdString());
        return out;
    }
    void Pick(const QString& keyword) {
        box.setCurrentText(keyword);
        box.activated(box.currentIndex());
    }

    QComboBox box;
    std::array<QAction*, KEYWORD_SET_COUNT> items{};
    TLimitedMemo tx{160};
    QPushButton sendButton;
    std::vector<std::string> sent;
    std::string deviceId = "QM01";
    int asked = 0;
};

TEST_F(KeywordBox, BuiltInListFirstModelMarkedAndPickSends) {
    auto k = Make(TARVIX_BIN_DIR);
    EXPECT_EQ(Entries(), BuiltInKeywords());
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.placeholderText().toStdString(), "Avainsanat:");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(k->MarkedSet(), 0);

    Pick("EP-OHJELMA");
    EXPECT_EQ(sent, std::vector<std::string>{"QM01 2947 EP-OHJELMA Q2"});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tx.textCursor().hasSelection());   // the whole message selected
}

TEST_F(KeywordBox, ShippedFilesLoadAndMarkTheirItem) {
    auto k = Make(TARVIX_BIN_DIR);
    // Counting down from 2 makes the first load move the mark away from set 0, where construction
    // left it.
    for (int set = 2; set >= 0; --set) {
        ASSERT_TRUE(k->LoadSet(set)) << KeywordSets()[set].fileName;
        EXPECT_EQ(Entries(), BuiltInKeywords());   // the keywords the emulated controllers answer
        for (int i = 0; i < KEYWORD_SET_COUNT; ++i) EXPECT_EQ(items[i]->isChecked(), i == set);
        EXPECT_EQ(k->MarkedSet(), set);
    }
    k->LoadSet(1);
    Pick("ASETUSARVOT");
    // Set 1 is not the first model, so 2947 is missing here.
    EXPECT_EQ(sent.back(), "QM01 ASETUSARVOT");
}

TEST_F(KeywordBox, MissingFileIsReportedAndChangesNothing) {
    testsupport::MessageRecorder boxes;
    auto k = Make("/nonexistent-folder");
    items[2]->trigger();   // the click toggles the item before the load fails
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Tiedostoa 'QM-270 keywords.txt' ei löydy");
    EXPECT_EQ(boxes.Requests()[0].caption, "Virhe");
    // A checkable action changes its own mark when triggered, so the failed load has to put the
    // mark back on set 0.
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_EQ(Entries(), BuiltInKeywords());
}

// A keyword file that cannot be read as a file (a folder of that name) is
// the missing one: reported, the list and the marks kept.
TEST_F(KeywordBox, AFolderInPlaceOfTheFileIsReportedAsMissing) {
    testsupport::TempDir folder;
    folder.WriteFile("QM-850 keywords.txt", "OMA AVAINSANA\r\n");
    std::filesystem::create_directory(folder.Path() + "/QM-270 keywords.txt");
    testsupport::MessageRecorder boxes;
    auto k = Make(folder.Path());
    ASSERT_TRUE(k->LoadSet(0));
    items[2]->trigger();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Tiedostoa 'QM-270 keywords.txt' ei löydy");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_EQ(Entries(), std::vector<std::string>{"OMA AVAINSANA"});
}

// However long a keyword line or the device identifier, the send box gets
// the message's 160 characters and no more, and the send notes the cut.
TEST_F(KeywordBox, AnOverLongMessageIsCutBeforeTheSendBox) {
    testsupport::TempDir folder;
    const std::string longLine(300000, 'K');
    folder.WriteFile("QM-850 keywords.txt", "MITTAUKSET\r\n" + longLine + "\r\n");
    auto k = Make(folder.Path());
    ASSERT_TRUE(k->LoadSet(0));
    Pick(QString::fromStdString(longLine));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "QM01 " + longLine.substr(0, 155));
    EXPECT_TRUE(tx.HoldsCutText());

    deviceId = std::string(300000, 'D');
    Pick("MITTAUKSET");
    EXPECT_EQ(sent.back(), deviceId.substr(0, 160));
    EXPECT_TRUE(tx.HoldsCutText());
    deviceId = "QM01";
    Pick("MITTAUKSET");
    EXPECT_EQ(sent.back(), "QM01 MITTAUKSET");
    EXPECT_FALSE(tx.HoldsCutText());
}

}  // namespace
