/*
 * Checks that debug text and message boxes can be diverted to a test's own function, and what
 * happens once that function is taken away. The hooks are global and refer to local variables, so
 * each test removes its own before it returns.
 */
#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace platform;

TEST(DebugOut, CaptureReceivesTextAndStderrStaysQuiet) {
    // A value inherited from the environment could change where the text goes.
    unsetenv(kDebugEnv);
    std::vector<std::string> got;
    SetDebugCapture([&](const std::string& s) { got.push_back(s); });
    testing::internal::CaptureStderr();
    OutputDebugString("Portrelay: client 1 connected");
    const std::string err = testing::internal::GetCapturedStderr();
    SetDebugCapture(nullptr);
    OutputDebugString("after");
    EXPECT_EQ(got, std::vector<std::string>{"Portrelay: client 1 connected"});
    EXPECT_EQ(err, "");
}

TEST(MessageBox, RecorderAnswersAndDefaultWithoutHook) {
    std::vector<MessageRequest> seen;
    SetMessageHook([&](const MessageRequest& r) {
        seen.push_back(r);
        return MsgResult::No;
    });
    MessageRequest q;
    q.text = "Tallennetaanko?";
    q.buttons = MsgButtons::YesNo;
    EXPECT_EQ(ShowMessageBox(q), MsgResult::No);
    ShowMessage("Valmis");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Valmis");
    EXPECT_EQ(seen[1].buttons, MsgButtons::Ok);

    SetMessageHook(nullptr);
    testing::internal::CaptureStderr();
    // With no hook the box answers by itself, Yes or Retry here, and writes the question to
    // stderr.
    EXPECT_EQ(ShowMessageBox(q), MsgResult::Yes);
    q.buttons = MsgButtons::RetryCancel;
    q.caption = "GSM";
    EXPECT_EQ(ShowMessageBox(q), MsgResult::Retry);
    const std::string err = testing::internal::GetCapturedStderr();
    // The caption and a colon come first only when a caption is set.
    EXPECT_EQ(err, "Tallennetaanko?\nGSM: Tallennetaanko?\n");
}
