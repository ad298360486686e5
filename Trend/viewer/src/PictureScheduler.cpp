#include "PictureScheduler.h"

#include <QCheckBox>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "ChartPicture.h"
#include "JpegEncoding.h"
#include "platform/DateTime.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"

namespace {

// The settings dialog offers 1 to 300 minutes; a smaller value can only come
// from an edited INI file and is taken as the smallest the dialog offers.
constexpr int MIN_SAVING_INTERVAL_S = 60;

std::string BaseOf(const std::string& file) { return file.substr(0, file.size() - platform::ExtractFileExt(file).size()); }

}  // namespace

std::string PictureCopyName(const std::string& file) {
    return BaseOf(file) + "_Copy" + platform::ExtractFileExt(file);
}

std::string PictureDatedName(const std::string& file, platform::TDateTime day) {
    const platform::DateTimeParts d = platform::DecodeDateTime(day);
    char date[32];
    std::snprintf(date, sizeof date, "_#%04d-%02d-%02d", d.year, d.month, d.day);
    return BaseOf(file) + date + platform::ExtractFileExt(file);
}

TPictureScheduler::TPictureScheduler(TTrendLinks links, const TSettings& settings, QCheckBox* saveAutomAsBitmap,
                                     QObject* owner, platform::Clock& clock)
    : m_Links(links), m_Settings(settings), m_SaveAutomAsBitmap(saveAutomAsBitmap), m_Clock(clock) {
    Sceduler = new QTimer(owner);
    Sceduler->setObjectName("Sceduler");
    Sceduler->setInterval(SCHEDULER_TICK_MS);
    QObject::connect(Sceduler, &QTimer::timeout, [this] { ScedulerTimer(); });
    makePicture = [this] { return CreateChartPicture(m_Links); };
}

// The timer belongs to the window; it must not call into a scheduler that is gone.
TPictureScheduler::~TPictureScheduler() {
    Sceduler->stop();
    QObject::disconnect(Sceduler, nullptr, nullptr, nullptr);
}

void TPictureScheduler::SetRunning(bool on, int tickCounter) {
    m_Running = on;
    if (on) {
        m_SchedulerTicks = tickCounter;
        Sceduler->start();
    } else {
        Sceduler->stop();
    }
}

bool TPictureScheduler::DayChanged(platform::TDateTime now) const {
    return platform::DecodeDateTime(now).dayOfWeek != platform::DecodeDateTime(m_BitmapDayStamp).dayOfWeek;
}

void TPictureScheduler::ScedulerTimer() {
    const platform::TDateTime now = m_Clock.LocalNow();
    if (!m_BitmapDayStampSet) {
        m_BitmapDayStamp = now;
        m_BitmapDayStampSet = true;
    }
    // The timer is off for the length of the tick, so ticks never overlap;
    // it runs again afterwards whatever the tick met, unless collection stopped meanwhile.
    Sceduler->stop();
    struct Restart {
        TPictureScheduler* s;
        ~Restart() {
            if (s->m_Running) s->Sceduler->start();
        }
    } restart{this};

    ++m_SchedulerTicks;
    const int interval =
        m_Settings.BitmapSavingInterval >= 1 ? m_Settings.BitmapSavingInterval : MIN_SAVING_INTERVAL_S;
    const bool dayChanged = m_Settings.SaveBitmapDaily && DayChanged(now);
    if (m_SchedulerTicks % interval != 0 && !dayChanged) return;
    if (!m_SaveAutomAsBitmap || !m_SaveAutomAsBitmap->isChecked()) return;
    try {
        SavePicture(now, dayChanged);
    } catch (const std::exception& e) {
        platform::OutputDebugString(std::string("Timed picture not saved: ") + e.what());
    } catch (...) {
        platform::OutputDebugString("Timed picture not saved");
    }
}

void TPictureScheduler::RemoveLeftovers() const {
    const std::string& file = m_Settings.BitmapFile;
    if (file.empty()) return;
    platform::RemoveAtomicWriteLeftovers(file);
    platform::RemoveAtomicWriteLeftovers(PictureCopyName(file));
    // The dated copies: "name_#" + any day + the extension.
    const std::string name = platform::ExtractFileName(file);
    platform::RemoveAtomicWriteLeftovers(platform::ExtractFileDir(file),
                                         platform::FnmatchQuoted(BaseOf(name)) + "_#*" +
                                             platform::FnmatchQuoted(platform::ExtractFileExt(name)));
}

// Each file is written whole to a temporary file and renamed over the old
// one, so a crash or a full disk never leaves a torn picture where the last
// good one was. A picture file that cannot be written skips the tick.
void TPictureScheduler::SavePicture(platform::TDateTime now, bool dayChanged) {
    const QImage picture = makePicture();
    if (picture.isNull()) return;
    std::string jpeg;
    if (!EncodeJpeg(picture, PICTURE_JPEG_QUALITY, jpeg)) return;
    const std::string& file = m_Settings.BitmapFile;
    if (!platform::WriteFileAtomic(file, jpeg, true)) return;
    platform::WriteFileAtomic(PictureCopyName(file), jpeg, true);
    if (dayChanged) {
        platform::WriteFileAtomic(PictureDatedName(file, m_BitmapDayStamp), jpeg, true);
        m_BitmapDayStamp = now;
    }
}
