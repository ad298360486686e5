#pragma once
// The answers of the colour, file and folder dialogs for tests, and a way to
// act on a modal dialog once it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "DialogParts.h"

// Answers every colour, file and folder question with the queued answers
// (nullopt = cancelled) and records how each dialog was opened.
class DialogStubs {
public:
    struct Asked {
        QString start;    // the colour's name for the colour dialog, else the start folder
        QString filter;   // file dialog only
    };

    DialogStubs() {
        TDialogChoices c;
        c.color = [this](QWidget*, const QColor& initial) {
            colorsAsked.push_back({initial.name(), {}});
            return Next(colors);
        };
        c.file = [this](QWidget*, const QString& folder, const QString& filter) {
            filesAsked.push_back({folder, filter});
            return Next(files);
        };
        c.folder = [this](QWidget*, const QString& folder) {
            foldersAsked.push_back({folder, {}});
            return Next(folders);
        };
        m_Old = SetDialogChoices(std::move(c));
    }
    ~DialogStubs() { SetDialogChoices(std::move(m_Old)); }

    std::vector<std::optional<QColor>> colors;
    std::vector<std::optional<QString>> files;
    std::vector<std::optional<QString>> folders;
    std::vector<Asked> colorsAsked, filesAsked, foldersAsked;

private:
    // The next answer of the queue; cancelled once the queue is empty.
    template <class T>
    static std::optional<T> Next(std::vector<std::optional<T>>& answers) {
        std::optional<T> a;
        if (!answers.empty()) {
            a.swap(answers.front());
            answers.erase(answers.begin());
        }
        return a;
    }
    TDialogChoices m_Old;
};

// Runs act on the next modal dialog of type D once it is shown; act must end
// it. A dialog that does not appear within 5 s fails the test, and one left
// open is rejected so that the test goes on.
template <class D>
void OnNextDialog(std::function<void(D&)> act) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<D*>(modal)) {
            timer->stop();
            act(*d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                d->reject();
            }
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            ADD_FAILURE() << "no dialog appeared";
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        } else {
            return;
        }
        timer->deleteLater();
        delete clock;
    });
    timer->start(10);
}
