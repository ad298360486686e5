#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>


#include "testsupport/Recorders.h"
#include "LimitedMemo.h"
#include "ScriptForm.h"
#include "Scripts.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

namespace {

// The run driven by hand: the step timer is started and stopped by the run
// but never fires; each Step() is one timer event.
class ScriptRun : public ::testing::Test {
protected:
    ScriptRun() {
        timer.setInterval(5000);
        TScriptHooks hooks;
        hooks.exchangeStopped = [this] { return stopped; };
        hooks.connect = [this] { stopped = false; ++connects; };
        hooks.send = [this] {
            events.push_back(tx.toPlainText().toStdString());
            awaiting = false;   // what showing the sent message does; the run sets it again
        };
        hooks.pause = [this](int ms) {
            events.push_back("pause " + std::to_string(ms));
            if (answerInPause) answerInPause();
        };
        hooks.setStatus = [this](int, const QString& t) { status = t.toStdString(); };
        hooks.execDialog = [this](TSkriptForm& dialog) { return dialogAction ? dialogAction(dialog) : 0; };
        scripts = std::make_unique<TScripts>(TScriptControls{nullptr, &run, &stop, &tx, &timer}, hooks, awaiting);
    }
    void Step() { scripts->SkriptTimerTimer(); }
    // Steps until the next send; the number of steps it took.
    int StepsToNextSend() {
        const std::size_t before = events.size();
        int steps = 0;
        while (events.size() == before && steps < 100) {
            Step();
            ++steps;
        }
        return steps;
    }

    QPushButton run, stop;
    TLimitedMemo tx{160};
    QTimer timer;
    bool awaiting = false;
    bool stopped = false;
    int connects = 0;
    std::string status;
    std::vector<std::string> events;
    std::function<int(TSkriptForm&)> dialogAction;
    // What the reader delivers while a pause waits.
    std::function<void()> answerInPause;
    std::unique_ptr<TScripts> scripts;
};

TEST_F(ScriptRun, OnlyLinesLongerThanFiveCharactersAreSent) {
    // Length is counted in characters: "äääää" has five and is dropped although it takes ten bytes
    // in UTF-8. The bare word "sleep" falls to the same rule, while "sleep 10" is long enough to
    // stay.
    EXPECT_EQ(LinesToSend({"12345", "123456", "", "sleep", "äääää", "ääääää"}),
              (std::vector<std::string>{"123456", "ääääää"}));
}

TEST_F(ScriptRun, SleepAfterASentLinePausesAndIsSkipped) {
    ASSERT_TRUE(scripts->Start({"QM01 MITTAUKSET", "sleep 10", "QM01 TILATIETO"}, 2000, false));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 2000);
    EXPECT_FALSE(run.isEnabled());
    EXPECT_TRUE(stop.isEnabled());
    // The first step runs at once.
    EXPECT_EQ(events, (std::vector<std::string>{"QM01 MITTAUKSET", "pause 5000"}));
    EXPECT_TRUE(awaiting);
    // No answer: five waiting steps, then the next send; 12 s at 2 s.
    EXPECT_EQ(StepsToNextSend(), 6);
    EXPECT_EQ(events.back(), "QM01 TILATIETO");
    EXPECT_FALSE(timer.isActive());   // the last line ends the run
    EXPECT_TRUE(run.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
}

// The pause lets the reader's answers in: one that is not continued ends the
// wait at once, a continued one keeps it going.
TEST_F(ScriptRun, AnAnswerDuringTheSleepPauseEndsTheWait) {
    const std::pair<bool, int> cases[] = {{false, 1}, {true, 6}};   // continued, steps to the next send
    for (const auto& [continued, steps] : cases) {
        answerInPause = [this, continued = continued] { awaiting = continued; };
        ASSERT_TRUE(scripts->Start({"QM01 MITTAUKSET", "sleep", "QM01 TILATIETO"}, 1000, false));
        EXPECT_EQ(StepsToNextSend(), steps) << continued;
        EXPECT_EQ(events.back(), "QM01 TILATIETO");
        scripts->LopetaSkriptiButtonClick();
    }
}

TEST_F(ScriptRun, AnOverLongLineIsCutBeforeTheSendBox) {
    const std::string line(300000, 'S');
    ASSERT_TRUE(scripts->Start({line}, 1000, false));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], line.substr(0, 160));
    EXPECT_TRUE(tx.HoldsCutText());
}

