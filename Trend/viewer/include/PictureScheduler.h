#pragma once
// Timed pictures of the chart while values are collected: every
// BitmapSavingInterval seconds the picture is written as a JPEG file with a
// working copy beside it, and at the change of day (SaveBitmapDaily) also a
// copy named after the day that ended.
#include <QImage>

#include <functional>
#include <string>

#include "Settings.h"
#include "TrendLinks.h"
#include "platform/Clock.h"

class QCheckBox;
class QObject;
class QTimer;

constexpr int SCHEDULER_TICK_MS = 1000;

// "trend.jpg" -> "trend_Copy.jpg"; a name without an extension gets "_Copy" appended.
std::string PictureCopyName(const std::string& file);
// "trend.jpg" on 21.12.2026 -> "trend_#2026-12-21.jpg".
std::string PictureDatedName(const std::string& file, platform::TDateTime day);

class TPictureScheduler {
public:
    TPictureScheduler(TTrendLinks links, const TSettings& settings, QCheckBox* saveAutomAsBitmap, QObject* owner,
                      platform::Clock& clock);
    ~TPictureScheduler();

    // The scheduler on (from the given tick count) when collecting starts, off when it stops.
    void SetRunning(bool on, int tickCounter);
    // One tick of the timer.
    void ScedulerTimer();
    // Removes what writes of the picture, its copy and its dated copies left
    // behind when the viewer was killed in the middle of one; at start.
    void RemoveLeftovers() const;

    QTimer* Sceduler = nullptr;
    int SchedulerTicks() const { return m_SchedulerTicks; }
    bool Running() const { return m_Running; }

    // Makes the picture; tests put their own here.
    std::function<QImage()> makePicture;

private:
    bool DayChanged(platform::TDateTime now) const;
    void SavePicture(platform::TDateTime now, bool dayChanged);

    TTrendLinks m_Links;
    const TSettings& m_Settings;
    QCheckBox* m_SaveAutomAsBitmap;
    platform::Clock& m_Clock;
    int m_SchedulerTicks = 0;
    bool m_Running = false;
    platform::TDateTime m_BitmapDayStamp = 0;
    bool m_BitmapDayStampSet = false;
};
