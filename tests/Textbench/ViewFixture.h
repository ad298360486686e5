/*
 * Builds a message view on an edit field, a tree, a memo and a checkable action, and answers the
 * view's hooks with lambdas that write into the fixture's own records. A test drives it through
 * Send, which fills the edit field and clicks, or Receive, and then reads the widgets and the
 * records. The success flags are read at call time, so a test may change them between two calls.
 */
#pragma once
// The message view on real widgets, with the main window's side recorded:
// what was sent, logged and written to the status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LimitedMemo.h"
#include "MessageView.h"

struct SentRecord {
    std::string number;
    std::string text;   // Latin-1, in the controller's alphabet once Send has run
    std::uint16_t device;
};

class ViewFixture {
public:
    explicit ViewFixture(std::function<bool(TDeviceSms*, std::uint16_t)> send = {}) {
        textViewItem.setCheckable(true);
        textViewItem.setChecked(true);
        TMessageViewHooks hooks;
        hooks.connected = [this] { return connected; };
        hooks.connect = [this] {
            ++connectCalls;
            connected = connectSucceeds;
        };
        // The record is made before the result is chosen, so a refused send is listed too. A
        // function given to the constructor decides the result instead of sendSucceeds.
        hooks.send = [this, send](TDeviceSms* r, std::uint16_t device) {
            sent.push_back({r->Number, SmsTextLatin1(*r), device});
            return send ? send(r, device) : sendSucceeds;
        };
        hooks.follow = [this](int d) { followed.push_back(d); };
        hooks.writeLog = [this](const std::string& t, bool s) { log.push_back((s ? "S " : "R ") + t); };
        hooks.setStatus = [this](int panel, const QString& t) { status[panel] = t.toStdString(); };
        hooks.sendFailed = [this](const std::string& n) { failedSenders.push_back(n); };
        view = std::make_unique<TMessageView>(TMessageViewControls{&tx, &tree, &memo, &textViewItem}, hooks);
    }

    void Send(const QString& text) {
        tx.setPlainText(text);
        view->SendButtonClick();
    }
    void Receive(const std::string& utf8) { view->AddToMessageView(utf8, false); }

    std::vector<std::string> MemoLines() const {
        std::vector<std::string> out;
        const QString text = memo.toPlainText();
        // Splitting an empty string gives one empty line; the early return makes an empty memo
        // count as no lines.
        if (text.isEmpty()) return out;
        for (const QString& l : text.split(u'\n')) out.push_back(l.toStdString());
        return out;
    }
    std::string Top(int i) const { return tree.topLevelItem(i)->text(0).toStdString(); }

    TLimitedMemo tx{160};
    QTreeWidget tree;
    QPlainTextEdit memo;
    QAction textViewItem{nullptr};
    bool connected = true;
    bool connectSucceeds = true;
    bool sendSucceeds = true;
    int connectCalls = 0;
    std::vector<SentRecord> sent;
    std::vector<int> followed;
    std::vector<std::string> log;
    std::map<int, std::string> status;
    std::vector<std::string> failedSenders;
    // Declared last and so destroyed first, while the widgets and records it uses still exist.
    std::unique_ptr<TMessageView> view;
};