TEST_F(ScriptRun, SleepFirstOrTwiceInARowIsSentAsAMessage) {
    ASSERT_TRUE(scripts->Start({"sleep 1", "QM01 MITTAUKSET", "sleep 2", "sleep 3"}, 1000, false));
    awaiting = false;   // an answer came
    Step();
    awaiting = false;
    Step();
    // Only the line right after a sent one is looked at as a pause. "sleep 1" has no line before
    // it, and "sleep 3" comes after a pause line that was skipped, so both go out as messages.
    EXPECT_EQ(events, (std::vector<std::string>{"sleep 1", "QM01 MITTAUKSET", "pause 5000", "sleep 3"}));
}

TEST_F(ScriptRun, AnAnswerEndsTheWaitAndTheWaitCountCarriesOver) {
    // Start sends message 1 itself, so the two steps below are waiting steps and leave the wait
    // count at 2.
    ASSERT_TRUE(scripts->Start({"QM01 viesti 1", "QM01 viesti 2", "QM01 viesti 3", "QM01 viesti 4"}, 1000, false));
    Step();
    Step();
    awaiting = false;   // an answer that is not continued, after two waiting steps
    Step();
    EXPECT_EQ(events.back(), "QM01 viesti 2");
    // The count was not reset by the early end: three more steps end this wait.
    EXPECT_EQ(StepsToNextSend(), 4);
    // Reset only on reaching five: the next full wait is five steps again.
    EXPECT_EQ(StepsToNextSend(), 6);
}

TEST_F(ScriptRun, ContinuousRunStartsAgainUntilStopped) {
    ASSERT_TRUE(scripts->Start({"QM01 viesti 1", "QM01 viesti 2"}, 1000, true));
    StepsToNextSend();
    // The first call reaches message 2 and this one wraps round to message 1, with the timer still
    // running.
    StepsToNextSend();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(events.back(), "QM01 viesti 1");
    scripts->LopetaSkriptiButtonClick();
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(run.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
    // Stopping gives up the wait for an answer as well, so that it does not stay behind after the
    // run.
    EXPECT_FALSE(awaiting);
    EXPECT_EQ(status, "");
}

TEST_F(ScriptRun, NothingToSendDoesNotStart) {
    // Both lines are filtered out, "12345" because five characters are not more than five. Start
    // then gets an empty list, returns false and explains itself in the status bar.
    EXPECT_FALSE(scripts->Start(LinesToSend({"abc", "12345"}), 1000, false));
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(status, "Skriptissä ei ole yli 5 merkin rivejä lähetettäväksi");
}

TEST_F(ScriptRun, DialogAcceptedStartsARunAndConnectsFirst) {
    stopped = true;
    dialogAction = [](TSkriptForm& d) {
        // The dialog's fields are reached by object name, so renaming them there breaks these
        // tests.
        auto* memo = d.findChild<QPlainTextEdit*>("SkriptMemo");
        memo->setPlainText("QM01 MITTAUKSET\nlyhyt\nQM01 TILATIETO");
        d.findChild<QSpinBox*>("LahetysvaliEdit")->setValue(3);
        return static_cast<int>(QDialog::Accepted);
    };
    scripts->SkriptCommandsButtonClick();
    // The exchange was stopped, so accepting the dialog has to connect before the first line can
    // be sent.
    EXPECT_EQ(connects, 1);
    // "lyhyt" has five characters and is left out. The kept script is the filtered one, which is
    // also what the next dialog shows.
    EXPECT_EQ(scripts->ScriptLines(), (std::vector<std::string>{"QM01 MITTAUKSET", "QM01 TILATIETO"}));
    EXPECT_EQ(timer.interval(), 3000);
    EXPECT_EQ(events, std::vector<std::string>{"QM01 MITTAUKSET"});

    // The next dialog shows the script kept; cancelling changes nothing.
    std::string shown;
    int shownSeconds = 0;
    dialogAction = [&](TSkriptForm& d) {
        shown = d.findChild<QPlainTextEdit*>("SkriptMemo")->toPlainText().toStdString();
        shownSeconds = d.findChild<QSpinBox*>("LahetysvaliEdit")->value();
        return static_cast<int>(QDialog::Rejected);
    };
    // Stopped first, so that the inactive timer at the end proves that the cancelled dialog
    // started nothing.
    scripts->LopetaSkriptiButtonClick();
    scripts->SkriptCommandsButtonClick();
    EXPECT_EQ(shown, "QM01 MITTAUKSET\nQM01 TILATIETO");
    EXPECT_EQ(shownSeconds, 3);
    EXPECT_EQ(scripts->ScriptLines().size(), 2u);
    EXPECT_FALSE(timer.isActive());
}

TEST(ScriptInterval, WholeSecondsOfAtLeastOneElseThePrevious) {
    const std::pair<std::string, int> cases[] = {{"2", 2000}, {"1", 1000}, {"0", 7000}, {"-3", 7000},
                                                 {"1.5", 7000}, {"abc", 7000}, {"", 7000}};
    // Anything that is not a whole number of at least 1 gives back the previous interval, 7000 ms
    // here. "1.5" is refused and not rounded.
    for (const auto& [text, ms] : cases) EXPECT_EQ(IntervalFromText(text, 7000), ms) << text;
}

TEST(ScriptForm, SaveAppendsExtensionWritesCrLfAndOpenReadsBack) {
    testsupport::TempDir temp;
    const std::string folder = temp.Path();
    QString chosen = QString::fromStdString(folder + "/aamu");
    // The file question returns the variable by reference capture, so changing chosen later
    // changes the next answer.
    TSkriptForm form(nullptr, folder, [&](QWidget*, bool, const QString&) { return chosen; });
    auto* memo = form.findChild<QPlainTextEdit*>("SkriptMemo");
    memo->setPlainText("QM01 MITTAUKSET\nQM01 HÄLYTYKSET");
    form.Tallenna1Click();   // no name yet: asks for one
    EXPECT_EQ(form.FileName(), folder + "/aamu.skript");
    // Every line ends in CR LF, the last one too, and Ä is stored as the single Latin-1 byte C4.
    // The L after it is no hexadecimal digit, so the escape ends there.
    EXPECT_EQ(testsupport::ReadFile(folder + "/aamu.skript"), "QM01 MITTAUKSET\r\nQM01 H\xC4LYTYKSET\r\n");

    memo->setPlainText("muutettu");
    // If the form asked again it would get an empty name, so the changed file below shows that the
    // known name was used.
    chosen.clear();   // saved again under its name without asking
    form.Tallenna1Click();
    EXPECT_EQ(testsupport::ReadFile(folder + "/aamu.skript"), "muutettu\r\n");

    temp.WriteFile("ilta.skript", "QM01 TILATIETO\r\nsleep 5\r\n");
    chosen = QString::fromStdString(folder + "/ilta.skript");
    form.Avaa1Click();
    // Reading turns CR LF into plain line breaks, and the line end at the end of the file does not
    // become an empty last line.
    EXPECT_EQ(memo->toPlainText().toStdString(), "QM01 TILATIETO\nsleep 5");
    EXPECT_EQ(form.FileName(), folder + "/ilta.skript");
}

TEST(ScriptForm, SaveFailureIsReportedAndTheMemoKept) {
    testsupport::MessageRecorder boxes;
    TSkriptForm form(nullptr, "/", [](QWidget*, bool, const QString&) {
        // The folder does not exist, so the file cannot be created. The text must stay in the
        // memo, or the user's work would be lost.
        return QStringLiteral("/nonexistent-folder/x.skript");
    });
    auto* memo = form.findChild<QPlainTextEdit*>("SkriptMemo");
    memo->setPlainText("QM01 MITTAUKSET");
    form.Tallennanimell1Click();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(memo->toPlainText().toStdString(), "QM01 MITTAUKSET");
}

TEST(ScriptForm, OkNeedsAtLeastOneLine) {
    TSkriptForm form(nullptr, "/");
    form.OkClick();
    // A new dialog already has the result Rejected, so this shows that OK did not accept an empty
    // memo.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.findChild<QPlainTextEdit*>("SkriptMemo")->setPlainText("x");
    // Closing by this command accepts the dialog as OK does. One character is enough here, as the
    // rule of more than five applies when the lines to send are picked.
    form.Lopeta1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

}  // namespace
